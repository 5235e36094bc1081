// Concrete features: the value restrictions of the ABox, encoded once expansion is over, and the
// ranking of string values into integers.
#pragma once

#include "runtime/function.hpp"

namespace kb::datatypes {

using P = PyObject*;

Ref solve_concrete_value_assertions(P self);
Ref convert_strings_into_integers(P self);

}  // namespace kb::datatypes
