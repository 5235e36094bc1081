#include "runtime/globals.hpp"

namespace kb {

namespace {
PyObject* g_dict = nullptr;
bool g_debug = true;
}  // namespace

PyObject* module_dict() noexcept {
  return g_dict;
}
void set_module_dict(PyObject* dict) noexcept {
  Py_XSETREF(g_dict, Py_XNewRef(dict));
}
bool debug_enabled() noexcept {
  return g_debug;
}
void set_debug_enabled(bool on) noexcept {
  g_debug = on;
}

Ref global(PyObject* name) {
  PyObject* value = nullptr;
  if (check(PyDict_GetItemRef(g_dict, name, &value)) == 0) {
    PyErr_Format(PyExc_NameError, "name '%U' is not defined", name);
    throw_error();
  }
  return Ref::steal(value);
}

Ref global_attr(PyObject* name, PyObject* attr) {
  Ref owner = global(name);
  return check(PyObject_GetAttr(owner.get(), attr));
}

}  // namespace kb
