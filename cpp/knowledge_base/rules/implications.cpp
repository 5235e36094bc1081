// Goedel and Zadeh implications, positive and complemented: always encoded by
// the Zadeh solver's equations, whatever the knowledge base's logic.
#include "aggregation/aggregation.hpp"
#include "rules/rules.hpp"

namespace kb::rules {
namespace {

void count_implication(P self, P rule) {
  core::raise_counter(self, n::old_01_variables, 2);
  core::raise_counter(self, n::old_binary_variables, 1);
  core::count_rule(self, rule);
}

// The negated antecedent and the consequent are expanded; the antecedent's own
// variable is tied to its negation here.
void positive(P self, P ass, P rule, P equation) {
  count_implication(self, rule);
  Ref ind = call_method(ass, n::get_individual);
  Ref impl = call_method(ass, n::get_concept);
  Ref x_is_c = x(self, ind, impl);
  Ref operands = getattr(impl.get(), n::concepts);
  Ref c1 = item_at(operands.get(), 0);
  Ref x_is_c1 = x(self, ind, c1);
  Ref not_c1 = concepts::complement(c1.get());
  Ref x_is_not_c1 = x(self, ind, not_c1);
  Ref c2 = item_at(operands.get(), 1);
  Ref x_is_c2 = x(self, ind, c2);
  assert_with_variable(self, ind.get(), not_c1.get(), x_is_not_c1);
  call_method(self, n::rule_complemented, ind, not_c1);
  assert_with_variable(self, ind.get(), c2.get(), x_is_c2);
  call(static_of(n::ZadehSolver, equation).get(), x_is_c, x_is_c1, x_is_c2, milp::of(self));
}

// The equation binds the positive implication; the complement equation flips
// it. The equation reads x(ind:c2) where only not c2 is expanded: the two are tied.
void complemented(P self, P ass, P rule, P equation) {
  count_implication(self, rule);
  Ref ind = call_method(ass, n::get_individual);
  Ref c = call_method(ass, n::get_concept);
  KB_ASSERT(is_a(c.get(), n::OperatorConcept));
  Ref impl = call_method(c.get(), n::get_atom);
  Ref x_is_c = x(self, ind, impl);
  Ref operands = getattr(impl.get(), n::concepts);
  Ref c1 = item_at(operands.get(), 0);
  Ref x_is_c1 = x(self, ind, c1);
  Ref c2 = item_at(operands.get(), 1);
  Ref x_is_c2 = x(self, ind, c2);
  assert_with_variable(self, ind.get(), c1.get(), x_is_c1);
  aggregation::assert_complement(self, ind.get(), c2.get());
  call(static_of(n::ZadehSolver, equation).get(), x_is_c, x_is_c1, x_is_c2, milp::of(self));
  call_method(self, n::rule_complemented, ind, c);
}

}  // namespace

Ref rule_goedel_implication(P self, P ass) {
  positive(self, ass, n::RULE_GOEDEL_IMPLIES, n::goedel_implies_equation);
  return {};
}

Ref rule_zadeh_implication(P self, P ass) {
  positive(self, ass, n::RULE_ZADEH_IMPLIES, n::zadeh_implies_equation);
  return {};
}

Ref rule_complemented_goedel_implication(P self, P ass) {
  complemented(self, ass, n::RULE_NOT_GOEDEL_IMPLIES, n::goedel_implies_equation);
  return {};
}

Ref rule_complemented_zadeh_implication(P self, P ass) {
  complemented(self, ass, n::RULE_NOT_ZADEH_IMPLIES, n::zadeh_implies_equation);
  return {};
}

}  // namespace kb::rules
