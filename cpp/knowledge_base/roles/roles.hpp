// Role box: the operations other subsystems call of it.
#pragma once

#include "runtime/function.hpp"

namespace kb::roles {

using P = PyObject*;

Ref solve_reflexive_roles_1(P self, P ind);
Ref solve_reflexive_roles_2(P self);
Ref solve_reflexive_role(P self, P role);

}  // namespace kb::roles
