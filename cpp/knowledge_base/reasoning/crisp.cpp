// Crisp declarations: recorded by the MILP helper; under classical semantics everything is crisp.
#include "interfaces/logic.hpp"
#include "interfaces/milp.hpp"
#include "reasoning/reasoning.hpp"
#include "runtime/ops.hpp"

namespace kb::reasoning {

namespace {

// Asked first by both crispness queries below, so under classical logic they answer true without
// consulting the helper, even for a name that was never recorded.
bool classical_logic() {
  return logic_is(n::CLASSICAL);
}

}  // namespace

// The concept is recorded under its text, while is_crisp_concept passes its argument on unchanged;
// a lookup therefore has to use that same text.
Ref set_crisp_concept(P self, P c) {
  call_method(milp::of(self).get(), n::add_crisp_concept, str(c));
  return {};
}

Ref set_crisp_role(P self, P role_name) {
  call_method(milp::of(self).get(), n::add_crisp_role, role_name);
  return {};
}

Ref set_dynamic_blocking(P self) {
  setattr(self, n::blocking_dynamic, Py_True);
  return {};
}

Ref is_crisp_role(P self, P role_name) {
  if (classical_logic()) return py_bool(true);
  return call_method(milp::of(self).get(), n::is_crisp_role, role_name);
}

Ref is_crisp_concept(P self, P concept_name) {
  if (classical_logic()) return py_bool(true);
  return call_method(milp::of(self).get(), n::is_crisp_concept, concept_name);
}

// A concept that is not atomic gets the false answer of is_atomic itself, before the logic is
// looked at, so it is not reported crisp even under classical semantics.
Ref is_atomic_crisp_concept(P self, P c) {
  Ref atomic = call_method(c, n::is_atomic);
  if (!truth(atomic.get())) return atomic;
  return call_method(self, n::is_crisp_concept, str(c));
}

}  // namespace kb::reasoning
