// The axioms no absorption took, entered into t_G in implication form: ⊤ ⊑ (C → D).
#include "absorption/absorption.hpp"
#include "absorption/reapplication.hpp"
#include "interfaces/concepts.hpp"
#include "runtime/containers.hpp"

namespace kb::absorption {

namespace {

Ref new_gci(P subsumer, P subsumed, P degree, P type) {
  return call(global(n::GeneralConceptInclusion).get(), subsumer, subsumed, degree, type);
}

// The entry for C ⊑ D of type t and degree l, whose subsumed concept is not top; Zadeh keeps a
// Łukasiewicz implication in full degree.
Ref implication_form(P c, P d, P l, P t) {
  Ref top = call(global_attr(n::TruthConcept, n::get_top).get());
  P implication = n::lukasiewicz_implies;
  Ref degree = Ref::borrow(l);
  if (logic_type_is(t, n::GOEDEL)) {
    implication = n::goedel_implies;
  } else if (logic_type_is(t, n::KLEENE_DIENES)) {
    implication = n::kleene_dienes_implies;
  } else if (!logic_type_is(t, n::LUKASIEWICZ)) {
    degree = call(global_attr(n::DegreeNumeric, n::get_one).get());
  }
  Ref conc = call(global_attr(n::ImpliesConcept, implication).get(), c, d);
  return new_gci(conc.get(), top.get(), degree.get(), t);
}

// An axiom that an earlier preparation entered already is not entered twice.
void enter(P self, P gci) {
  if (entered_before(self, gci)) return;
  append(getattr(self, n::t_G).get(), gci);
}

template <class F>
void for_each_member(P self, P map, F&& fn) {
  Ref axioms = getattr(self, map);
  for_each(axioms.get(), [&](P key) {
    Ref members = get_item(axioms.get(), key);
    for_each(members.get(), fn);
  });
}

}  // namespace

Ref exit_condition(P self) {
  if (util::debug_print()) util::banner("Exit condition");
  for (P map : {n::axioms_A_is_a_B, n::axioms_A_is_a_C}) {
    for_each_member(self, map, [&](P pcd) { call_method(self, n::exit_condition_A_is_a_X, pcd); });
  }
  for (P map : {n::axioms_C_is_a_A, n::axioms_C_is_a_D}) {
    for_each_member(self, map, [&](P gci) { call_method(self, n::exit_condition_C_is_a_X, gci); });
  }
  return {};
}

namespace {

// The entry of t_G that C isA D stands for where no absorption takes it.
Ref leftover_gci_form(P gci) {
  Ref c = call_method(gci, n::get_subsumed);
  Ref d = call_method(gci, n::get_subsumer);
  if (concepts::type_is(c.get(), n::TOP)) return Ref::borrow(gci);
  Ref t = call_method(gci, n::get_type);
  Ref l = call_method(gci, n::get_degree);
  return implication_form(c.get(), d.get(), l.get(), t.get());
}

}  // namespace

Ref exit_condition_C_is_a_X(P self, P gci) {
  enter(self, leftover_gci_form(gci).get());
  return {};
}

namespace {

// The entry of t_G that A isA C stands for where no absorption takes it.
Ref leftover_form(P self, P pcd) {
  Ref a = call_method(self, n::get_concept, call_method(pcd, n::get_defined_concept));
  Ref c = call_method(pcd, n::get_definition);
  Ref t = call_method(pcd, n::get_type);
  Ref number = call_method(pcd, n::get_degree);
  Ref degree = call(global_attr(n::DegreeNumeric, n::get_degree).get(), number);
  Ref inclusion = new_gci(c.get(), a.get(), degree.get(), t.get());
  if (concepts::type_is(a.get(), n::TOP)) return inclusion;
  Ref type = call_method(inclusion.get(), n::get_type);
  Ref l = call_method(inclusion.get(), n::get_degree);
  return implication_form(a.get(), c.get(), l.get(), type.get());
}

}  // namespace

Ref exit_condition_A_is_a_X(P self, P pcd) {
  enter(self, leftover_form(self, pcd).get());
  return {};
}

bool entered_as_leftover(P self, P axiom) {
  if (size(getattr(self, n::t_G).get()) == 0) return false;
  const bool gci = is_instance(axiom, global(n::GeneralConceptInclusion).get());
  return entered_before(self, (gci ? leftover_gci_form(axiom) : leftover_form(self, axiom)).get());
}

}  // namespace kb::absorption
