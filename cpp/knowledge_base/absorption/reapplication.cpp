/*
 * Keeps a snapshot of what a knowledge base held when its preparation began, so that preparing it
 * again applies only what is new. The constructor takes the snapshot and puts the object on top of
 * a per-thread stack. The functions after it find the innermost entry for their knowledge base
 * through Reapplication::of and compare the snapshot with the present state. unfold_late_entries
 * needs no entry, since its caller hands it the earlier state.
 */
#include "absorption/reapplication.hpp"

#include <vector>

#include "individuals/individuals.hpp"
#include "interfaces/concepts.hpp"
#include "rules/rules.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"
#include "solvers/solvers.hpp"
#include "solvers/zadeh.hpp"

namespace kb::absorption {

using P = PyObject*;

namespace {

// Top of a stack linked through outer_; being per thread, it hides a preparation from other
// threads.
thread_local Reapplication* current = nullptr;

// The address as a Python int, so that sets compare individuals by identity; it identifies an
// object only while that object lives.
Ref id_of(PyObject* o) {
  return check(PyLong_FromVoidPtr(o));
}

// fn(ind) for each individual of the knowledge base once, though a merge registers one under
// two names.
template <class F>
void for_each_individual(PyObject* kb, F&& fn) {
  Ref seen = new_set();
  // A list copy, so fn may change the map during the walk; individuals added meanwhile are not
  // visited.
  Ref individuals =
      check(PySequence_List(call_method(getattr(kb, n::individuals).get(), n::values).get()));
  for_each(individuals.get(), [&](PyObject* ind) {
    Ref id = id_of(ind);
    if (has(seen.get(), id.get())) return;
    set_add(seen.get(), id.get());
    fn(ind);
  });
}

}  // namespace

Reapplication::Reapplication(PyObject* kb) : kb_(kb), outer_(current) {
  // For a knowledge base not loaded yet the sets stay null, which later tests read as "nothing was
  // applied before".
  if (truth(getattr(kb, n::KB_LOADED).get())) {
    individuals_ = new_set();
    held_ = check(PyMapping_Values(getattr(kb, n::individuals).get()));
    for_each(held_.get(), [&](PyObject* ind) { set_add(individuals_.get(), id_of(ind).get()); });
    inclusions_ = new_set();
    for_each(getattr(kb, n::t_G).get(),
             [&](PyObject* gci) { set_add(inclusions_.get(), str(gci).get()); });
    entries_ = rules::unfolding_entries(kb);
  }
  // Last on purpose: if a read above throws, the destructor does not run and current would be left
  // pointing at a dead object.
  current = this;
}

Reapplication::~Reapplication() {
  // Correct only if objects die in reverse order of construction, on the thread that made them.
  current = outer_;
}

const Reapplication* Reapplication::of(PyObject* kb) {
  for (const Reapplication* r = current; r; r = r->outer_) {
    if (r->kb_ == kb) return r;
  }
  return nullptr;
}

void apply_inclusions(PyObject* kb) {
  const Reapplication* r = Reapplication::of(kb);
  const bool earlier = r && r->individuals_;
  // A copy keeps index k in step with held_then even if solving an inclusion extends t_G.
  Ref t_G = check(PySequence_List(getattr(kb, n::t_G).get()));
  // whether each inclusion was in t_G before, its text read once
  std::vector<bool> held_then;
  for_each(t_G.get(), [&](PyObject* gci) {
    held_then.push_back(earlier && has(r->inclusions_.get(), str(gci).get()));
  });
  Ref individuals = call_method(getattr(kb, n::individuals).get(), n::values);
  for_each(individuals.get(), [&](PyObject* ind) {
    const bool old = earlier && has(r->individuals_.get(), id_of(ind).get());
    for (Py_ssize_t k = 0; k < size(t_G.get()); ++k) {
      // With t_G = [old, new], an individual from before gets only the second, while one created
      // since gets both.
      if (old && held_then[static_cast<std::size_t>(k)]) continue;
      call_method(kb, n::solve_gci, ind, item_at(t_G.get(), k));
    }
  });
}

namespace {

// The entries of `grown` names that `before` does not hold, unfolded on every individual whose
// label holds a name that `visited` tells, or its complement.
template <class Visited>
void unfold_on_labels(PyObject* kb, P before, P grown, Visited&& visited) {
  for_each_individual(kb, [&](P ind) {
    // Copied because unfolding can add concepts to the label being read.
    Ref concepts = check(PySequence_List(call_method(ind, n::get_concepts).get()));
    for_each(concepts.get(), [&](P c) {
      const bool atomic = concepts::type_is(c, n::ATOMIC);
      // Only A or not A passes; for not A the name looked up is that of A, and the flag !atomic
      // passes the sign on.
      if (!atomic && !truth(call_method(c, n::is_complemented_atomic).get())) return;
      Ref name = str(atomic ? c : concepts::complement(c).get());
      if (visited(name.get())) rules::unfold_added_entries(kb, ind, c, !atomic, before, grown);
    });
  });
}

}  // namespace

void unfold_new_entries(PyObject* kb) {
  const Reapplication* r = Reapplication::of(kb);
  if (!r || !r->entries_) return;
  P before = r->entries_.get();
  // the names with an entry the earlier preparation did not hold
  Ref grown = new_set();
  for_each(call_method(rules::unfolding_entries(kb).get(), n::items).get(), [&](P item) {
    Ref name = item_at(item, 0);
    Ref held = get_or_none(before, name.get());
    // With {A: {t1}} before and {A: {t1, t2}, B: {}} now, A has grown and B has not; a name
    // unknown before counts as soon as it has one entry.
    const bool more = any_of(item_at(item, 1).get(),
                             [&](P text) { return is_none(held) || !has(held.get(), text); });
    if (more) set_add(grown.get(), name.get());
  });
  // disjointness is recorded when it is stated: every name with disjoint names is visited, and
  // a pair whose exclusion was posted is passed over unless the other name has new axioms
  Ref disjoints = getattr(kb, n::t_disjoints);
  if (size(grown.get()) == 0 && size(disjoints.get()) == 0) return;
  unfold_on_labels(kb, before, grown.get(),
                   [&](P name) { return has(grown.get(), name) || has(disjoints.get(), name); });
}

bool states_late(PyObject* kb) {
  return truth(getattr(kb, n::KB_LOADED).get()) && !Reapplication::of(kb);
}

bool preparing(PyObject* kb) {
  return Reapplication::of(kb) != nullptr;
}

void unfold_late_entries(PyObject* kb, PyObject* name, PyObject* before) {
  Ref grown = new_set();
  set_add(grown.get(), name);
  // Only labels with this very name are visited, unlike unfold_new_entries, which also visits
  // names with disjoint ones.
  unfold_on_labels(kb, before, grown.get(), [&](P other) { return equal(other, name); });
}

void propagate_restrictions_again(PyObject* kb) {
  const Reapplication* r = Reapplication::of(kb);
  if (!r || !r->individuals_) return;
  Ref transitive = getattr(kb, n::transitive_roles);
  Ref with_children = getattr(kb, n::roles_with_trans_children);
  if (size(transitive.get()) == 0 && size(with_children.get()) == 0) return;
  P solver = individuals::solver_of_logic(kb);
  if (!solver) return;
  // Compared by pointer, so solver_of_logic must return that same name object; any other non-null
  // solver takes the Zadeh rule.
  Ref (*propagate)(P, P, P) = solver == n::LukasiewiczSolver
                                  ? solvers::lukasiewicz::propagate_over_transitive_roles
                                  : solvers::zadeh::propagate_over_transitive_roles;
  for_each_individual(kb, [&](P ind) {
    Ref by_role = check(
        PySequence_List(call_method(getattr(ind, n::role_restrictions).get(), n::items).get()));
    for_each(by_role.get(), [&](P item) {
      Ref role = item_at(item, 0);
      if (!has(transitive.get(), role.get()) && !has(with_children.get(), role.get())) return;
      Ref relations = get_or_none(getattr(ind, n::role_relations).get(), role.get());
      if (is_none(relations)) return;
      // Edges and restrictions are both copied, since propagation may add to either; two edges and
      // three restrictions make six calls.
      Ref edges = check(PySequence_List(relations.get()));
      Ref restrictions = check(PySequence_List(item_at(item, 1).get()));
      for_each(restrictions.get(), [&](P restrict) {
        for_each(edges.get(), [&](P rel) { propagate(rel, restrict, kb); });
      });
    });
  });
}

bool entered_before(PyObject* kb, PyObject* gci) {
  const Reapplication* r = Reapplication::of(kb);
  // Compares text, so an equal inclusion rebuilt as another object still counts; false when no
  // snapshot was taken.
  return r && r->inclusions_ && has(r->inclusions_.get(), str(gci).get());
}

}  // namespace kb::absorption
