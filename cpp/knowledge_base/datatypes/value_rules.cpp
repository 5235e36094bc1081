// Positive value restrictions: the assertion's degree requires the filler, and the filler's
// value is bound by the encoding of the value's kind.
#include "core/counters.hpp"
#include "datatypes/datatypes.hpp"
#include "runtime/containers.hpp"

namespace kb::datatypes {

namespace {

Ref rule(P name) {
  return global_attr(n::DatatypeReasoner, name);
}

// Every restriction on a boolean feature is an equality: x_b = value while the restriction's
// degree x_is_c is 1.
void boolean_restriction(P kb, P n, P x_b, P x_is_c) {
  // The two rows below fix x_b only at a degree of 1, so x_b is made binary to keep it at 0 or 1
  // when the degree is 0.
  call_method(x_b, n::set_binary_variable);
  // A value that does not equal Python's True counts as 0.
  const double value = equal(n, Py_True) ? 1.0 : 0.0;
  Ref m = milp::of(kb);
  // With value 1 and x_is_c 1 the rows read x_b <= 1 and x_b >= 1; with x_is_c 0 they read x_b <=
  // 2 and x_b >= 0, which binds nothing.
  milp::ge(m.get(), milp::expression(1.0 + value, milp::term(-1.0, x_b), milp::term(-1.0, x_is_c)));
  milp::ge(m.get(), milp::expression(1.0 - value, milp::term(1.0, x_b), milp::term(-1.0, x_is_c)));
}

}  // namespace

Ref apply_rule(P ass, P kb, P type) {
  Ref a = call_method(ass, n::get_individual);
  Ref c = call_method(ass, n::get_concept);
  KB_ASSERT(is_a(c.get(), n::HasValueInterface));
  Ref f_name = getattr(c.get(), n::role);
  Ref t = call(rule(n::get_feature).get(), f_name, kb);
  Ref k = call(rule(n::get_bounds).get(), t);
  Ref found = call(rule(n::get_created_individual_and_variables).get(), a, f_name, t, k, kb);
  Ref b = item_at(found.get(), 0);
  Ref x_b = item_at(found.get(), 1);
  Ref x_f = item_at(found.get(), 2);
  Ref m = milp::of(kb);
  Ref x_is_c = milp::get_variable(m.get(), ass);
  core::raise_counter(kb, n::old_binary_variables, 1);
  // x_is_c <= x_f: a positive degree forces the filler to exist, which the rules called below rely
  // on.
  milp::le(m.get(), milp::expression_of_terms(milp::term(1.0, x_is_c), milp::term(-1.0, x_f)));
  call_method(x_f.get(), n::set_binary_variable);
  call_method(x_b.get(), n::set_datatype_filler_variable);
  Ref value = getattr(c.get(), n::value);
  // This case returns before x_is_c is made binary, so its rule receives the degree without that
  // restriction.
  if (is_a(value.get(), n::TriangularFuzzyNumber)) {
    call(rule(n::rule_triangular_fuzzy_number).get(), b, kb, f_name, x_b, x_f, x_is_c, value, type);
    return {};
  }
  // The big-M rows need a degree of 0 or 1: at 0.5, at_least would only ask x_b >= (value -
  // MAXVAL) / 2.
  call_method(x_is_c.get(), n::set_binary_variable);
  if (is_a(value.get(), n::FeatureFunction)) {
    call(rule(n::rule_feature_function).get(), a, t, value, kb, x_b, x_is_c, x_f, k, type);
  } else if (feature_type_is(t.get(), n::BOOLEAN)) {
    // type is not passed on, so at-least and at-most restrictions also act as equalities here.
    boolean_restriction(kb, value.get(), x_b.get(), x_is_c.get());
  } else {
    call(rule(n::rule_simple_restriction).get(), value, kb, x_b, x_is_c, x_f, k, type);
  }
  return {};
}

Ref apply_at_least_value_rule(P ass, P kb) {
  return call(rule(n::apply_rule).get(), ass, kb, milp::inequality(n::GREATER_THAN));
}
Ref apply_at_most_value_rule(P ass, P kb) {
  return call(rule(n::apply_rule).get(), ass, kb, milp::inequality(n::LESS_THAN));
}
// For a plain value, EQUAL makes rule_simple_restriction call itself once per direction, bounding
// x_b from both sides.
Ref apply_exact_value_rule(P ass, P kb) {
  return call(rule(n::apply_rule).get(), ass, kb, milp::inequality(n::EQUAL));
}

}  // namespace kb::datatypes
