// Indirect blocking: a created individual is blocked when one of its blockable ancestors,
// nearest first, is directly blocked. The four tests differ only in their depth limit and texts.
#include "individuals/blocking.hpp"
#include "interfaces/util.hpp"

namespace kb::individuals {

namespace {

using namespace blocking;

struct IndirectTest {
  long depth_limit;  // shallower individuals are never indirectly blocked
  const char* depth_text;
  const char* cached_blocked_text;
  const char* cached_not_blocked_text;
  const char* ancestor_text;
  const char* block_text;
};

constexpr const char* kCachedBlocked = "Already checked if indirectly blocked, node IS blocked";
constexpr const char* kCachedNotBlocked =
    "Already checked if indirectly blocked, node is not blocked";
constexpr const char* kAncestor = "Indirect blocking: check if directly blocked ";

constexpr IndirectTest kSimple{4,
                               "Depth < 4, node is not indirectly blocked",
                               kCachedBlocked,
                               kCachedNotBlocked,
                               kAncestor,
                               " IS INDIRECTLY blocked by "};
constexpr IndirectTest kAnywhereSimple{3,
                                       "Depth < 3, node is not indirectly anywhere blocked",
                                       kCachedBlocked,
                                       kCachedNotBlocked,
                                       kAncestor,
                                       " IS INDIRECTLY anywhere simple blocked by "};
constexpr IndirectTest kPairwise{5,
                                 "Depth < 5, node is not indirectly blocked",
                                 kCachedBlocked,
                                 kCachedNotBlocked,
                                 kAncestor,
                                 " IS INDIRECTLY blocked by "};
constexpr IndirectTest kAnywherePairwise{
    4,
    "Depth < 4, node is not indirectly anywhere pairwise blocked",
    "Already checked if indirectly anywhere pairwise blocked, node IS blocked",
    "Already checked if indirectly anywhere pairwise blocked, node is not blocked",
    "Indirect anywhere pairwise blocking: check if directly blocked ",
    " IS INDIRECTLY anywhere pairwise blocked by "};

void trace(const char* text) {
  if (util::debug_print()) util::debug(util::text("%s", text).get());
}

// The first directly blocked ancestor blocks; the walk stops at it.
void search_blocked_ancestor(const IndirectTest& test, P ind, P kb) {
  Ref ancestor = call_method(ind, n::get_parent);
  while (blockable_ancestor(ancestor)) {
    if (util::debug_print()) {
      Ref name = getattr(ancestor.get(), n::name);
      Ref depth = getattr(ancestor.get(), n::depth);
      util::debug(
          util::text("%s%S at depth %S", test.ancestor_text, name.get(), depth.get()).get());
    }
    if (truth(call_created_handler(n::is_directly_blocked, ancestor, kb).get())) {
      set_state(ind, n::indirectly_blocked, n::BLOCKED);
      setattr(ind, n::blocking_ancestor, str(ancestor.get()));
      if (util::debug_print()) {
        Ref name = getattr(ind, n::name);
        util::debug(util::text("%S%s%S", name.get(), test.block_text, ancestor.get()).get());
      }
      return;
    }
    ancestor = call_method(ancestor.get(), n::get_parent);
  }
}

Ref run(const IndirectTest& test, P ind, P kb) {
  if (shallower_than(ind, test.depth_limit)) {
    trace(test.depth_text);
    set_state(ind, n::indirectly_blocked, n::NOT_BLOCKED);
    return py_bool(false);
  }
  if (state_is(ind, n::indirectly_blocked, n::BLOCKED)) {
    trace(test.cached_blocked_text);
    return py_bool(true);
  }
  if (state_is(ind, n::indirectly_blocked, n::NOT_BLOCKED)) {
    trace(test.cached_not_blocked_text);
    return py_bool(false);
  }
  return decided(ind, n::indirectly_blocked, [&] { search_blocked_ancestor(test, ind, kb); });
}

}  // namespace

// Every blocking type tests the ancestors. A label grows after its individual was first tested
// (a functional filler merged into it, a loop's concepts, a conditional identity), so an
// individual whose existentials already made successors may match a blocker only later; its
// successors stop then, whatever order the rules met its concepts in, which is what keeps the
// expansion finite under static blocking too. Stopping them is sound: their rows are what the
// semantics asks of the successors their ancestor's rules made, and the blocked ancestor takes
// a copy of its blocker's subtree in the model, as any blocked individual does.
Ref is_indirectly_blocked(P current_individual, P kb) {
  if (util::debug_print()) {
    Ref depth = getattr(current_individual, n::depth);
    util::debug(
        util::text("Testing indirect blocking \"%S\" at depth %S", current_individual, depth.get())
            .get());
  }
  Ref type = getattr(kb, n::blocking_type);
  auto type_is = [&](P member) { return is_member(type.get(), n::BlockingDynamicType, member); };
  P test = nullptr;
  if (type_is(n::NO_BLOCKING)) {
    return py_bool(false);
  } else if (type_is(n::SUBSET_BLOCKING) || type_is(n::SET_BLOCKING)) {
    test = n::is_indirectly_simple_blocked;
  } else if (type_is(n::ANYWHERE_SUBSET_BLOCKING) || type_is(n::ANYWHERE_SET_BLOCKING)) {
    test = n::is_indirectly_anywhere_simple_blocked;
  } else if (type_is(n::DOUBLE_BLOCKING)) {
    test = n::is_indirectly_pairwise_blocked;
  } else {
    test = n::is_indirectly_anywhere_pairwise_blocked;
  }
  return call_created_handler(test, current_individual, kb);
}

Ref is_indirectly_simple_blocked(P current_individual, P kb) {
  return run(kSimple, current_individual, kb);
}

Ref is_indirectly_anywhere_simple_blocked(P current_individual, P kb) {
  return run(kAnywhereSimple, current_individual, kb);
}

Ref is_indirectly_pairwise_blocked(P current_individual, P kb) {
  return run(kPairwise, current_individual, kb);
}

Ref is_indirectly_anywhere_pairwise_blocked(P current_individual, P kb) {
  return run(kAnywherePairwise, current_individual, kb);
}

}  // namespace kb::individuals
