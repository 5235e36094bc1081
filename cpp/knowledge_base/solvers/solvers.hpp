// Fuzzy-logic solvers: the static namespaces that write each connective into the program and
// expand conjunctions, disjunctions and restrictions. Bodies take no self; rules take the
// knowledge base last, encoders the MILP helper last.
#pragma once

#include "runtime/function.hpp"

// ---- LukasiewiczSolver ---------------------------------------------------------------------
namespace kb::solvers::lukasiewicz {

using P = PyObject*;

// Encoders
Ref and_(P n1, P n2);
Ref and_equation_1(P x, P z, P milp);
Ref and_equation_2(P z, P x1, P x2, P milp);
Ref and_equation_3(P z, P x1, P x2, P milp);
Ref and_leq_equation(P z, P x1, P x2, P milp);
Ref and_geq_equation_1(P z, P x1, P x2, P milp);
Ref and_geq_equation_2(P z, P x1, P x2, P milp);
Ref or_equation(P x, P z, P milp);

// Tableau rules
Ref solve_and(P ass, P kb);
Ref solve_or(P ass, P kb);
Ref solve_some(P ass, P kb);
Ref solve_all(P rel, P restrict, P kb);
// The part of solve_all that carries the restriction on over a transitive role or a transitive
// sub-role, each edge and restriction once.
Ref propagate_over_transitive_roles(P rel, P restrict, P kb);

}  // namespace kb::solvers::lukasiewicz
// ---- end LukasiewiczSolver -----------------------------------------------------------------
