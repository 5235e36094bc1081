// Files of the statement writer and of the pickle store, opened through the interpreter's own
// open() so that encodings, buffering and errors are Python's.
#include "persistence/persistence.hpp"
#include "runtime/call.hpp"
#include "runtime/containers.hpp"
#include "runtime/imports.hpp"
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

namespace {

// A file name beside `target` that no other writer picks: the target's name and a random tag.
Ref temporary_beside(P target) {
  Ref random = call(import_from(n::os, n::urandom).get(), new_int(8).get());
  Ref tag = call_method(random.get(), n::hex);
  Ref suffix = check(PyUnicode_FromFormat(".%U.tmp", tag.get()));
  return check(PyNumber_Add(target, suffix.get()));
}

// Removes what a failed write left; the write's own error stays the one raised.
void discard(P temporary) noexcept {
  Ref pending = Ref::steal(PyErr_GetRaisedException());
  Ref os = Ref::steal(PyImport_Import(n::os));
  Ref remove = os ? Ref::steal(PyObject_GetAttr(os.get(), n::remove)) : Ref{};
  Ref removed = remove ? Ref::steal(PyObject_CallOneArg(remove.get(), temporary)) : Ref{};
  if (!removed) PyErr_Clear();
  PyErr_SetRaisedException(pending.release());
}

}  // namespace

// The new content goes to a file of its own beside the target and takes the target's place only
// once it is complete, so a failed write (an object that cannot be stored, a full disk) leaves
// the old file as it was. A link is followed to the file it names; an existing file that may
// not be written refuses as opening it for writing would, before anything is written.
void write_replacing(P path, const char* create_mode, const std::function<void(P)>& write) {
  Ref real = call(import_from(n::os_path, n::realpath).get(), path);
  Ref target = call(import_from(n::os, n::fsdecode).get(), real);
  const bool exists = truth(call(import_from(n::os_path, n::exists).get(), target).get());
  if (exists) {
    OpenFile probe(target.get(), "ab");
    probe.close();
  }
  Ref temporary = temporary_beside(target.get());
  try {
    {
      OpenFile file(temporary.get(), create_mode);
      write(file.get());
      file.close();
    }
    if (exists) call(import_from(n::shutil, n::copymode).get(), target, temporary);
    call(import_from(n::os, n::replace).get(), temporary, target);
  } catch (const PyError&) {
    discard(temporary.get());
    throw;
  }
}

}  // namespace kb::persistence
