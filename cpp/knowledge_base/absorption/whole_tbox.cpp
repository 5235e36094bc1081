// Without absorption every concept axiom becomes an inclusion of t_G, applied to every
// individual.
#include "absorption/absorption.hpp"
#include "absorption/reapplication.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::absorption {

namespace {

// t_G grows by the entries whose text it does not hold yet: a knowledge base solved again holds
// each once, and keeps what an earlier preparation with absorption entered that no axiom map
// holds (the inclusion C isA A of a definition A = C kept as its two inclusions).
struct Entries {
  P self;
  Ref t_G = getattr(self, n::t_G);
  Ref texts = texts_of(t_G.get());

  static Ref texts_of(P entries) {
    Ref held = new_set();
    for_each(entries, [&](P gci) { set_add(held.get(), str(gci).get()); });
    return held;
  }

  Ref concept_of(P name) const { return call_method(self, n::get_concept, name); }

  void enter(P gci) const {
    Ref text = str(gci);
    if (has(texts.get(), text.get())) return;
    set_add(texts.get(), text.get());
    append(t_G.get(), gci);
  }

  void add(P subsumer, P subsumed, P degree, P type) const {
    Ref gci = call(global(n::GeneralConceptInclusion).get(), subsumer, subsumed, degree, type);
    enter(gci.get());
  }

  // subsumed ⊑ subsumer in degree one, Łukasiewicz.
  void add_full(P subsumer, P subsumed) const {
    Ref one = call(global_attr(n::DegreeNumeric, n::get_one).get());
    Ref lukasiewicz = global_attr(n::LogicOperatorType, n::LUKASIEWICZ);
    add(subsumer, subsumed, one.get(), lukasiewicz.get());
  }
};

// fn(key, member) over a map of sets, keys in insertion order.
template <class F>
void for_each_pair(P self, P map, F&& fn) {
  Ref axioms = getattr(self, map);
  for_each(axioms.get(), [&](P key) {
    Ref members = get_item(axioms.get(), key);
    for_each(members.get(), [&](P member) { fn(key, member); });
  });
}

void primitive_definitions(const Entries& e, P map) {
  for_each_pair(e.self, map, [&](P a, P pcd) {
    Ref definition = call_method(pcd, n::get_definition);
    Ref number = call_method(pcd, n::get_degree);
    Ref degree = call(global_attr(n::DegreeNumeric, n::get_degree).get(), number);
    Ref type = call_method(pcd, n::get_type);
    e.add(definition.get(), e.concept_of(a).get(), degree.get(), type.get());
  });
}

void stored_inclusions(const Entries& e, P map) {
  for_each_pair(e.self, map, [&](P, P gci) { e.enter(gci); });
}

}  // namespace

Ref represent_tbox_with_gcis(P self) {
  const Entries e{self};
  // Equivalences of complex concepts go through the intake first, once, so that both
  // inclusions are read below whichever map the intake files them in (an atomic side makes one
  // of them an inclusion of that concept).
  Ref equivalences = getattr(self, n::axioms_C_equiv_D);
  for_each(equivalences.get(), [&](P ce) {
    Ref c1 = call_method(ce, n::get_c1);
    Ref c2 = call_method(ce, n::get_c2);
    call_method(self, n::define_equivalent_concepts, c1, c2);
  });
  call_method(equivalences.get(), n::clear);
  // get_concept registers a name it does not know: b before a, as the entry reads
  for_each_pair(self, n::t_synonyms, [&](P a, P b) {
    Ref subsumer = e.concept_of(b);
    Ref subsumed = e.concept_of(a);
    e.add_full(subsumer.get(), subsumed.get());
  });
  primitive_definitions(e, n::axioms_A_is_a_B);
  for_each_pair(self, n::axioms_A_equiv_C, [&](P a, P c) {
    e.add_full(e.concept_of(a).get(), c);
    e.add_full(c, e.concept_of(a).get());
  });
  primitive_definitions(e, n::axioms_A_is_a_C);
  stored_inclusions(e, n::axioms_C_is_a_A);
  stored_inclusions(e, n::axioms_C_is_a_D);
  for_each_pair(self, n::t_disjoints, [&](P a, P b) {
    Ref bottom = call(global_attr(n::TruthConcept, n::get_bottom).get());
    Ref first = e.concept_of(a);
    Ref second = e.concept_of(b);
    Ref conjunction = call(global_attr(n::OperatorConcept, n::goedel_and).get(), first, second);
    e.add_full(bottom.get(), conjunction.get());
  });
  apply_inclusions(self);
  call_method(self, n::solve_domain_and_range_axioms);
  return {};
}

}  // namespace kb::absorption
