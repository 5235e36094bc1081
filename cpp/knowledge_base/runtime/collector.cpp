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

}  // namespace

void CollectorPause::settle() noexcept {
  PyObject* raised = PyErr_GetRaisedException();
  if (PyObject* gc = PyImport_ImportModule("gc")) {
    const long young = young_count(gc);
    // The step's objects are young: both younger generations are collected in one pass. Moved on
    // to the oldest generation unseen (gc.freeze, then gc.unfreeze), they would leave the
    // collector's count of what reached that generation as it was, and no full pass would come
    // of them: the cycles dropped around steps would stay until one was asked for.
    if (young > kManyYoung) Py_XDECREF(PyObject_CallMethod(gc, "collect", "i", 1));
    Py_DECREF(gc);
  }
  // the collection's own failure (an interrupt in a finaliser, say) is told, not raised
  if (PyErr_Occurred()) PyErr_WriteUnraisable(nullptr);
  PyErr_SetRaisedException(raised);
}

}  // namespace kb
