// The module's own namespace. Every imported name is read from it at the moment of use, so a
// name replaced on the module after import is the one the code uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/error.hpp"
#include "runtime/names.hpp"
#include "runtime/slots.hpp"

namespace kb {

// The dictionary of the module being or last initialised; held for the life of the process.
PyObject* module_dict() noexcept;
void set_module_dict(PyObject* dict) noexcept;

namespace detail {
// What was read, remembered until the epoch moves (globals.cpp says what is remembered).
struct Remembered {
  PyObject* name = nullptr;   // interned, alive for the process
  PyObject* attr = nullptr;   // null for a plain global
  PyObject* value = nullptr;  // a strong reference
  std::uint64_t epoch = 0;
};
// Open addressing on the two name pointers; the module uses a few hundred pairs at most.
inline constexpr unsigned kSlotBits = 11;
inline constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
extern std::array<Remembered, kSlots> g_remembered;
extern std::uint64_t g_epoch;

Ref global_slow(PyObject* name);
Ref global_attr_slow(PyObject* name, PyObject* attr);

// The remembered value at the first slot of the pair's probe; null when it is elsewhere, stale
// or not remembered.
inline PyObject* first_remembered(PyObject* name, PyObject* attr) noexcept {
  const Remembered& r = g_remembered[first_slot<kSlotBits>(name, attr)];
  return r.name == name && r.attr == attr && r.epoch == g_epoch ? r.value : nullptr;
}
}  // namespace detail

// The module global `name`; NameError as in Python when it is missing.
inline Ref global(PyObject* name) {
  if (PyObject* value = detail::first_remembered(name, nullptr)) return Ref::borrow(value);
  return detail::global_slow(name);
}
// The attribute `attr` of the module global `name` (`constants.NUMBER`,
// `Variable.VARIABLE_NUMBER`).
inline Ref global_attr(PyObject* name, PyObject* attr) {
  if (PyObject* value = detail::first_remembered(name, attr)) return Ref::borrow(value);
  return detail::global_attr_slow(name, attr);
}

// `name` as Python finds it for instances of `type`: the entry of the first namespace along
// its MRO that holds it, before any binding; borrowed, null when none does.
PyObject* class_entry(PyTypeObject* type, PyObject* name);

// Asks to be told of the next change of `type` or of one of its bases, which moves the epoch;
// false when the interpreter would not tell of it.
bool watch_class(PyTypeObject* type);

// Asks to be told of the next change of the dictionary `dict`, which moves the epoch; false when
// no watcher is to be had.
bool watch_dict(PyObject* dict);

// Makes `o` keep its attributes in its namespace dict `space`, so that a watcher of `space` is told
// of every store into them. An instance can keep them beside a dict made from them, and a store
// then reaches the dict untold (CPython 3.13). The class's own `__dict__` slot, given that very
// dict back, moves them into it. False where the class's `__dict__` is of another kind.
bool keep_attributes_in(PyObject* o, PyObject* space);

// The builtins that code whose module namespace is `globals` reads (a dict, borrowed); null where
// there are none.
PyObject* builtins_of(PyObject* globals);

// Whether `name`, read by code whose module namespace is `globals`, finds the builtin `original`:
// the namespace holds nothing of that name, and its builtins hold `original`. Both dictionaries
// are watched from here on; false where they cannot be.
bool finds_builtin(PyObject* globals, const char* name, PyObject* original);

// Moves on at every change of the module's dictionary, of a watched module dictionary and of a
// watched class: what was read from them before is read afresh.
inline std::uint64_t epoch() noexcept {
  return detail::g_epoch;
}

// Moves the epoch on: something read before may have changed without a watched class or
// namespace changing (a function given new code, say).
inline void move_epoch() noexcept {
  ++detail::g_epoch;
}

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
