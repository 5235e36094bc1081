// Direct blocking: a created individual is blocked when another individual's label covers its
// own. The simple test looks for the blocker among the ancestors, nearest first; the anywhere
// test takes the latest earlier individual that the label search offers.
#include "individuals/blocking.hpp"
#include "individuals/individuals.hpp"
#include "interfaces/util.hpp"

namespace kb::individuals {

namespace {

using namespace blocking;

void trace(const char* text) {
  if (util::debug_print()) util::debug(util::text("%s", text).get());
}

void trace_status(const char* text, P ind) {
  if (!util::debug_print()) return;
  Ref status = getattr(ind, n::directly_blocked);
  util::debug(util::text("%s%S", text, status.get()).get());
}

// Answers from the cache when it holds a decision; empty when a search must run.
Ref cached_answer(P ind) {
  if (state_is(ind, n::directly_blocked, n::BLOCKED)) {
    if (util::debug_print()) {
      Ref blocker = getattr(ind, n::blocking_ancestor);
      util::debug(util::text("Already directly blocked by %S", blocker.get()).get());
    }
    return py_bool(true);
  }
  if (state_is(ind, n::directly_blocked, n::NOT_BLOCKED)) {
    trace("Already checked if directly blocked, node is not blocked");
    return py_bool(false);
  }
  return {};
}

Ref not_blocked(P ind, const char* text) {
  trace(text);
  set_state(ind, n::directly_blocked, n::NOT_BLOCKED);
  return py_bool(false);
}

void trace_start(const char* text, P ind) {
  if (util::debug_print()) util::debug(util::text("%s%S", text, ind).get());
}

// The blocker's list of blocked children holds each name once.
void record_block(P ind, P blocker, P kb, const char* block_text) {
  set_state(ind, n::directly_blocked, n::BLOCKED);
  setattr(ind, n::blocking_ancestor, str(blocker));
  Ref children = getattr(kb, n::directly_blocked_children);
  Ref key = getattr(ind, n::blocking_ancestor);
  Ref blocked_children = get_or_none(children.get(), key.get());
  if (is_none(blocked_children)) blocked_children = new_list();
  Ref name = getattr(ind, n::name);
  if (!has(blocked_children.get(), name.get())) append(blocked_children.get(), name.get());
  set_item(children.get(), str(blocker).get(), blocked_children.get());
  if (util::debug_print()) util::debug(util::text("%S%s%S", name.get(), block_text, blocker).get());
  call_method(ind, n::mark_indirectly_blocked);
  blockers_blocked(ind, kb);
}

void search_blocking_ancestor(P ind, P kb) {
  Ref ancestor = call_method(ind, n::get_parent);
  while (blockable_ancestor(ancestor)) {
    if (util::debug_print()) {
      Ref name = getattr(ancestor.get(), n::name);
      Ref depth = getattr(ancestor.get(), n::depth);
      util::debug(
          util::text("Compare with created individual %S of depth %S", name.get(), depth.get())
              .get());
    }
    if (labels_match(ind, ancestor.get(), kb)) {
      record_block(ind, ancestor.get(), kb, " IS DIRECTLY blocked by ");
      return;
    }
    if (util::debug_print()) {
      Ref name = getattr(ind, n::name);
      util::debug(util::text("%S IS NOT directly blocked by %S", name.get(), ancestor.get()).get());
    }
    ancestor = call_method(ancestor.get(), n::get_parent);
  }
}

// Of the candidates, ordered by creation, the one created last blocks. Without traces only that
// one is looked for; the traces list the whole candidate set, so they still build it.
void search_anywhere_blocker(P ind, P kb) {
  if (!util::debug_print()) {
    if (Ref blocker = latest_matching_individual(ind, kb)) {
      record_block(ind, blocker.get(), kb, " IS DIRECTLY ANYWHERE blocked by ");
    }
    return;
  }
  Ref anc = call_created_handler(n::matching_individual, ind, kb);
  util::debug(util::text("Anywhere blocking: Found individuals: %S", anc.get()).get());
  if (size(anc.get()) > 0) {
    Ref candidate_ind = call_method(anc.get(), n::pop);
    record_block(ind, candidate_ind.get(), kb, " IS DIRECTLY ANYWHERE blocked by ");
  } else {
    Ref name = getattr(ind, n::name);
    util::debug(util::text("%S IS NOT directly ANYWHERE blocked", name.get()).get());
  }
}

// The individual that x is, as far as the edges that meet at one individual through one
// functional role are up (reasoning/merge.cpp identifies such fillers conditionally): a named
// one where there is one (the first by name, so that the choice is the same in every run), else
// the one created first, where it was created before x and is not below a blocked individual.
// Empty where x has no such partner.
// Blocks by partners follow the order of creation, so that no two individuals wait on each other.
Ref identity_partner(P x, P kb) {
  Ref name = getattr(x, n::name);
  Ref nodes = get_or_none(getattr(kb, n::labels_with_nodes).get(), name.get());
  if (is_none(nodes)) return {};
  Ref individuals = getattr(kb, n::individuals);
  const long own = PyLong_AsLong(call_method(x, n::get_integer_id).get());
  if (own == -1 && PyErr_Occurred()) throw_error();
  Ref partner;
  Ref named;
  long first = own;
  for_each(check(PySequence_List(nodes.get())).get(), [&](P node) {
    if (!identified(kb, name.get(), node)) return;
    Ref g = get_or_none(individuals.get(), node);
    if (is_none(g) || g.get() == x || !equal(str(g.get()).get(), node)) return;
    if (!truth(call_method(g.get(), n::is_blockable).get())) {
      if (!named || check(PyObject_RichCompareBool(node, str(named.get()).get(), Py_LT))) {
        named = std::move(g);
      }
      return;
    }
    // one below a blocked individual waits with it and stands for no one
    if (state_is(g.get(), n::indirectly_blocked, n::BLOCKED)) return;
    const long id = PyLong_AsLong(call_method(g.get(), n::get_integer_id).get());
    if (id == -1 && PyErr_Occurred()) throw_error();
    if (id < first) {
      first = id;
      partner = std::move(g);
    }
  });
  return named ? std::move(named) : std::move(partner);
}

}  // namespace

// x is blocked by the individual it is identified with (its partner g, see identity_partner).
// Where the two are one in a solution (x(g is x) = 1), each has taken the other's concepts at the
// same degrees, and g's successors meet x's existentials (g's own, or, where g is blocked in turn,
// what its own block gives it): x parks nothing that the model needs from x itself. Where they are
// apart, x needs its own successors unless its parked concepts are at 0; the block support checks
// that (individuals/block_support.cpp), and where it fails moves the block to a blocker by label
// that the solution carries (which x keeps from then on), or withdraws it. So every created
// individual that meets a named one, or an earlier one, as the other filler of a functional role
// stops there: the chains of fillers that a nominal met through inverse functional roles would
// make end at the nominal.
bool identity_blocked(P x, P kb) {
  Ref partner = identity_partner(x, kb);
  if (!partner) return false;
  Ref partner_name = str(partner.get());
  const bool pairwise_anywhere = is_member(getattr(kb, n::blocking_type).get(),
                                           n::BlockingDynamicType, n::ANYWHERE_DOUBLE_BLOCKING);
  if (state_is(x, n::directly_blocked, n::BLOCKED)) {
    // blocked already: by the partner, or by a label match that a solution chose over it
    Ref blocker = getattr(x, pairwise_anywhere ? n::blocking_ancestor_y : n::blocking_ancestor);
    if (equal(blocker.get(), partner_name.get())) return true;
    if (identity_declined(x, kb)) return false;
  }
  set_state(x, n::directly_blocked, n::BLOCKED);
  setattr(x, n::blocking_ancestor, partner_name);
  if (pairwise_anywhere) {
    setattr(x, n::blocking_ancestor_y, partner_name);
    setattr(x, n::blocking_ancestor_y_prime, Py_None);
  }
  record_name(kb, n::directly_blocked_children, partner_name.get(), getattr(x, n::name).get());
  if (util::debug_print()) {
    util::debug(util::text("%S IS its partner %S", x, partner_name.get()).get());
  }
  call_method(x, n::mark_indirectly_blocked);
  blockers_blocked(x, kb);
  return true;
}

Ref is_directly_blocked(P current_individual, P kb) {
  Ref type = getattr(kb, n::blocking_type);
  auto type_is = [&](P member) { return is_member(type.get(), n::BlockingDynamicType, member); };
  P test = nullptr;
  if (type_is(n::NO_BLOCKING)) {
    return py_bool(false);
  }
  if (block_withdrawn(current_individual, kb)) {
    set_state(current_individual, n::directly_blocked, n::NOT_BLOCKED);
    return py_bool(false);
  }
  if (!state_is(current_individual, n::directly_blocked, n::NOT_BLOCKED) &&
      identity_blocked(current_individual, kb)) {
    return py_bool(true);
  }
  if (type_is(n::SUBSET_BLOCKING) || type_is(n::SET_BLOCKING)) {
    test = n::is_directly_simple_blocked;
  } else if (type_is(n::ANYWHERE_SUBSET_BLOCKING) || type_is(n::ANYWHERE_SET_BLOCKING)) {
    test = n::is_directly_anywhere_simple_blocked;
  } else if (type_is(n::DOUBLE_BLOCKING)) {
    test = n::is_directly_pairwise_blocked;
  } else {
    test = n::is_directly_anywhere_pairwise_blocked;
  }
  return call_created_handler(test, current_individual, kb);
}

Ref is_directly_simple_blocked(P current_individual, P kb) {
  trace_status("Directly Simple blocking status ", current_individual);
  if (shallower_than(current_individual, 3)) {
    return not_blocked(current_individual, "Depth < 3, node is not blocked");
  }
  if (Ref cached = cached_answer(current_individual)) return cached;
  return decided(current_individual, n::directly_blocked, [&] {
    trace_start("Testing direct blocking: ", current_individual);
    search_blocking_ancestor(current_individual, kb);
  });
}

Ref is_directly_anywhere_simple_blocked(P current_individual, P kb) {
  trace_status("Directly Anywhere Simple blocking status ", current_individual);
  Ref node_id = call_method(current_individual, n::get_integer_id);
  Ref one = new_int(1);
  if (check(PyObject_RichCompareBool(node_id.get(), one.get(), Py_LE))) {
    if (util::debug_print()) {
      util::debug(util::text("Node ID : %S <= 1 : node is not blocked", node_id.get()).get());
    }
    set_state(current_individual, n::directly_blocked, n::NOT_BLOCKED);
    return py_bool(false);
  }
  if (shallower_than(current_individual, 2)) {
    return not_blocked(current_individual, "Depth < 2, node is not blocked");
  }
  if (Ref cached = cached_answer(current_individual)) return cached;
  return decided(current_individual, n::directly_blocked, [&] {
    trace_start("Testing direct anywhere blocking: ", current_individual);
    search_anywhere_blocker(current_individual, kb);
  });
}

}  // namespace kb::individuals
