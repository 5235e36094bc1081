/*
 * Sets Python errors on the way into a C++ throw, and adds entries to the traceback of an
 * exception already pending when C++ code fails.
 */
#include "runtime/error.hpp"

#include <frameobject.h>

namespace kb {

void raise(PyObject* type, const char* message) {
  PyErr_SetString(type, message);
  throw PyError{};
}

void raise_bare(PyObject* type) {
  PyErr_SetNone(type);
  throw PyError{};
}

void add_traceback(PyObject* code) noexcept {
  // The pending exception must survive building the frame.
  PyObject* exc = PyErr_GetRaisedException();
  PyThreadState* tstate = PyThreadState_Get();
  PyObject* globals = PyEval_GetGlobals();
  Ref dict;
  // PyFrame_New needs a globals dictionary, and none exists when no Python frame is running.
  if (!globals) {
    dict = Ref::steal(PyDict_New());
    globals = dict.get();
  }
  PyFrameObject* frame =
      globals ? PyFrame_New(tstate, reinterpret_cast<PyCodeObject*>(code), globals, nullptr)
              : nullptr;
  // Replaces any error left by a failed dictionary or frame, so only the traceback entry is lost.
  PyErr_SetRaisedException(exc);
  if (!frame) return;
  PyTraceBack_Here(frame);
  Py_DECREF(frame);
}

void add_traceback(const char* funcname, int lineno) noexcept {
  PyObject* exc = PyErr_GetRaisedException();
  PyCodeObject* code = PyCode_NewEmpty(kSourceName, funcname, lineno);
  PyErr_SetRaisedException(exc);
  if (!code) return;
  add_traceback(reinterpret_cast<PyObject*>(code));
  Py_DECREF(code);
}

}  // namespace kb
