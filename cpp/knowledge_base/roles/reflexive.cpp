// Reflexive roles: a loop of degree 1.0 on every individual, through add_relation, with its
// parent and inverse edges.
#include "interfaces/degrees.hpp"
#include "roles/roles.hpp"
#include "runtime/call.hpp"
#include "runtime/containers.hpp"
#include "runtime/globals.hpp"
#include "runtime/names.hpp"
#include "runtime/ops.hpp"

namespace kb::roles {

namespace {

// One degree object per loop. The loop is an edge like any other: it reaches the role's parents
// and its inverse, as the closures that ran before it would have taken it there.
void add_loop(P self, P ind, P role) {
  Ref rel = call_method(self, n::add_relation, ind, role, ind, degrees::numeric(1.0));
  if (is_none(rel)) return;  // an override that records no relation
  call_method(self, n::solve_role_inclusion_axioms, ind, rel);
  add_inverse_edges(self, rel.get());
}

}  // namespace

Ref solve_reflexive_roles_1(P self, P ind) {
  for_each(getattr(self, n::reflexive_roles).get(), [&](P role) { add_loop(self, ind, role); });
  return {};
}

Ref solve_reflexive_roles_2(P self) {
  for_each(getattr(self, n::reflexive_roles).get(),
           [&](P role) { call_method(self, n::solve_reflexive_role, role); });
  return {};
}

Ref solve_reflexive_role(P self, P role) {
  Ref values = call_method(getattr(self, n::individuals).get(), n::values);
  for_each(values.get(), [&](P ind) { add_loop(self, ind, role); });
  return {};
}

}  // namespace kb::roles
