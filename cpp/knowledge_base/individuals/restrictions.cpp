// Restrictions stored on an individual: applied now to the present edges of their role, and by
// add_relation to every later one.
#include "individuals/individuals.hpp"
#include "interfaces/util.hpp"

namespace kb::individuals {

Ref add_restriction_1(P ind, P role_name, P c, P degree, P kb) {
  Ref restrict = call(global(n::Restriction).get(), role_name, c, degree);
  call_handler(n::common_part_add_restriction, ind, role_name, restrict, kb);
  return {};
}

Ref add_restriction_2(P ind, P role_name, P ind_name, P degree, P kb) {
  Ref restrict = call(global(n::HasValueRestriction).get(), role_name, ind_name, degree);
  call_handler(n::common_part_add_restriction, ind, role_name, restrict, kb);
  return {};
}

// Stored before it is applied, as a new list: a list a caller holds keeps its contents.
Ref common_part_add_restriction(P ind, P role_name, P restrict, P kb) {
  Ref restrictions = getattr(ind, n::role_restrictions);
  Ref stored = check(PySequence_List(list_of(restrictions.get(), role_name).get()));
  append(stored.get(), restrict);
  set_item(restrictions.get(), role_name, stored.get());
  Ref rels = list_of(getattr(ind, n::role_relations).get(), role_name);
  for_each(rels.get(), [&](P r) {
    if (util::debug_print()) {
      util::debug(util::text("Adding universal restriction %S to relation %S", restrict, r).get());
    }
    call_handler(n::solve_relation_restriction, r, restrict, kb);
  });
  return {};
}

// One equation for the first self-loop at most; later self-loops get it from add_relation.
Ref add_not_self_restriction(P ind, P role, P kb) {
  Ref roles = getattr(ind, n::not_self_roles);
  if (has(roles.get(), role)) return {};
  add(roles.get(), role);
  // recorded, the role makes the restriction a repeat: should its rule fail, the record goes
  // again, so that the restriction stored again posts it
  undone_on_failure(
      [&] {
        Ref rels = list_of(getattr(ind, n::role_relations).get(), role);
        any_of(rels.get(), [&](P r) {
          if (!equal(call_method(r, n::get_object_individual).get(), ind)) return false;
          call_handler(n::solve_not_self_rule, ind, role, kb);
          return true;
        });
        deny_loops_to_partners(ind, role, kb);
      },
      [&] { discard(roles.get(), role); });
  return {};
}

}  // namespace kb::individuals
