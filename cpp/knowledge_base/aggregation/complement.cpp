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
