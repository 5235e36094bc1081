// Blocking of created individuals: the indirect tests (a blockable ancestor is directly
// blocked) and the direct simple tests (an ancestor's or an earlier individual's label covers
// the individual's own). Answers are cached on the individual.
#pragma once

#include <iterator>

#include "runtime/call.hpp"
#include "runtime/containers.hpp"
#include "runtime/function.hpp"
#include "runtime/globals.hpp"
#include "runtime/names.hpp"
#include "runtime/ops.hpp"

namespace kb::individuals {

using P = PyObject*;

// Indirect blocking
Ref is_indirectly_blocked(P current_individual, P kb);
Ref is_indirectly_simple_blocked(P current_individual, P kb);
Ref is_indirectly_anywhere_simple_blocked(P current_individual, P kb);
Ref is_indirectly_pairwise_blocked(P current_individual, P kb);
Ref is_indirectly_anywhere_pairwise_blocked(P current_individual, P kb);

// Direct blocking
Ref is_directly_blocked(P current_individual, P kb);
Ref is_directly_simple_blocked(P current_individual, P kb);
Ref is_directly_anywhere_simple_blocked(P current_individual, P kb);

namespace blocking {

// CreatedIndividualHandler.<name>(a...), read from the module at every call.
template <class... A>
Ref call_created_handler(P name, const A&... a) {
  return call(global_attr(n::CreatedIndividualHandler, name).get(), a...);
}

// value == <Enum>.<member>
inline bool is_member(P value, P enumeration, P member) {
  return equal(value, global_attr(enumeration, member).get());
}

// ind.<field> == CreatedIndividualBlockingType.<member>
inline bool state_is(P ind, P field, P member) {
  return is_member(getattr(ind, field).get(), n::CreatedIndividualBlockingType, member);
}

inline void set_state(P ind, P field, P member) {
  setattr(ind, field, global_attr(n::CreatedIndividualBlockingType, member));
}

// Whether ind is blocked, directly or below a directly blocked ancestor: such an individual
// blocks nothing (unblocking.cpp, blockers_blocked).
inline bool blocked_either_way(P ind) {
  return state_is(ind, n::directly_blocked, n::BLOCKED) ||
         state_is(ind, n::indirectly_blocked, n::BLOCKED);
}

// CreatedIndividualHandler.match_concept_labels(a, b, kb): a's label covers b's under the
// knowledge base's blocking type.
inline bool labels_match(P a, P b, P kb) {
  return truth(call_created_handler(n::match_concept_labels, a, b, kb).get());
}

// Appends `name` once to the list that kb.<dictionary> holds under `key`, storing the list back.
inline void record_name(P kb, P dictionary, P key, P name) {
  Ref map = getattr(kb, dictionary);
  Ref names = get_or_none(map.get(), key);
  if (is_none(names)) names = new_list();
  if (!has(names.get(), name)) append(names.get(), name);
  set_item(map.get(), key, names.get());
}

// ind.depth < limit
inline bool shallower_than(P ind, long limit) {
  Ref bound = check(PyLong_FromLong(limit));
  return check(PyObject_RichCompareBool(getattr(ind, n::depth).get(), bound.get(), Py_LT));
}

// The ancestor walk goes on while the parent exists and takes part in blocking.
inline bool blockable_ancestor(const Ref& ancestor) {
  return ancestor && !is_none(ancestor) &&
         truth(call_method(ancestor.get(), n::is_blockable).get());
}

// Whether ind's `field` is BLOCKED once `search` has decided it. The cache reads NOT_BLOCKED
// while the search runs, as a test reached from inside it must see; a search cut short by any
// exception leaves the cache and the names of the blockers as they were, so that the test run
// again searches anew rather than reading a decision that was never made.
template <class Search>
Ref decided(P ind, P field, Search&& search) {
  P const names[] = {field, n::blocking_ancestor, n::blocking_ancestor_y,
                     n::blocking_ancestor_y_prime};
  Ref before[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i) {
    PyObject* held = nullptr;
    if (PyObject_GetOptionalAttr(ind, names[i], &held) < 0) throw_error();
    before[i] = Ref::steal(held);
  }
  undone_on_failure(
      [&] {
        set_state(ind, field, n::NOT_BLOCKED);
        search();
      },
      [&] {
        for (std::size_t i = 0; i < std::size(names); ++i) {
          if (before[i]) setattr(ind, names[i], before[i]);
        }
      });
  return py_bool(state_is(ind, field, n::BLOCKED));
}

}  // namespace blocking

}  // namespace kb::individuals

namespace kb::individuals {

// Pairwise blocking and the combined test
Ref is_directly_pairwise_blocked(P current_individual, P kb);
Ref is_directly_anywhere_pairwise_blocked(P current_individual, P kb);
Ref is_blocked(P current_individual, P kb);

// Label matching and anywhere candidates
Ref matching_individual(P current_individual, P kb);
Ref latest_matching_individual(P x, P kb);  // the last of matching_individual's set, or empty
Ref match_concept_labels(P current_individual, P b, P kb);
Ref match_subset_concept_labels(P current_individual, P b);
Ref match_set_concept_labels(P current_individual, P b);

// Unblocking under dynamic blocking
Ref unblock(P current_individual, P kb);
Ref unblock_simple(P ind, P kb);
Ref unblock_pairwise(P current_individual, P kb);
Ref unblock_children(P self, P ancestor);
Ref unblock_individual(P self, P node_name);
Ref unblock_directly_blocked(P current_individual, P kb);
Ref unblock_indirectly_blocked(P current_individual, P kb);
Ref mark_indirectly_simple_unchecked(P current_individual, P kb);

// A created individual's label has just gained a concept (`was_blocked`: its direct block was
// decided BLOCKED before). The blocks decided on its old label are withdrawn.
void label_grew(P ind, P kb, bool was_blocked);

// a and b have just been identified conditionally (reasoning/merge.cpp): the later of the two
// may be blocked by the other now (simple_blocking.cpp, identity_blocked), so the successors
// found not blocked below either are tested again when next met.
void identity_met(P a, P b);

// x has just been blocked directly, its subtree indirectly: the blocks whose blocker is x or lies
// below x, of individuals outside that subtree, are released and tested again.
void blockers_blocked(P x, P kb);

}  // namespace kb::individuals
