// The last step: the program is completed (binary variables under classical semantics, the
// nominal constraints, the sigma counts recorded during expansion) and solved for an objective.
#include "interfaces/milp.hpp"
#include "reasoning/driver.hpp"

namespace kb::reasoning::driver {

Ref optimize(P self, P e) {
  Ref logic = global_attr(n::constants, n::KNOWLEDGE_BASE_SEMANTICS);
  if (equal(logic.get(), global_attr(n::FuzzyLogic, n::CLASSICAL).get())) {
    call_method(milp::of(self).get(), n::set_binary_variables);
  }
  call_method(self, n::rule_n2);
  call_method(self, n::rule_n3);
  call_method(self, n::solve_cardinality_list);
  Ref sol = call_method(milp::of(self).get(), n::optimize, e);
  call_method(self, n::show_statistics);
  return sol;
}

}  // namespace kb::reasoning::driver
