#include "runtime/collector.hpp"

namespace kb {

namespace {

// Objects made since the last collection above which the step collects at its end: below it a
// second pass costs little.
constexpr long kManyYoung = 50000;

long young_count(PyObject* gc) {
  PyObject* counts = PyObject_CallMethod(gc, "get_count", nullptr);
  if (!counts) return -1;
  long young = -1;
  if (PyTuple_Check(counts) && PyTuple_GET_SIZE(counts) > 0) {
    young = PyLong_AsLong(PyTuple_GET_ITEM(counts, 0));
  }
  Py_DECREF(counts);
  return young;
}

// Whether no object is frozen: the caller's frozen objects (kept out of collections, say, to be
// shared with forked processes) must stay where they are.
bool none_frozen(PyObject* gc) {
  PyObject* count = PyObject_CallMethod(gc, "get_freeze_count", nullptr);
  if (!count) return false;
  const long frozen = PyLong_AsLong(count);
  Py_DECREF(count);
  return frozen == 0;
}

// Moves every tracked object into the oldest generation, without a pass over any of them.
void make_old(PyObject* gc) {
  if (PyObject* done = PyObject_CallMethod(gc, "freeze", nullptr)) {
    Py_DECREF(done);
    Py_XDECREF(PyObject_CallMethod(gc, "unfreeze", nullptr));
  }
}

}  // namespace

void CollectorPause::settle() noexcept {
  PyObject* raised = PyErr_GetRaisedException();
  if (PyObject* gc = PyImport_ImportModule("gc")) {
    const long young = young_count(gc);
    if (young > kManyYoung) {
      // A step that ends well leaves what it made alive in the knowledge base: it is moved into
      // the oldest generation at once, and is looked at only in the collector's next full pass.
      // A pass over it now would find nothing to free, and would count it towards that full
      // pass, which then came at the next allocations. A step that failed may have left cycles
      // (a traceback's frames): they are collected now.
      if (!raised && none_frozen(gc)) {
        make_old(gc);
      } else if (!PyErr_Occurred()) {
        Py_XDECREF(PyObject_CallMethod(gc, "collect", "i", 1));
      }
    }
    Py_DECREF(gc);
  }
  // the collection's own failure (an interrupt in a finaliser, say) is told, not raised
  if (PyErr_Occurred()) PyErr_WriteUnraisable(nullptr);
  PyErr_SetRaisedException(raised);
}

}  // namespace kb
