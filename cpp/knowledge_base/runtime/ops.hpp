// Python's generic operations on objects of any type, so that a container a caller replaced
// by another mapping or sequence keeps working as it would in Python.
#pragma once

#include "runtime/call.hpp"
#include "runtime/names.hpp"

namespace kb {

inline Ref get_item(PyObject* o, PyObject* key) {
  return check(PyObject_GetItem(o, key));
}
inline Ref item_at(PyObject* sequence, Py_ssize_t i) {
  return check(PySequence_GetItem(sequence, i));
}
inline void set_item(PyObject* o, PyObject* key, PyObject* value) {
  check(PyObject_SetItem(o, key, value));
}
// o.get(key): None when absent, for a dict without a method call.
inline Ref get_or_none(PyObject* o, PyObject* key) {
  if (PyDict_CheckExact(o)) {
    PyObject* value = nullptr;
    check(PyDict_GetItemRef(o, key, &value));
    return value ? Ref::steal(value) : Ref::none();
  }
  return call_method(o, n::get, key);
}
inline bool has(PyObject* container, PyObject* item) {
  return check(PySequence_Contains(container, item));
}
inline Py_ssize_t size(PyObject* o) {
  const Py_ssize_t n = PyObject_Size(o);
  if (n < 0) throw_error();
  return n;
}
// o.append(item) / o.add(item)
inline void append(PyObject* o, PyObject* item) {
  if (PyList_CheckExact(o)) {
    check(PyList_Append(o, item));
  } else {
    call_method(o, n::append, item);
  }
}
inline void add(PyObject* o, PyObject* item) {
  if (PySet_CheckExact(o)) {
    check(PySet_Add(o, item));
  } else {
    call_method(o, n::add, item);
  }
}
inline void discard(PyObject* o, PyObject* item) {
  if (PySet_CheckExact(o)) {
    check(PySet_Discard(o, item));
  } else {
    call_method(o, n::discard, item);
  }
}
inline Ref str(PyObject* o) {
  if (Ref text = accessors::text(o)) return text;
  return check(PyObject_Str(o));
}
inline bool equal(PyObject* a, PyObject* b) {
  return check(PyObject_RichCompareBool(a, b, Py_EQ));
}
inline bool is_none(const Ref& r) {
  return r.get() == Py_None;
}

// Arithmetic on Python numbers, as the interpreter does it (an integer stays an integer).
namespace num {
template <class A, class B>
Ref add(const A& a, const B& b) {
  return check(PyNumber_Add(obj(a), obj(b)));
}
template <class A, class B>
Ref sub(const A& a, const B& b) {
  return check(PyNumber_Subtract(obj(a), obj(b)));
}
template <class A, class B>
Ref mul(const A& a, const B& b) {
  return check(PyNumber_Multiply(obj(a), obj(b)));
}
template <class A, class B>
Ref div(const A& a, const B& b) {
  return check(PyNumber_TrueDivide(obj(a), obj(b)));
}
template <class A>
Ref neg(const A& a) {
  return check(PyNumber_Negative(obj(a)));
}
// A number as a double, as float() reads it.
inline double as_double(PyObject* number) {
  const double value = PyFloat_AsDouble(number);
  if (value == -1.0 && PyErr_Occurred()) throw_error();
  return value;
}
}  // namespace num

}  // namespace kb
