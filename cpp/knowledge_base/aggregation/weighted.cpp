// Weighted maximum, minimum and sum concepts and their complements. Minimum and maximum are
// always the Zadeh encodings, whatever the logic.
#include "aggregation/aggregation.hpp"
#include "interfaces/concepts.hpp"

namespace kb::aggregation {

namespace {

Ref semi_continuous(P m) {
  return milp::get_new_variable(m, n::SEMI_CONTINUOUS);
}

// The operand of a complemented weighted concept, checked to be of the expected class.
Ref operand(P curr_concept, P cls) {
  // The check and the return each fetch the atom, so the returned reference does not depend on the
  // assertion's own temporary.
  KB_ASSERT(is_a(call_method(curr_concept, n::get_atom).get(), cls));
  return call_method(curr_concept, n::get_atom);
}

// x(ind:ci) of every member, its complement asserted with its own variable and tied to it;
// fn(xi, weight).
template <class F>
void for_each_negated_member(P self, P m, P ind, P con, F&& fn) {
  for_each_pair(con, [&](P ci, P weight) {
    Ref xi = milp::get_variable(m, ind, ci);
    // The third argument is a callable, so the complement of ci is asserted only if and when fn
    // invokes it. Both callers do so first, before they create the variable that bounds xi; a new
    // caller that drops the call would leave the member's complement unasserted.
    fn(xi, weight, [&] { assert_complement(self, ind, ci); });
  });
}

}  // namespace

// The degree is the largest of the minima min(x_i, w_i). With weights 0.8 and 0.4 and member
// degrees 0.5 and 0.9 the minima are 0.5 and 0.4, so the concept gets 0.5.
Ref solve_w_max_assertion(P self, P ind, P con) {
  Ref m = milp::of(self);
  Ref x_A_in_WS = milp::get_variable(m.get(), ind, con);
  Ref min_vars = new_list();
  for_each_pair(con, [&](P ci, P weight) {
    Ref xi = milp::get_variable(m.get(), ind, ci);
    assert_member(self, ind, ci, xi);
    // Each member needs its own auxiliary variable: one shared by two members would force their
    // minima to be equal.
    Ref min_var = semi_continuous(m.get());
    zadeh(n::and_equation, min_var, xi, weight, m);
    list_append(min_vars.get(), min_var.get());
  });
  zadeh(n::or_equation, min_vars, x_A_in_WS, m);
  return {};
}

// The degree is the smallest of the maxima max(x_i, 1 - w_i), so a low weight makes a member
// matter less. Weights 1 and 0.3 with degrees 0.6 and 0.2 give 0.6 and 0.7, hence 0.6.
Ref solve_w_min_assertion(P self, P ind, P con) {
  Ref m = milp::of(self);
  Ref x_A_in_WS = milp::get_variable(m.get(), ind, con);
  Ref max_vars = new_list();
  for_each_pair(con, [&](P ci, P weight) {
    Ref xi = milp::get_variable(m.get(), ind, ci);
    assert_member(self, ind, ci, xi);
    Ref max_var = semi_continuous(m.get());
    Ref bound = one_minus(weight);
    zadeh(n::or_equation, max_var, xi, bound, m);
    list_append(max_vars.get(), max_var.get());
  });
  zadeh(n::and_equation, max_vars, x_A_in_WS, m);
  return {};
}

Ref solve_w_sum_assertion(P self, P ind, P con) {
  Ref m = milp::of(self);
  Ref x_A_in_WS = milp::get_variable(m.get(), ind, con);
  Ref terms = new_list();
  for_each_pair(con, [&](P ci, P weight) {
    Ref xi = milp::get_variable(m.get(), ind, ci);
    list_append(terms.get(), term_of(weight, xi.get()).get());
    assert_member(self, ind, ci, xi);
    // a negative weight lowers the sum as the member rises: the member is held down too
    if (is_negative(weight)) assert_complement(self, ind, ci);
  });
  Ref sum = call(global(n::Expression).get());
  for_each(terms.get(), [&](P t) { call_method(sum.get(), n::add_term, t); });
  // An equality, so the sum is bound from both sides: weights 0.6 and 0.4 with degrees 0.5 and 1
  // give 0.3 + 0.4 = 0.7.
  milp::eq(m.get(), sum, degrees::of_variable(x_A_in_WS));
  return {};
}

// By De Morgan, 1 - max min(x_i, w_i) = min max(1 - x_i, 1 - w_i). That is why the bound is one
// minus the weight and the outer connective is the conjunction. The members come from the atom,
// while the result variable belongs to the complement.
Ref solve_w_max_complemented_assertion(P self, P ind, P curr_concept) {
  Ref con = operand(curr_concept, n::WeightedMaxConcept);
  Ref m = milp::of(self);
  Ref x_A_in_WS = milp::get_variable(m.get(), ind, curr_concept);
  Ref negmin = new_list();
  for_each_negated_member(self, m.get(), ind, con.get(), [&](Ref& xi, P weight, auto add) {
    add();
    Ref max_var = semi_continuous(m.get());
    Ref bound = one_minus(weight);
    zadeh(n::or_negated_equation, max_var, xi, bound, m);
    list_append(negmin.get(), max_var.get());
  });
  zadeh(n::and_equation, negmin, x_A_in_WS, m);
  call_method(self, n::rule_complemented, ind, curr_concept);
  return {};
}

// The dual case: 1 - min max(x_i, 1 - w_i) = max min(1 - x_i, w_i), so here the weight is passed
// unchanged and the outer connective is the disjunction.
Ref solve_w_min_complemented_assertion(P self, P ind, P curr_concept) {
  Ref con = operand(curr_concept, n::WeightedMinConcept);
  Ref m = milp::of(self);
  Ref x_A_in_WS = milp::get_variable(m.get(), ind, curr_concept);
  Ref negmax = new_list();
  for_each_negated_member(self, m.get(), ind, con.get(), [&](Ref& xi, P weight, auto add) {
    add();
    Ref max_var = semi_continuous(m.get());
    zadeh(n::and_negated_equation, max_var, xi, weight, m);
    list_append(negmax.get(), max_var.get());
  });
  zadeh(n::or_equation, negmax, x_A_in_WS, m);
  call_method(self, n::rule_complemented, ind, curr_concept);
  return {};
}

Ref solve_w_sum_complemented_assertion(P self, P ind, P curr_concept) {
  Ref con = operand(curr_concept, n::WeightedSumConcept);
  Ref m = milp::of(self);
  Ref x_A_in_not_WS = milp::get_variable(m.get(), ind, curr_concept);
  Ref terms = new_list();
  for_each_pair(con.get(), [&](P ci, P weight) {
    Ref xi = milp::get_variable(m.get(), ind, ci);
    Ref negated = check(PyNumber_Negative(weight));
    list_append(terms.get(), term_of(negated.get(), xi.get()).get());
    // With a weight of zero or more, the complement grows as the member shrinks, so it is the
    // member's complement that has to be asserted.
    assert_complement(self, ind, ci);
    // a negative weight raises the complement as the member rises: the member is held up too
    if (is_negative(weight)) assert_member(self, ind, ci, xi);
  });
  // The constant 1 and the negated weights make this 1 minus the weighted sum: a sum of 0.7 gives
  // the complement 0.3.
  Ref sum = milp::expression(1.0);
  for_each(terms.get(), [&](P t) { call_method(sum.get(), n::add_term, t); });
  milp::eq(m.get(), sum, degrees::of_variable(x_A_in_not_WS));
  call_method(self, n::rule_complemented, ind, curr_concept);
  return {};
}

}  // namespace kb::aggregation
