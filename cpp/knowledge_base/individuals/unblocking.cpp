// Release of blocks under dynamic blocking: once a filler's label may have grown, the blocks that
// rest on it are withdrawn, the caches go back to UNCHECKED and the parked assertions return to
// the work lists of the reasoning loop.
#include <algorithm>
#include <deque>
#include <unordered_set>
#include <vector>

#include "individuals/blocking.hpp"
#include "interfaces/util.hpp"

namespace kb::individuals {

namespace {

using namespace blocking;

void trace_with(const char* text, P value) {
  if (util::debug_print()) util::debug(util::text("%s%S", text, value).get());
}

void trace_after(P value, const char* text) {
  if (util::debug_print()) util::debug(util::text("%S%s", value, text).get());
}

Ref name_of(P ind) {
  return getattr(ind, n::name);
}

Ref individual_named(P kb, P name) {
  Ref individuals = getattr(kb, n::individuals);
  return get_item(individuals.get(), name);
}

// The individual registered under `name` while it is the one of that name; empty once a merge
// gave the name to its survivor: the merged-away individual's blocks went with it, and the
// survivor (a named one, or a created one with blocks of its own) is not released for them.
Ref own_individual(P kb, P name) {
  Ref ind = individual_named(kb, name);
  if (!equal(name_of(ind.get()).get(), name)) return {};
  return ind;
}

void delete_key(P map, P key) {
  check(PyObject_DelItem(map, key));
}

// Removes the first `name` from the list under `key`, storing the list back or deleting the key
// once it is empty; whether the key was deleted. A block that lapsed without a release leaves
// stale entries, so a missing name or key is passed over.
bool take_out(P kb, P dictionary, P key, P name) {
  Ref map = getattr(kb, dictionary);
  Ref names = get_or_none(map.get(), key);
  if (is_none(names) || !has(names.get(), name)) return false;
  call_method(names.get(), n::remove, name);
  if (size(names.get()) > 0) {
    set_item(map.get(), key, names.get());
    return false;
  }
  delete_key(map.get(), key);
  return true;
}

// A copy of the list under `key`, empty when there is none.
Ref listed(P kb, P dictionary, P key) {
  Ref map = getattr(kb, dictionary);
  Ref names = get_or_none(map.get(), key);
  return is_none(names) ? new_list() : check(PySequence_List(names.get()));
}

bool is_key(P kb, P dictionary, P key) {
  Ref map = getattr(kb, dictionary);
  return has(map.get(), key);
}

void delete_if_present(P kb, P dictionary, P key) {
  Ref map = getattr(kb, dictionary);
  if (has(map.get(), key)) delete_key(map.get(), key);
}

void unblock_individual_named(P kb, P name) {
  call_method(kb, n::unblock_individual, name);
}

// Takes x out of the list of its parent x', then releases x.
void release_x(P kb, P x_name, bool trace_parent) {
  trace_with("Processing X node ", x_name);
  Ref x = own_individual(kb, x_name);
  if (!x) return;
  Ref x_prime = call_method(x.get(), n::get_parent);
  if (!is_none(x_prime)) {
    if (trace_parent && util::debug_print()) {
      Ref star = global_attr(n::constants, n::STAR_SEPARATOR);
      util::debug(util::text("%S%S", star.get(), x_prime.get()).get());
    }
    take_out(kb, n::x_prime_individuals, name_of(x_prime.get()).get(), x_name);
  }
  unblock_individual_named(kb, x_name);
}

void release_as_y(P ind, P name, P kb) {
  trace_after(name, " is a blocking Y node");
  Ref y_prime = getattr(ind, n::parent);
  if (!is_none(y_prime)) take_out(kb, n::y_prime_individuals, name_of(y_prime.get()).get(), name);
  Ref xs = listed(kb, n::directly_blocked_children, name);
  for_each(xs.get(), [&](P x_name) { release_x(kb, x_name, false); });
  delete_if_present(kb, n::directly_blocked_children, name);
}

void release_as_y_prime(P name, P kb) {
  trace_after(name, " is a y_prime node");
  Ref ys = listed(kb, n::y_prime_individuals, name);
  for_each(ys.get(), [&](P y_name) {
    trace_with("Processing Y node ", y_name);
    Ref xs = listed(kb, n::directly_blocked_children, y_name);
    for_each(xs.get(), [&](P x_name) { release_x(kb, x_name, true); });
    delete_if_present(kb, n::directly_blocked_children, y_name);
  });
  delete_if_present(kb, n::y_prime_individuals, name);
}

// Only the anywhere test records y on x; without it only x is released.
void release_as_x_prime(P name, P kb) {
  trace_after(name, " is a x_prime node");
  Ref xs = listed(kb, n::x_prime_individuals, name);
  for_each(xs.get(), [&](P x_name) {
    trace_with("Processing X node ", x_name);
    Ref x = own_individual(kb, x_name);
    if (!x) return;
    Ref y_name = getattr(x.get(), n::blocking_ancestor_y);
    if (!is_none(y_name) && take_out(kb, n::directly_blocked_children, y_name.get(), x_name)) {
      Ref y = own_individual(kb, y_name.get());
      Ref y_prime = y ? call_method(y.get(), n::get_parent) : Ref::none();
      if (!is_none(y_prime)) {
        take_out(kb, n::y_prime_individuals, name_of(y_prime.get()).get(), y_name.get());
      }
    }
    unblock_individual_named(kb, x_name);
  });
  delete_if_present(kb, n::x_prime_individuals, name);
}

void return_parked_exist_assertions(P ind, P kb) {
  Ref parked = getattr(kb, n::blocked_exist_assertions);
  Ref name = name_of(ind);
  Ref entry = get_or_none(parked.get(), name.get());
  if (is_none(entry)) return;
  Ref work_list = getattr(kb, n::exist_assertions);
  for_each(entry.get(), [&](P assertion) { append(work_list.get(), assertion); });
  delete_key(parked.get(), name.get());
}

void return_parked_assertions(P ind, P kb) {
  Ref parked = getattr(kb, n::blocked_assertions);
  Ref name = name_of(ind);
  Ref entry = get_or_none(parked.get(), name.get());
  if (is_none(entry)) return;
  call_method(kb, n::add_assertions, entry);
  delete_key(parked.get(), name.get());
}

void trace_relation(P rel) {
  if (!util::debug_print()) return;
  Ref subject = call_method(rel, n::get_subject_individual);
  Ref role = call_method(rel, n::get_role_name);
  Ref filler = call_method(rel, n::get_object_individual);
  util::debug(
      util::text("%S has role %S with filler %S", subject.get(), role.get(), filler.get()).get());
}

// Calls f(d) for each created descendant d of root, once each. Children are known by their
// parent, so the walk follows the tree alone.
template <class F>
void for_each_descendant(P root, F&& f) {
  std::vector<Ref> stack;
  std::unordered_set<P> seen{root};
  stack.push_back(Ref::borrow(root));
  while (!stack.empty()) {
    Ref ind = std::move(stack.back());
    stack.pop_back();
    Ref role_relations = getattr(ind.get(), n::role_relations);
    for_each(check(PyDict_Values(role_relations.get())).get(), [&](P rels) {
      for_each(rels, [&](P rel) {
        Ref son = call_method(rel, n::get_object_individual);
        if (son.get() == ind.get() || !is_a(son.get(), n::CreatedIndividual) ||
            getattr(son.get(), n::parent).get() != ind.get() || !seen.insert(son.get()).second) {
          return;
        }
        f(son.get());
        stack.push_back(std::move(son));
      });
    });
  }
}

// The created children of an individual, and theirs, found not indirectly blocked, are to be
// tested again.
void retest_subtree(P root) {
  for_each_descendant(root, [](P son) {
    if (state_is(son, n::indirectly_blocked, n::NOT_BLOCKED)) {
      set_state(son, n::indirectly_blocked, n::UNCHECKED);
    }
  });
}

}  // namespace

Ref unblock(P current_individual, P kb) {
  Ref type = getattr(kb, n::blocking_type);
  Ref dynamic = getattr(kb, n::blocking_dynamic);
  if (!is_a(current_individual, n::CreatedIndividual)) return {};
  if (!truth(dynamic.get())) return {};
  auto type_is = [&](P member) { return is_member(type.get(), n::BlockingDynamicType, member); };
  if (type_is(n::NO_BLOCKING)) return {};
  if (type_is(n::SUBSET_BLOCKING) || type_is(n::SET_BLOCKING) ||
      type_is(n::ANYWHERE_SUBSET_BLOCKING) || type_is(n::ANYWHERE_SET_BLOCKING)) {
    call(global_attr(n::IndividualHandler, n::unblock_simple).get(), current_individual, kb);
  } else {
    call_created_handler(n::unblock_pairwise, current_individual, kb);
  }
  return {};
}

Ref unblock_simple(P ind, P kb) {
  Ref name = name_of(ind);
  trace_with("Simple Unblock children of ", name.get());
  if (is_key(kb, n::directly_blocked_children, name.get())) {
    call_method(kb, n::unblock_children, name);
  }
  return {};
}

Ref unblock_children(P self, P ancestor) {
  Ref children = getattr(self, n::directly_blocked_children);
  Ref names = get_or_none(children.get(), ancestor);
  if (is_none(names)) return {};
  delete_key(children.get(), ancestor);
  for_each(names.get(), [&](P name) { unblock_individual_named(self, name); });
  return {};
}

Ref unblock_individual(P self, P node_name) {
  Ref node = own_individual(self, node_name);
  if (!node) return {};
  call_created_handler(n::unblock_directly_blocked, node, self);
  call_created_handler(n::mark_indirectly_simple_unchecked, node, self);
  return {};
}

// The individual's parts as y, y' and x', in this order, each seeing what the others changed.
Ref unblock_pairwise(P current_individual, P kb) {
  Ref name = name_of(current_individual);
  trace_with("Test of Pair-wise Unblock children of ", name.get());
  if (is_key(kb, n::directly_blocked_children, name.get())) {
    release_as_y(current_individual, name.get(), kb);
  }
  if (is_key(kb, n::y_prime_individuals, name.get())) release_as_y_prime(name.get(), kb);
  if (is_key(kb, n::x_prime_individuals, name.get())) release_as_x_prime(name.get(), kb);
  return {};
}

Ref unblock_directly_blocked(P current_individual, P kb) {
  if (util::debug_print()) {
    util::debug(
        util::text("Directly blocked individual : %S : now unchecked", current_individual).get());
  }
  set_state(current_individual, n::directly_blocked, n::UNCHECKED);
  setattr(current_individual, n::blocking_ancestor, Py_None);
  return_parked_exist_assertions(current_individual, kb);
  return {};
}

Ref unblock_indirectly_blocked(P current_individual, P kb) {
  if (util::debug_print()) {
    util::debug(
        util::text("Indirectly blocked individual : %S : now unchecked", current_individual).get());
  }
  set_state(current_individual, n::indirectly_blocked, n::UNCHECKED);
  setattr(current_individual, n::blocking_ancestor, Py_None);
  return_parked_exist_assertions(current_individual, kb);
  return_parked_assertions(current_individual, kb);
  return {};
}

// A block is decided on the labels of the moment, but a label can grow after it: a question or
// an assertion added once the ABox is expanded, an inclusion applied by a new preparation. An
// individual whose own label grew is released with the subtree below it when it was blocked or
// has existential assertions parked, and is tested again. Growth keeps the label of a blocker
// (or of a parent that pairwise blocking compared) a superset of the blocked one's, which is all
// subset blocking asks; the set and pairwise tests ask for equal labels, so the individuals
// whose block rests on this label are released as well.
void label_grew(P ind, P kb, bool was_blocked) {
  Ref name = name_of(ind);
  if (was_blocked || is_key(kb, n::blocked_exist_assertions, name.get())) {
    call_created_handler(n::unblock_directly_blocked, ind, kb);
    call_created_handler(n::mark_indirectly_simple_unchecked, ind, kb);
  }
  Ref type = getattr(kb, n::blocking_type);
  auto type_is = [&](P member) { return is_member(type.get(), n::BlockingDynamicType, member); };
  if (type_is(n::SET_BLOCKING) || type_is(n::ANYWHERE_SET_BLOCKING)) {
    call(global_attr(n::IndividualHandler, n::unblock_simple).get(), ind, kb);
  } else if (type_is(n::DOUBLE_BLOCKING) || type_is(n::ANYWHERE_DOUBLE_BLOCKING)) {
    call_created_handler(n::unblock_pairwise, ind, kb);
  }
  // An individual that made successors before its label was whole may match a blocker now: the
  // individuals below it that were found not blocked are tested again when next met, and stop
  // (indirect blocking) where it is blocked then.
  if (!was_blocked && !type_is(n::NO_BLOCKING) && !type_is(n::DOUBLE_BLOCKING) &&
      !type_is(n::ANYWHERE_DOUBLE_BLOCKING)) {
    retest_subtree(ind);
  }
}

// A blocker stands for the blocked individual with its own subtree: its rules are applied and
// its successors built. A blocked individual's are not (its rules wait, and its subtree is
// replaced by a copy in the model), so it can block nothing: the blocking tests pass over
// blocked candidates, and a blocker that becomes blocked after it was chosen gives its blocks
// up here. Along the ancestors a blocker is an ancestor, so what it blocks lies below it and is
// blocked with it; anywhere (and for a block by identity) the blocked individual may lie
// elsewhere, and goes back to the queues, to be blocked by an individual that is not blocked,
// or expanded. This is the anywhere blocking of the standard tableau: a blocker is not blocked.
void blockers_blocked(P x, P kb) {
  Ref below = new_set();
  std::vector<Ref> order;
  auto take = [&](P ind) {
    order.push_back(name_of(ind));
    add(below.get(), order.back().get());
  };
  take(x);
  for_each_descendant(x, take);
  for (const Ref& y_name : order) {
    if (!is_key(kb, n::directly_blocked_children, y_name.get())) continue;
    Ref xs = listed(kb, n::directly_blocked_children, y_name.get());
    for_each(xs.get(), [&](P x_name) {
      if (has(below.get(), x_name)) return;
      trace_with("Its blocker is blocked now: ", x_name);
      take_out(kb, n::directly_blocked_children, y_name.get(), x_name);
      if (!is_key(kb, n::directly_blocked_children, y_name.get())) {
        Ref y = own_individual(kb, y_name.get());
        Ref y_prime = y ? call_method(y.get(), n::get_parent) : Ref::none();
        if (!is_none(y_prime)) {
          take_out(kb, n::y_prime_individuals, name_of(y_prime.get()).get(), y_name.get());
        }
      }
      release_x(kb, x_name, false);
    });
  }
}

void identity_met(P a, P b) {
  for (P ind : {a, b}) {
    if (!is_a(ind, n::CreatedIndividual)) continue;
    if (state_is(ind, n::directly_blocked, n::NOT_BLOCKED)) {
      set_state(ind, n::directly_blocked, n::UNCHECKED);
    }
    retest_subtree(ind);
  }
}

// Breadth-first over the relations that do not lead back to a parent. An individual reached
// again is released again but not walked again, so that relations between created individuals
// other than parent and child cannot make the walk endless.
Ref mark_indirectly_simple_unchecked(P current_individual, P kb) {
  Ref root_name = name_of(current_individual);
  if (util::debug_print()) {
    Ref separator = global_attr(n::constants, n::SEPARATOR);
    util::debug(
        util::text("%SMARK UNCHECKED subtree of: %S", separator.get(), root_name.get()).get());
  }
  std::deque<Ref> queue;
  std::vector<P> queued{current_individual};
  queue.push_back(Ref::borrow(current_individual));
  while (!queue.empty()) {
    Ref ind = std::move(queue.front());
    queue.pop_front();
    Ref parent = getattr(ind.get(), n::parent);
    Ref role_relations = getattr(ind.get(), n::role_relations);
    for_each(role_relations.get(), [&](P role) {
      Ref relations = check(PySequence_List(get_item(role_relations.get(), role).get()));
      for_each(relations.get(), [&](P rel) {
        trace_relation(rel);
        Ref son = call_method(rel, n::get_object_individual);
        if (son.get() == parent.get()) {
          if (util::debug_print()) util::debug(util::text("Filler is parent, so skip").get());
          return;
        }
        if (!truth(call_method(son.get(), n::is_blockable).get())) return;
        if (util::debug_print()) {
          util::debug(util::text("Filler is not %S's parent, so mark %S as UNCHECKED",
                                 root_name.get(), son.get())
                          .get());
        }
        call_created_handler(n::unblock_indirectly_blocked, son, kb);
        Ref subject = call_method(rel, n::get_subject_individual);
        if (subject.get() == son.get()) return;
        if (std::find(queued.begin(), queued.end(), son.get()) != queued.end()) return;
        queued.push_back(son.get());
        queue.push_back(std::move(son));
      });
    });
  }
  if (util::debug_print()) {
    Ref separator = global_attr(n::constants, n::SEPARATOR);
    util::debug(util::text("%SMARK END UNCHECKED subtree of %S%S", separator.get(), root_name.get(),
                           separator.get())
                    .get());
  }
  return {};
}

}  // namespace kb::individuals
