// Interned attribute, method and global names, created once when the module is first executed,
// so that no call site builds a string per call. The list is names.def.
#pragma once

#include "runtime/ref.hpp"

namespace kb::n {
#define X(ident) extern PyObject* ident;
#define XS(ident, text) extern PyObject* ident;
#include "runtime/names.def"
#undef X
#undef XS
}  // namespace kb::n

namespace kb {
// Interns every name once per process; later calls do nothing.
bool intern_names() noexcept;
}  // namespace kb
