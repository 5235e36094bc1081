// A positive restriction against a number or a program variable: big-M rows that bind the
// filler's value only while the restriction's own degree x_is_c is 1 (x_is_c <= x_f, so the
// filler is there then). A restriction whose degree may be 0 binds nothing where it is 0, also
// when another restriction gives the individual a filler.
#include "datatypes/datatypes.hpp"

namespace kb::datatypes {

namespace {

// A variable value stays within [-MAXVAL, MAXVAL].
void bound_variable(P m, P n) {
  milp::ge(m, milp::expression_with(maxval().get(), milp::term(1.0, n)));
  milp::ge(m, milp::expression_with(maxval().get(), milp::term(-1.0, n)));
}

void at_least(P m, P n, P x_b, P x_on) {
  if (is_number(n)) {
    Ref mv = maxval();
    milp::ge(m, milp::expression_with(mv.get(), milp::term(1.0, x_b),
                                      term_with(num::neg(mv.get()), x_on),
                                      term_with(num::neg(n), x_on)));
  } else if (is_a(n, n::Variable)) {
    Ref mv2 = maxval2();
    milp::ge(m, milp::expression_with(mv2.get(), milp::term(-1.0, n), milp::term(1.0, x_b),
                                      term_with(num::neg(mv2.get()), x_on)));
    bound_variable(m, n);
  }
}

void at_most(P m, P n, P x_b, P x_on) {
  if (is_number(n)) {
    Ref mv = maxval();
    milp::le(m, milp::expression_with(num::neg(mv.get()).get(), milp::term(1.0, x_b),
                                      term_with(mv, x_on), term_with(num::neg(n), x_on)));
  } else if (is_a(n, n::Variable)) {
    Ref mv2 = maxval2();
    milp::le(m, milp::expression_with(num::neg(mv2.get()).get(), milp::term(-1.0, n),
                                      milp::term(1.0, x_b), term_with(mv2, x_on)));
    bound_variable(m, n);
  }
}

}  // namespace

Ref rule_simple_restriction(P n, P kb, P x_b, P x_is_c, P x_f, P k, P type) {
  (void)x_f;
  if (equal(type, milp::inequality(n::EQUAL).get())) {
    Ref self = global_attr(n::DatatypeReasoner, n::rule_simple_restriction);
    call(self.get(), n, kb, x_b, x_is_c, x_f, k, milp::inequality(n::GREATER_THAN));
    call(self.get(), n, kb, x_b, x_is_c, x_f, k, milp::inequality(n::LESS_THAN));
    return {};
  }
  Ref m = milp::of(kb);
  Ref bounded = within_feature_values(n);
  if (equal(type, milp::inequality(n::GREATER_THAN).get())) {
    at_least(m.get(), bounded.get(), x_b, x_is_c);
  } else if (equal(type, milp::inequality(n::LESS_THAN).get())) {
    at_most(m.get(), bounded.get(), x_b, x_is_c);
  }
  return {};
}

}  // namespace kb::datatypes
