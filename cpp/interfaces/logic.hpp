// The process-wide logic, held by the constants module.
#pragma once

#include "runtime/globals.hpp"
#include "runtime/names.hpp"
#include "runtime/ops.hpp"

namespace kb {

// constants.KNOWLEDGE_BASE_SEMANTICS == FuzzyLogic.<member>, read afresh at every test.
inline bool logic_is(PyObject* member) {
  Ref logic = global_attr(n::constants, n::KNOWLEDGE_BASE_SEMANTICS);
  return equal(logic.get(), global_attr(n::FuzzyLogic, member).get());
}

}  // namespace kb
