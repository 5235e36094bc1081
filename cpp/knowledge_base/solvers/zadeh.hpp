// The minimum/maximum solver (ZadehSolver) and the classical solver that borrows its rules.
// Bodies take no self; rules take the knowledge base last, encoders the MILP helper last.
#pragma once

#include "interfaces/milp.hpp"
#include "runtime/function.hpp"

namespace kb::solvers::zadeh {

using P = PyObject*;

// Minimum
Ref and_equation_1(P x, P z, P milp);
Ref and_equation_2(P x, P t, P milp);
Ref and_equation_3(P z, P x1, P x2, P milp);
Ref and_equation_4(P z, P x1, P x2, P milp);
Ref and_equation_5(P x1, P x2, P milp);
Ref and_negated_equation(P z, P x1, P x2, P milp);
Ref and_leq_equation(P z, P x1, P x2, P milp);
Ref and_geq_equation_1(P z, P x1, P x2, P milp);
Ref and_geq_equation_2(P z, P x1, P x2, P milp);
Ref and_(P n1, P n2);

// Maximum
Ref or_equation_1(P z, P x1, P x2, P milp);
Ref or_equation_2(P x, P z, P milp);
Ref or_negated_equation(P z, P x1, P x2, P milp);

// Implications and negation
Ref kleene_dienes_implies_equation(P z, P x1, P x2, P milp);
Ref goedel_implies_equation(P z, P x1, P x2, P milp);
Ref zadeh_implies_equation_1(P z, P x1, P x2, P milp);
Ref zadeh_implies_equation_2(P z, P x1, P x2, P milp);
Ref zadeh_implies_leq_equation(P z, P x1, P x2, P milp);
Ref goedel_not_equation(P y, P z, P milp);

// Tableau rules
Ref solve_and(P ass, P kb);
Ref solve_or(P ass, P kb);
Ref solve_some(P ass, P kb);
Ref solve_all(P rel, P restrict, P kb);

// The posting vocabulary shared by the encoders: every row is an Expression and a relation,
// with an optional right side.
namespace program {

inline Ref binary(P m) {
  return milp::get_new_variable(m, n::BINARY);
}

// Expression(constant, term, ...) with a constant that is a Python object (a number the
// caller passed, a sum computed from it, a configuration value), kept as it is.
template <class... T>
Ref expression_with(P constant, const T&... terms) {
  return call(global(n::Expression).get(), constant, terms...);
}

template <class... R>
void ge(P m, const Ref& e, const R&... right) {
  milp::add_new_constraint(m, e, milp::inequality(n::GREATER_THAN), right...);
}
template <class... R>
void le(P m, const Ref& e, const R&... right) {
  milp::add_new_constraint(m, e, milp::inequality(n::LESS_THAN), right...);
}
inline void eq(P m, const Ref& e) {
  milp::add_new_constraint(m, e, milp::inequality(n::EQUAL));
}

}  // namespace program

}  // namespace kb::solvers::zadeh

namespace kb::solvers::classical {

using P = PyObject*;

Ref solve_and(P ass, P kb);
Ref solve_or(P ass, P kb);
Ref solve_some(P ass, P kb);
Ref solve_all(P rel, P restrict, P kb);

}  // namespace kb::solvers::classical
