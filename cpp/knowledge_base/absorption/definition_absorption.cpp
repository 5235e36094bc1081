// Definition absorption: C ⊑ A together with A ⊑ C becomes the definition A = C, unfolded lazily.
#include "absorption/absorption.hpp"
#include "interfaces/concepts.hpp"
#include "interfaces/logic.hpp"
#include "runtime/containers.hpp"

namespace kb::absorption {

namespace {

bool differs(P x, P y) {
  return check(PyObject_RichCompareBool(x, y, Py_NE));
}

// Inclusions stored under the name in the map; none for a missing key.
Py_ssize_t stored_count(P self, P map, P name) {
  Ref found = get_or_none(getattr(self, map).get(), name);
  return is_none(found) ? 0 : size(found.get());
}

// Whether lazy unfolding keeps an inclusion of A other than pcd: A = C beside A isA X would lose
// C isA X.
bool other_inclusion_kept(P self, P a, P pcd) {
  Ref kept = get_or_none(getattr(self, n::t_inclusions).get(), a);
  return !is_none(kept) && any_of(kept.get(), [&](P other) { return differs(other, pcd); });
}

bool has_key(P self, P map, P name) {
  return contains(getattr(self, map).get(), name);
}

void define(P self, P a, P conc) {
  set_item(getattr(self, n::t_definitions).get(), a, conc);
}

// Whether an inclusion may be one half of a definition A = C: in classical logic any of a degree
// above 0; otherwise only one that reads as A <= C (or C <= A): the full degree and an
// implication other than Kleene-Dienes and Zadeh's.
bool definition_half(P number, P implication) {
  if (logic_is(n::CLASSICAL)) return holds_classically(number);
  return is_one(number) && !logic_type_is(implication, n::ZADEH) &&
         !logic_type_is(implication, n::KLEENE_DIENES);
}

bool numeric(P degree) {
  return truth(call_method(degree, n::is_numeric).get());
}

bool gci_half(P gci) {
  Ref d = call_method(gci, n::get_degree);
  if (!numeric(d.get())) return false;
  Ref number = call_method(d.get(), n::get_numerical_value);
  return definition_half(number.get(), call_method(gci, n::get_type).get());
}

bool pcd_half(P pcd) {
  return definition_half(call_method(pcd, n::get_degree).get(),
                         call_method(pcd, n::get_type).get());
}

// Lazy unfolding carries the disjointness of A only from an assertion of A: of two disjoint
// concepts at most one may be defined.
bool disjoint_with_defined(P self, P a) {
  return truth(call_method(self, n::disjoint_with_defined_concept, a).get());
}

thread_local GivenUpDefinitions* innermost = nullptr;

// Whether definition absorption may make `a` a definition: it is none yet, and the absorption
// path under way did not give it up.
bool definable(P self, P a) {
  return !has_key(self, n::t_definitions, a) && !GivenUpDefinitions::holds(self, a);
}

bool is_conjunction(P c) {
  return concepts::type_is(c, n::AND) || concepts::type_is(c, n::GOEDEL_AND) ||
         concepts::type_is(c, n::LUKASIEWICZ_AND);
}

// The inclusions of `a` stored since the last preparation (each implied by its definition now
// kept) are filed for lazy unfolding beside it, as on the lazy path: left in their maps, no
// absorption would take them from a defined name, and each would be applied to every individual.
void file_implied_inclusions(P self, P a) {
  for (P map_name : {n::axioms_A_is_a_B, n::axioms_A_is_a_C}) {
    Ref map = getattr(self, map_name);
    Ref stored = get_or_none(map.get(), a);
    if (is_none(stored)) continue;
    for_each(check(PySequence_List(stored.get())).get(), [&](P pcd) {
      call_method(self, n::add_axiom_to_inc, a, pcd);
      call_method(self, n::remove_A_is_a_X, a, pcd, map.get());
    });
  }
}

}  // namespace

GivenUpDefinitions::GivenUpDefinitions(P kb) : kb_(kb), names_(new_set()), outer_(innermost) {
  innermost = this;
}

GivenUpDefinitions::~GivenUpDefinitions() {
  innermost = outer_;
}

void GivenUpDefinitions::add(P name) {
  set_add(names_.get(), name);
}

bool GivenUpDefinitions::holds(P kb, P name) {
  for (const GivenUpDefinitions* g = innermost; g; g = g->outer_) {
    if (g->kb_ == kb) return has(g->names_.get(), name);
  }
  return false;
}

// A = C makes A isA X hold wherever X is C or a conjunct of C: at any degree and for every
// implication that reads a full inclusion as A <= X, that is every one but Kleene-Dienes.
bool implied_by_definition(P pcd, P conc) {
  if (logic_type_is(call_method(pcd, n::get_type).get(), n::KLEENE_DIENES)) return false;
  Ref x = str(call_method(pcd, n::get_definition).get());
  if (equal(x.get(), str(conc).get())) return true;
  return is_conjunction(conc) && any_of(getattr(conc, n::concepts).get(), [&](P operand) {
           return equal(str(operand).get(), x.get());
         });
}

// The inclusions stated since the last preparation, and those an earlier one filed for lazy
// unfolding (an absorbed disjointness, say): a definition taking the lazy path would lose both.
bool only_implied_inclusions(P self, P name, P conc) {
  for (P map : {n::axioms_A_is_a_B, n::axioms_A_is_a_C, n::t_inclusions}) {
    Ref stored = get_or_none(getattr(self, map).get(), name);
    if (is_none(stored)) continue;
    if (!all_of(stored.get(), [&](P pcd) { return implied_by_definition(pcd, conc); })) {
      return false;
    }
  }
  return true;
}

// Before the equivalences are taken apart into their two inclusions, each A = C that lazy
// unfolding would keep as a definition is kept as one: A has no other equivalence, neither A nor
// a synonym has an inclusion that the definition does not imply, and A is not disjoint with a
// defined concept. A definition found on a cycle is turned back into its inclusions at the end.
Ref keep_definitions(P self) {
  Ref equivalences = getattr(self, n::axioms_A_equiv_C);
  Ref synonyms = getattr(self, n::t_synonyms);
  for_each(check(PySequence_List(equivalences.get())).get(), [&](P a) {
    Ref concs = get_item(equivalences.get(), a);
    if (size(concs.get()) != 1) return;
    Ref conc = item_at(check(PySequence_List(concs.get())).get(), 0);
    if (has_key(self, n::t_definitions, a) || has_key(self, n::t_inclusions, a)) return;
    Ref names = synonym_class(synonyms.get(), a);
    const bool kept = all_of(names.get(), [&](P name) {
      if (!equal(name, a) && has(equivalences.get(), name)) return false;
      return only_implied_inclusions(self, name, conc.get());
    });
    if (!kept || disjoint_with_defined(self, a) || synonym_has_inclusion(self, a)) return;
    define(self, a, conc.get());
    check(PyObject_DelItem(equivalences.get(), a));
    file_implied_inclusions(self, a);
    debug_trace("Definition kept: %S = %S", a, conc.get());
  });
  return {};
}

Ref definition_absorption(P self, P gci) {
  Ref a = str(call_method(gci, n::get_subsumer).get());
  Ref aux = str(call_method(gci, n::get_subsumed).get());
  if (!gci_half(gci)) return py_bool(false);
  Ref subsumed = call_method(gci, n::get_subsumed);
  // first: a candidate of axioms_A_is_a_C; otherwise one kept for lazy unfolding
  auto absorbed = [&](P pcd, bool first) {
    Ref conc = call_method(pcd, n::get_definition);
    if (differs(subsumed.get(), conc.get()) || !pcd_half(pcd)) return false;
    if (!definable(self, a.get())) return false;
    if (first) {
      if (has_key(self, n::t_inclusions, a.get())) return false;
    } else if (stored_count(self, n::t_inclusions, a.get()) > 1) {
      return false;
    }
    if (disjoint_with_defined(self, a.get())) return false;
    if (synonym_has_inclusion(self, a.get())) return false;
    define(self, a.get(), conc.get());
    if (first) {
      call_method(self, n::remove_A_is_a_X, a, pcd, Py_False);
    } else {
      call_method(self, n::remove_A_is_a_X, a, pcd, getattr(self, n::t_inclusions));
    }
    call_method(self, n::remove_C_is_a_A, aux, gci);
    debug_trace("Definition Absorbed: %S = %S", a.get(), conc.get());
    return true;
  };
  Ref candidates = get_or_none(getattr(self, n::axioms_A_is_a_C).get(), a.get());
  if (!is_none(candidates) &&
      any_of(candidates.get(), [&](P pcd) { return absorbed(pcd, true); })) {
    return py_bool(true);
  }
  if (!has_key(self, n::t_inclusions, a.get())) return py_bool(false);
  Ref kept = get_item(getattr(self, n::t_inclusions).get(), a.get());
  return py_bool(any_of(kept.get(), [&](P pcd) { return absorbed(pcd, false); }));
}

Ref definition_absorption_to_do(P self, P pcd) {
  Ref a = call_method(pcd, n::get_defined_concept);
  if (!pcd_half(pcd)) return py_bool(false);
  Ref conc = call_method(pcd, n::get_definition);
  Ref key = str(conc.get());
  if (!has_key(self, n::axioms_C_is_a_A, key.get())) return py_bool(false);
  Ref candidates = get_item(getattr(self, n::axioms_C_is_a_A).get(), key.get());
  const bool done = any_of(candidates.get(), [&](P gci) {
    if (differs(call_method(gci, n::get_subsumed).get(), conc.get())) return false;
    if (differs(str(call_method(gci, n::get_subsumer).get()).get(), a.get())) return false;
    if (!gci_half(gci)) return false;
    if (!definable(self, a.get())) return false;
    if (other_inclusion_kept(self, a.get(), pcd)) return false;
    if (disjoint_with_defined(self, a.get())) return false;
    if (synonym_has_inclusion(self, a.get())) return false;
    define(self, a.get(), conc.get());
    remove_if_still_stored(self, a.get(), pcd, n::axioms_to_do_A_is_a_C);
    remove_if_still_stored(self, a.get(), pcd, n::t_inclusions);
    call_method(self, n::remove_C_is_a_A, key, gci);
    debug_trace("Definition Absorbed: %S = %S", a.get(), conc.get());
    return true;
  });
  return py_bool(done);
}

}  // namespace kb::absorption
