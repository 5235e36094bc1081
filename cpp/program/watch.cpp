// The solver's interrupt callback. Called by the solver as it runs, it runs the handlers of the
// signals that arrived; the first thing one raises (Ctrl-C's KeyboardInterrupt, a caller's
// timeout) asks the solver to stop and is kept, to be raised once the solver has returned. Being
// no Python function, it lets no handler run before it can catch what the handler raises.
#include "program/objects.hpp"

namespace program {

namespace {

struct WatchObject {
  PyObject_HEAD PyObject* caught;  // the exception a handler raised, or null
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
  if (o) as_watch(o)->caught = nullptr;
  return o;
}

// (kind, message, data_out, data_in, user_data), as the solver calls back.
PyObject* watch_call(PyObject* self, PyObject* args, PyObject*) {
  WatchObject* w = as_watch(self);
  if (!w->caught && PyErr_CheckSignals() < 0) w->caught = PyErr_GetRaisedException();
  if (w->caught && PyTuple_Check(args) && PyTuple_GET_SIZE(args) >= 4) {
    PyObject* data_in = PyTuple_GET_ITEM(args, 3);
    if (data_in != Py_None && PyObject_SetAttrString(data_in, "user_interrupt", Py_True) < 0) {
      // a callback whose data takes no request: the solve goes on, the exception is kept
      PyErr_Clear();
    }
  }
  Py_RETURN_NONE;
}

// The exception kept, handed over once; None when there is none.
PyObject* watch_caught(PyObject* self, PyObject*) {
  PyObject* caught = std::exchange(as_watch(self)->caught, nullptr);
  return caught ? caught : Py_NewRef(Py_None);
}

int watch_traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(Py_TYPE(self));
  Py_VISIT(as_watch(self)->caught);
  return 0;
}

int watch_clear(PyObject* self) {
  Py_CLEAR(as_watch(self)->caught);
  return 0;
}

void watch_dealloc(PyObject* self) {
  PyTypeObject* tp = Py_TYPE(self);
  PyObject_GC_UnTrack(self);
  watch_clear(self);
  tp->tp_free(self);
  Py_DECREF(tp);
}

PyMethodDef kWatchMethods[] = {
    {"caught", watch_caught, METH_NOARGS,
     "The exception a signal handler raised during the solve, once; None when there is none."},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot kWatchSlots[] = {
    {Py_tp_new, reinterpret_cast<void*>(watch_new)},
    {Py_tp_call, reinterpret_cast<void*>(watch_call)},
    {Py_tp_methods, kWatchMethods},
    {Py_tp_traverse, reinterpret_cast<void*>(watch_traverse)},
    {Py_tp_clear, reinterpret_cast<void*>(watch_clear)},
    {Py_tp_dealloc, reinterpret_cast<void*>(watch_dealloc)},
    {Py_tp_doc, const_cast<char*>("The solver's interrupt callback: runs the signal handlers.")},
    {0, nullptr},
};

}  // namespace

PyType_Spec watch_spec = {
    "quorvant.vellix.milp._program.SolveWatch", sizeof(WatchObject), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC,    kWatchSlots,
};

}  // namespace program
