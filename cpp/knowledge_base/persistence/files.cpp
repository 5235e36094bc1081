// Files of the statement writer and of the pickle store, opened through the interpreter's own
// open() so that encodings, buffering and errors are Python's.
#include "persistence/persistence.hpp"
#include "runtime/containers.hpp"
#include "runtime/names.hpp"

namespace kb::persistence {

Ref builtin(PyObject* name) {
  Ref value = dict_get(PyEval_GetBuiltins(), name);
  if (!value) {
    PyErr_Format(PyExc_NameError, "name '%U' is not defined", name);
    throw_error();
  }
  return value;
}

OpenFile::OpenFile(P path, const char* mode) {
  Ref open = builtin(n::open);
  Ref mode_text = new_str(mode);
  file_ = call(open.get(), path, mode_text);
}

void OpenFile::close() {
  Ref file = std::move(file_);
  call_method(file.get(), n::close);
}

// Reached with file_ still open only while an error passes. A failing close() raises its own
// error in the error's place, the first one kept as its context, as a with-statement would.
OpenFile::~OpenFile() {
  if (!file_) return;
  Ref pending = Ref::steal(PyErr_GetRaisedException());
  Ref closed = Ref::steal(PyObject_CallMethodNoArgs(file_.get(), n::close));
  if (!closed) {
    Ref failure = Ref::steal(PyErr_GetRaisedException());
    const bool passing = static_cast<bool>(pending);
    if (passing) PyException_SetContext(failure.get(), pending.release());
    PyErr_SetRaisedException(failure.release());
    // With no error passing there is no one to raise to.
    if (!passing) PyErr_WriteUnraisable(nullptr);
    return;
  }
  if (pending) PyErr_SetRaisedException(pending.release());
}

}  // namespace kb::persistence
