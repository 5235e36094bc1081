// The MILP helper and its program elements (milp.milp_helper, expression, term, variable).
#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "interfaces/milp_own.hpp"
#include "runtime/call.hpp"
#include "runtime/globals.hpp"
#include "runtime/names.hpp"
#include "runtime/ops.hpp"

namespace kb::milp {

// The knowledge base's program.
inline Ref of(PyObject* kb) {
  return getattr(kb, n::milp);
}

// x(key...): the variable of an assertion, a relation, an individual and a concept, ...
template <class... K>
Ref get_variable(PyObject* m, const K&... key) {
  PyObject* const args[] = {obj(key)...};
  if (Ref var = own::variable(m, args)) return var;
  return call_method(m, n::get_variable, key...);
}

// VariableType.<member>
inline Ref variable_type(PyObject* member) {
  return global_attr(n::VariableType, member);
}

// A new variable of the given VariableType member (BINARY, SEMI_CONTINUOUS, ...).
inline Ref get_new_variable(PyObject* m, PyObject* type_member) {
  Ref type = variable_type(type_member);
  if (Ref var = own::new_variable(m, type.get())) return var;
  return call_method(m, n::get_new_variable, type);
}

// add_new_constraint(assertion) or (expression, InequalityType[, degree or number])
template <class... A>
void add_new_constraint(PyObject* m, const A&... a) {
  PyObject* const args[] = {obj(a)...};
  if (own::post(m, args)) return;
  call_method(m, n::add_new_constraint, a...);
}

inline Ref get_number_for_assertion(PyObject* m, PyObject* ass) {
  if (Ref number = own::number_for_assertion(m, ass)) return number;
  return call_method(m, n::get_number_for_assertion, ass);
}

// InequalityType.<member>: EQUAL, GREATER_THAN, LESS_THAN
inline Ref inequality(PyObject* member) {
  return global_attr(n::InequalityType, member);
}

inline Ref term(double coefficient, PyObject* variable) {
  Ref c = check(PyFloat_FromDouble(coefficient));
  Ref cls = global(n::Term);
  if (Ref t = own::term(cls.get(), c.get(), variable)) return t;
  return call(cls.get(), c, variable);
}
inline Ref term(double coefficient, const Ref& variable) {
  return term(coefficient, variable.get());
}

// Term(coefficient, variable) with a coefficient the caller computed as a Python number.
template <class C, class V>
Ref term_with(const C& coefficient, const V& variable) {
  return call(global(n::Term).get(), obj(coefficient), obj(variable));
}

// Expression(constant, term, ...)
template <class... T>
Ref expression(double constant, const T&... terms) {
  Ref c = check(PyFloat_FromDouble(constant));
  Ref cls = global(n::Expression);
  if constexpr (sizeof...(T) > 0) {
    PyObject* const given[] = {obj(terms)...};
    if (Ref e = own::expression(cls.get(), c.get(), given)) return e;
  }
  return call(cls.get(), c, terms...);
}
// Expression(term, ...): no constant
template <class... T>
Ref expression_of_terms(const T&... terms) {
  Ref cls = global(n::Expression);
  if constexpr (sizeof...(T) > 0) {
    PyObject* const given[] = {obj(terms)...};
    Ref zero = check(PyFloat_FromDouble(0.0));
    if (Ref e = own::expression(cls.get(), zero.get(), given)) return e;
  }
  return call(cls.get(), terms...);
}
// Expression(list of variables): their sum with coefficients 1.0; Expression(expression): a copy
inline Ref expression_from(PyObject* variables_or_expression) {
  return call(global(n::Expression).get(), variables_or_expression);
}

inline void add_term(PyObject* expression, const Ref& t) {
  call_method(expression, n::add_term, t);
}
inline void set_constant(PyObject* expression, double constant) {
  Ref c = check(PyFloat_FromDouble(constant));
  call_method(expression, n::set_constant, c);
}

// Expression(constant, term, ...) whose constant is a Python object (a number the caller
// passed, a value computed from it, a configuration value), kept as it is.
template <class... T>
Ref expression_with(PyObject* constant, const T&... terms) {
  return call(global(n::Expression).get(), constant, terms...);
}

using own::Coef;

// Posts constant + sum(c * v) <type> right (0 when absent) for the InequalityType member
// `type_member`: the row of Expression(constant, Term(c, v), ...), whose objects are made only
// where the helper must be called. A null `constant` is the form without one,
// Expression(Term(c, v), ...), whose constant is 0.
inline void post_row(PyObject* m, PyObject* type_member, PyObject* constant,
                     std::span<const Coef> given, PyObject* right = nullptr) {
  Ref type = inequality(type_member);
  if (own::post_terms(m, type.get(), constant ? constant : own::zero_float(), given, right)) return;
  std::vector<Ref> made;
  made.reserve(given.size());
  for (const Coef& t : given) made.push_back(term(t.c, t.v));
  std::vector<PyObject*> args;
  args.reserve(given.size() + 1);
  if (constant) args.push_back(constant);
  for (const Ref& t : made) args.push_back(t.get());
  Ref e = call_span(global(n::Expression).get(), args);
  if (right) {
    add_new_constraint(m, e, type, right);
  } else {
    add_new_constraint(m, e, type);
  }
}
inline void post_row(PyObject* m, PyObject* type_member, PyObject* constant,
                     std::initializer_list<Coef> terms, PyObject* right = nullptr) {
  post_row(m, type_member, constant, std::span<const Coef>(terms.begin(), terms.size()), right);
}
inline void post_row(PyObject* m, PyObject* type_member, double constant,
                     std::initializer_list<Coef> terms, PyObject* right = nullptr) {
  Ref c = check(PyFloat_FromDouble(constant));
  post_row(m, type_member, c.get(), terms, right);
}
inline void post_terms(PyObject* m, PyObject* type_member, std::initializer_list<Coef> terms,
                       PyObject* right = nullptr) {
  post_row(m, type_member, nullptr, terms, right);
}
inline void post_terms(PyObject* m, PyObject* type_member, std::span<const Coef> terms,
                       PyObject* right = nullptr) {
  post_row(m, type_member, nullptr, terms, right);
}

// A new binary variable.
inline Ref binary(PyObject* m) {
  return get_new_variable(m, n::BINARY);
}

// Posting: expression >= / <= / = right side (0 when none is given).
template <class... R>
void ge(PyObject* m, const Ref& e, const R&... right) {
  add_new_constraint(m, e, inequality(n::GREATER_THAN), right...);
}
template <class... R>
void le(PyObject* m, const Ref& e, const R&... right) {
  add_new_constraint(m, e, inequality(n::LESS_THAN), right...);
}
template <class... R>
void eq(PyObject* m, const Ref& e, const R&... right) {
  add_new_constraint(m, e, inequality(n::EQUAL), right...);
}

// x(a is a): the nominal variable of an individual, given its text; and the degree to which
// the node named `node` is not the named individual `name`.
inline Ref nominal_variable(PyObject* m, PyObject* text) {
  if (Ref var = own::nominal(m, text, text)) return var;
  return call_method(m, n::get_nominal_variable, text);
}
inline Ref negated_nominal_variable(PyObject* m, PyObject* node, PyObject* name) {
  return call_method(m, n::get_negated_nominal_variable, node, name);
}

// Rows made once: the texts `parts` name what they stand for, in marks that the program keeps
// beside its tables (no column). The mark is made after the rows, so that a making cut short is
// made again.
template <class... T>
bool has_mark(PyObject* m, const T&... parts) {
  PyObject* const texts[] = {obj(parts)...};
  if (const std::optional<bool> marked = own::mark(m, texts, false)) return *marked;
  return truth(call_method(m, n::has_mark, parts...).get());
}
template <class... T>
void set_mark(PyObject* m, const T&... parts) {
  PyObject* const texts[] = {obj(parts)...};
  if (own::mark(m, texts, true)) return;
  call_method(m, n::set_mark, parts...);
}

// ConfigReader.EPSILON, read at use.
inline Ref epsilon() {
  return global_attr(n::ConfigReader, n::EPSILON);
}

}  // namespace kb::milp
