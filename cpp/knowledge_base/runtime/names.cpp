/*
 * Expands names.def twice: into null pointers, then into an && chain that fills them.
 */
#include "runtime/names.hpp"

namespace kb::n {
#define X(ident) PyObject* ident = nullptr;
#define XS(ident, text) PyObject* ident = nullptr;
#include "runtime/names.def"
#undef X
#undef XS
}  // namespace kb::n

namespace kb {

namespace {
bool intern(PyObject*& slot, const char* text) noexcept {
  // A filled slot is kept, so a call after a failure resumes at the first null one.
  if (!slot) slot = PyUnicode_InternFromString(text);
  return slot != nullptr;
}
}  // namespace

bool intern_names() noexcept {
#define X(ident) &&intern(n::ident, #ident)
#define XS(ident, text) &&intern(n::ident, text)
  return true
#include "runtime/names.def"
      ;
#undef X
#undef XS
}

}  // namespace kb
