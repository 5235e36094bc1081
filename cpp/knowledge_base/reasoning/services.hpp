// Reasoning driver services: sigma counts, functional roles and merging, domain and range
// axioms, expressivity and the choice of the blocking type.
#pragma once

#include <utility>
#include <vector>

#include "runtime/function.hpp"

namespace kb::reasoning {

using P = PyObject*;

// Takes back the record that check_trans_role_applied made of the propagation of `restrict`
// along `rel`, when the propagation itself failed.
void forget_trans_role_applied(P self, P rel, P restrict);

// Sigma-count cardinalities
Ref solve_cardinality_list(P self);
Ref solve_cardinality(P self, P x_sigma, P i1, P O, P r, P C);
Ref add_sigma_count_equation(P self, P x_sigma, P xw_in_Ci);

// Functional roles and merging
Ref get_correct_version_of_individual_1(P self, P ass);
Ref get_correct_version_of_individual_2(P self, P rel);
Ref solve_functional_roles(P self);
Ref merge_fillers(P self, P ind, P func_role);
Ref functional_filler(P self, P a, P role);
bool fillers_met(P self, P a, P role);
// The individuals that `ind` is one with as far as the edges of a functional role are up, each
// with the binary x(g is ind) that is 1 where it is.
std::vector<std::pair<Ref, Ref>> identified_partners(P self, P ind);
Ref merge(P self, P a, P b);

// Domain and range axioms
Ref solve_domain_and_range_axioms(P self);
Ref rule_domain_lazy_unfolding(P self, P domain_role, P rel);
Ref rule_range_lazy_unfolding(P self, P range_role, P rel);

// Expressivity and blocking type
Ref get_language(P self);
Ref compute_language(P self);
Ref has_functional_abstract_roles(P self);
Ref has_nominals_in_abox(P self);
Ref has_nominals_in_tbox(P self);
Ref compute_blocking_type(P self);

}  // namespace kb::reasoning
