// Conjunction and disjunction: counted under the family whose solver encodes them, then handed
// whole to that solver. The plain connectives follow the knowledge base's logic, read afresh.
#include "rules/rules.hpp"

namespace kb::rules {

namespace {

void apply(P self, P ass, P rule, P solver, P operation) {
  core::count_rule(self, rule);
  call(static_of(solver, operation).get(), ass, self);
}

}  // namespace

// Classical logic, or none set, encodes a conjunction by the minimum.
Ref rule_and(P self, P ass) {
  if (logic_is(n::LUKASIEWICZ)) {
    apply(self, ass, n::RULE_LUKASIEWICZ_AND, n::LukasiewiczSolver, n::solve_and);
  } else if (logic_is(n::ZADEH)) {
    apply(self, ass, n::RULE_GOEDEL_AND, n::ZadehSolver, n::solve_and);
  } else {
    apply(self, ass, n::RULE_GOEDEL_AND, n::ClassicalSolver, n::solve_and);
  }
  return {};
}

// Classical logic, or none set, encodes a disjunction by the bounded sum.
Ref rule_or(P self, P ass) {
  if (logic_is(n::LUKASIEWICZ)) {
    apply(self, ass, n::RULE_LUKASIEWICZ_OR, n::LukasiewiczSolver, n::solve_or);
  } else if (logic_is(n::ZADEH)) {
    apply(self, ass, n::RULE_GOEDEL_OR, n::ZadehSolver, n::solve_or);
  } else {
    apply(self, ass, n::RULE_LUKASIEWICZ_OR, n::ClassicalSolver, n::solve_or);
  }
  return {};
}

Ref rule_goedel_and(P self, P ass) {
  apply(self, ass, n::RULE_GOEDEL_AND, n::ZadehSolver, n::solve_and);
  return {};
}

Ref rule_goedel_or(P self, P ass) {
  apply(self, ass, n::RULE_GOEDEL_OR, n::ZadehSolver, n::solve_or);
  return {};
}

Ref rule_lukasiewicz_and(P self, P ass) {
  apply(self, ass, n::RULE_LUKASIEWICZ_AND, n::LukasiewiczSolver, n::solve_and);
  return {};
}

Ref rule_lukasiewicz_or(P self, P ass) {
  apply(self, ass, n::RULE_LUKASIEWICZ_OR, n::LukasiewiczSolver, n::solve_or);
  return {};
}

}  // namespace kb::rules
