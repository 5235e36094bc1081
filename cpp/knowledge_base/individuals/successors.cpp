// Created individuals: the successors of each role in creation order, the representatives of a
// concrete filler, and the taking back of an individual whose making was cut short.
#include "individuals/individuals.hpp"
#include "interfaces/util.hpp"

namespace kb::individuals {

namespace {

// The assertions of the list from `from` on that are not about b, in their order.
void drop_assertions_about(P list, Py_ssize_t from, P b) {
  for (Py_ssize_t i = size(list) - 1; i >= from; --i) {
    Ref ass = item_at(list, i);
    if (call_method(ass.get(), n::get_individual).get() == b) check(PySequence_DelItem(list, i));
  }
}

}  // namespace

// A new list replaces the old one, so a list a reader took earlier (or a clone shares) keeps its
// contents. A list only the dict holds can be read by nobody else: it is extended in place, so
// that the successors of a role cost linear time, not quadratic, in the individuals made.
Ref update_role_successors(P name, P role_name, P kb) {
  if (role_name == Py_None) return {};
  if (util::debug_print()) util::debug(util::text("Update list of role-successors").get());
  Ref successors = getattr(kb, n::r_successors);
  Ref names;
  if (PyDict_CheckExact(successors.get())) {
    PyObject* held = PyDict_GetItemWithError(successors.get(), role_name);
    if (!held && PyErr_Occurred()) throw_error();
    if (held && PyList_CheckExact(held) && Py_REFCNT(held) == 1) names = Ref::borrow(held);
  }
  if (names) {
    append(names.get(), name);
  } else {
    names = check(PySequence_List(list_of(successors.get(), role_name).get()));
    append(names.get(), name);
    set_item(successors.get(), role_name, names.get());
  }
  if (util::debug_print()) {
    util::debug(util::text("R-successor list -> %S : %S", role_name, names.get()).get());
  }
  return {};
}

void drop_successor(P self, P role, P name) {
  if (role == Py_None) return;
  Ref successors = getattr(self, n::r_successors);
  Ref names = get_or_none(successors.get(), role);
  if (is_none(names) || size(names.get()) == 0) return;
  const Py_ssize_t last = size(names.get()) - 1;
  if (!equal(item_at(names.get(), last).get(), name)) return;
  Ref kept = check(PySequence_GetSlice(names.get(), 0, last));
  set_item(successors.get(), role, check(PySequence_List(kept.get())).get());
}

// One representative per (kind, feature, fuzzy number) on an individual, made on first request.
Ref get_representative(P current_individual, P type, P f_name, P f, P kb) {
  Ref found = call_method(current_individual, n::get_representative_if_exists, type, f_name, f);
  if (!is_none(found)) return found;
  // a representative whose record is not made is taken back, so that the next request makes it
  // anew under the same name
  const BeforeNewIndividual before(kb);
  Ref ind = call_method(kb, n::get_new_concrete_individual, Py_None, Py_None);
  undone_on_failure(
      [&] {
        Ref record = call(global(n::RepresentativeIndividual).get(), type, f_name, f, ind);
        append(getattr(current_individual, n::representatives).get(), record.get());
      },
      [&] { take_back_new_individual(kb, ind.get(), Py_None, before, nullptr); });
  return ind;
}

BeforeNewIndividual::BeforeNewIndividual(P self)
    : count(getattr(self, n::num_defined_individuals)),
      max_depth(getattr(self, n::max_depth)),
      num_assertions(getattr(self, n::num_assertions)),
      assertions(size(getattr(self, n::assertions).get())),
      trans_role_rules(size(getattr(self, n::applied_trans_role_rules).get())) {}

void take_back_new_individual(P self, P b, P role, const BeforeNewIndividual& before, P subject) {
  Ref name = str(b);
  Ref individuals = getattr(self, n::individuals);
  Ref registered = get_or_none(individuals.get(), name.get());
  if (registered.get() == b) {
    check(PyObject_DelItem(individuals.get(), name.get()));
  } else if (!is_none(registered)) {
    return;  // merged into the one registered under its name
  }
  Ref rules = getattr(self, n::applied_trans_role_rules);
  if (size(rules.get()) > before.trans_role_rules) {
    check(PySequence_DelSlice(rules.get(), before.trans_role_rules, size(rules.get())));
  }
  setattr(self, n::num_defined_individuals, before.count);
  setattr(self, n::max_depth, before.max_depth);
  setattr(self, n::num_assertions, before.num_assertions);
  drop_successor(self, role, name.get());
  drop_assertions_about(getattr(self, n::assertions).get(), before.assertions, b);
  drop_assertions_about(getattr(self, n::exist_assertions).get(), 0, b);
  for_each(call_method(getattr(self, n::concept_individual_list).get(), n::values).get(),
           [&](P members) {
             if (has(members, b)) discard(members, b);
           });
  for (P parked : {n::blocked_assertions, n::blocked_exist_assertions}) {
    Ref held = getattr(self, parked);
    if (has(held.get(), name.get())) check(PyObject_DelItem(held.get(), name.get()));
  }
  if (!subject) return;
  // a role whose only edges led to b goes with them: its key alone says that the subject has a
  // filler of it
  Ref relations = getattr(subject, n::role_relations);
  for_each(check(PySequence_List(relations.get())).get(), [&](P role_name) {
    Ref edges = get_item(relations.get(), role_name);
    bool dropped = false;
    for (Py_ssize_t i = size(edges.get()) - 1; i >= 0; --i) {
      Ref edge = item_at(edges.get(), i);
      if (call_method(edge.get(), n::get_object_individual).get() == b) {
        check(PySequence_DelItem(edges.get(), i));
        dropped = true;
      }
    }
    if (dropped && size(edges.get()) == 0) check(PyObject_DelItem(relations.get(), role_name));
  });
}

}  // namespace kb::individuals
