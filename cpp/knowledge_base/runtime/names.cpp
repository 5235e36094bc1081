#include "runtime/names.hpp"

namespace kb::n {
#define KB_DEFINE_NAME(ident) PyObject* ident = nullptr;
#define KB_DEFINE_NAME_S(ident, text) PyObject* ident = nullptr;
KB_NAMES(KB_DEFINE_NAME, KB_DEFINE_NAME_S)
#undef KB_DEFINE_NAME
#undef KB_DEFINE_NAME_S
}  // namespace kb::n

namespace kb {

namespace {
bool intern(PyObject*& slot, const char* text) noexcept {
  if (!slot) slot = PyUnicode_InternFromString(text);
  return slot != nullptr;
}
}  // namespace

bool intern_names() noexcept {
#define KB_INTERN_NAME(ident) &&intern(n::ident, #ident)
#define KB_INTERN_NAME_S(ident, text) &&intern(n::ident, text)
  return true KB_NAMES(KB_INTERN_NAME, KB_INTERN_NAME_S);
#undef KB_INTERN_NAME
#undef KB_INTERN_NAME_S
}

}  // namespace kb
