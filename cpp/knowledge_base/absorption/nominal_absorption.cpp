// Nominal absorption: ∃R.{o} ⊑ D becomes the assertion o : ∀R⁻.D, so the inclusion is never
// stored.
#include "absorption/absorption.hpp"
#include "interfaces/concepts.hpp"
#include "runtime/containers.hpp"

namespace kb::absorption {

namespace {

// An inverse of the role: one already recorded, else a new one made and recorded.
Ref inverse_of(P self, P role) {
  Ref inverses = getattr(self, n::inverse_roles);
  Ref known = get_or_none(inverses.get(), role);
  if (!is_none(known)) {
    Ref it = check(PyObject_GetIter(known.get()));
    return check(PyIter_Next(it.get()));
  }
  Ref special = global_attr(n::Concept, n::SPECIAL_STRING);
  Ref name = util::text("%S%Sinverse", role, special.get());
  call_method(self, n::add_inverse_roles, role, name);
  add(getattr(self, n::abstract_roles).get(), name.get());
  return name;
}

}  // namespace

Ref nominal_absorption(P self, P conc1, P conc2, P degree) {
  if (!concepts::type_is(conc2, n::HAS_VALUE)) return py_bool(false);
  Ref role = getattr(conc2, n::role);
  Ref value = str(getattr(conc2, n::value).get());
  Ref o = call_method(self, n::get_individual, value);
  Ref inverse = inverse_of(self, role.get());
  Ref all = call(global_attr(n::AllSomeConcept, n::all).get(), inverse, conc1);
  call_method(self, n::add_assertion, o, all, degree);
  return py_bool(true);
}

}  // namespace kb::absorption
