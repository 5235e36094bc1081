// Calls through vectorcall: no argument tuple is built for a call.
#pragma once

#include <span>

#include "runtime/accessors.hpp"
#include "runtime/error.hpp"
#include "runtime/hot_object.hpp"

namespace kb {

template <class... A>
Ref call(PyObject* f, const A&... a) {
  PyObject* args[] = {nullptr, obj(a)...};
  return check(
      PyObject_Vectorcall(f, args + 1, sizeof...(A) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
}

inline Ref call_span(PyObject* f, std::span<PyObject* const> args) {
  return check(PyObject_Vectorcall(f, args.data(), args.size(), nullptr));
}

// self.name(a...), looked up on `self` as Python would, so overrides are honoured.
template <class... A>
Ref call_method(PyObject* self, PyObject* name, const A&... a) {
  if constexpr (sizeof...(A) == 0) {
    if (accessors::is_getter(name)) {
      if (Ref value = accessors::get(self, name)) return value;
    }
  }
  PyObject* args[] = {self, obj(a)...};
  if (hot_detail::may_hold(self)) {
    if (PyObject* function = hot_detail::method(self, name)) {
      // held across the call: the call may change the class and let go of it
      Ref held = Ref::borrow(function);
      return check(PyObject_Vectorcall(function, args, 1 + sizeof...(A), nullptr));
    }
  }
  return check(PyObject_VectorcallMethod(
      name, args, (1 + sizeof...(A)) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
}

// self.name(*args) with `self` first in `self_and_args`.
inline Ref call_method_span(PyObject* name, std::span<PyObject* const> self_and_args) {
  return check(
      PyObject_VectorcallMethod(name, self_and_args.data(), self_and_args.size(), nullptr));
}

inline Ref getattr(PyObject* o, PyObject* name) {
  if (hot_detail::may_hold(o)) {
    if (PyObject* value = hot_detail::find(o, name)) return Ref::borrow(value);
    return hot_detail::read(o, name);
  }
  return check(PyObject_GetAttr(o, name));
}
inline void setattr(PyObject* o, PyObject* name, PyObject* value) {
  check(PyObject_SetAttr(o, name, value));
}
inline void setattr(PyObject* o, PyObject* name, const Ref& value) {
  setattr(o, name, value.get());
}

inline bool is_instance(PyObject* o, PyObject* cls) {
  return check(PyObject_IsInstance(o, cls));
}
inline bool truth(PyObject* o) {
  return check(PyObject_IsTrue(o));
}

}  // namespace kb
