// The cycle collector paused for one long step of reasoning.
#pragma once

#include "runtime/ref.hpp"

namespace kb {

// Expansion allocates hundreds of thousands of objects that stay alive to the end (individuals,
// concepts, variables, rows) and almost no cyclic garbage, so each pass of the collector over
// the growing heap is cost without gain. The collector is switched off for the scope and back on
// at its end, however it ends, when it was on before; nested scopes leave it as they found it.
class CollectorPause {
 public:
  CollectorPause() noexcept : was_enabled_(PyGC_Disable() == 1) {}
  CollectorPause(const CollectorPause&) = delete;
  CollectorPause& operator=(const CollectorPause&) = delete;
  ~CollectorPause() {
    if (was_enabled_) PyGC_Enable();
  }

 private:
  bool was_enabled_;
};

}  // namespace kb
