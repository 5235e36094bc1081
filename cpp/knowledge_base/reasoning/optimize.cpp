// The last step: the program is completed (binary variables under classical semantics, the
// nominal constraints, the sigma counts recorded during expansion) and solved for an objective.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "individuals/individuals.hpp"
#include "interfaces/logic.hpp"
#include "interfaces/milp.hpp"
#include "reasoning/driver.hpp"
#include "runtime/collector.hpp"

namespace kb::reasoning::driver {

namespace {

// The program's tables as they are, where the program keeps them in a store; empty otherwise.
struct Tables {
  Ref store;
  Ref snapshot;
};

Tables tables_of(P m) {
  Tables t;
  if (!milp::own::store_api()) return t;
  t.store = milp::own::store_of(m);
  if (t.store) t.snapshot = check(milp::own::store_api()->snapshot(t.store.get()));
  return t;
}

void put_back(const Tables& t) {
  if (t.snapshot && milp::own::store_api()->restore(t.store.get(), t.snapshot.get()) < 0) {
    throw_error();
  }
}

// One solve of the program as it stands, with the rows `temporary` posts (none where it is
// empty) for this solve only.
Ref solve_once(P self, P e, const std::function<void()>& temporary = {}) {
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
    if (temporary || size(getattr(m.get(), n::cardinalities).get()) > 0)
      tables = tables_of(m.get());
  }
  Ref sol;
  undone_on_failure(
      [&] {
        {
          CollectorPause pause;
          call_method(self, n::solve_cardinality_list);
          if (temporary) temporary();
        }
        // Not paused across the solve: the solver waits with the interpreter lock released, and
        // a thread that starts meanwhile is not to find the collector off.
        sol = call_method(m.get(), n::optimize, e);
      },
      [&] { put_back(tables); });
  put_back(tables);
  return sol;
}

bool consistent(const Ref& sol) {
  return truth(call_method(sol.get(), n::is_consistent_kb).get());
}

// The optimum of a consistent solution.
double optimum(const Ref& sol) {
  return num::as_double(call_method(sol.get(), n::get_solution).get());
}

// Posts e <= the optimum of `sol` (with the solver's tolerance).
void bound_objective(P m, P e, const Ref& sol) {
  if (e == Py_None) return;
  const double bound = optimum(sol);
  Ref objective;
  if (PyObject_HasAttr(e, n::terms)) {
    objective = milp::expression_from(e);
  } else {
    Ref single = new_list();
    append(single.get(), e);
    objective = milp::expression_from(single.get());
  }
  const double constant = num::as_double(call_method(objective.get(), n::get_constant).get());
  milp::set_constant(objective.get(), constant - bound - 1e-6 * std::max(1.0, std::abs(bound)));
  milp::le(m, objective);
}

// The program solved with the blocks of the individuals named in `tied` tied, at the optimum of
// `sol`, the optimum without the ties: the program without the ties holds in every model, the one
// with them only in models, so a solution makes the optimum exact. Asked as a question of
// feasibility, with the objective bounded by the optimum: the solver may stop at the first solution
// it finds. Without an objective (`e` None) there is no optimum to keep, and `sol` is not read.
// Empty where the program's rows cannot be posted for one solve only.
Ref tied_solution(P self, P e, const Ref& sol, P tied) {
  Ref m = milp::of(self);
  if (!milp::own::store_api() || !milp::own::store_of(m.get())) return {};
  return solve_once(self, Py_None, [&] {
    individuals::post_block_ties(self, tied);
    bound_objective(m.get(), e, sol);
  });
}

// Whether the solver finds a solution at the optimum of `sol` that carries every block the
// model keeps, with blocks tied. Every block is tied first (unless `tie_all` says that was tried),
// so that the individuals a solution links anew are carried too; where no solution carries them all
// (an individual the model need not keep may need what no blocker gives), the blocks the model
// keeps under `sol` are tied. Which individuals the model keeps depends on the solution, so each
// solution found is checked again, and a block it keeps that was not tied is tied too, a few times
// at most.
bool tied_solution_carries(P self, P e, const Ref& sol, bool tie_all,
                           const individuals::BlockCheck& first) {
  constexpr int kTiedSolves = 3;
  auto carries = [&](const Ref& found) {
    return found && consistent(found) &&
           individuals::check_blocks(self, found.get()).failing.empty();
  };
  if (tie_all && carries(tied_solution(self, e, sol, nullptr))) return true;
  Ref tied = check(PySet_New(first.tied.get()));
  for (int round = 0; round < kTiedSolves; ++round) {
    Ref found = tied_solution(self, e, sol, tied.get());
    if (!found || !consistent(found)) return false;
    const individuals::BlockCheck again = individuals::check_blocks(self, found.get());
    if (again.failing.empty()) return true;
    for_each(again.tied.get(), [&](P name) { add(tied.get(), name); });
  }
  return false;
}

// The blocks among those of `tied` that no solution at the optimum of `sol` carries together with
// the others: the program with each of them tied, or given up (post_block_ties), solved for the
// fewest given up. Withdrawing only those keeps the blocks that a solution carries beside them,
// which the next round's solve then carries: one block that no solution carries (its blocker's
// parent chose otherwise than x's, where the labels hold both choices) no longer takes every
// block tied with it down. Empty where the solve finds none to give up.
std::vector<Ref> blocks_to_give_up(P self, P e, const Ref& sol, P tied) {
  std::vector<Ref> out;
  Ref m = milp::of(self);
  if (!milp::own::store_api() || !milp::own::store_of(m.get())) return out;
  std::vector<std::pair<Ref, Ref>> given_up;
  Ref fewest = milp::expression_from(new_list().get());
  Ref found = solve_once(self, fewest.get(), [&] {
    individuals::post_block_ties(self, tied, &given_up);
    for (const auto& pair : given_up) milp::add_term(fewest.get(), milp::term(1.0, pair.second));
    bound_objective(m.get(), e, sol);
  });
  if (!consistent(found)) return out;
  Ref values = getattr(found.get(), n::values);
  for (const auto& [x, g] : given_up) {
    Ref value = get_or_none(values.get(), str(g.get()).get());
    if (!is_none(value) && num::as_double(value.get()) > 0.5) out.push_back(Ref::borrow(x.get()));
  }
  return out;
}

// Whether the blocks stand at the optimum of `sol`: carried by `sol` as they are, or by a
// solution near it with every block tied (which `sol` then takes, carrying them all whatever
// the model keeps), a block `sol` does not carry tied with its copy and then as a leaf; else the
// blocks the model keeps are checked one by one, a failing one moved to another blocker that `sol`
// carries, and what still fails is tied in a solve. False with `failing` the blocks to withdraw.
bool blocks_stand(P self, P e, const Ref& sol, bool tie_all, std::vector<Ref>& failing) {
  if (individuals::blocks_carried(self, sol.get())) return true;
  Ref m = milp::of(self);
  for (const bool copy_failing : {true, false}) {
    if (supported_nearby(m.get(), sol.get(), e,
                         individuals::block_ties(self, nullptr, sol.get(), copy_failing))) {
      return true;
    }
  }
  individuals::BlockCheck blocks = individuals::check_blocks(self, sol.get());
  if (blocks.failing.empty()) return true;
  if (tied_solution_carries(self, e, sol, tie_all, blocks)) return true;
  failing = blocks_to_give_up(self, e, sol, blocks.tied.get());
  if (failing.empty()) failing = std::move(blocks.failing);
  return false;
}

}  // namespace

// The program is solved, and every block checked against the solution: a blocked individual
// stands for a copy of its blocker's subtree only where the solution carries the comparisons of
// its block (individuals/block_support.cpp). A block the solution does not carry is moved to
// another blocker that the solution carries where there is one. Where blocks still fail, a
// solution that carries them, at the same optimum, is looked for near the first, and failing
// that the program is solved once more with the comparisons of every block the model keeps tied,
// each solution found checked again: either makes the optimum the answer (the program without
// the ties holds in every model, the one with them only in models). Otherwise the blocks that fail
// are withdrawn, the individuals they held back are expanded, and the round starts again, until the
// blocks stand (or the expansion reaches its limit). An inconsistent program is the answer at once:
// the blocked individuals' successors left out only take rows away. A question of consistency
// asks for no optimum, only for a model: its program is solved with every block tied first, and a
// solution of that is one (the solver gives a parked concept that nothing holds up whatever degree
// it likes, and tying from the start spares the solve that would only find that out). Only where
// no solution carries every block, or there is none, does the road above follow.
Ref optimize(P self, P e) {
  for (;;) {
    // every block tied first where only a model is asked for; not again below where that failed
    bool tie_all = true;
    if (e == Py_None && individuals::any_block(self)) {
      Ref found = tied_solution(self, e, {}, nullptr);
      if (found && consistent(found) && individuals::blocks_carried(self, found.get())) {
        call_method(self, n::show_statistics);
        return found;
      }
      tie_all = !found;
    }
    Ref sol = solve_once(self, e);
    if (consistent(sol)) {
      std::vector<Ref> failing;
      if (!blocks_stand(self, e, sol, tie_all, failing)) {
        individuals::withdraw_blocks(self, failing);
        call_method(self, n::solve_assertions);
        continue;
      }
    }
    call_method(self, n::show_statistics);
    return sol;
  }
}

}  // namespace kb::reasoning::driver
