// Role properties, domains and ranges as they enter the role box.
#include "interfaces/concepts.hpp"
#include "roles/roles.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::roles {

namespace {

// The inverse the role box generates for a role: its name, Concept.SPECIAL_STRING, "inverse".
Ref generated_inverse(P role) {
  Ref special = global_attr(n::Concept, n::SPECIAL_STRING);
  return check(PyUnicode_FromFormat("%S%Sinverse", role, special.get()));
}

Ref role_set(P self, PyObject* name) {
  return getattr(self, name);
}

// Adds `role` to the sets named, in order, unless it is already in `guard`.
Ref declare_once(P self, P role, PyObject* guard) {
  if (has(role_set(self, guard).get(), role)) return {};
  add(role_set(self, n::abstract_roles).get(), role);
  add(role_set(self, guard).get(), role);
  return {};
}

// domain/range: a concept per role, never the top concept.
Ref restrict_role(P self, PyObject* map_name, P role, P conc) {
  Ref top = call(global_attr(n::TruthConcept, n::get_top).get());
  if (equal(conc, top.get())) return {};
  Ref map = getattr(self, map_name);
  if (!has(map.get(), role)) set_item(map.get(), role, new_set().get());
  add(get_item(map.get(), role).get(), conc);
  return {};
}

}  // namespace

Ref role_is_functional(P self, P role) {
  add(role_set(self, n::functional_roles).get(), role);
  return {};
}

Ref role_is_inverse_functional(P self, P role) {
  add(role_set(self, n::inverse_functional_roles).get(), role);
  Ref inverses = getattr(self, n::inverse_roles);
  Ref functional = role_set(self, n::functional_roles);
  if (!has(inverses.get(), role)) {
    Ref inverse = generated_inverse(role);
    call_method(self, n::add_inverse_roles, role, inverse);
    add(role_set(self, n::abstract_roles).get(), inverse.get());
    add(functional.get(), inverse.get());
    return {};
  }
  for_each(get_item(inverses.get(), role).get(), [&](P r) { add(functional.get(), r); });
  return {};
}

Ref role_is_transitive(P self, P role) {
  return declare_once(self, role, n::transitive_roles);
}

Ref role_is_reflexive(P self, P role) {
  return declare_once(self, role, n::reflexive_roles);
}

// A symmetric role is a role equivalent to its own generated inverse.
Ref role_is_symmetric(P self, P role) {
  add(role_set(self, n::abstract_roles).get(), role);
  add(role_set(self, n::symmetric_roles).get(), role);
  Ref inverse = generated_inverse(role);
  call_method(self, n::add_inverse_roles, role, inverse);
  call_method(self, n::role_implies, role, inverse);
  call_method(self, n::role_implies, inverse, role);
  return {};
}

Ref add_similarity_relation(P self, P role) {
  Ref similarity = role_set(self, n::similarity_relations);
  if (has(similarity.get(), role)) return {};
  call_method(self, n::role_is_reflexive, role);
  call_method(self, n::role_is_symmetric, role);
  add(similarity.get(), role);
  return {};
}

Ref add_equivalence_relation(P self, P role) {
  call_method(self, n::add_similarity_relation, role);
  call_method(self, n::role_is_transitive, role);
  return {};
}

Ref role_domain(P self, P role, P conc) {
  return restrict_role(self, n::domain_restrictions, role, conc);
}

Ref role_range(P self, P role, P conc) {
  return restrict_role(self, n::range_restrictions, role, conc);
}

}  // namespace kb::roles
