// The minimum/maximum solver (ZadehSolver) and the classical solver that borrows its rules.
// Bodies take no self; rules take the knowledge base last, encoders the MILP helper last.
#pragma once

#include "interfaces/milp.hpp"
#include "runtime/function.hpp"

namespace kb::solvers::zadeh {

// The posting vocabulary of the encoders.
using milp::binary;
using milp::eq;
using milp::expression_with;
using milp::ge;
using milp::le;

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
// The part of solve_all that carries the restriction on over a transitive role or a transitive
// sub-role, each edge and restriction once.
Ref propagate_over_transitive_roles(P rel, P restrict, P kb);

}  // namespace kb::solvers::zadeh

namespace kb::solvers::classical {

using P = PyObject*;

Ref solve_and(P ass, P kb);
Ref solve_or(P ass, P kb);
Ref solve_some(P ass, P kb);
Ref solve_all(P rel, P restrict, P kb);

}  // namespace kb::solvers::classical
