/*
 * Runs a from-import in two stages, importing the module and then looking up the name, with
 * failures thrown as Python errors.
 */
#include "runtime/imports.hpp"

#include "runtime/globals.hpp"

namespace kb {

Ref import_for_names(PyObject* module_name, PyObject* fromlist) {
  // Level 0 makes the import absolute; a non-empty fromlist yields the module itself, not its
  // top-level package.
  return check(PyImport_ImportModuleLevelObject(module_name, module_dict(), nullptr, fromlist, 0));
}

Ref imported_name(PyObject* module, PyObject* module_name, PyObject* name) {
  Ref value = Ref::steal(PyObject_GetAttr(module, name));
  if (value) return value;
  if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw_error();
  PyErr_Clear();
  Ref full_name = check(PyUnicode_FromFormat("%U.%U", module_name, name));
  value = Ref::steal(PyImport_GetModule(full_name.get()));
  if (value) return value;
  // A module absent from sys.modules gives null with no exception set, so ImportError is raised
  // here.
  if (!PyErr_Occurred()) PyErr_Format(PyExc_ImportError, "cannot import name %S", name);
  throw_error();
}

Ref import_from(PyObject* module_name, PyObject* name) {
  Ref fromlist = check(PyTuple_Pack(1, name));
  Ref module = import_for_names(module_name, fromlist.get());
  return imported_name(module.get(), module_name, name);
}

}  // namespace kb
