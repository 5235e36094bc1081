// Pairwise (double) blocking: x is blocked by y when the edges x'->x and y'->y carry the same role
// and both x, y and x', y' have matching labels. The ancestor test climbs from x'; the anywhere
// test tries the individuals made earlier through x's role. A block is cached on x and recorded
// under y, y' and x' so that dynamic blocking can release it.
#include "individuals/blocking.hpp"
#include "interfaces/util.hpp"

namespace kb::individuals {

namespace {

using namespace blocking;

// One of the two direct tests. Only depth_limit changes a verdict, since the texts go to debug
// output alone. The search to run is picked by comparing the address of the test with those of the
// constants below, so these must be passed by reference: a copy of kAncestors would be taken for
// the anywhere test.
struct PairwiseTest {
  long depth_limit;  // shallower individuals are never directly blocked
  const char* status_text;
  const char* depth_text;
  const char* cached_blocked_text;
  const char* cached_not_blocked_text;
  const char* testing_text;
  const char* block_text;
};

constexpr PairwiseTest kAncestors{4,
                                  "Directly pairwise blocking status ",
                                  "Depth < 4, node is not directly blocked",
                                  "Already directly blocked by ",
                                  "Already checked if directly blocked, node is not blocked",
                                  "Testing direct pair-wise blocking: ",
                                  "BLOCKING: x ="};
// The limit is one lower than for the ancestor test: an x of depth 3 is searched here but set to
// NOT_BLOCKED there.
constexpr PairwiseTest kAnywhere{
    3,
    "Directly anywhere pairwise blocking status ",
    "Depth < 3, node is not directly  anywhere pairwise blocked",
    "Already directly  anywhere pairwise blocked by ",
    "Already checked if directly anywhere pairwise blocked, node is not blocked",
    "Testing direct anywhere pairwise blocking: ",
    "BLOCKING: x = "};

// The text goes through "%s" so that a percent sign in it is never read as a format.
void trace(const char* text) {
  if (util::debug_print()) util::debug(util::text("%s", text).get());
}

void trace_with(const char* text, P value) {
  if (util::debug_print()) util::debug(util::text("%s%S", text, value).get());
}

Ref name_of(P ind) {
  return getattr(ind, n::name);
}

// "<parent> : <role> : <child>" for the edge into `child`.
void trace_edge(P parent, P child) {
  if (!util::debug_print()) return;
  Ref parent_name = name_of(parent);
  Ref role = getattr(child, n::role_name);
  Ref child_name = name_of(child);
  util::debug(util::text("%S : %S : %S", parent_name.get(), role.get(), child_name.get()).get());
}

// Stores a found block in both directions: on x, the state and the blocker's name; in the
// knowledge base, names filed under each of the other three individuals. The state and names are
// in place before the two closing calls.
void record_block(const PairwiseTest& test, P x, P x_prime, P y, P y_prime, P kb) {
  set_state(x, n::directly_blocked, n::BLOCKED);
  setattr(x, n::blocking_ancestor, name_of(y));
  Ref x_name = name_of(x);
  Ref blocker = getattr(x, n::blocking_ancestor);
  // What is filed differs by index. In a chain a, b, c, d where d is blocked by b, x is d, x' is
  // c, y is b and y' is a: b's entry receives d, a's entry receives b (the blocker, not the
  // blocked one), and c's entry receives d.
  record_name(kb, n::directly_blocked_children, blocker.get(), x_name.get());
  record_name(kb, n::y_prime_individuals, name_of(y_prime).get(), blocker.get());
  record_name(kb, n::x_prime_individuals, name_of(x_prime).get(), x_name.get());
  if (util::debug_print()) {
    util::debug(util::text("%s%S is directly blocked with y = %S, x' = %S, y' = %S",
                           test.block_text, x_name.get(), y, x_prime, y_prime)
                    .get());
  }
  // After an anywhere block, blocking_ancestor ends up naming x', and y is found in
  // blocking_ancestor_y. The records above still use y's name because it was read into blocker
  // before this overwrite.
  if (&test == &kAnywhere) {
    setattr(x, n::blocking_ancestor, name_of(x_prime));
    setattr(x, n::blocking_ancestor_y, name_of(y));
    setattr(x, n::blocking_ancestor_y_prime, name_of(y_prime));
  }
  call_method(x, n::mark_indirectly_blocked);
  blockers_blocked(x, kb);
}

// The nearest ancestor y, from x' upwards, whose parent is present and blockable.
void search_ancestors(P x, P x_prime, P kb) {
  // The climb starts with x' itself as y, so a parent can block its own child. In a chain a, b, c,
  // d with x = d, the pairs (y', y) tried are (b, c), then (a, b).
  Ref y = Ref::borrow(x_prime);
  while (true) {
    Ref y_prime = call_method(y.get(), n::get_parent);
    // Presence is tested first because a missing parent cannot be asked whether it is blockable.
    // Reaching the top this way leaves x unmarked.
    if (!truth(y_prime.get()) || !truth(call_method(y_prime.get(), n::is_blockable).get())) return;
    trace_edge(x_prime, x);
    trace_edge(y_prime.get(), y.get());
    Ref x_role = getattr(x, n::role_name);
    Ref y_role = getattr(y.get(), n::role_name);
    // The role comparison comes first, so label comparisons are made only for edges that carry the
    // same role.
    if (equal(x_role.get(), y_role.get()) && labels_match(x, y.get(), kb) &&
        labels_match(x_prime, y_prime.get(), kb)) {
      record_block(kAncestors, x, x_prime, y.get(), y_prime.get(), kb);
      return;
    }
    // The old y' becomes the next y, which keeps y' the parent of y on each round.
    y = std::move(y_prime);
  }
}

// The earliest individual made through x's role before x, of depth 3 at least, that is not
// blocked itself (see blockers_blocked).
void search_anywhere(P x, P x_prime, P kb) {
  Ref role_name = getattr(x, n::role_name);
  if (util::debug_print()) {
    Ref x_prime_name = name_of(x_prime);
    Ref x_name = name_of(x);
    util::debug(util::text("Edge node_x_prime:role:node_x = %S : %S : %S", x_prime_name.get(),
                           role_name.get(), x_name.get())
                    .get());
  }
  // The successors are listed by role, so each y tried shares x's role and no role comparison is
  // needed as in search_ancestors.
  Ref successors = getattr(kb, n::r_successors);
  Ref rsuccs = get_or_none(successors.get(), role_name.get());
  if (is_none(rsuccs)) rsuccs = new_list();
  // The position of x bounds the search: in a list a, b, x, c it is 2, so a and b are tried and c
  // is not. The name of x must already be listed, since Python's list.index raises ValueError for
  // a missing item, also on the empty list used when the role has no entry.
  Ref index = call_method(rsuccs.get(), n::index, name_of(x));
  trace_with("Successors list -> ", rsuccs.get());
  trace_with("\t\tPosition -> ", index.get());
  const Py_ssize_t index_node_x = PyNumber_AsSsize_t(index.get(), PyExc_OverflowError);
  // A result of -1 signals a failed conversion only when a Python error is also set, hence both
  // tests.
  if (index_node_x == -1 && PyErr_Occurred()) throw_error();
  for (Py_ssize_t i = 0; i < index_node_x; ++i) {
    Ref ynode = item_at(rsuccs.get(), i);
    Ref y = call_method(kb, n::get_individual, ynode);
    if (util::debug_print()) {
      Ref depth = getattr(y.get(), n::depth);
      util::debug(util::text("Node y %S depth = %S", ynode.get(), depth.get()).get());
    }
    if (shallower_than(y.get(), 3)) {
      trace("Depth < 3, node cannot be node_y");
      continue;
    }
    // A blocked y is passed over and the next one tried, whereas the climb in search_ancestors
    // makes no such test.
    if (blocked_either_way(y.get())) continue;
    Ref y_prime = call_method(y.get(), n::get_parent);
    trace_edge(x_prime, x);
    trace_edge(y_prime.get(), y.get());
    if (labels_match(x, y.get(), kb) && labels_match(x_prime, y_prime.get(), kb)) {
      record_block(kAnywhere, x, x_prime, y.get(), y_prime.get(), kb);
      return;
    }
  }
}

// Settles x in a fixed order: depth, cached verdict, search. The depth test comes first and
// overwrites whatever state a shallow x had.
Ref run(const PairwiseTest& test, P x, P kb) {
  if (util::debug_print()) {
    Ref status = getattr(x, n::directly_blocked);
    util::debug(util::text("%s%S", test.status_text, status.get()).get());
  }
  if (shallower_than(x, test.depth_limit)) {
    trace(test.depth_text);
    set_state(x, n::directly_blocked, n::NOT_BLOCKED);
    return py_bool(false);
  }
  // A cached verdict holds until the state is reset. add_assertion_1 does that by setting
  // directly_blocked to UNCHECKED when it queues a concept other than TOP for a blockable
  // individual, and the next test then gets past both cache checks to the search.
  if (state_is(x, n::directly_blocked, n::BLOCKED)) {
    if (util::debug_print()) {
      Ref blocker = getattr(x, n::blocking_ancestor);
      trace_with(test.cached_blocked_text, blocker.get());
    }
    return py_bool(true);
  }
  if (state_is(x, n::directly_blocked, n::NOT_BLOCKED)) {
    trace(test.cached_not_blocked_text);
    return py_bool(false);
  }
  // Neither search returns a result. A block shows only as the BLOCKED state that record_block
  // writes to directly_blocked, the field named to decided here.
  return decided(x, n::directly_blocked, [&] {
    trace_with(test.testing_text, x);
    Ref x_prime = call_method(x, n::get_parent);
    if (&test == &kAncestors) {
      search_ancestors(x, x_prime.get(), kb);
    } else {
      search_anywhere(x, x_prime.get(), kb);
    }
  });
}

}  // namespace

Ref is_directly_pairwise_blocked(P current_individual, P kb) {
  return run(kAncestors, current_individual, kb);
}

Ref is_directly_anywhere_pairwise_blocked(P current_individual, P kb) {
  return run(kAnywhere, current_individual, kb);
}

// The indirect test goes first and a positive answer is returned at once, so x's own direct test
// runs only when no ancestor blocks it. Both go through call_created_handler, which picks the test
// by name.
Ref is_blocked(P current_individual, P kb) {
  Ref indirect = call_created_handler(n::is_indirectly_blocked, current_individual, kb);
  if (truth(indirect.get())) return indirect;
  return call_created_handler(n::is_directly_blocked, current_individual, kb);
}

}  // namespace kb::individuals
