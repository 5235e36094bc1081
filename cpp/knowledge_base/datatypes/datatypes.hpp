// Concrete features: the value restrictions of the ABox, encoded once expansion is over, and the
// ranking of string values into integers.
#pragma once

#include <cmath>
#include <functional>
#include <utility>

#include "interfaces/milp.hpp"
#include "runtime/containers.hpp"
#include "runtime/function.hpp"
#include "runtime/ops.hpp"

namespace kb::datatypes {

using P = PyObject*;

Ref solve_concrete_value_assertions(P self);
Ref convert_strings_into_integers(P self);
// A feature that the ranking of strings made an integer one: its restrictions keep their strings.
bool is_former_string_feature(P feature);
// The program of `m` learns the string of rank `rank` (counted from 1): its code, counted from 0.
void learn_string(P m, P text, P rank);

// Helpers shared by every value rule: the feature, its range, the filler and its variables.
Ref get_feature(P f_name, P kb);
Ref get_bounds(P t);
// A new concrete filler b of `ind` through `role` (drawn under the feature's name `f_name`), made
// whole or not at all: its edge to the degree x_f, its value variable x_b (`value_variable`) and,
// where `range` is not None, the range x_b takes while x_f is 1. A making cut short by any
// exception takes the filler back, so that the rule run again makes it anew.
void new_concrete_filler(P kb, P ind, P role, P f_name, P range, Ref& b, Ref& x_f, Ref& x_b,
                         const std::function<Ref()>& value_variable);
Ref get_created_individual_and_variables(P ind, P role, P t, P k, P kb);
Ref get_xb(P b, P t, P kb);

// Positive value rules and their encoders.
Ref apply_rule(P ass, P kb, P type);
Ref apply_at_least_value_rule(P ass, P kb);
Ref apply_at_most_value_rule(P ass, P kb);
Ref apply_exact_value_rule(P ass, P kb);
Ref rule_simple_restriction(P n, P kb, P x_b, P x_is_c, P x_f, P k, P type);
Ref rule_feature_function(P ind, P t, P fun, P kb, P x_b, P x_is_c, P x_f, P k, P type);
Ref write_feature_equation(P ind, P fun, P x_b, P x_is_c, P x_f, P k, P type, P kb);
Ref rule_triangular_fuzzy_number(P b, P kb, P f_name, P x_b, P x_f, P x_is_c, P n, P type);
// The filler's representative for a feature, a fuzzy number and a restriction's inequality
// type, with its value and membership variables, once the number's membership is encoded on it.
struct Representative {
  Ref b_prime;
  Ref x_b_prime;
  Ref x_b_prime_is_f;
};
Representative representative_of(P b, P kb, P f_name, P n, P type);
Ref write_fuzzy_number_equation(P x_f, P x_b, P x_b_prime, P type, P kb);

// Negated value rules and their encoders.
// The first feature of the function `fun` for which `a` has no filler; empty where it has one
// for every feature (a comparison with the function is then possible).
Ref feature_without_filler(P a, P fun);
Ref apply_not_rule(P b, P ass, P kb, P type);
Ref apply_not_at_least_value_rule(P b, P ass, P kb);
Ref apply_not_at_most_value_rule(P b, P ass, P kb);
Ref apply_not_exact_value_rule(P b, P ass, P kb);
Ref rule_not_simple_restriction(P n, P kb, P x_b, P x_f, P x_is_c, P k, P type);
Ref write_not_feature_equation(P deg, P x_b, P x_f, P x_is_c, P k, P type, P kb);
Ref rule_not_triangular_fuzzy_number(P b, P kb, P f_name, P x_b, P x_f, P x_is_c, P n, P k, P type);
Ref write_not_fuzzy_number_equation(P x_b, P x_b_prime, P x_b_prime_is_f, P x_f, P x_is_c, P x_is_f,
                                    P k, P type, P kb);
Ref geq_equation(P y, P x1, P x2, P milp);

// Knowledge base operations: intake, complement rules and the feature range.
Ref add_datatype_restriction(P self, P restriction_type, P o, P f_name);
Ref add_negated_datatype_restriction(P self, P ass);
Ref rule_complemented_at_most_datatype_restriction(P self, P b, P ass);
Ref rule_complemented_at_least_datatype_restriction(P self, P b, P ass);
Ref rule_complemented_exact_datatype_restriction(P self, P b, P ass);
Ref restrict_range_1(P self, P x_b, P k1, P k2);
Ref restrict_range_2(P self, P x_b, P x_f, P k1, P k2);

// constants.MAXVAL, constants.MAXVAL2, read at use.
inline Ref maxval() {
  return global_attr(n::constants, n::MAXVAL);
}
inline Ref maxval2() {
  return global_attr(n::constants, n::MAXVAL2);
}
// What a value restriction compares a feature's value with, a number brought within one past
// MAXVAL: every feature value lies within [-MAXVAL, MAXVAL], so a restriction against a number
// beyond it holds or fails as one against MAXVAL + 1 (or its negative) does, and the big-M rows,
// made for values within that bound, stay true to it. Anything else (a variable) as it is.
inline Ref within_feature_values(PyObject* n) {
  if (!is_number(n)) return Ref::borrow(n);
  Ref beyond = num::add(maxval(), check(PyLong_FromLong(1)));
  if (check(PyObject_RichCompareBool(n, beyond.get(), Py_GT))) return beyond;
  Ref below = num::neg(beyond);
  if (check(PyObject_RichCompareBool(n, below.get(), Py_LT))) return below;
  return Ref::borrow(n);
}
// The bounds of a comparison with a feature function's value F: every feature value lies within
// [-MAXVAL, MAXVAL], so |F| is at most |constant| + sum |coefficient| * MAXVAL. `bound` is that
// (never below MAXVAL) and `big_m` the switch that relaxes a comparison of a feature value with F
// (never below MAXVAL2): a function reaching beyond MAXVAL, such as g + 1 at g = MAXVAL, neither
// fails its bound rows nor binds through a relaxed row.
struct FunctionBounds {
  Ref bound;
  Ref big_m;
};
inline FunctionBounds function_bounds(PyObject* expression) {
  Ref mv = maxval();
  Ref mv2 = maxval2();
  const double maxval_d = num::as_double(mv.get());
  double reach = std::fabs(num::as_double(call_method(expression, n::get_constant).get()));
  for_each(call_method(expression, n::get_terms).get(), [&](PyObject* term) {
    reach += std::fabs(num::as_double(call_method(term, n::get_coeff).get())) * maxval_d;
  });
  FunctionBounds out{std::move(mv), std::move(mv2)};
  if (reach > maxval_d) out.bound = check(PyFloat_FromDouble(reach));
  if (maxval_d + reach > num::as_double(out.big_m.get())) {
    out.big_m = check(PyFloat_FromDouble(maxval_d + reach));
  }
  return out;
}
using milp::term_with;
// ConcreteFeatureType.<member> == t.get_type()
inline bool feature_type_is(PyObject* t, PyObject* member) {
  return equal(call_method(t, n::get_type).get(),
               global_attr(n::ConcreteFeatureType, member).get());
}

}  // namespace kb::datatypes
