// The cycle collector paused for one long step of reasoning.
#pragma once

#include "runtime/ref.hpp"

namespace kb {

// Expansion allocates hundreds of thousands of objects that stay alive to the end (individuals,
// concepts, variables, rows) and almost no cyclic garbage, so each pass of the collector over
// the growing heap is cost without gain. The collector's switch is process-wide, so the pause is
// taken only while the calling thread is the interpreter's only thread: no other thread then
// runs with the collector off, nor switches it meanwhile (a thread that the step's own code
// starts shares the step's pause). Paused, the collector is switched back on at the end of the
// scope, however it ends; nested scopes leave it as they found it.
//
// Everything the step made is then young. Left to itself, the collector would pass over it
// twice: once in the youngest generation, at the next allocation, and once more in the middle
// one, a few thousand allocations later. After a step that made many objects, both younger
// generations are collected at once, in one pass.
class CollectorPause {
 public:
  CollectorPause() noexcept : paused_(alone() && PyGC_Disable() == 1) {}
  CollectorPause(const CollectorPause&) = delete;
  CollectorPause& operator=(const CollectorPause&) = delete;
  ~CollectorPause() {
    if (!paused_) return;
    PyGC_Enable();
    settle();
  }

 private:
  static bool alone() noexcept {
    PyThreadState* self = PyThreadState_Get();
    PyThreadState* head = PyInterpreterState_ThreadHead(PyThreadState_GetInterpreter(self));
    return head == self && PyThreadState_Next(head) == nullptr;
  }

  // Collects the two younger generations where the step left many objects in the youngest; any
  // exception being raised is kept as it is.
  static void settle() noexcept;

  bool paused_;
};

}  // namespace kb
