// The module's own namespace. Every imported name is read from it at the moment of use, so a
// name replaced on the module after import is the one the code uses.
#pragma once

#include <cstdint>

#include "runtime/error.hpp"
#include "runtime/names.hpp"

namespace kb {

// The dictionary of the module being or last initialised; held for the life of the process.
PyObject* module_dict() noexcept;
void set_module_dict(PyObject* dict) noexcept;

// The module global `name`; NameError as in Python when it is missing.
Ref global(PyObject* name);
// The attribute `attr` of the module global `name` (`constants.NUMBER`,
// `Variable.VARIABLE_NUMBER`).
Ref global_attr(PyObject* name, PyObject* attr);

// `name` as Python finds it for instances of `type`: the entry of the first namespace along
// its MRO that holds it, before any binding; borrowed, null when none does.
PyObject* class_entry(PyTypeObject* type, PyObject* name);

// Asks to be told of the next change of `type` or of one of its bases, which moves the epoch;
// false when the interpreter would not tell of it.
bool watch_class(PyTypeObject* type);

// Moves on at every change of the module's dictionary, of a watched module dictionary and of a
// watched class: what was read from them before is read afresh.
std::uint64_t epoch() noexcept;

// Whether assertion checks run: the interpreter's __debug__, read once at initialisation.
bool debug_enabled() noexcept;
void set_debug_enabled(bool on) noexcept;

// isinstance(o, <module global class_name>)
inline bool is_a(PyObject* o, PyObject* class_name) {
  Ref cls = global(class_name);
  const int r = PyObject_IsInstance(o, cls.get());
  if (r < 0) throw_error();
  return r;
}

// isinstance(o, constants.NUMBER): a plain number for the module's tests.
inline bool is_number(PyObject* o) {
  Ref number = global_attr(n::constants, n::NUMBER);
  const int r = PyObject_IsInstance(o, number.get());
  if (r < 0) throw_error();
  return r;
}

}  // namespace kb

// `assert cond`: a bare AssertionError; `cond` is not even evaluated when assertions are disabled.
#define KB_ASSERT(cond)                                                           \
  do {                                                                            \
    if (::kb::debug_enabled() && !(cond)) ::kb::raise_bare(PyExc_AssertionError); \
  } while (0)

namespace kb {}  // namespace kb
