// Functional roles: the fillers of a functional role of one individual are merged into one.
// A merge keeps the named individual when a named and a created one meet, else the first
// argument; the other one's relations, pending assertions and program variables pass to the
// survivor, and the registry maps every name of the merged-away individual to the survivor.
#include <algorithm>
#include <utility>
#include <vector>

#include "interfaces/degrees.hpp"
#include "interfaces/milp.hpp"
#include "interfaces/util.hpp"
#include "reasoning/services.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::reasoning {

namespace {

bool is_created(P ind) {
  return is_instance(ind, global(n::CreatedIndividual).get());
}

// A created first argument gives way to a named second one.
bool second_survives(P a, P b) {
  return is_created(a) && !is_created(b);
}

// The object registered under ind's name when it is another one (registered anew when the
// name is free); empty when ind is the registered object itself.
Ref registered_version(P self, P ind) {
  Ref name = str(ind);
  Ref ind2 = get_or_none(getattr(self, n::individuals).get(), name.get());
  if (ind2.get() == ind) return {};
  if (is_none(ind2)) ind2 = call_method(self, n::get_individual, name);
  return ind2;
}

// Every name under which `gone` is registered now denotes `survivor`.
void register_survivor(P individuals, P gone, P survivor) {
  Ref names = new_list();
  for_each(call_method(individuals, n::items).get(), [&](P item) {
    if (item_at(item, 1).get() == gone) list_append(names.get(), item_at(item, 0).get());
  });
  for_each(names.get(), [&](P name) { set_item(individuals, name, survivor); });
}

// x(a is a) + x(b is b) <= 1 and a recorded as a carrier of b's nominal label.
void merge_named(P self, P a_name, P b_name) {
  Ref m = milp::of(self);
  Ref x_a_is_a = milp::nominal_variable(m.get(), a_name);
  Ref x_b_is_b = call_method(m.get(), n::get_nominal_variable, b_name, b_name);
  milp::le(m.get(), milp::expression(-1.0, milp::term(1.0, x_a_is_a), milp::term(1.0, x_b_is_b)));
  call_method(self, n::add_labels_with_nodes, b_name, a_name);
}

void redirect_relations_to(P self, P b, P a) {
  for_each(call_method(getattr(self, n::individuals).get(), n::values).get(), [&](P i) {
    for_each(call_method(getattr(i, n::role_relations).get(), n::values).get(), [&](P array) {
      for_each(array, [&](P r) {
        if (equal(call_method(r, n::get_object_individual).get(), b)) {
          call_method(r, n::set_object_individual, a);
        }
      });
    });
  });
}

// b's relations to fillers outside blocking move to the end of a's lists; those to created
// fillers stay with b, and a role left without relations leaves b's map. The moved relations
// are returned.
Ref move_relations(P b, P a) {
  Ref moved = new_list();
  Ref to_remove = new_set();
  Ref b_relations = getattr(b, n::role_relations);
  Ref a_relations = getattr(a, n::role_relations);
  for_each(call_method(b_relations.get(), n::items).get(), [&](P item) {
    Ref role = item_at(item, 0);
    Ref new_rels = new_list();
    Ref a_rels = get_or_none(a_relations.get(), role.get());
    if (is_none(a_rels)) a_rels = new_list();
    for_each(item_at(item, 1).get(), [&](P r) {
      Ref filler = call_method(r, n::get_object_individual);
      if (!truth(call_method(filler.get(), n::is_blockable).get())) {
        call_method(r, n::set_subject_individual, a);
        append(a_rels.get(), r);
        append(moved.get(), r);
      } else {
        append(new_rels.get(), r);
      }
    });
    if (size(a_rels.get()) > 0) set_item(a_relations.get(), role.get(), a_rels.get());
    if (size(new_rels.get()) == 0) {
      add(to_remove.get(), role.get());
    } else {
      set_item(b_relations.get(), role.get(), new_rels.get());
    }
  });
  for_each(to_remove.get(), [&](P role) { check(PyObject_DelItem(b_relations.get(), role)); });
  return moved;
}

// A role-to-list map copied list by list, before a merge adds to it.
Ref copy_lists(P map) {
  Ref copy = new_dict();
  for_each(call_method(map, n::items).get(), [&](P item) {
    set_item(copy.get(), item_at(item, 0).get(),
             check(PySequence_List(item_at(item, 1).get())).get());
  });
  return copy;
}

void apply_restriction(P self, P rel, P restrict) {
  call(global_attr(n::IndividualHandler, n::solve_relation_restriction).get(), rel, restrict, self);
}

// What a restricted before the merge, and what it held then: taken before b's relations move.
struct Survivor {
  Ref restrictions;
  Ref relations;
  Ref not_self;
};

Survivor survivor_before(P a) {
  return {copy_lists(getattr(a, n::role_restrictions).get()),
          copy_lists(getattr(a, n::role_relations).get()),
          check(PySet_New(getattr(a, n::not_self_roles).get()))};
}

// The survivor stands for both individuals: a's universal and not-self restrictions reach the
// relations it received, and b's restrictions pass to a and reach a's own relations (b's own
// relations, now a's, had them already).
void carry_restrictions(P self, P b, P a, const Survivor& before, P moved) {
  for_each(moved, [&](P rel) {
    Ref role = call_method(rel, n::get_role_name);
    Ref own = get_or_none(before.restrictions.get(), role.get());
    if (!is_none(own))
      for_each(own.get(), [&](P restrict) { apply_restriction(self, rel, restrict); });
    if (equal(call_method(rel, n::get_object_individual).get(), a) &&
        has(before.not_self.get(), role.get())) {
      call(global_attr(n::IndividualHandler, n::solve_not_self_rule).get(), a, role, self);
    }
  });
  Ref a_restrictions = getattr(a, n::role_restrictions);
  for_each(call_method(getattr(b, n::role_restrictions).get(), n::items).get(), [&](P item) {
    Ref role_ref = item_at(item, 0);
    Ref restricts_ref = item_at(item, 1);
    P role = role_ref.get();
    P restricts = restricts_ref.get();
    Ref stored = get_or_none(a_restrictions.get(), role);
    stored = is_none(stored) ? new_list() : check(PySequence_List(stored.get()));
    Ref rels = get_or_none(before.relations.get(), role);
    for_each(restricts, [&](P restrict) {
      append(stored.get(), restrict);
      if (!is_none(rels))
        for_each(rels.get(), [&](P rel) { apply_restriction(self, rel, restrict); });
    });
    set_item(a_restrictions.get(), role, stored.get());
  });
  for_each(check(PySequence_List(getattr(b, n::not_self_roles).get())).get(), [&](P role) {
    call(global_attr(n::IndividualHandler, n::add_not_self_restriction).get(), a, role, self);
  });
}

// Pending assertions are matched by their individual's name.
void repoint_assertions(P self, P b_name, P a) {
  for (P list : {n::assertions, n::exist_assertions}) {
    for_each(getattr(self, list).get(), [&](P ass) {
      if (equal(str(call_method(ass, n::get_individual).get()).get(), b_name)) {
        call_method(ass, n::set_individual, a);
      }
    });
  }
}

// b's negated value restrictions, which the datatype stage reads from the individual after the
// main loop, pass to a with their assertions (in order, after a's own).
void carry_concrete_restrictions(P b, P a) {
  Ref items = call_method(getattr(b, n::concrete_role_restrictions).get(), n::items);
  for_each(check(PySequence_List(items.get())).get(), [&](P item) {
    Ref feature = item_at(item, 0);
    for_each(item_at(item, 1).get(), [&](P ass) {
      call_method(ass, n::set_individual, a);
      call_method(a, n::add_concrete_restriction, feature, ass);
    });
  });
}

}  // namespace

Ref get_correct_version_of_individual_1(P self, P ass) {
  Ref ind = call_method(ass, n::get_individual);
  Ref ind2 = registered_version(self, ind.get());
  if (!ind2) return {};
  if (!truth(call_method(ind.get(), n::is_blockable).get())) {
    call_method(ass, n::set_individual, ind2);
  }
  return {};
}

Ref get_correct_version_of_individual_2(P self, P rel) {
  Ref ind = call_method(rel, n::get_object_individual);
  Ref ind2 = registered_version(self, ind.get());
  if (!ind2) return {};
  if (!truth(call_method(ind.get(), n::is_blockable).get())) {
    call_method(rel, n::set_object_individual, ind2);
  }
  return {};
}

// Entries registered under a name that is not their own stand for a merged-away individual.
Ref solve_functional_roles(P self) {
  for_each(getattr(self, n::functional_roles).get(), [&](P role) {
    Ref individuals = getattr(self, n::individuals);
    for_each(call_method(individuals.get(), n::items).get(), [&](P item) {
      Ref name = item_at(item, 0);
      Ref ind = item_at(item, 1);
      if (!equal(str(ind.get()).get(), name.get())) return;
      call_method(self, n::merge_fillers, ind, role);
    });
  });
  return {};
}

namespace {

// Whether the edge is there in every model: a numeric degree above 0. An edge whose degree is a
// program variable (a has-value in a disjunct, an inclusion's instance, a question) may be 0.
bool forced(P rel) {
  Ref degree = call_method(rel, n::get_degree);
  if (!degrees::is_numeric(degree.get())) return false;
  Ref zero = new_float(0.0);
  return check(
      PyObject_RichCompareBool(degrees::numerical_value(degree.get()).get(), zero.get(), Py_GT));
}

Ref registered_filler(P individuals, P rel) {
  return get_or_none(individuals, str(call_method(rel, n::get_object_individual).get()).get());
}

// Two named fillers never denote one individual, so a functional role has at most one of them
// to a degree above 0: where an edge may be 0 the two edges exclude each other (the minimum of
// their degrees is 0, in every logic), and neither individual is merged into the other. Returns
// the pairs so settled, as (first, second) positions in the list.
std::vector<std::pair<Py_ssize_t, Py_ssize_t>> exclude_named_fillers(P self, P rels,
                                                                     P individuals) {
  std::vector<std::pair<Py_ssize_t, Py_ssize_t>> settled;
  const Py_ssize_t count = size(rels);
  Ref m = milp::of(self);
  for (Py_ssize_t i = 0; i < count; ++i) {
    Ref ri = item_at(rels, i);
    Ref fi = registered_filler(individuals, ri.get());
    if (is_created(fi.get())) continue;
    const bool ri_forced = forced(ri.get());
    for (Py_ssize_t j = i + 1; j < count; ++j) {
      Ref rj = item_at(rels, j);
      Ref fj = registered_filler(individuals, rj.get());
      if (is_created(fj.get()) || fi.get() == fj.get()) continue;
      if (ri_forced && forced(rj.get())) continue;
      call(global_attr(n::ZadehSolver, n::and_equation).get(), milp::get_variable(m.get(), ri),
           milp::get_variable(m.get(), rj), m);
      settled.emplace_back(i, j);
    }
  }
  return settled;
}

}  // namespace

// The later fillers are merged one by one into the survivor of the merges so far, but for two
// named fillers of which one edge may be 0: those only exclude each other.
Ref merge_fillers(P self, P ind, P func_role) {
  Ref rels = get_or_none(getattr(ind, n::role_relations).get(), func_role);
  if (is_none(rels)) return {};
  Ref individuals = getattr(self, n::individuals);
  rels = check(PySequence_List(rels.get()));
  const auto settled = exclude_named_fillers(self, rels.get(), individuals.get());
  auto is_settled = [&](Py_ssize_t j) {
    return std::ranges::any_of(settled, [&](const auto& pair) { return pair.second == j; });
  };
  Ref first = call_method(item_at(rels.get(), 0).get(), n::get_object_individual);
  Ref a = get_or_none(individuals.get(), str(first.get()).get());
  const Py_ssize_t count = size(rels.get());
  for (Py_ssize_t j = 1; j < count; ++j) {
    if (is_settled(j)) continue;
    Ref rel_ref = item_at(rels.get(), j);
    P rel = rel_ref.get();
    Ref b_name = str(call_method(rel, n::get_object_individual).get());
    Ref b = get_or_none(individuals.get(), b_name.get());
    if (!check(PyObject_RichCompareBool(a.get(), b.get(), Py_NE))) continue;
    const bool b_survives = second_survives(a.get(), b.get());
    call_method(self, n::merge, a, b);
    if (b_survives) std::swap(a, b);
    register_survivor(individuals.get(), b.get(), a.get());
  }
  return {};
}

Ref merge(P self, P a, P b) {
  if (second_survives(a, b)) std::swap(a, b);
  Ref a_name = str(a);
  Ref b_name = str(b);
  if (util::debug_print()) {
    util::debug(util::text("Merging individual %U into %U", b_name.get(), a_name.get()).get());
  }
  if (!is_created(a) && !is_created(b)) merge_named(self, a_name.get(), b_name.get());
  const Survivor before = survivor_before(a);
  redirect_relations_to(self, b, a);
  Ref moved = move_relations(b, a);
  repoint_assertions(self, b_name.get(), a);
  call_method(milp::of(self).get(), n::change_variable_names, b_name, a_name,
              py_bool(is_created(b)));
  carry_restrictions(self, b, a, before, moved.get());
  carry_concrete_restrictions(b, a);
  call_method(b, n::prune);
  return {};
}

}  // namespace kb::reasoning
