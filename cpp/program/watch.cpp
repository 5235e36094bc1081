// The solver's interrupt callback: once stop() was called, every call asks the solver to stop.
// The solver calls it from whichever of its threads is searching; it reads one flag, set by the
// thread that waits for the solve (milp_helper._run), where the signal handlers run.
#include <atomic>

#include "program/objects.hpp"

namespace program {

namespace {

struct WatchObject {
  PyObject_HEAD std::atomic<bool> stop;  // the solver is asked to stop
};

WatchObject* as_watch(PyObject* o) {
  return reinterpret_cast<WatchObject*>(o);
}

PyObject* watch_new(PyTypeObject* cls, PyObject* args, PyObject* kwds) {
  if (PyTuple_GET_SIZE(args) != 0 || (kwds && PyDict_GET_SIZE(kwds) != 0)) {
    PyErr_SetString(PyExc_TypeError, "a solve watch takes no arguments");
    return nullptr;
  }
  PyObject* o = cls->tp_alloc(cls, 0);
  if (o) new (&as_watch(o)->stop) std::atomic<bool>(false);
  return o;
}

// (kind, message, data_out, data_in, user_data), as the solver calls back.
PyObject* watch_call(PyObject* self, PyObject* args, PyObject*) {
  if (!as_watch(self)->stop.load(std::memory_order_relaxed)) Py_RETURN_NONE;
  if (PyTuple_Check(args) && PyTuple_GET_SIZE(args) >= 4) {
    PyObject* data_in = PyTuple_GET_ITEM(args, 3);
    if (data_in != Py_None && PyObject_SetAttrString(data_in, "user_interrupt", Py_True) < 0) {
      // a callback whose data takes no request: the next one asks again
      PyErr_Clear();
    }
  }
  Py_RETURN_NONE;
}

PyObject* watch_stop(PyObject* self, PyObject*) {
  as_watch(self)->stop.store(true, std::memory_order_relaxed);
  Py_RETURN_NONE;
}

void watch_dealloc(PyObject* self) {
  PyTypeObject* tp = Py_TYPE(self);
  tp->tp_free(self);
  Py_DECREF(tp);
}

PyMethodDef kWatchMethods[] = {
    {"stop", watch_stop, METH_NOARGS, "Asks the solver to stop at its next interrupt check."},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot kWatchSlots[] = {
    {Py_tp_new, reinterpret_cast<void*>(watch_new)},
    {Py_tp_call, reinterpret_cast<void*>(watch_call)},
    {Py_tp_methods, kWatchMethods},
    {Py_tp_dealloc, reinterpret_cast<void*>(watch_dealloc)},
    {Py_tp_doc, const_cast<char*>("The solver's interrupt callback: asks it to stop once told.")},
    {0, nullptr},
};

}  // namespace

PyType_Spec watch_spec = {
    "quorvant.vellix.milp._program.SolveWatch",
    sizeof(WatchObject),
    0,
    Py_TPFLAGS_DEFAULT,
    kWatchSlots,
};

}  // namespace program
