// A failing C API call leaves its Python error set and throws PyError; the function-object
// boundary catches it and returns NULL to the interpreter. No C++ exception crosses into CPython.
#pragma once

#include "runtime/ref.hpp"

namespace kb {

struct PyError {};

[[noreturn]] inline void throw_error() {
  throw PyError{};
}

// Sets `type` with `message` (a finished text) and throws.
[[noreturn]] void raise(PyObject* type, const char* message);
// Sets `type` without any text (a bare `raise ValueError`) and throws.
[[noreturn]] void raise_bare(PyObject* type);

// A new reference from the C API: null means the call failed.
inline Ref check(PyObject* p) {
  if (!p) throw_error();
  return Ref::steal(p);
}
// A status from the C API: negative means the call failed.
inline int check(int status) {
  if (status < 0) throw_error();
  return status;
}

// Runs the handlers of the signals that arrived (Ctrl-C raises KeyboardInterrupt) and throws
// what they raise: a loop that may run long without running Python code calls it on every
// turn. It may also run the collector, and so any Python code: what the loop uses after it must
// be held by strong references.
inline void answer_signals() {
  if (PyErr_CheckSignals() < 0) throw_error();
}

// One level of a C++ walk that recurses into what it reads (a concept inside a concept): counted
// as the interpreter counts a call, so that a structure nested too deep, or one that holds
// itself, raises RecursionError rather than overflowing the stack.
class Deeper {
 public:
  explicit Deeper(const char* where) {
    if (Py_EnterRecursiveCall(where)) throw_error();
  }
  Deeper(const Deeper&) = delete;
  Deeper& operator=(const Deeper&) = delete;
  ~Deeper() { Py_LeaveRecursiveCall(); }
};

// Runs `body`; should it fail, runs `undo` before the failure goes on, as it is: a step that must
// not stay half made, so that doing it again makes it whole. A failure of `undo` is dropped.
template <class Body, class Undo>
void undone_on_failure(Body&& body, Undo&& undo) {
  try {
    body();
  } catch (...) {
    PyObject* raised = PyErr_GetRaisedException();
    try {
      undo();
    } catch (...) {
    }
    PyErr_Clear();
    PyErr_SetRaisedException(raised);
    throw;
  }
}

// Adds a traceback entry for a C++ frame, as the interpreter does for a Python one.
void add_traceback(PyObject* code) noexcept;
void add_traceback(const char* funcname, int lineno) noexcept;

// The file name that the module's traceback entries and code objects carry.
inline constexpr const char* kSourceName = "<quorvant.vellix.knowledge_base>";

}  // namespace kb
