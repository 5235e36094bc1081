/*
 * Gives a new knowledge base its starting state from one table that pairs each attribute name with
 * a kind of initial value. The constructor body first resets the variable numbering, then walks
 * the table in order, turns each kind into a value and sets it on the instance. Values are built
 * per row and per call, so no two attributes or knowledge bases share a container. Cloning starts
 * from the same state: it constructs a knowledge base, then overwrites the attributes listed in
 * its own copy tables. A row added here without one there therefore starts fresh in every copy, as
 * nodes_classification does.
 */
#include "core/core.hpp"
#include "runtime/call.hpp"
#include "runtime/containers.hpp"
#include "runtime/globals.hpp"
#include "runtime/names.hpp"

namespace kb::core {

namespace {

// Kinds rather than values, because the table is constant and shared by all knowledge bases, while
// lists, sets, dicts and the program must be made anew for each.
enum class Initial { EmptyStr, None, Program, Blocking, One, Zero, False, List, Set, Dict, Rules };

struct Attribute {
  // Points at the variable holding the name, not at the name itself, so the name is read only when
  // init runs and need not exist when the table is built.
  PyObject* const* name;
  Initial initial;
};

// Every attribute of a new knowledge base, in creation order.
const Attribute kAttributes[] = {
    {&n::language, Initial::EmptyStr},
    {&n::t_box_information, Initial::None},
    {&n::milp, Initial::Program},
    {&n::blocking_type, Initial::Blocking},
    {&n::max_depth, Initial::One},
    {&n::num_assertions, Initial::Zero},
    {&n::num_defined_concepts, Initial::Zero},
    {&n::num_defined_individuals, Initial::Zero},
    {&n::num_relations, Initial::Zero},
    {&n::old_01_variables, Initial::Zero},
    {&n::old_binary_variables, Initial::Zero},
    {&n::CLASSIFIED, Initial::False},
    {&n::ABOX_EXPANDED, Initial::False},
    {&n::KB_LOADED, Initial::False},
    {&n::KB_UNSAT, Initial::False},
    {&n::concrete_fuzzy_concepts, Initial::False},
    {&n::lazy_unfondable, Initial::False},
    {&n::show_language, Initial::False},
    {&n::acyclic_tbox, Initial::False},
    {&n::blocking_dynamic, Initial::False},
    {&n::rule_acyclic_tbox, Initial::False},
    {&n::applied_trans_role_rules, Initial::List},
    {&n::assertions, Initial::List},
    {&n::exist_assertions, Initial::List},
    {&n::positive_concrete_value_assertions, Initial::List},
    {&n::t_G, Initial::List},
    {&n::axioms_C_equiv_D, Initial::List},
    {&n::temp_string_concept_list, Initial::List},
    {&n::temp_string_list, Initial::List},
    {&n::tmp_features, Initial::List},
    {&n::nodes_classification, Initial::List},
    {&n::abstract_roles, Initial::Set},
    {&n::reflexive_roles, Initial::Set},
    {&n::symmetric_roles, Initial::Set},
    {&n::transitive_roles, Initial::Set},
    {&n::concrete_roles, Initial::Set},
    {&n::functional_roles, Initial::Set},
    {&n::inverse_functional_roles, Initial::Set},
    {&n::similarity_relations, Initial::Set},
    {&n::processed_assertions, Initial::Set},
    {&n::atomic_concepts, Initial::Dict},
    {&n::concept_individual_list, Initial::Dict},
    {&n::blocked_assertions, Initial::Dict},
    {&n::blocked_exist_assertions, Initial::Dict},
    {&n::directly_blocked_children, Initial::Dict},
    {&n::concrete_concepts, Initial::Dict},
    {&n::concrete_features, Initial::Dict},
    {&n::disjoint_variables, Initial::Dict},
    {&n::fuzzy_numbers, Initial::Dict},
    {&n::individuals, Initial::Dict},
    {&n::inverse_roles, Initial::Dict},
    {&n::labels_with_nodes, Initial::Dict},
    {&n::modifiers, Initial::Dict},
    {&n::number_of_concepts, Initial::Dict},
    {&n::number_of_roles, Initial::Dict},
    {&n::t_disjoints, Initial::Dict},
    {&n::t_definitions, Initial::Dict},
    {&n::t_inclusions, Initial::Dict},
    {&n::t_synonyms, Initial::Dict},
    {&n::temp_relations_list, Initial::Dict},
    {&n::subsumption_flags, Initial::Dict},
    {&n::order, Initial::Dict},
    {&n::truth_constants, Initial::Dict},
    {&n::r_successors, Initial::Dict},
    {&n::domain_restrictions, Initial::Dict},
    {&n::range_restrictions, Initial::Dict},
    {&n::roles_with_all_parents, Initial::Dict},
    {&n::roles_with_parents, Initial::Dict},
    {&n::roles_with_trans_children, Initial::Dict},
    {&n::rules_applied, Initial::Rules},
    {&n::x_prime_individuals, Initial::Dict},
    {&n::y_prime_individuals, Initial::Dict},
    {&n::axioms_A_equiv_C, Initial::Dict},
    {&n::axioms_A_is_a_B, Initial::Dict},
    {&n::axioms_A_is_a_C, Initial::Dict},
    {&n::axioms_C_is_a_A, Initial::Dict},
    {&n::axioms_C_is_a_D, Initial::Dict},
    {&n::axioms_to_do_A_is_a_B, Initial::Dict},
    {&n::axioms_to_do_A_is_a_C, Initial::Dict},
    {&n::axioms_to_do_C_is_a_A, Initial::Dict},
    {&n::axioms_to_do_C_is_a_D, Initial::Dict},
    {&n::axioms_to_do_tmp_A_is_a_C, Initial::Dict},
    {&n::axioms_to_do_tmp_C_is_a_A, Initial::Dict},
    {&n::axioms_to_do_tmp_C_is_a_D, Initial::Dict},
};

// One counter per tableau rule, each 0, in the enumeration's order.
Ref new_rule_counters() {
  Ref rules = global(n::KnowledgeBaseRules);
  // Iterating the enumeration class gives its member objects, and these become the keys;
  // count_rule finds its entry by fetching the same member by name.
  Ref members = check(PySequence_List(rules.get()));
  Ref counters = new_dict();
  // One zero can serve all the keys, since count_rule replaces an entry with a new number and
  // never changes the old one.
  Ref zero = new_int(0);
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(members.get()); ++i) {
    dict_set(counters.get(), PyList_GET_ITEM(members.get(), i), zero.get());
  }
  return counters;
}

Ref initial_value(Initial initial) {
  switch (initial) {
    case Initial::EmptyStr:
      return check(PyUnicode_FromStringAndSize("", 0));
    case Initial::None:
      return Ref::none();
    case Initial::Program:
      // Each call constructs a separate program, so rows and variables added for one knowledge
      // base stay out of another's.
      return call(global(n::MILPHelper).get());
    case Initial::Blocking:
      return global_attr(n::BlockingDynamicType, n::DOUBLE_BLOCKING);
    case Initial::One:
      return new_int(1);
    case Initial::Zero:
      return new_int(0);
    case Initial::False:
      return Ref::borrow(Py_False);
    case Initial::List:
      return new_list();
    case Initial::Set:
      return new_set();
    case Initial::Dict:
      return new_dict();
    case Initial::Rules:
      return new_rule_counters();
  }
  // Reached only by a value outside the enumeration. The switch has no default, which lets a
  // compiler warn when a new kind lacks its case.
  return Ref::none();
}

}  // namespace

Ref init(Function&, std::span<PyObject* const> args) {
  PyObject* self = args[0];
  // Every new knowledge base numbers its program's variables from 0 again.
  Ref variable = global(n::Variable);
  // The number is held by the class, not by self, so it is shared across the process, and
  // constructing a copy in clone_without_abox resets it too. It comes before the loop, which
  // builds the program.
  setattr(variable.get(), n::VARIABLE_NUMBER, new_int(0));
  for (const Attribute& attribute : kAttributes) {
    setattr(self, *attribute.name, initial_value(attribute.initial));
  }
  return {};
}

}  // namespace kb::core
