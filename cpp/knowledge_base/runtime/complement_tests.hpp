// The complement tests of the concept model (`OperatorConcept.is_not_has_value(c)`, ...) without
// a Python frame. Each is `return _is_complement_of(c, ConceptType.<kind>)`, and the module asks
// several of them for every assertion it expands; the answer is worked out here as that body
// works it out, reading the same attributes in the same order.
//
// That is done only where the call would run those very functions with the code they had at
// import, in a module whose `_is_complement_of`, `ConceptType` and `OperatorConcept` are the
// ones found then (the module's dictionary is watched). Anything else is called.
#pragma once

#include "runtime/ref.hpp"

namespace kb::complement_tests {

// Takes the tests from the OperatorConcept class the module namespace holds now; called once,
// when the knowledge base module is made.
void capture();

// function(c), where `function` is what OperatorConcept.<test> gave; empty where it must be
// called.
Ref run(PyObject* test, PyObject* function, PyObject* c);

}  // namespace kb::complement_tests
