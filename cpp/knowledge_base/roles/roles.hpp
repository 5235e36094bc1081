// Role box: role properties, inverse roles, inclusions and their closures, propagation of role
// assertions to parent roles, reflexive roles.
#pragma once

#include "runtime/function.hpp"

namespace kb::roles {

using P = PyObject*;

// Role properties, domains and ranges
Ref role_is_functional(P self, P role);
Ref role_is_inverse_functional(P self, P role);
Ref role_is_transitive(P self, P role);
Ref role_is_reflexive(P self, P role);
Ref role_is_symmetric(P self, P role);
Ref add_similarity_relation(P self, P role);
Ref add_equivalence_relation(P self, P role);
Ref role_domain(P self, P role, P conc);
Ref role_range(P self, P role, P conc);

// Inverse roles and their closure
Ref get_inverses_of_inverse_role(P self, P role);
Ref add_inverse_roles(P self, P role, P inv_role);
Ref add_simple_inverse_roles(P self, P role, P inv_role);
Ref solve_inverse_roles(P self);
Ref form_inv_role_inc_axioms(P self);
Ref form_inv_trans_roles(P self);
Ref form_inv_role_relations(P self);

// Role inclusions
Ref role_implies_1(P self, P subsumed, P subsumer);
Ref role_implies_2(P self, P subsumed, P subsumer, P n);
Ref role_subsumes(P self, P subsumer, P subsumed, P n);
Ref role_subsumes_bool_1(P self, P subsumer, P subsumed, P n);
Ref role_subsumes_bool_2(P self, P subsumer, P subsumed, P n, P p_list);

// A Lukasiewicz degree computed from the degrees of inclusions and edges (n + d - 1, and chains
// of such steps): within rounding of 0 it is 0. Floats leave 0.8 - 1 + 0.2 at 5.6e-17 and a
// chain of three inclusions 0.4, 0.8, 0.8 at 2.2e-16, which would make an edge that may be 0
// look forced.
inline constexpr double kRounding = 1e-12;
inline double without_rounding(double degree) {
  return degree > -kRounding && degree < kRounding ? 0.0 : degree;
}
// The same for a degree held as a Python number: a float within rounding of 0 becomes 0.0.
inline Ref without_rounding(Ref degree) {
  if (!PyFloat_Check(degree.get())) return degree;
  const double value = PyFloat_AS_DOUBLE(degree.get());
  if (without_rounding(value) == value) return degree;
  return check(PyFloat_FromDouble(0.0));
}

// Role-parent closure
Ref create_roles_with_all_parents(P self);
Ref add_parent_recursively(P self, P role_c, P all_parents, P current_role, P n1);
Ref create_roles_with_trans_children(P self);
Ref get_inclusion_degree(P self, P subsumed, P subsumer);

// Propagation of role assertions to parent roles
Ref add_relation(P self, P ind_A, P role, P ind_B, P degree);
Ref solve_role_inclusion_axioms_1(P self);
Ref solve_role_inclusion_axioms_2(P self, P ind, P r);
Ref add_relation_with_role_parent(P self, P ind, P role_c, P role_p, P n);
Ref add_relation_with_role_parent_in_lukasiewicz(P self, P r, P role_p, P n);
// Whether ind holds an edge of the role to the individual named like b (of that degree, when
// one is given).
bool has_edge(P ind, P role, P b, P degree = nullptr);
// The edges (b, a):s for every inverse s of rel's role that b does not hold yet, each of exactly
// rel's degree and carried on to the parent roles of s.
void add_inverse_edges(P self, P rel);
// x(a, b:role) = x(b, a:inv_role) in the program m, made once for the pair of edges.
void tie_inverse_edges(P m, P a, P b, P role, P inv_role);
// Whether b holds an inv_role-edge to a already, rel being a -role-> b; where neither edge was
// made by the reasoner (which tied them then), the two are tied here, once.
bool tie_to_inverse_edge(P m, P rel, P a, P b, P role, P inv_role);
// An edge added outside the knowledge base's add_relation meets the other fillers of a
// functional role as add_relation's would, once the knowledge base is loaded.
void meet_other_fillers(P self, P ind, P role);

// Reflexive roles
Ref solve_reflexive_roles_1(P self, P ind);
Ref solve_reflexive_roles_2(P self);
Ref solve_reflexive_role(P self, P role);

}  // namespace kb::roles
