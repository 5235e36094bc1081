// The program store's entry points for other extensions, handed out through the capsule
// "quorvant.vellix.milp._program._C_API" (as CPython's datetime hands out its C API). Every
// function returns a new reference, or null (-1) with the Python error set.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace program_api {

// Row kinds, in the order of InequalityType's members EQUAL, GREATER_THAN, LESS_THAN.
enum Kind : int { kEqual = 0, kGreater = 1, kLess = 2 };

struct Api {
  int version;
  PyTypeObject* store_type;
  PyTypeObject* variable_type;  // the base of every program variable
  // x(a:C) and x((a,b):r) for texts, as the helper's own methods make them; `crisp` is the set of
  // concept (role) names declared crisp.
  PyObject* (*degree)(PyObject* store, PyObject* a, PyObject* c, PyObject* crisp);
  PyObject* (*edge)(PyObject* store, PyObject* a, PyObject* b, PyObject* role, PyObject* crisp);
  // get_new_variable(type) for a VariableType member.
  PyObject* (*new_variable)(PyObject* store, PyObject* type);
  // constant + sum(coefficients[i] * variables[i]) <kind> 0; variables of another program are
  // taken in under their names, as the helper takes them in.
  int (*post)(PyObject* store, double constant, const double* coefficients,
              PyObject* const* variables, Py_ssize_t count, int kind);
  // get_number_for_assertion for the texts of an individual and a concept.
  PyObject* (*assertion_number)(PyObject* a, PyObject* c);
  // A copy of the program's tables, and their return from it.
  PyObject* (*snapshot)(PyObject* store);
  int (*restore)(PyObject* store, PyObject* snapshot);
  // x(a is b) for the texts of two individuals, as get_nominal_variable makes it.
  PyObject* (*nominal)(PyObject* store, PyObject* a, PyObject* b);
};

inline constexpr int kVersion = 2;
inline constexpr const char* kCapsule = "quorvant.vellix.milp._program._C_API";

}  // namespace program_api
