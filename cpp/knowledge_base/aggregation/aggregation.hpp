// Aggregation and threshold concepts: the operations other subsystems call of it.
#pragma once

#include "runtime/function.hpp"

namespace kb::aggregation {

using P = PyObject*;

Ref rule_complemented(P self, P i, P c);
Ref rule_complemented_complex_assertion(P self, P ass);

}  // namespace kb::aggregation
