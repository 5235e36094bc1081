// Classical logic has no encoding of its own: conjunction and the restrictions take the
// minimum rules, disjunction the bounded sum.
#include "runtime/call.hpp"
#include "runtime/globals.hpp"
#include "runtime/names.hpp"
#include "solvers/zadeh.hpp"

namespace kb::solvers::classical {

Ref solve_and(P ass, P kb) {
  call(global_attr(n::ZadehSolver, n::solve_and).get(), ass, kb);
  return {};
}

Ref solve_or(P ass, P kb) {
  call(global_attr(n::LukasiewiczSolver, n::solve_or).get(), ass, kb);
  return {};
}

Ref solve_some(P ass, P kb) {
  call(global_attr(n::ZadehSolver, n::solve_some).get(), ass, kb);
  return {};
}

Ref solve_all(P rel, P restrict, P kb) {
  call(global_attr(n::ZadehSolver, n::solve_all).get(), rel, restrict, kb);
  return {};
}

}  // namespace kb::solvers::classical
