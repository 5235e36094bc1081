// What the overload dispatchers are made of: argument-count and type tests that follow the
// annotation texts, and the calls to the chosen implementation under its stored private name.
#pragma once

#include <initializer_list>
#include <span>

#include "runtime/call.hpp"
#include "runtime/containers.hpp"
#include "runtime/globals.hpp"
#include "runtime/names.hpp"

namespace kb::dispatch {

// The items after `self`, as a dispatcher receives them.
using Items = std::span<PyObject* const>;

inline bool count_in(Items items, std::initializer_list<size_t> counts) {
  for (size_t c : counts) {
    if (items.size() == c) return true;
  }
  return false;
}

// A class name: an instance test against the class as the module imported it (is_a).
// "float": an instance test against constants.NUMBER (is_number).
// "float" inside a nested map where the text is tested against float itself.
inline bool is_float(PyObject* o) {
  return PyFloat_Check(o);
}
inline bool is_str(PyObject* o) {
  return PyUnicode_Check(o);
}
// "bool": exactly True or False.
inline bool is_bool(PyObject* o) {
  return o == Py_True || o == Py_False;
}

// "list[T]": a list every item of which passes `item` (an empty list passes).
template <class Test>
bool is_list_of(PyObject* o, Test&& item) {
  if (!PyList_Check(o)) return false;
  bool ok = true;
  for_each(o, [&](PyObject* x) { ok = ok && item(x); });
  return ok;
}
// "set[T]".
template <class Test>
bool is_set_of(PyObject* o, Test&& item) {
  if (!PySet_Check(o)) return false;
  bool ok = true;
  for_each(o, [&](PyObject* x) { ok = ok && item(x); });
  return ok;
}
// "dict[K, V]".
template <class KeyTest, class ValueTest>
bool is_dict_of(PyObject* o, KeyTest&& key, ValueTest&& value) {
  if (!PyDict_Check(o)) return false;
  Ref items = check(PyDict_Items(o));
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items.get()); ++i) {
    PyObject* pair = PyList_GET_ITEM(items.get(), i);
    if (!key(PyTuple_GET_ITEM(pair, 0)) || !value(PyTuple_GET_ITEM(pair, 1))) return false;
  }
  return true;
}
// "typing.Optional[T]".
template <class Test>
bool is_optional(PyObject* o, Test&& item) {
  return o == Py_None || item(o);
}

// Calls self.<stored private name>(*items) for a family of instance methods.
inline Ref call_private(PyObject* private_name, std::span<PyObject* const> self_and_items) {
  return call_method_span(private_name, self_and_items);
}
// Calls <module-level class>.<stored private name>(*items) for a family of namespace functions.
inline Ref call_private_static(PyObject* class_name, PyObject* private_name, Items items) {
  Ref fn = global_attr(class_name, private_name);
  return call_span(fn.get(), items);
}

// No form matched: a bare ValueError.
[[noreturn]] inline void no_match() {
  raise_bare(PyExc_ValueError);
}

}  // namespace kb::dispatch
