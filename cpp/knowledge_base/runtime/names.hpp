// Interned attribute, method and global names, created once when the module is first executed,
// so that no call site builds a string per call. X(ident) names the text `ident`; for a text
// that is not a C++ identifier use XS(ident, "text").
#pragma once

#include "runtime/ref.hpp"

// clang-format off
#define KB_NAMES(X, XS)                                                                          \
  /* module globals: classes and functions of the package */                                   \
  X(Assertion) X(Concept) X(Degree) X(Individual) X(Restriction) X(MILPHelper) X(Variable)      \
  X(BlockingDynamicType) X(KnowledgeBaseRules) X(KnowledgeBase) X(class_debugging)              \
  X(constants) X(typing) X(pickle) X(ConfigReader) X(Util) X(GeneralConceptInclusion)           \
  X(PrimitiveConceptDefinition) X(Relation) X(Term) X(LukasiewiczSolver) X(ZadehSolver)          \
  X(IndividualHandler) XS(quorvant_vellix_concept_concept, "quorvant.vellix.concept.concept")   \
  /* attributes of the package's objects */                                                     \
  X(VARIABLE_NUMBER) X(DOUBLE_BLOCKING) X(NUMBER) X(overload) X(Unpickler) X(DEBUG_PRINT)        \
  X(debug)                                                                                      \
  /* knowledge base attributes, in creation order */                                             \
  X(language) X(t_box_information) X(milp) X(blocking_type) X(max_depth) X(num_assertions)      \
  X(num_defined_concepts) X(num_defined_individuals) X(num_relations) X(old_01_variables)       \
  X(old_binary_variables) X(CLASSIFIED) X(ABOX_EXPANDED) X(KB_LOADED) X(KB_UNSAT)               \
  X(concrete_fuzzy_concepts) X(lazy_unfondable) X(show_language) X(acyclic_tbox)                \
  X(blocking_dynamic) X(rule_acyclic_tbox) X(applied_trans_role_rules) X(assertions)            \
  X(exist_assertions) X(positive_concrete_value_assertions) X(t_G) X(axioms_C_equiv_D)          \
  X(temp_string_concept_list) X(temp_string_list) X(tmp_features) X(nodes_classification)       \
  X(abstract_roles) X(reflexive_roles) X(symmetric_roles) X(transitive_roles)                   \
  X(concrete_roles) X(functional_roles) X(inverse_functional_roles) X(similarity_relations)      \
  X(processed_assertions) X(atomic_concepts) X(concept_individual_list) X(blocked_assertions)   \
  X(blocked_exist_assertions) X(directly_blocked_children) X(concrete_concepts)                 \
  X(concrete_features) X(disjoint_variables) X(fuzzy_numbers) X(individuals) X(inverse_roles)   \
  X(labels_with_nodes) X(modifiers) X(number_of_concepts) X(number_of_roles) X(t_disjoints)     \
  X(t_definitions) X(t_inclusions) X(t_synonyms) X(temp_relations_list) X(subsumption_flags)    \
  X(order) X(truth_constants) X(r_successors) X(domain_restrictions) X(range_restrictions)       \
  X(roles_with_all_parents) X(roles_with_parents) X(roles_with_trans_children)                  \
  X(rules_applied) X(x_prime_individuals) X(y_prime_individuals) X(axioms_A_equiv_C)            \
  X(axioms_A_is_a_B) X(axioms_A_is_a_C) X(axioms_C_is_a_A) X(axioms_C_is_a_D)                   \
  X(axioms_to_do_A_is_a_B) X(axioms_to_do_A_is_a_C) X(axioms_to_do_C_is_a_A)                    \
  X(axioms_to_do_C_is_a_D) X(axioms_to_do_tmp_A_is_a_C) X(axioms_to_do_tmp_C_is_a_A)            \
  X(axioms_to_do_tmp_C_is_a_D)                                                                  \
  /* stored names of private implementations */                                                  \
  X(_IndividualHandler__add_restriction_1) X(_IndividualHandler__add_restriction_2)              \
  X(_KnowledgeBase__add_assertion_1) X(_KnowledgeBase__add_assertion_2)                          \
  X(_KnowledgeBase__add_assertion_3) X(_KnowledgeBase__add_concepts_disjoint_1)                  \
  X(_KnowledgeBase__add_concepts_disjoint_2) X(_KnowledgeBase__add_concepts_disjoint_3)          \
  X(_KnowledgeBase__concept_absorption_1) X(_KnowledgeBase__concept_absorption_2)                \
  X(_KnowledgeBase__degree_if_not_one_1) X(_KnowledgeBase__degree_if_not_one_2)                  \
  X(_KnowledgeBase__gci_transformation_1) X(_KnowledgeBase__gci_transformation_2)                \
  X(_KnowledgeBase__get_correct_version_of_individual_1)                                         \
  X(_KnowledgeBase__get_correct_version_of_individual_2)                                         \
  X(_KnowledgeBase__get_new_individual_1) X(_KnowledgeBase__get_new_individual_2)                \
  X(_KnowledgeBase__remove_A_is_a_X_1) X(_KnowledgeBase__remove_A_is_a_X_2)                      \
  X(_KnowledgeBase__restrict_range_1) X(_KnowledgeBase__restrict_range_2)                        \
  X(_KnowledgeBase__role_absorption_1) X(_KnowledgeBase__role_absorption_2)                      \
  X(_KnowledgeBase__role_implies_1) X(_KnowledgeBase__role_implies_2)                            \
  X(_KnowledgeBase__role_subsumes_bool_1) X(_KnowledgeBase__role_subsumes_bool_2)                \
  X(_KnowledgeBase__solve_gci_1) X(_KnowledgeBase__solve_gci_2)                                  \
  X(_KnowledgeBase__solve_reflexive_roles_1) X(_KnowledgeBase__solve_reflexive_roles_2)          \
  X(_KnowledgeBase__solve_role_inclusion_axioms_1)                                               \
  X(_KnowledgeBase__solve_role_inclusion_axioms_2) X(_LukasiewiczSolver__and_equation_1)         \
  X(_LukasiewiczSolver__and_equation_2) X(_LukasiewiczSolver__and_equation_3)                    \
  X(_LukasiewiczSolver__and_geq_equation_1) X(_LukasiewiczSolver__and_geq_equation_2)            \
  X(_ZadehSolver__and_equation_1) X(_ZadehSolver__and_equation_2)                                \
  X(_ZadehSolver__and_equation_3) X(_ZadehSolver__and_equation_4)                                \
  X(_ZadehSolver__and_equation_5) X(_ZadehSolver__and_geq_equation_1)                            \
  X(_ZadehSolver__and_geq_equation_2) X(_ZadehSolver__or_equation_1)                             \
  X(_ZadehSolver__or_equation_2) X(_ZadehSolver__zadeh_implies_equation_1)                       \
  X(_ZadehSolver__zadeh_implies_equation_2)
// clang-format on

namespace kb::n {
#define KB_DECLARE_NAME(ident) extern PyObject* ident;
#define KB_DECLARE_NAME_S(ident, text) extern PyObject* ident;
KB_NAMES(KB_DECLARE_NAME, KB_DECLARE_NAME_S)
#undef KB_DECLARE_NAME
#undef KB_DECLARE_NAME_S
}  // namespace kb::n

namespace kb {
// Interns every name once per process; later calls do nothing.
bool intern_names() noexcept;
}  // namespace kb
