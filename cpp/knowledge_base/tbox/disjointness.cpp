// Disjointness is recorded between atomic concepts only, by name, in t_disjoints; two concepts
// of which one is complex are made disjoint through two fresh atomic concepts including them.
#include "interfaces/util.hpp"
#include "tbox/tbox.hpp"

namespace kb::tbox {

namespace {

void trace_disjoint(P concepts) {
  if (!util::debug_print()) return;
  util::debug(util::text("Disjoint axioms: %S", concepts).get());
}

// fn(first, second) for every pair of positions first < second, in list order.
template <class F>
void for_each_pair(P items, F&& fn) {
  const Py_ssize_t count = size(items);
  for (Py_ssize_t i = 0; i < count; ++i) {
    Ref first = item_at(items, i);
    fn(first.get(), nullptr);
    for (Py_ssize_t j = i + 1; j < count; ++j) fn(first.get(), item_at(items, j).get());
  }
}

}  // namespace

Ref add_atomic_concepts_disjoint(P self, P disjoint_concepts) {
  trace_disjoint(disjoint_concepts);
  for_each_pair(disjoint_concepts, [&](P c1, P c2) {
    if (!c2) {
      call_method(self, n::get_concept, c1);
    } else {
      call_method(self, n::add_mutually_disjoint, c1, c2);
    }
  });
  return {};
}

Ref add_concepts_disjoint_1(P self, P disjoint_concepts) {
  trace_disjoint(disjoint_concepts);
  for_each_pair(disjoint_concepts, [&](P c1, P c2) {
    if (c2) call_method(self, n::add_concepts_disjoint, c1, c2);
  });
  return {};
}

// Disjointness is symmetric, and lazy unfolding posts the exclusion from the entry of whichever
// concept it unfolds: the pair is recorded both ways, or an assertion of c2 alone would never
// meet c1. A concept disjoint with itself shares no individual with itself: it is empty. The
// pair of equal names is recorded like any other, and its exclusion holds the degree at 0.
Ref add_concepts_disjoint_2(P self, P c1, P c2) {
  Ref disjoints = getattr(self, n::t_disjoints);
  axioms::add_under(disjoints.get(), c1, c2);
  axioms::add_under(disjoints.get(), c2, c1);
  return {};
}

Ref add_concepts_disjoint_3(P self, P c, P d) {
  if (axioms::is_atomic(c) && axioms::is_atomic(d)) {
    Ref c_text = str(c);
    call_method(self, n::add_mutually_disjoint, c_text, str(d));
    return {};
  }
  Ref a = call_method(self, n::get_new_atomic_concept);
  Ref b = call_method(self, n::get_new_atomic_concept);
  call_method(self, n::zadeh_implies, c, a);
  call_method(self, n::zadeh_implies, d, b);
  Ref a_text = str(a.get());
  call_method(self, n::add_mutually_disjoint, a_text, str(b.get()));
  return {};
}

Ref add_mutually_disjoint(P self, P c1, P c2) {
  call_method(self, n::add_concepts_disjoint, c1, c2);
  call_method(self, n::add_concepts_disjoint, c2, c1);
  return {};
}

// Fresh names are never registered in atomic_concepts, but each is recorded in t_disjoints. A
// copy made without the ABox counts again from 0 while holding the source's TBox, so a number
// whose name the TBox already knows (a registered atomic concept or a name with disjoint ones)
// is passed over; the counter rises by one for every number tried.
Ref get_new_atomic_concept(P self) {
  Ref prefix = global_attr(n::Concept, n::DEFAULT_NAME);
  Ref atomic_concepts = getattr(self, n::atomic_concepts);
  Ref disjoints = getattr(self, n::t_disjoints);
  Ref name;
  do {
    answer_signals();
    Ref count = getattr(self, n::num_defined_concepts);
    Ref next = check(PyNumber_Add(count.get(), new_int(1).get()));
    setattr(self, n::num_defined_concepts, next);
    name = util::text("%S%S", prefix.get(), next.get());
  } while (has(atomic_concepts.get(), name.get()) || has(disjoints.get(), name.get()));
  return call(global(n::AtomicConcept).get(), name);
}

// The first name is the union of the others, which are pairwise disjoint; the caller's list is
// left holding the members only.
Ref add_disjoint_union_concept(P self, P disjoint_union_concepts) {
  const Py_ssize_t count = size(disjoint_union_concepts);
  if (count < 2) return {};
  Ref name1 = item_at(disjoint_union_concepts, 0);
  if (count == 2) {
    Ref c2 = call_method(self, n::get_concept, item_at(disjoint_union_concepts, 1));
    call_method(self, n::define_concept, name1, c2);
    return {};
  }
  Ref big_or;
  for (Py_ssize_t i = 1; i < count; ++i) {
    Ref ci = call_method(self, n::get_concept, item_at(disjoint_union_concepts, i));
    if (big_or) {
      big_or = call(global_attr(n::OperatorConcept, n::or_).get(), big_or, ci);
    } else {
      big_or = std::move(ci);
    }
  }
  call_method(self, n::define_concept, name1, big_or);
  check(PySequence_DelItem(disjoint_union_concepts, 0));
  call_method(self, n::add_atomic_concepts_disjoint, disjoint_union_concepts);
  return {};
}

}  // namespace kb::tbox
