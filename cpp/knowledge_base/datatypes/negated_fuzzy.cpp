// Complement of a restriction against a triangular fuzzy number: indicators of "greater by at
// least EPSILON" between the filler, its representative and the two degrees, of which the
// complement forbids the pair that the restriction would demand.
#include "datatypes/datatypes.hpp"

namespace kb::datatypes {

namespace {

Ref rule(P name) {
  return global_attr(n::DatatypeReasoner, name);
}

}  // namespace

Ref rule_not_triangular_fuzzy_number(P b, P kb, P f_name, P x_b, P x_f, P x_is_c, P n, P k,
                                     P type) {
  const Representative r = representative_of(b, kb, f_name, n);
  Ref m = milp::of(kb);
  Ref x_is_f = milp::get_variable(m.get(), r.b_prime, n);
  call(rule(n::write_not_fuzzy_number_equation).get(), x_b, r.x_b_prime, r.x_b_prime_is_f, x_f,
       x_is_c, x_is_f, k, type, kb);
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

// y = 1 exactly when x1 - x2 >= EPSILON, y = 0 exactly when x1 - x2 <= 0.
Ref geq_equation(P y, P x1, P x2, P m) {
  Ref z = milp::get_new_variable(m, n::CONTINUOUS);
  Ref mv = maxval();
  milp::ge(m, milp::expression_with(mv.get(), milp::term(1.0, z)));
  milp::ge(m, milp::expression_with(mv.get(), milp::term(-1.0, z)));
  milp::ge(
      m, milp::expression_of_terms(milp::term(1.0, z), milp::term(-1.0, x1), milp::term(1.0, x2)));
  milp::le(
      m, milp::expression_of_terms(milp::term(1.0, z), milp::term(-1.0, x1), milp::term(1.0, x2)));
  Ref off = num::sub(num::neg(maxval().get()).get(), milp::epsilon().get());
  milp::ge(m, milp::expression_with(maxval().get(), milp::term(1.0, z), term_with(off, y)));
  milp::le(m,
           milp::expression_of_terms(milp::term(1.0, z), term_with(num::neg(maxval().get()), y)));
  return {};
}

}  // namespace kb::datatypes
