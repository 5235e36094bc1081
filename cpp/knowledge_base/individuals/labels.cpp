// Label services of the blocking tests: whether two labels match under the blocking type, and the
// search for the earlier individuals anywhere in the forest whose labels cover an individual's.
// A created individual's label is kept in step where a concept assertion is accepted.
#include <vector>

#include "core/counters.hpp"
#include "individuals/blocking.hpp"
#include "individuals/individuals.hpp"
#include "interfaces/concepts.hpp"
#include "interfaces/milp.hpp"
#include "interfaces/util.hpp"

namespace kb::individuals {

namespace {

using namespace blocking;

Ref label(P ind) {
  return getattr(ind, n::concept_list);
}

Ref concept_name(P kb, P number) {
  return call_method(kb, n::get_concept_from_number, number);
}

void trace_label(P ind, P kb) {
  Ref name = getattr(ind, n::name);
  Ref concepts = label(ind);
  util::debug(util::text("Individual %S size: %zd", name.get(), size(concepts.get())).get());
  for_each(concepts.get(), [&](P number) {
    Ref text = concept_name(kb, number);
    util::debug(util::text("Concept %S: %S", number, text.get()).get());
  });
}

void trace_comparison(P ind, P b, P kb) {
  Ref name = getattr(ind, n::name);
  Ref other = getattr(b, n::name);
  util::debug(util::text("Concept label comparison: %S with %S", name.get(), other.get()).get());
  trace_label(ind, kb);
  trace_label(b, kb);
}

bool compare_labels(P current_individual, P b, int op) {
  if (b == Py_None) return false;
  Ref mine = label(current_individual);
  Ref theirs = label(b);
  return check(PyObject_RichCompareBool(mine.get(), theirs.get(), op));
}

// Whether the label size of a candidate allows it to block under the anywhere type.
bool size_admits(P type, Py_ssize_t candidate, Py_ssize_t own) {
  if (is_member(type, n::BlockingDynamicType, n::ANYWHERE_SUBSET_BLOCKING)) return candidate >= own;
  if (is_member(type, n::BlockingDynamicType, n::ANYWHERE_SET_BLOCKING)) return candidate == own;
  return false;
}

Ref new_sorted_set() {
  return call(global(n::SortedSet).get());
}

// The individuals of the first concept's entry created before x and not blocked.
Ref first_candidates(P x, P entry, P type) {
  Ref candidates = new_sorted_set();
  Ref own_id = call_method(x, n::get_integer_id);
  const Py_ssize_t own_size = size(label(x).get());
  any_of(entry, [&](P ind) {
    KB_ASSERT(is_a(ind, n::CreatedIndividual));
    Ref id = call_method(ind, n::get_integer_id);
    if (check(PyObject_RichCompareBool(id.get(), own_id.get(), Py_GE))) return true;
    Ref concepts = label(ind);
    const Py_ssize_t ind_size = size(concepts.get());
    const bool blocked = blocked_either_way(ind);
    if (util::debug_print()) {
      Ref name = getattr(ind, n::name);
      util::debug(
          util::text("Individual %S ID : %S size : %zd", name.get(), id.get(), ind_size).get());
      util::debug(util::text("Concept list -> %S", concepts.get()).get());
      util::debug(util::text("Blocked? -> %s", blocked ? "True" : "False").get());
    }
    if (!blocked && size_admits(type, ind_size, own_size)) add(candidates.get(), ind);
    return false;
  });
  return candidates;
}

// The entries of the index for every concept of x's label, or none when a concept has no entry
// (then nothing can match).
std::vector<Ref> label_entries(P x, P kb) {
  std::vector<Ref> entries;
  Ref by_concept = getattr(kb, n::concept_individual_list);
  const bool complete = !any_of(label(x).get(), [&](P concept_number) {
    entries.push_back(get_or_none(by_concept.get(), concept_number));
    return is_none(entries.back()) || size(entries.back().get()) == 0;
  });
  if (!complete) entries.clear();
  return entries;
}

}  // namespace

// The candidate that matching_individual's set ends with (the one created last), found without
// building the set: the smallest entry is walked downward from x's place in creation order, and
// the first earlier, unblocked individual of admissible size that every other entry also holds
// is the one. Membership in a sorted set is a hash look-up, and the walk itself stays in C
// (no comparisons of individuals), so blocked individuals cost a field read each. Empty when
// there is none.
Ref latest_matching_individual(P x, P kb) {
  Ref type = getattr(kb, n::blocking_type);
  const bool subset = is_member(type.get(), n::BlockingDynamicType, n::ANYWHERE_SUBSET_BLOCKING);
  if (!subset && !is_member(type.get(), n::BlockingDynamicType, n::ANYWHERE_SET_BLOCKING)) {
    return {};
  }
  std::vector<Ref> entries = label_entries(x, kb);
  if (entries.empty()) return {};
  std::size_t smallest = 0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (size(entries[i].get()) < size(entries[smallest].get())) smallest = i;
  }
  P scanned = entries[smallest].get();
  Ref own_id = call_method(x, n::get_integer_id);
  const Py_ssize_t own_size = size(label(x).get());
  Ref blocked = global_attr(n::CreatedIndividualBlockingType, n::BLOCKED);
  Ref position = call_method(scanned, n::bisect_left, x);
  Ref start = new_int(0);
  Ref earlier = call_method(scanned, n::islice, start, position, Py_True);
  bool below_own = false;
  Ref found;
  any_of(earlier.get(), [&](P ind) {
    if (!below_own) {
      // the order is (creation number, name): an equal number may sort below x by its name
      Ref id = call_method(ind, n::get_integer_id);
      if (check(PyObject_RichCompareBool(id.get(), own_id.get(), Py_GE))) return false;
      below_own = true;
    }
    if (getattr(ind, n::directly_blocked).get() == blocked.get() ||
        getattr(ind, n::indirectly_blocked).get() == blocked.get()) {
      return false;
    }
    const Py_ssize_t ind_size = size(label(ind).get());
    if (subset ? ind_size < own_size : ind_size != own_size) return false;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      if (k != smallest && !has(entries[k].get(), ind)) return false;
    }
    found = Ref::borrow(ind);
    return true;
  });
  return found;
}

Ref match_subset_concept_labels(P current_individual, P b) {
  return py_bool(compare_labels(current_individual, b, Py_LE));
}

Ref match_set_concept_labels(P current_individual, P b) {
  return py_bool(compare_labels(current_individual, b, Py_EQ));
}

Ref match_concept_labels(P current_individual, P b, P kb) {
  if (util::debug_print()) trace_comparison(current_individual, b, kb);
  Ref type = getattr(kb, n::blocking_type);
  if (is_member(type.get(), n::BlockingDynamicType, n::NO_BLOCKING)) return py_bool(false);
  if (is_member(type.get(), n::BlockingDynamicType, n::SUBSET_BLOCKING) ||
      is_member(type.get(), n::BlockingDynamicType, n::ANYWHERE_SUBSET_BLOCKING)) {
    return call_created_handler(n::match_subset_concept_labels, current_individual, b);
  }
  return call_created_handler(n::match_set_concept_labels, current_individual, b);
}

// The first concept's entry gives the candidates; every further concept narrows them, and the
// search ends as soon as none is left.
Ref matching_individual(P current_individual, P kb) {
  Ref concepts = label(current_individual);
  if (util::debug_print()) {
    Ref name = getattr(current_individual, n::name);
    Ref id = call_method(current_individual, n::get_integer_id);
    util::debug(util::text("Find matching individual for : %S ID : %S size : %zd", name.get(),
                           id.get(), size(concepts.get()))
                    .get());
    util::debug(util::text("Concept list: %S", concepts.get()).get());
  }
  Ref type = getattr(kb, n::blocking_type);
  Ref candidate_set = new_sorted_set();
  bool first_concept = true;
  Ref by_concept = getattr(kb, n::concept_individual_list);
  any_of(concepts.get(), [&](P concept_number) {
    if (util::debug_print()) {
      Ref text = concept_name(kb, concept_number);
      util::debug(util::text("Process concept %S: %S", concept_number, text.get()).get());
    }
    Ref current_ind = get_or_none(by_concept.get(), concept_number);
    if (is_none(current_ind)) current_ind = new_sorted_set();
    if (util::debug_print()) {
      util::debug(util::text("Individuals List -> %S", current_ind.get()).get());
    }
    if (!first_concept) {
      candidate_set = call_method(current_individual, n::individual_set_intersection_of,
                                  candidate_set, current_ind);
      return size(candidate_set.get()) == 0;
    }
    candidate_set = first_candidates(current_individual, current_ind.get(), type.get());
    if (util::debug_print()) {
      util::debug(util::text("Candidate set -> %S", candidate_set.get()).get());
    }
    first_concept = false;
    return size(candidate_set.get()) == 0;
  });
  return candidate_set;
}

// The one place where a concept assertion is accepted: dropped (numeric zero degree), posted
// again (already processed) or queued, keeping the created individual's label in step.
Ref add_assertion_1(P self, P new_ass) {
  Ref degree = call_method(new_ass, n::get_lower_limit);
  if (truth(call_method(degree.get(), n::is_numeric).get()) &&
      truth(call_method(degree.get(), n::is_number_zero).get())) {
    return {};
  }
  if (truth(call_method(self, n::is_assertion_processed, new_ass).get())) {
    if (util::debug_print()) {
      util::debug(
          util::text("Assertion (without the degree): %S already processed", new_ass).get());
    }
    milp::add_new_constraint(milp::of(self).get(), new_ass);
    return {};
  }
  if (util::debug_print()) util::debug(util::text("Adding assertion: %S", new_ass).get());
  core::raise_counter(self, n::num_assertions, 1);
  append(getattr(self, n::assertions).get(), new_ass);

  Ref c = call_method(new_ass, n::get_concept);
  Ref ind = call_method(new_ass, n::get_individual);
  Ref type = getattr(c.get(), n::type);
  if (!check(PyObject_RichCompareBool(type.get(), concepts::concept_type(n::TOP).get(), Py_NE)) ||
      !truth(call_method(ind.get(), n::is_blockable).get())) {
    return {};
  }
  Ref number = call_method(self, n::get_number_from_concept, str(c.get()));
  Ref label = getattr(ind.get(), n::concept_list);
  const bool grows = !has(label.get(), number.get());
  const bool was_blocked = grows && state_is(ind.get(), n::directly_blocked, n::BLOCKED);
  add(label.get(), number.get());
  setattr(ind.get(), n::directly_blocked,
          global_attr(n::CreatedIndividualBlockingType, n::UNCHECKED));
  if (util::debug_print()) {
    Ref name = getattr(ind.get(), n::name);
    util::debug(util::text("Mark node.directly_blocked = %S as unchecked", name.get()).get());
  }
  call_method(self, n::add_individual_to_concept, number, ind);
  if (grows) label_grew(ind.get(), self, was_blocked);
  return {};
}

}  // namespace kb::individuals
