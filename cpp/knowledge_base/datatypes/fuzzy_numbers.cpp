// A positive restriction against a triangular fuzzy number: the filler's representative for the
// feature and number carries a value whose membership in the number reaches the degree, and
// that value is coupled to the filler's value.
#include "datatypes/datatypes.hpp"

namespace kb::datatypes {

namespace {

// One representative per kind of restriction: an at-least, an at-most and an exact restriction
// on one filler each need a value of their own (below, above or at the filler's), and one value
// shared among them was forced to the filler's own, bounding every such restriction by the
// membership there. A negated restriction works on its positive form's.
Ref representative_kind(P type) {
  P kind = n::GREATER_EQUAL;
  if (equal(type, milp::inequality(n::LESS_THAN).get())) kind = n::LESS_EQUAL;
  if (equal(type, milp::inequality(n::EQUAL).get())) kind = n::EQUAL;
  return global_attr(n::RepresentativeIndividualType, kind);
}

}  // namespace

Representative representative_of(P b, P kb, P f_name, P n, P type) {
  Ref b_prime = call(global_attr(n::CreatedIndividualHandler, n::get_representative).get(), b,
                     representative_kind(type), f_name, n, kb);
  Ref m = milp::of(kb);
  Ref x_b_prime = milp::get_variable(m.get(), b_prime, milp::variable_type(n::CONTINUOUS));
  Ref x_b_prime_is_f = milp::get_variable(m.get(), b_prime, n);
  call_method(kb, n::solve_concept_assertion, b_prime, n);
  return {std::move(b_prime), std::move(x_b_prime), std::move(x_b_prime_is_f)};
}

// x_f, the filler's degree, switches nothing here: see `holds` below.
Ref rule_triangular_fuzzy_number(P b, P kb, P f_name, P x_b, P, P x_is_c, P n, P type) {
  const Representative r = representative_of(b, kb, f_name, n, type);
  Ref m = milp::of(kb);
  milp::le(m.get(),
           milp::expression_of_terms(milp::term(1.0, x_is_c), milp::term(-1.0, r.x_b_prime_is_f)));
  // The representative is the witness of a positive degree only: at degree 0 no value need be
  // coupled to the filler's, which may lie where the number's range admits none (a value of
  // 500 is at most a number over [0, 100] to degree 0). `holds` is 1 wherever x_is_c is above 0,
  // and then the filler is there (x_is_c <= x_f).
  Ref holds = milp::binary(m.get());
  milp::le(m.get(), milp::expression_of_terms(milp::term(1.0, x_is_c), milp::term(-1.0, holds)));
  call(global_attr(n::DatatypeReasoner, n::write_fuzzy_number_equation).get(), holds, x_b,
       r.x_b_prime, type, kb);
  return {};
}

Ref write_fuzzy_number_equation(P x_f, P x_b, P x_b_prime, P type, P kb) {
  if (equal(type, milp::inequality(n::EQUAL).get())) {
    Ref self = global_attr(n::DatatypeReasoner, n::write_fuzzy_number_equation);
    call(self.get(), x_f, x_b, x_b_prime, milp::inequality(n::GREATER_THAN), kb);
    call(self.get(), x_f, x_b, x_b_prime, milp::inequality(n::LESS_THAN), kb);
    return {};
  }
  Ref m = milp::of(kb);
  Ref mv2 = maxval2();
  if (equal(type, milp::inequality(n::GREATER_THAN).get())) {
    milp::ge(m.get(),
             milp::expression_with(mv2.get(), milp::term(1.0, x_b), milp::term(-1.0, x_b_prime),
                                   term_with(num::neg(mv2.get()), x_f)));
  } else if (equal(type, milp::inequality(n::LESS_THAN).get())) {
    milp::le(m.get(), milp::expression_with(num::neg(mv2.get()).get(), milp::term(1.0, x_b),
                                            milp::term(-1.0, x_b_prime), term_with(mv2, x_f)));
  } else {
    return {};
  }
  milp::ge(m.get(), milp::expression_with(maxval().get(), milp::term(1.0, x_b_prime)));
  milp::ge(m.get(), milp::expression_with(maxval().get(), milp::term(-1.0, x_b_prime)));
  return {};
}

}  // namespace kb::datatypes
