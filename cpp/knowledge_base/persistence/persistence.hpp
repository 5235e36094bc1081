// Persistence and reports.
#pragma once

#include "runtime/function.hpp"

namespace kb::persistence {

using P = PyObject*;

Ref show_statistics(P self);
Ref print_tbox(P self);

}  // namespace kb::persistence
