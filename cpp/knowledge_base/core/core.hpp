// Knowledge base core: construction, cloning, registries, ABox entry, logic, shared queries.
// Each body takes the instance first and the method's parameters after it, as the interface
// declares them.
#pragma once

#include "runtime/function.hpp"

namespace kb::core {

using P = PyObject*;

Ref init(Function& fn, std::span<PyObject* const> args);

// Cloning
Ref clone(P self);
Ref clone_without_abox(P self);
// A copy files the very inclusion objects of its source: from the copy on, both of them give an
// inclusion a copy of its own before raising its degree, in a preparation as well.
void mark_sharing(P kb);
bool shares_inclusions(P kb);

// Registries
Ref get_individuals(P self);
Ref get_named_individuals(P self);
Ref add_tmp_feature(P self, P feature);
Ref get_tmp_feature(P self, P feature);
Ref set_truth_constants(P self, P s, P w);
Ref get_truth_constants(P self, P s);
Ref add_individual(P self, P ind_name, P ind);
Ref add_created_individual(P self, P ind_name, P ind);
Ref get_individual(P self, P ind_name);
// The individual named by every has-value concept and negated nominal inside c, registered.
void register_nominals_of(P self, P c);
// The individual registered in `individuals` under the name of `ind` (an individual, or a name);
// `ind` itself where none is. A record made before a merge or a clone names an individual that
// the registry no longer holds under its name.
Ref registered(P individuals, P ind);
Ref check_individual_exists(P self, P ind_name);
Ref add_concept(P self, P concept_name, P conc);
Ref concept_exists(P self, P name);
Ref get_concept(P self, P name);
Ref add_fuzzy_number(P self, P f_name, P f);
Ref check_fuzzy_number_concept_exists(P self, P conc_name);
Ref add_modifier(P self, P mod_name, P mod);

// ABox entry
Ref add_assertions(P self, P list_of_assertions);
Ref add_assertion_2(P self, P a, P c, P n);
Ref add_assertion_3(P self, P a, P restrict);
Ref add_individual_to_concept(P self, P concept_id, P ind);

// Logic, role kinds, degree texts, concrete features
Ref is_loaded(P self);
Ref check_role(P self, P role_name, P conc);
Ref degree_if_not_one_1(P self, P deg);
Ref degree_if_not_one_2(P self, P d);
Ref define_concreate_feature(P self, P role);
Ref define_boolean_concrete_feature(P self, P fun_role);
Ref define_string_concrete_feature(P self, P fun_role);
Ref define_integer_concrete_feature(P self, P fun_role, P d1, P d2);
Ref define_real_concrete_feature(P self, P fun_role, P d1, P d2);
Ref set_logic(P self, P logic);
Ref get_logic(P self);

// Shared queries and bookkeeping
Ref get_number_of_domain_restrictions(P self);
Ref get_number_of_range_restrictions(P self);
Ref add_negated_equations(P self, P i, P c);
Ref is_concrete_type(P self, P c);
Ref has_only_crisp_sub_concepts(P self, P c);
Ref is_classified(P self);
Ref classify(P self);
Ref get_classification_node(P name);
Ref get_subsumption_flags(P a, P b);
Ref get_number_from_concept(P self, P concept_name);
Ref get_concept_from_number(P self, P n);
Ref mark_process_assertion(P self, P ass);
Ref is_assertion_processed(P self, P ass);

}  // namespace kb::core
