// The range [k1, k2] of a filler's value, unconditional or only while the filler exists.
#include "datatypes/datatypes.hpp"

namespace kb::datatypes {

Ref restrict_range_1(P self, P x_b, P k1, P k2) {
  Ref m = milp::of(self);
  milp::ge(m.get(), milp::expression_with(num::neg(k1).get(), milp::term(1.0, x_b)));
  milp::le(m.get(), milp::expression_with(num::neg(k2).get(), milp::term(1.0, x_b)));
  return {};
}

// With x_f = 0 the value only keeps within [-MAXVAL, MAXVAL].
Ref restrict_range_2(P self, P x_b, P x_f, P k1, P k2) {
  Ref m = milp::of(self);
  Ref mv = maxval();
  Ref off = num::neg(mv.get());
  milp::ge(m.get(), milp::expression_with(mv.get(), milp::term(1.0, x_b),
                                          term_with(num::neg(k1), x_f), term_with(off, x_f)));
  milp::le(m.get(), milp::expression_with(off.get(), milp::term(1.0, x_b),
                                          term_with(num::neg(k2), x_f), term_with(mv, x_f)));
  return {};
}

}  // namespace kb::datatypes
