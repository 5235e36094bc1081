// Aggregation and threshold concepts: the operations other subsystems call of it.
#pragma once

#include "interfaces/concepts.hpp"
#include "interfaces/degrees.hpp"
#include "interfaces/milp.hpp"
#include "runtime/containers.hpp"
#include "runtime/function.hpp"
#include "runtime/ops.hpp"

namespace kb::aggregation {

using P = PyObject*;

Ref rule_complemented(P self, P i, P c);
Ref rule_complemented_complex_assertion(P self, P ass);

// Where an encoding reads x(i:c) while only not c is expanded, or bounds x(i:c) from both sides,
// c's rules must apply in every direction the program moves its degree.
// x(i:c) + x(i:not c) = 1 where the rule of not c does not post it itself.
void tie_to_complement(P self, P i, P c);
// not c asserted on i with its own variable, that variable tied to x(i:c).
void assert_complement(P self, P i, P c);
// c and not c asserted on i with their own variables, tied: the degree of c is bounded from
// below by c's rules and from above by those of not c. Returns x(i:c).
Ref assert_both_ways(P self, P i, P c);

// Dispatch by concept class
Ref solve_concept_assertion(P self, P ind, P con);
Ref solve_concept_complemented_assertion(P self, P ind, P lower_limit, P con);
Ref solve_modifier_assertion(P self, P ind, P con, P modifier);

// Weighted maximum, minimum and sum
Ref solve_w_max_assertion(P self, P ind, P con);
Ref solve_w_max_complemented_assertion(P self, P ind, P curr_concept);
Ref solve_w_min_assertion(P self, P ind, P con);
Ref solve_w_min_complemented_assertion(P self, P ind, P curr_concept);
Ref solve_w_sum_assertion(P self, P ind, P con);
Ref solve_w_sum_complemented_assertion(P self, P ind, P curr_concept);
Ref solve_w_sum_zero_assertion(P self, P ind, P con);
Ref solve_w_sum_zero_complemented_assertion(P self, P ind, P curr_concept);

// Ordered aggregations
Ref solve_owa_assertion(P self, P ind, P c);
Ref solve_owa_complemented_assertion(P self, P ind, P curr_concept);
Ref solve_choquet_integral_assertion(P self, P ind, P c);
Ref solve_choquet_integral_complemented_assertion(P self, P ind, P c);
Ref solve_sugeno_integral_assertion(P self, P ind, P con);
Ref solve_sugeno_integral_complemented_assertion(P self, P ind, P curr_concept);

// Threshold concepts
Ref rule_threshold_common(P self, P x_a_in_c, P x_a_in_tc, P y);
Ref rule_positive_threshold(P self, P ass);
Ref rule_negative_threshold(P self, P ass);
Ref rule_extended_positive_threshold(P self, P ass);
Ref rule_extended_negative_threshold(P self, P ass);
Ref rule_complemented_positive_threshold(P self, P ass);
Ref rule_complemented_negative_threshold(P self, P ass);
Ref rule_complemented_extended_positive_threshold(P self, P ass);
Ref rule_complemented_extended_negative_threshold(P self, P ass);

// Weighted concepts
Ref rule_weighted_concept(P self, P ass);
Ref rule_complemented_weighted_concept(P self, P ass);

// Tableau rules of the aggregation concepts
Ref rule_weighted_sum(P self, P ass);
Ref rule_complemented_weighted_sum(P self, P ass);
Ref rule_weighted_sum_zero(P self, P ass);
Ref rule_complemented_weighted_sum_zero(P self, P ass);
Ref rule_weighted_min(P self, P ass);
Ref rule_complemented_weighted_min(P self, P ass);
Ref rule_weighted_max(P self, P ass);
Ref rule_complemented_weighted_max(P self, P ass);
Ref rule_owa(P self, P ass);
Ref rule_complemented_owa(P self, P ass);
Ref rule_quantified_owa(P self, P ass);
Ref rule_complemented_quantified_owa(P self, P ass);
Ref rule_choquet(P self, P ass);
Ref rule_complemented_choquet(P self, P ass);
Ref rule_sugeno(P self, P ass);
Ref rule_complemented_sugeno(P self, P ass);
Ref rule_quasi_sugeno(P self, P ass);
Ref rule_complemented_quasi_sugeno(P self, P ass);

// Sigma-count concepts
Ref rule_sigma_concept(P self, P ass);
Ref rule_complemented_sigma_concept(P self, P ass);

// What the encoders share.

// Term(coefficient, variable) with the coefficient as the caller holds it.
template <class C, class V>
Ref term_of(const C& coefficient, const V& variable) {
  return milp::term_with(coefficient, variable);
}

// kb.add_assertion(ind, c, DegreeVariable.get_degree(x))
inline void assert_member(P self, P ind, P c, const Ref& x) {
  call_method(self, n::add_assertion, ind, c, degrees::of_variable(x));
}

// fn(member, weight) for the pairs of concepts and weights, up to the end of the shorter list.
template <class F>
void for_each_pair(P con, F&& fn) {
  Ref members = check(PyObject_GetIter(getattr(con, n::concepts).get()));
  Ref weights = check(PyObject_GetIter(getattr(con, n::weights).get()));
  while (true) {
    Ref c = Ref::steal(PyIter_Next(members.get()));
    if (!c) break;
    Ref w = Ref::steal(PyIter_Next(weights.get()));
    if (!w) break;
    fn(c.get(), w.get());
  }
  if (PyErr_Occurred()) throw_error();
}

// 1.0 - w, computed as Python would.
inline Ref one_minus(P w) {
  Ref one = new_float(1.0);
  return check(PyNumber_Subtract(one.get(), w));
}

// ZadehSolver.<name>(...) / LukasiewiczSolver.<name>(...), through the module-level classes.
template <class... A>
void zadeh(P name, const A&... a) {
  call(global_attr(n::ZadehSolver, name).get(), a...);
}
template <class... A>
void lukasiewicz(P name, const A&... a) {
  call(global_attr(n::LukasiewiczSolver, name).get(), a...);
}

// n lists of n new binaries, row by row.
inline Ref binary_matrix(P m, Py_ssize_t count) {
  Ref z = new_list();
  for (Py_ssize_t i = 0; i < count; ++i) {
    Ref row = new_list();
    for (Py_ssize_t j = 0; j < count; ++j) list_append(row.get(), milp::binary(m).get());
    list_append(z.get(), row.get());
  }
  return z;
}

// Whether the number is below 0: a negative weight turns the aggregation against its member,
// which must then be bounded in the other direction too.
inline bool is_negative(P number) {
  return num::as_double(number) < 0.0;
}
inline bool any_negative(P numbers) {
  bool found = false;
  for_each(numbers, [&](P w) { found = found || is_negative(w); });
  return found;
}

// Each member also asserted the other way round: its complement where the encoding asserted the
// member (`negated` false), the member itself where it asserted the complement.
inline void assert_other_way(P self, P m, P ind, P members, bool negated) {
  for_each(members, [&](P ci) {
    if (negated) {
      assert_member(self, ind, ci, milp::get_variable(m, ind, ci));
    } else {
      assert_complement(self, ind, ci);
    }
  });
}

// x(ind:Ci) of every member in order; each member, or its complement when `negated` (tied to
// x(ind:Ci)), asserted with its own variable.
inline Ref assert_members(P self, P m, P ind, P members, bool negated) {
  Ref x = new_list();
  const Py_ssize_t count = size(members);
  for (Py_ssize_t i = 0; i < count; ++i) {
    Ref ci = item_at(members, i);
    Ref xi = milp::get_variable(m, ind, ci);
    list_append(x.get(), xi.get());
    if (negated) {
      assert_complement(self, ind, ci.get());
    } else {
      assert_member(self, ind, ci.get(), xi);
    }
  }
  return x;
}

}  // namespace kb::aggregation
