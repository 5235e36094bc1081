// Weighted concepts: the degree of the inner concept scaled by a constant weight.
#include "aggregation/aggregation.hpp"
#include "core/counters.hpp"

namespace kb::aggregation {

namespace {

// x(i:wc) - w * x(i:C) = 0
void post_weight_equation(P m, const Ref& x_a_in_wc, P w, const Ref& x_a_in_c) {
  Ref minus_w = check(PyNumber_Negative(w));
  milp::eq(m, milp::expression_of_terms(milp::term(1.0, x_a_in_wc),
                                        term_of(minus_w.get(), x_a_in_c.get())));
}

void add_assertion_object(P self, P i, P c, const Ref& x) {
  Ref degree = degrees::of_variable(x);
  call_method(self, n::add_assertion, call(global(n::Assertion).get(), i, c, degree));
}

}  // namespace

Ref rule_weighted_concept(P self, P ass) {
  core::count_rule(self, n::RULE_WEIGHTED);
  Ref i = call_method(ass, n::get_individual);
  Ref wc = call_method(ass, n::get_concept);
  Ref m = milp::of(self);
  Ref x_a_in_wc = milp::get_variable(m.get(), i, wc);
  Ref c = getattr(wc.get(), n::curr_concept);
  Ref x_a_in_c = milp::get_variable(m.get(), i, c);
  Ref w = getattr(wc.get(), n::weight);
  add_assertion_object(self, i.get(), c.get(), x_a_in_c);
  post_weight_equation(m.get(), x_a_in_wc, w.get(), x_a_in_c);
  return {};
}

Ref rule_complemented_weighted_concept(P self, P ass) {
  core::count_rule(self, n::RULE_NOT_WEIGHTED);
  Ref i = call_method(ass, n::get_individual);
  Ref c = call_method(ass, n::get_concept);
  KB_ASSERT(is_a(c.get(), n::OperatorConcept));
  Ref wc = call_method(c.get(), n::get_atom);
  Ref m = milp::of(self);
  Ref x_a_in_wc = milp::get_variable(m.get(), i, wc);
  Ref inner = getattr(wc.get(), n::curr_concept);
  Ref not_c = concepts::complement(inner.get());
  Ref x_a_in_c = milp::get_variable(m.get(), i, inner);
  Ref x_a_in_not_c = milp::get_variable(m.get(), i, not_c);
  Ref w = getattr(wc.get(), n::weight);
  add_assertion_object(self, i.get(), not_c.get(), x_a_in_not_c);
  post_weight_equation(m.get(), x_a_in_wc, w.get(), x_a_in_c);
  call_method(self, n::rule_complemented, i, c);
  // Only the complement of C is asserted: its degree must bound C's, or C's variable, which
  // the weight equation uses, would be left free.
  call_method(self, n::rule_complemented, i, inner);
  return {};
}

}  // namespace kb::aggregation
