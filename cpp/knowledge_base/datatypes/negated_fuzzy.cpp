// Complement of a restriction against a triangular fuzzy number: indicators of "greater by at
// least EPSILON" between the filler, its representative and the two degrees, of which the
// complement forbids the pair that the restriction would demand; and the restriction's degree
// held at least at the membership its filler's value gives it, which the complement cannot
// exceed.
#include <cmath>
#include <vector>

#include "datatypes/datatypes.hpp"

namespace kb::datatypes {

namespace {

Ref rule(P name) {
  return global_attr(n::DatatypeReasoner, name);
}

// One way for the restriction's degree to reach its least value at the filler's value x:
// t * x_is_c >= s * x + r, bound while the selector and x_f are 1.
struct Way {
  double t;
  double s;
  double r;
};

// The restriction's degree with a filler of value x is the greatest membership in n = (a, b, c)
// of a value v it admits: v <= x for at least (the rising side L(x), then 1), v >= x for at
// most (1, then the falling side R(x)), v = x for the exact value (min(L(x), R(x))). x_is_c is at
// least that wherever the filler is there (x_f = 1), so that the complement, 1 - x_is_c, is at
// most 1 minus it. L(x) = min(1, (x - a) / (b - a)) and R(x) = min(1, (c - x) / (c - b)): the
// degree is 1, or above the rising or the falling line, as a selector picks. An upright side
// (a = b or b = c) is a step, whose line is replaced by a strict bound on x.
void bound_by_membership(P m, P n, P x_b, P x_f, P x_is_c, P type) {
  const double a = num::as_double(getattr(n, n::a).get());
  const double b = num::as_double(getattr(n, n::b).get());
  const double c = num::as_double(getattr(n, n::c).get());
  const double eps = num::as_double(milp::epsilon().get());
  const bool at_least = equal(type, milp::inequality(n::GREATER_THAN).get());
  const bool at_most = equal(type, milp::inequality(n::LESS_THAN).get());
  const bool exact = equal(type, milp::inequality(n::EQUAL).get());
  if (!at_least && !at_most && !exact) return;
  const Way rising{b - a, 1.0, -a + (a == b ? eps : 0.0)};
  const Way falling{c - b, -1.0, c + (b == c ? eps : 0.0)};
  std::vector<Way> ways{{1.0, 0.0, 1.0}};
  if (!at_most) ways.push_back(rising);
  if (!at_least) ways.push_back(falling);
  const double big = num::as_double(maxval2().get()) + std::abs(a) + std::abs(c) + 1.0;
  Ref picked = new_list();
  for (const Way& way : ways) {
    Ref y = milp::binary(m);
    list_append(picked.get(), y.get());
    // t x_is_c - s x_b - r + big (1 - y) + big (1 - x_f) >= 0
    if (way.s == 0.0) {
      milp::post_row(m, n::GREATER_THAN, 2.0 * big - way.r,
                     {{way.t, x_is_c}, {-big, y.get()}, {-big, x_f}});
    } else {
      milp::post_row(m, n::GREATER_THAN, 2.0 * big - way.r,
                     {{way.t, x_is_c}, {-way.s, x_b}, {-big, y.get()}, {-big, x_f}});
    }
  }
  Ref sum = milp::expression_from(picked.get());
  milp::set_constant(sum.get(), -1.0);
  milp::ge(m, sum);
}

}  // namespace

Ref rule_not_triangular_fuzzy_number(P b, P kb, P f_name, P x_b, P x_f, P x_is_c, P n, P k,
                                     P type) {
  const Representative r = representative_of(b, kb, f_name, n, type);
  Ref m = milp::of(kb);
  Ref x_is_f = milp::get_variable(m.get(), r.b_prime, n);
  call(rule(n::write_not_fuzzy_number_equation).get(), x_b, r.x_b_prime, r.x_b_prime_is_f, x_f,
       x_is_c, x_is_f, k, type, kb);
  bound_by_membership(m.get(), n, x_b, x_f, x_is_c, type);
  return {};
}

Ref write_not_fuzzy_number_equation(P x_b, P x_b_prime, P x_b_prime_is_f, P x_f, P x_is_c, P x_is_f,
                                    P k, P type, P kb) {
  (void)x_is_f;
  (void)k;
  Ref m = milp::of(kb);
  Ref y1 = milp::binary(m.get());
  Ref y2 = milp::binary(m.get());
  Ref geq = rule(n::geq_equation);
  const bool at_least = equal(type, milp::inequality(n::GREATER_THAN).get());
  if (at_least || equal(type, milp::inequality(n::LESS_THAN).get())) {
    if (at_least) {
      call(geq.get(), y1, x_b_prime, x_b, m);
    } else {
      call(geq.get(), y1, x_b, x_b_prime, m);
    }
    call(geq.get(), y2, x_b_prime_is_f, x_is_c, m);
    milp::le(m.get(), milp::expression(-2.0, milp::term(1.0, x_f), milp::term(1.0, y1),
                                       milp::term(1.0, y2)));
    return {};
  }
  if (!equal(type, milp::inequality(n::EQUAL).get())) return {};
  Ref y3 = milp::binary(m.get());
  Ref y4 = milp::binary(m.get());
  call(geq.get(), y1, x_b_prime, x_b, m);
  call(geq.get(), y2, x_b_prime_is_f, x_is_c, m);
  call(geq.get(), y3, x_b, x_b_prime, m);
  milp::le(m.get(), milp::expression(-2.0, milp::term(1.0, x_f), milp::term(1.0, y1),
                                     milp::term(1.0, y2), milp::term(-1.0, y4)));
  milp::le(m.get(), milp::expression(-3.0, milp::term(1.0, x_f), milp::term(1.0, y3),
                                     milp::term(1.0, y2), milp::term(1.0, y4)));
  return {};
}

// y = 1 exactly when x1 - x2 >= EPSILON, y = 0 exactly when x1 - x2 <= 0. The difference of two
// feature values reaches 2·MAXVAL (a value at one end of the range, a representative at the
// other), so it is bounded by MAXVAL2, as the other comparisons of feature values are.
Ref geq_equation(P y, P x1, P x2, P m) {
  Ref z = milp::get_new_variable(m, n::CONTINUOUS);
  Ref big = maxval2();
  milp::ge(m, milp::expression_with(big.get(), milp::term(1.0, z)));
  milp::ge(m, milp::expression_with(big.get(), milp::term(-1.0, z)));
  milp::ge(
      m, milp::expression_of_terms(milp::term(1.0, z), milp::term(-1.0, x1), milp::term(1.0, x2)));
  milp::le(
      m, milp::expression_of_terms(milp::term(1.0, z), milp::term(-1.0, x1), milp::term(1.0, x2)));
  Ref off = num::sub(num::neg(big.get()).get(), milp::epsilon().get());
  milp::ge(m, milp::expression_with(big.get(), milp::term(1.0, z), term_with(off, y)));
  milp::le(m, milp::expression_of_terms(milp::term(1.0, z), term_with(num::neg(big.get()), y)));
  return {};
}

}  // namespace kb::datatypes
