// What the preparation of a knowledge base changes, kept so that a preparation cut short by any
// exception (an interrupt, a failed allocation, an error of a caller's override) leaves the
// knowledge base as it was before the call.
#pragma once

#include "runtime/function.hpp"

namespace kb::reasoning {

class Checkpoint {
 public:
  // Takes the state of the knowledge base `kb`: its attributes (containers copied two levels
  // deep), its program (a clone), and the attributes of its individuals, their relations and
  // the pending assertions, which merges change in place.
  explicit Checkpoint(PyObject* kb);
  Checkpoint(const Checkpoint&) = delete;
  Checkpoint& operator=(const Checkpoint&) = delete;

  // Puts the state back. The exception being raised, if any, is kept as it is.
  void restore() noexcept;

 private:
  PyObject* kb_;
  Ref kb_state_;
  Ref objects_;  // [(object, its attributes as they were)]
  Ref logic_;    // the logic in force, which the preparation may set
};

}  // namespace kb::reasoning
