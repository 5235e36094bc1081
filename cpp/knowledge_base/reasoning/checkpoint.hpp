// What the preparation of a knowledge base changes, kept so that a preparation cut short by any
// exception (an interrupt, a failed allocation, an error of a caller's override) leaves the
// knowledge base as it was before the call.
#pragma once

#include "runtime/function.hpp"

namespace kb::reasoning {

class Checkpoint {
 public:
  // Takes the state of the knowledge base `kb`: its attributes and its program's (containers
  // copied a few levels deep), the relations of its individuals, and, where functional roles
  // can merge individuals, the whole individuals, their relations and the pending assertions,
  // which a merge changes in place.
  explicit Checkpoint(PyObject* kb);
  Checkpoint(const Checkpoint&) = delete;
  Checkpoint& operator=(const Checkpoint&) = delete;

  // Puts the state back. The exception being raised, if any, is kept as it is.
  void restore() noexcept;

 private:
  PyObject* kb_;
  Ref kb_state_;
  Ref objects_;  // [(object, its attributes as they were)]
  Ref fields_;   // [(object, name, the attribute as it was)]
  Ref logic_;    // the logic in force, which the preparation may set
  Ref store_;    // the program's store, and its tables as they were
  Ref tables_;
};

}  // namespace kb::reasoning
