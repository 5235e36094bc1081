// Reasoning driver: the operations other subsystems call of it.
#pragma once

#include "runtime/function.hpp"

namespace kb::reasoning {

using P = PyObject*;

// Crisp declarations
Ref set_crisp_concept(P self, P c);
Ref set_crisp_role(P self, P role_name);
Ref set_dynamic_blocking(P self);
Ref is_crisp_role(P self, P role_name);
Ref is_crisp_concept(P self, P concept_name);
Ref is_atomic_crisp_concept(P self, P c);

// General concept inclusions applied to an individual
Ref solve_gci_1(P self, P ind, P gci);
Ref solve_gci_2(P self, P ind);
Ref solve_lukasiewicz_gci(P self, P ind, P gci);
Ref solve_goedel_gci(P self, P ind, P gci);
Ref solve_kleene_dienes_gci(P self, P ind, P gci);
Ref solve_zadeh_gci(P self, P ind, P gci);

}  // namespace kb::reasoning
