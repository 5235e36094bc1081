// Degrees (degree.*): a number, a program variable or an expression.
#pragma once

#include "interfaces/milp_own.hpp"
#include "runtime/call.hpp"
#include "runtime/globals.hpp"
#include "runtime/names.hpp"

namespace kb::degrees {

// The value is boxed as a Python float first, so a whole number such as 1 reaches get_degree as
// 1.0.
inline Ref numeric(double value) {
  Ref v = check(PyFloat_FromDouble(value));
  return call(global_attr(n::DegreeNumeric, n::get_degree).get(), v);
}
inline Ref of_variable(PyObject* variable) {
  Ref cls = global(n::DegreeVariable);
  // Empty, with no degree made, when the class has changed since import or the variable is of a
  // subclass; the Python factory then answers.
  if (Ref made = milp::own::degree_of_variable(cls.get(), variable)) return made;
  return call(global_attr(n::DegreeVariable, n::get_degree).get(), variable);
}
inline Ref of_variable(const Ref& variable) {
  return of_variable(variable.get());
}

inline bool is_numeric(PyObject* degree) {
  return truth(call_method(degree, n::is_numeric).get());
}
// Returns a Python object, not a double; callers test is_numeric first.
inline Ref numerical_value(PyObject* degree) {
  return call_method(degree, n::get_numerical_value);
}

}  // namespace kb::degrees
