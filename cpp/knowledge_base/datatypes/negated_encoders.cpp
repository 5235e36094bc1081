// Complements of restrictions against a number, a program variable or a feature function:
// strict by EPSILON, switched by x_f and x_is_c with the big-M MAXVAL2; not exactly chooses
// below or above through a new binary y.
#include "datatypes/datatypes.hpp"

namespace kb::datatypes {

namespace {

// A row starts with the constant M or -M, and these coefficients on x_f and x_is_c cancel or
// restore it. Only at x_f = 1 and x_is_c = 0 does M cancel, leaving the comparison strict by
// EPSILON.
struct Switch {
  Ref on;   // MAXVAL2 + EPSILON
  Ref off;  // -MAXVAL2 - EPSILON
};

// The big-M given here must be the one in the row's constant, or it would not cancel. With M = 200
// and EPSILON = 0.1 the switch is 200.1, and 200 - 200.1 leaves the margin -0.1.
Switch switch_coefficients(Ref mv2 = maxval2()) {
  return {num::add(mv2.get(), milp::epsilon().get()),
          num::sub(num::neg(mv2.get()).get(), milp::epsilon().get())};
}

// 2·big + EPSILON
Ref doubled_switch(P big) {
  Ref two = check(PyLong_FromLong(2));
  // An upper row with a third switch, y, needs room for two of them: 2M + EPSILON - 2(M + EPSILON)
  // is again -EPSILON.
  return num::add(num::mul(two.get(), big).get(), milp::epsilon().get());
}

// The switch of a comparison of a feature value with `n`: MAXVAL2, or MAXVAL + |n| where a number
// brought one past MAXVAL lies farther from the feature values than MAXVAL2 reaches (MAXVAL2 may
// be 2·MAXVAL), so that a relaxed row holds for every feature value.
Ref comparison_switch(P n) {
  Ref mv2 = maxval2();
  if (!is_number(n)) return mv2;
  // With MAXVAL = 100, MAXVAL2 = 200 and n = -101 the reach is 201, so a relaxed upper row reads
  // x_b <= 100; with 200 it would read x_b <= 99 and cut off a feature value.
  Ref reach = num::add(maxval().get(), check(PyNumber_Absolute(n)).get());
  if (check(PyObject_RichCompareBool(reach.get(), mv2.get(), Py_GT))) return reach;
  return mv2;
}

// Keeps n in [-MAXVAL, MAXVAL]. For a variable the switch is plain MAXVAL2, which takes no account
// of how large n becomes.
void bound_variable(P m, P n) {
  milp::ge(m, milp::expression_with(maxval().get(), milp::term(1.0, n)));
  milp::ge(m, milp::expression_with(maxval().get(), milp::term(-1.0, n)));
}

// Demands x_b <= n - EPSILON while switched on. For n = 30, M = 200 and EPSILON = 0.1 the row is
// 230 - x_b - 200.1 >= 0, so x_b <= 29.9; with x_f = 0 and x_is_c = 0 it is only x_b <= 230. An n
// that is neither number nor variable gets no row.
void not_at_least(P m, P n, P x_b, P x_f, P x_is_c) {
  Ref mv2 = comparison_switch(n);
  const Switch s = switch_coefficients(Ref::borrow(mv2.get()));
  if (is_number(n)) {
    milp::ge(m, milp::expression_with(num::add(mv2.get(), n).get(), milp::term(-1.0, x_b),
                                      term_with(s.off, x_f), term_with(s.on, x_is_c)));
  } else if (is_a(n, n::Variable)) {
    milp::ge(m, milp::expression_with(mv2.get(), milp::term(-1.0, x_b), milp::term(1.0, n),
                                      term_with(s.off, x_f), term_with(s.on, x_is_c)));
    bound_variable(m, n);
  }
}

// The mirror image, with the signs of constant and switches turned: x_b >= n + EPSILON. For n =
// 30, M = 200 and EPSILON = 0.1 it demands x_b >= 30.1, and relaxed x_b >= -170.
void not_at_most(P m, P n, P x_b, P x_f, P x_is_c) {
  Ref mv2 = comparison_switch(n);
  const Switch s = switch_coefficients(Ref::borrow(mv2.get()));
  Ref low = num::neg(mv2.get());
  if (is_number(n)) {
    milp::le(m, milp::expression_with(num::add(low.get(), n).get(), milp::term(-1.0, x_b),
                                      term_with(s.on, x_f), term_with(s.off, x_is_c)));
  } else if (is_a(n, n::Variable)) {
    milp::le(m, milp::expression_with(low.get(), milp::term(-1.0, x_b), milp::term(1.0, n),
                                      term_with(s.on, x_f), term_with(s.off, x_is_c)));
    bound_variable(m, n);
  }
}

void not_exact(P m, P n, P x_b, P x_f, P x_is_c) {
  const bool number = is_number(n);
  // Left before y is made, so that no binary without rows enters the program.
  if (!number && !is_a(n, n::Variable)) return;
  Ref y = milp::binary(m);
  Ref mv2 = comparison_switch(n);
  const Switch s = switch_coefficients(Ref::borrow(mv2.get()));
  Ref high = doubled_switch(mv2.get());
  Ref low = num::neg(mv2.get());
  if (number) {
    // Binds at y = 1. For n = 30, M = 200 and EPSILON = 0.1 the constant 430.1 loses 200.1 twice,
    // so x_b <= 29.9; at y = 0 it loses one and x_b <= 230 remains.
    milp::ge(m, milp::expression_with(num::add(high.get(), n).get(), term_with(s.off, y.get()),
                                      milp::term(-1.0, x_b), term_with(s.off, x_f),
                                      term_with(s.on, x_is_c)));
    // Binds at y = 0, as x_b >= n + EPSILON; y = 1 takes the switch away again and leaves x_b >= n
    // - M. Since y is 0 or 1, one of the two rows always holds in full while the complement is
    // switched on.
    milp::le(m, milp::expression_with(num::add(low.get(), n).get(), milp::term(-1.0, x_b),
                                      term_with(s.off, y.get()), term_with(s.on, x_f),
                                      term_with(s.off, x_is_c)));
    return;
  }
  milp::ge(
      m, milp::expression_with(high.get(), term_with(s.off, y.get()), milp::term(-1.0, x_b),
                               milp::term(1.0, n), term_with(s.off, x_f), term_with(s.on, x_is_c)));
  milp::le(m, milp::expression_with(low.get(), milp::term(-1.0, x_b), milp::term(1.0, n),
                                    term_with(s.off, y.get()), term_with(s.on, x_f),
                                    term_with(s.off, x_is_c)));
  bound_variable(m, n);
}

}  // namespace

Ref rule_not_simple_restriction(P n, P kb, P x_b, P x_f, P x_is_c, P k, P type) {
  (void)k;
  Ref m = milp::of(kb);
  // The number is bounded before an encoder sees it, because the encoder derives both its constant
  // and its switch from the same n.
  Ref bounded = within_feature_values(n);
  // The type names the positive restriction, so GREATER_THAN leads to a row that keeps x_b below
  // n. Another type than these three posts nothing.
  if (equal(type, milp::inequality(n::GREATER_THAN).get())) {
    not_at_least(m.get(), bounded.get(), x_b, x_f, x_is_c);
  } else if (equal(type, milp::inequality(n::LESS_THAN).get())) {
    not_at_most(m.get(), bounded.get(), x_b, x_f, x_is_c);
  } else if (equal(type, milp::inequality(n::EQUAL).get())) {
    not_exact(m.get(), bounded.get(), x_b, x_f, x_is_c);
  }
  return {};
}

// The function's value F is the right-hand side of every row.
Ref write_not_feature_equation(P deg, P x_b, P x_f, P x_is_c, P k, P type, P kb) {
  (void)k;
  Ref m = milp::of(kb);
  // Both the bound on F and the big-M come from the function's own expression, not from MAXVAL2.
  const FunctionBounds bounds = function_bounds(call_method(deg, n::get_expression).get());
  // These two rows hold F within [-bound, bound] whatever the type and the switches.
  milp::le(m.get(), milp::expression_with(num::neg(bounds.bound.get()).get()), deg);
  milp::ge(m.get(), milp::expression_with(bounds.bound.get()), deg);
  const Ref& mv2 = bounds.big_m;
  const Switch s = switch_coefficients(Ref::borrow(mv2.get()));
  if (equal(type, milp::inequality(n::GREATER_THAN).get())) {
    // Here x_b stands on the left with a plus sign, so the strict upper bound is a le row:
    // switched on, it reads x_b + EPSILON <= F.
    milp::le(m.get(),
             milp::expression_with(num::neg(mv2.get()).get(), term_with(s.on, x_f),
                                   term_with(s.off, x_is_c), milp::term(1.0, x_b)),
             deg);
  } else if (equal(type, milp::inequality(n::LESS_THAN).get())) {
    milp::ge(m.get(),
             milp::expression_with(mv2.get(), term_with(s.off, x_f), term_with(s.on, x_is_c),
                                   milp::term(1.0, x_b)),
             deg);
  } else if (equal(type, milp::inequality(n::EQUAL).get())) {
    // y has the same meaning as in not_exact: 1 puts x_b below F, 0 puts it above.
    Ref y = milp::binary(m.get());
    Ref minus_two = check(PyLong_FromLong(-2));
    // -2M - EPSILON, as both x_f and y must be 1 to lift the row to x_b + EPSILON <= F; with y = 0
    // it stays at x_b - M <= F.
    Ref low = num::sub(num::mul(mv2.get(), minus_two.get()).get(), milp::epsilon().get());
    milp::le(m.get(),
             milp::expression_with(low.get(), term_with(s.on, x_f), term_with(s.on, y.get()),
                                   term_with(s.off, x_is_c), milp::term(1.0, x_b)),
             deg);
    // Switched on with y = 0 this reads x_b - EPSILON >= F; y = 1 adds the switch back and gives
    // x_b + M >= F.
    milp::ge(m.get(),
             milp::expression_with(mv2.get(), term_with(s.off, x_f), term_with(s.on, y.get()),
                                   term_with(s.on, x_is_c), milp::term(1.0, x_b)),
             deg);
  }
  return {};
}

}  // namespace kb::datatypes
