// The concept model (concept.*): types, complements and the constructors the module uses.
#pragma once

#include "runtime/call.hpp"
#include "runtime/complement_tests.hpp"
#include "runtime/globals.hpp"
#include "runtime/names.hpp"
#include "runtime/step_memo.hpp"

namespace kb::concepts {

// ConceptType.<member>
inline Ref concept_type(PyObject* member) {
  return global_attr(n::ConceptType, member);
}

// c.type == ConceptType.<member>
inline bool type_is(PyObject* c, PyObject* member) {
  Ref type = getattr(c, n::type);
  return check(PyObject_RichCompareBool(type.get(), concept_type(member).get(), Py_EQ));
}

// The complement: unary minus on a concept, asked once per concept in a step of reasoning.
inline Ref complement(PyObject* c) {
  return complement_of(c);
}

// OperatorConcept.<test>(c), e.g. is_not_has_value.
inline Ref operator_test(PyObject* test, PyObject* c) {
  Ref function = global_attr(n::OperatorConcept, test);
  if (Ref answer = complement_tests::run(test, function.get(), c)) return answer;
  return call(function.get(), c);
}

}  // namespace kb::concepts
