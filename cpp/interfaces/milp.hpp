// The MILP helper and its program elements (milp.milp_helper, expression, term, variable).
#pragma once

#include "runtime/call.hpp"
#include "runtime/globals.hpp"
#include "runtime/names.hpp"

namespace kb::milp {

// The knowledge base's program.
inline Ref of(PyObject* kb) {
  return getattr(kb, n::milp);
}

// x(key...): the variable of an assertion, a relation, an individual and concept, ...
template <class... K>
Ref get_variable(PyObject* m, const K&... key) {
  return call_method(m, n::get_variable, key...);
}

// add_new_constraint(assertion) or (expression, InequalityType[, degree or number])
template <class... A>
void add_new_constraint(PyObject* m, const A&... a) {
  call_method(m, n::add_new_constraint, a...);
}

inline Ref get_number_for_assertion(PyObject* m, PyObject* ass) {
  return call_method(m, n::get_number_for_assertion, ass);
}

// InequalityType.<member>
inline Ref inequality(PyObject* member) {
  return global_attr(n::InequalityType, member);
}

inline Ref term(double coefficient, PyObject* variable) {
  Ref c = check(PyFloat_FromDouble(coefficient));
  return call(global(n::Term).get(), c, variable);
}

// Expression(constant, term, ...)
template <class... T>
Ref expression(double constant, const T&... terms) {
  Ref c = check(PyFloat_FromDouble(constant));
  return call(global(n::Expression).get(), c, terms...);
}

}  // namespace kb::milp
