// `from module import name` with the import statement's semantics.
#pragma once

#include "runtime/error.hpp"

namespace kb {

// Imports `module_name` with `fromlist` (the import system loads a listed name that is a
// sub-module) and returns the module itself.
Ref import_for_names(PyObject* module_name, PyObject* fromlist);

// One listed name: the module's attribute or, when there is none, the already loaded module
// "<module_name>.<name>"; ImportError "cannot import name <name>" when neither exists.
Ref imported_name(PyObject* module, PyObject* module_name, PyObject* name);

// from <module_name> import <name>
Ref import_from(PyObject* module_name, PyObject* name);

}  // namespace kb
