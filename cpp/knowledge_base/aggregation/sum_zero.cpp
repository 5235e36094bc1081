// Weighted sum-zero concepts: the weighted sum of the members, or 0 as soon as one member is 0.
#include "aggregation/aggregation.hpp"
#include "interfaces/concepts.hpp"

namespace kb::aggregation {

namespace {

// Expression(constant) followed by every term of `terms` and then `last`.
Ref sum_of(double constant, P terms, const Ref& last) {
  Ref e = milp::expression(constant);
  for_each(terms, [&](P t) { call_method(e.get(), n::add_term, t); });
  milp::add_term(e.get(), last);
  return e;
}

// z = the smallest member degree; y = 1 exactly when z = 0.
void zero_selector(P m, P vx, const Ref& y, const Ref& z) {
  zadeh(n::and_equation, vx, z, m);
  zadeh(n::goedel_not_equation, y, z, m);
}

}  // namespace

Ref solve_w_sum_zero_assertion(P self, P ind, P con) {
  Ref m = milp::of(self);
  Ref x = milp::get_variable(m.get(), ind, con);
  Ref y = milp::binary(m.get());
  Ref z = milp::get_new_variable(m.get(), n::SEMI_CONTINUOUS);
  Ref terms = new_list();
  Ref vx = new_list();
  for_each_pair(con, [&](P ci, P weight) {
    Ref xi = milp::get_variable(m.get(), ind, ci);
    assert_member(self, ind, ci, xi);
    // a negative weight lowers the sum as the member rises: the member is held down too
    if (is_negative(weight)) assert_complement(self, ind, ci);
    milp::le(m.get(), milp::expression(0.0, milp::term(1.0, z), milp::term(-1.0, xi)));
    list_append(vx.get(), xi.get());
    list_append(terms.get(), term_of(weight, xi.get()).get());
  });
  list_append(terms.get(), milp::term(-1.0, x).get());
  zero_selector(m.get(), vx.get(), y, z);
  milp::le(m.get(), milp::expression(-1.0, milp::term(1.0, y), milp::term(1.0, x)));
  milp::le(m.get(), sum_of(0.0, terms.get(), milp::term(-1.0, y)));
  milp::ge(m.get(), sum_of(0.0, terms.get(), milp::term(1.0, y)));
  call_method(self, n::rule_complemented, ind, con);
  return {};
}

Ref solve_w_sum_zero_complemented_assertion(P self, P ind, P curr_concept) {
  KB_ASSERT(is_a(call_method(curr_concept, n::get_atom).get(), n::WeightedSumZeroConcept));
  Ref con = call_method(curr_concept, n::get_atom);
  Ref terms = new_list();
  Ref vx = new_list();
  Ref m = milp::of(self);
  Ref x_not = milp::get_variable(m.get(), ind, curr_concept);
  Ref y = milp::binary(m.get());
  Ref z = milp::get_new_variable(m.get(), n::SEMI_CONTINUOUS);
  for_each_pair(con.get(), [&](P ci, P weight) {
    Ref xi = milp::get_variable(m.get(), ind, ci);
    assert_complement(self, ind, ci);
    // a negative weight raises the complement as the member rises: the member is held up too
    if (is_negative(weight)) assert_member(self, ind, ci, xi);
    list_append(vx.get(), xi.get());
    Ref negated = check(PyNumber_Negative(weight));
    list_append(terms.get(), term_of(negated.get(), xi.get()).get());
  });
  list_append(terms.get(), milp::term(-1.0, x_not).get());
  zero_selector(m.get(), vx.get(), y, z);
  milp::ge(m.get(), milp::expression(0.0, milp::term(-1.0, y), milp::term(1.0, x_not)));
  milp::le(m.get(), sum_of(1.0, terms.get(), milp::term(-1.0, y)));
  milp::ge(m.get(), sum_of(1.0, terms.get(), milp::term(1.0, y)));
  call_method(self, n::rule_complemented, ind, curr_concept);
  return {};
}

}  // namespace kb::aggregation
