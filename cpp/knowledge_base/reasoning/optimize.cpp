// The last step: the program is completed (binary variables under classical semantics, the
// nominal constraints, the sigma counts recorded during expansion) and solved for an objective.
#include "interfaces/logic.hpp"
#include "interfaces/milp.hpp"
#include "reasoning/driver.hpp"
#include "runtime/collector.hpp"

namespace kb::reasoning::driver {

Ref optimize(P self, P e) {
  {
    CollectorPause pause;
    if (logic_is(n::CLASSICAL)) {
      call_method(milp::of(self).get(), n::set_binary_variables);
    }
    call_method(self, n::rule_n2);
    call_method(self, n::rule_n3);
    call_method(self, n::solve_cardinality_list);
  }
  // Not paused across the solve: the solver waits with the interpreter lock released, and a
  // thread that starts meanwhile is not to find the collector off.
  Ref sol = call_method(milp::of(self).get(), n::optimize, e);
  call_method(self, n::show_statistics);
  return sol;
}

}  // namespace kb::reasoning::driver
