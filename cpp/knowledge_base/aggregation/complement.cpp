// Complement rules: the degrees of a concept and of its complement add up to 1.
#include "aggregation/aggregation.hpp"
#include "interfaces/concepts.hpp"
#include "interfaces/degrees.hpp"
#include "interfaces/milp.hpp"

namespace kb::aggregation {

// 1.0 - x(i:c) - x(i:-c) = 0, posted at every call.
Ref rule_complemented(P self, P i, P c) {
  Ref m = milp::of(self);
  Ref x = milp::get_variable(m.get(), i, c);
  Ref complement = concepts::complement(c);
  Ref x2 = milp::get_variable(m.get(), i, complement);
  milp::post_row(m.get(), n::EQUAL, 1.0, {{-1.0, x}, {-1.0, x2}});
  return {};
}

// The rule of not c posts the tie itself only for an atomic c: the complement of any other
// concept is pushed inward (a conjunction becomes a disjunction, a negated atom an atom, ...)
// into a concept whose rule knows nothing of c.
void tie_to_complement(P self, P i, P c) {
  if (concepts::type_is(c, n::ATOMIC)) return;
  call_method(self, n::rule_complemented, i, c);
}

void assert_complement(P self, P i, P c) {
  Ref not_c = concepts::complement(c);
  Ref x = milp::get_variable(milp::of(self).get(), i, not_c);
  call_method(self, n::add_assertion, i, not_c, degrees::of_variable(x));
  tie_to_complement(self, i, c);
}

Ref assert_both_ways(P self, P i, P c) {
  Ref x = milp::get_variable(milp::of(self).get(), i, c);
  call_method(self, n::add_assertion, i, c, degrees::of_variable(x));
  assert_complement(self, i, c);
  return x;
}

// An assertion of -D with no encoding of its own: assert D with a variable degree tied to it.
Ref rule_complemented_complex_assertion(P self, P ass) {
  Ref i = call_method(ass, n::get_individual);
  Ref c = concepts::complement(call_method(ass, n::get_concept).get());
  Ref x = milp::get_variable(milp::of(self).get(), i, c);
  call_method(self, n::rule_complemented, i, c);
  Ref assertion = call(global(n::Assertion).get(), i, c, degrees::of_variable(x));
  call_method(self, n::add_assertion, assertion);
  return {};
}

}  // namespace kb::aggregation
