// The last step: the program is completed (binary variables under classical semantics, the
// nominal constraints, the sigma counts recorded during expansion) and solved for an objective.
#include "interfaces/logic.hpp"
#include "interfaces/milp.hpp"
#include "reasoning/driver.hpp"
#include "runtime/collector.hpp"

namespace kb::reasoning::driver {

namespace {

// The program's tables as they are, where the program keeps them in a store and records sigma
// counts; empty otherwise.
struct Tables {
  Ref store;
  Ref snapshot;
};

Tables before_sigma_counts(P m) {
  Tables t;
  if (!milp::own::store_api() || size(getattr(m, n::cardinalities).get()) == 0) return t;
  t.store = milp::own::store_of(m);
  if (t.store) t.snapshot = check(milp::own::store_api()->snapshot(t.store.get()));
  return t;
}

void put_back(const Tables& t) {
  if (t.snapshot && milp::own::store_api()->restore(t.store.get(), t.snapshot.get()) < 0) {
    throw_error();
  }
}

}  // namespace

Ref optimize(P self, P e) {
  Ref m = milp::of(self);
  Tables tables;
  {
    CollectorPause pause;
    if (logic_is(n::CLASSICAL)) {
      call_method(m.get(), n::set_binary_variables);
    }
    call_method(self, n::rule_n2);
    call_method(self, n::rule_n3);
    // A sigma count is the sum over the edges there are now: its equations are posted for this
    // solve and taken out after it, so that a solve after more expansion counts the new edges
    // too, rather than finding the old sum beside the new one.
    tables = before_sigma_counts(m.get());
  }
  Ref sol;
  undone_on_failure(
      [&] {
        {
          CollectorPause pause;
          call_method(self, n::solve_cardinality_list);
        }
        // Not paused across the solve: the solver waits with the interpreter lock released, and
        // a thread that starts meanwhile is not to find the collector off.
        sol = call_method(m.get(), n::optimize, e);
        call_method(self, n::show_statistics);
      },
      [&] { put_back(tables); });
  put_back(tables);
  return sol;
}

}  // namespace kb::reasoning::driver
