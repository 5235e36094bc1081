// Threshold concepts: the inner degree where it reaches (or stays within) the threshold, else 0;
// epsilon keeps the two cases apart.
#include "aggregation/aggregation.hpp"
#include "core/counters.hpp"

namespace kb::aggregation {

namespace {

using milp::term;

enum class Kind { positive, negative, extended_positive, extended_negative };

bool is_extended(Kind kind) {
  return kind == Kind::extended_positive || kind == Kind::extended_negative;
}

Ref add(P a, P b) {
  return check(PyNumber_Add(a, b));
}
Ref negate(P a) {
  return check(PyNumber_Negative(a));
}

// Strictness and threshold constraints of a plain threshold x (a number). The binary of the
// strictness constraint has weight 2 in both directions: with y = 1 it must leave every inner
// degree free, also for a threshold at or below epsilon (x_c <= w + 2 - eps).
void post_plain(P m, Kind kind, P x, const Ref& x_c, const Ref& x_tc, const Ref& y) {
  Ref eps = milp::epsilon();
  Ref minus_x = negate(x);
  if (kind == Kind::positive) {
    Ref c1 = add(minus_x.get(), eps.get());
    milp::le(m, milp::expression_with(c1.get(), term(-2.0, y), term(1.0, x_c)));
    Ref c2 = one_minus(x);
    milp::ge(m, milp::expression_with(c2.get(), term(1.0, x_tc), term(-1.0, y)));
  } else {
    Ref c1 = check(PyNumber_Subtract(minus_x.get(), eps.get()));
    milp::ge(m, milp::expression_with(c1.get(), term(2.0, y), term(1.0, x_c)));
    Ref minus_one = new_float(-1.0);
    Ref c2 = check(PyNumber_Subtract(minus_one.get(), x));
    milp::le(m, milp::expression_with(c2.get(), term(1.0, x_tc), term(1.0, y)));
  }
}

// The same with the threshold a program variable x, entering as a term.
void post_extended(P m, Kind kind, P x, const Ref& x_c, const Ref& x_tc, const Ref& y) {
  Ref eps = milp::epsilon();
  if (kind == Kind::extended_positive) {
    milp::le(m, milp::expression_with(eps.get(), term(-1.0, x), term(-2.0, y), term(1.0, x_c)));
    milp::ge(m, milp::expression(1.0, term(-1.0, x), term(1.0, x_tc), term(-1.0, y)));
  } else {
    Ref minus_eps = negate(eps.get());
    milp::ge(m,
             milp::expression_with(minus_eps.get(), term(-1.0, x), term(2.0, y), term(1.0, x_c)));
    milp::le(m, milp::expression(-1.0, term(-1.0, x), term(1.0, x_tc), term(1.0, y)));
  }
}

void threshold_rule(P self, P ass, Kind kind) {
  const bool binary_counted = kind == Kind::positive || kind == Kind::extended_negative;
  core::raise_counter(self, binary_counted ? n::old_binary_variables : n::old_01_variables, 1);
  core::count_rule(self, n::RULE_THRESHOLD);
  Ref i = call_method(ass, n::get_individual);
  Ref tc = call_method(ass, n::get_concept);
  Ref m = milp::of(self);
  Ref x_a_in_tc = milp::get_variable(m.get(), i, tc);
  Ref c = getattr(tc.get(), n::curr_concept);
  Ref x_a_in_c = milp::get_variable(m.get(), i, c);
  Ref x = getattr(tc.get(), is_extended(kind) ? n::weight_variable : n::weight);
  // A positive threshold is monotone in the inner degree, which it moves the same way; only a
  // complement taken through it (complemented_threshold_rule) asks for the inner concept's
  // upper bound. A negative threshold is not monotone: the inner concept is bounded both ways.
  if (kind == Kind::positive) {
    assert_member(self, i.get(), c.get(), x_a_in_c);
  } else {
    Ref degree = degrees::of_variable(x_a_in_c);
    call_method(self, n::add_assertion, call(global(n::Assertion).get(), i, c, degree));
  }
  if (kind == Kind::negative || kind == Kind::extended_negative) {
    assert_complement(self, i.get(), c.get());
  }
  Ref y = milp::binary(m.get());
  call_method(self, n::rule_threshold_common, x_a_in_c, x_a_in_tc, y);
  if (is_extended(kind)) {
    post_extended(m.get(), kind, x.get(), x_a_in_c, x_a_in_tc, y);
  } else {
    post_plain(m.get(), kind, x.get(), x_a_in_c, x_a_in_tc, y);
  }
}

// The complement goes through the threshold concept itself, whose degree it holds down: the
// inner concept is bounded from above as well.
void complemented_threshold_rule(P self, P ass) {
  core::raise_counter(self, n::old_01_variables, 2);
  core::raise_counter(self, n::old_binary_variables, 1);
  core::count_rule(self, n::RULE_NOT_THRESHOLD);
  call_method(self, n::rule_complemented_complex_assertion, ass);
  Ref tc = call_method(call_method(ass, n::get_concept).get(), n::get_atom);
  Ref ind = call_method(ass, n::get_individual);
  assert_complement(self, ind.get(), getattr(tc.get(), n::curr_concept).get());
}

}  // namespace

// y = 1: x(tc) = x(c); y = 0: x(tc) = 0.
Ref rule_threshold_common(P self, P x_a_in_c, P x_a_in_tc, P y) {
  Ref m = milp::of(self);
  milp::le(m.get(),
           milp::expression(-1.0, term(1.0, x_a_in_tc), term(-1.0, x_a_in_c), term(1.0, y)));
  milp::ge(m.get(),
           milp::expression(1.0, term(1.0, x_a_in_tc), term(-1.0, x_a_in_c), term(-1.0, y)));
  milp::le(m.get(), milp::expression_of_terms(term(1.0, x_a_in_tc), term(-1.0, y)));
  return {};
}

Ref rule_positive_threshold(P self, P ass) {
  threshold_rule(self, ass, Kind::positive);
  return {};
}
Ref rule_negative_threshold(P self, P ass) {
  threshold_rule(self, ass, Kind::negative);
  return {};
}
Ref rule_extended_positive_threshold(P self, P ass) {
  threshold_rule(self, ass, Kind::extended_positive);
  return {};
}
Ref rule_extended_negative_threshold(P self, P ass) {
  threshold_rule(self, ass, Kind::extended_negative);
  return {};
}

Ref rule_complemented_positive_threshold(P self, P ass) {
  complemented_threshold_rule(self, ass);
  return {};
}
Ref rule_complemented_negative_threshold(P self, P ass) {
  complemented_threshold_rule(self, ass);
  return {};
}
Ref rule_complemented_extended_positive_threshold(P self, P ass) {
  complemented_threshold_rule(self, ass);
  return {};
}
Ref rule_complemented_extended_negative_threshold(P self, P ass) {
  complemented_threshold_rule(self, ass);
  return {};
}

}  // namespace kb::aggregation
