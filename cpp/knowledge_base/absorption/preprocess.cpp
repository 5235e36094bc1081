// The TBox preprocessing driver: without absorption the whole TBox becomes general concept
// inclusions; a TBox already lazily unfoldable is copied into the definitions and inclusions;
// any other is transformed, absorbed axiom by axiom, and what is left applied to every individual.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "absorption/absorption.hpp"
#include "absorption/reapplication.hpp"
#include "core/core.hpp"
#include "interfaces/util.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::absorption {

namespace {

void trace(const char* text) {
  if (util::debug_print()) util::debug(new_str(text).get());
}

Py_ssize_t size_of(P self, P attribute) {
  return size(getattr(self, attribute).get());
}

Py_ssize_t named_individuals(P self) {
  Ref values = call_method(getattr(self, n::individuals).get(), n::values);
  Ref created = global(n::CreatedIndividual);
  Py_ssize_t count = 0;
  for_each(values.get(), [&](P ind) { count += is_instance(ind, created.get()) ? 0 : 1; });
  return count;
}

// The ontology summary that the statistics report prints, from the state at entry.
Ref summary(P self) {
  const Py_ssize_t classes = size_of(self, n::atomic_concepts);
  const Py_ssize_t object_properties = size_of(self, n::abstract_roles);
  const Py_ssize_t data_properties = size_of(self, n::concrete_roles);
  const Py_ssize_t individuals = named_individuals(self);
  const Py_ssize_t inclusions =
      size_of(self, n::axioms_A_is_a_B) + size_of(self, n::axioms_A_is_a_C);
  const Py_ssize_t equivalences = size_of(self, n::axioms_A_equiv_C) + size_of(self, n::t_synonyms);
  Ref domains = call_method(self, n::get_number_of_domain_restrictions);
  Ref ranges = call_method(self, n::get_number_of_range_restrictions);
  const Py_ssize_t gcis = size_of(self, n::axioms_C_is_a_A) + size_of(self, n::axioms_C_is_a_D) +
                          size_of(self, n::axioms_C_equiv_D);
  const Py_ssize_t disjoints = size_of(self, n::t_disjoints);
  return util::text(
      "\nclasses = %zd\nobject properties = %zd\ndata properties = %zd\nindividuals = %zd\n"
      "axioms_A_is_a_C = %zd\naxioms_A_equiv_C = %zd\ndomain restrictions = %S\n"
      "range restrictions = %S\nGCIs = %zd\ndisjoint concepts = %zd",
      classes, object_properties, data_properties, individuals, inclusions, equivalences,
      domains.get(), ranges.get(), gcis, disjoints);
}

// fn(key, member) for every member of every set of an axiom map, keys in insertion order.
template <class F>
void for_each_axiom(P map, F&& fn) {
  for_each(map, [&](P key) {
    Ref members = get_item(map, key);
    for_each(members.get(), [&](P member) { fn(key, member); });
  });
}

// c with nested connectives of its own kind spliced into one n-ary concept: (A and B) and C
// becomes A and B and C, which every logic here reads alike (the connectives are associative),
// so that the absorptions see every operand. c itself when nothing is nested.
Ref flattened(P c) {
  const Deeper level(" while flattening a concept");
  Ref type = getattr(c, n::type);
  P constructor = conjunction_constructor(type.get());
  if (!constructor) constructor = disjunction_constructor(type.get());
  if (!constructor) return Ref::borrow(c);
  Ref operands = new_list();
  bool nested = false;
  for_each(getattr(c, n::concepts).get(), [&](P x) {
    if (!equal(getattr(x, n::type).get(), type.get())) {
      list_append(operands.get(), x);
      return;
    }
    nested = true;
    Ref inner = flattened(x);
    for_each(getattr(inner.get(), n::concepts).get(), [&](P y) { list_append(operands.get(), y); });
  });
  if (!nested) return Ref::borrow(c);
  return apply(n::OperatorConcept, constructor, operands.get());
}

// A clone of the axiom with its concepts flattened; `key` becomes the text of a general
// inclusion's subsumed concept, the key its maps file it under.
Ref flattened_clone(P axiom, Ref& key) {
  if (!is_instance(axiom, global(n::GeneralConceptInclusion).get())) {
    Ref definition = call_method(axiom, n::get_definition);
    Ref flat = flattened(definition.get());
    if (flat.get() == definition.get()) return call_method(axiom, n::clone);
    Ref defined = call_method(axiom, n::get_defined_concept);
    Ref type = call_method(axiom, n::get_type);
    Ref degree = call_method(axiom, n::get_degree);
    return call(global(n::PrimitiveConceptDefinition).get(), defined, flat, type, degree);
  }
  Ref subsumer = call_method(axiom, n::get_subsumer);
  Ref subsumed = call_method(axiom, n::get_subsumed);
  Ref flat_subsumer = flattened(subsumer.get());
  Ref flat_subsumed = flattened(subsumed.get());
  if (flat_subsumer.get() == subsumer.get() && flat_subsumed.get() == subsumed.get()) {
    return call_method(axiom, n::clone);
  }
  key = str(flat_subsumed.get());
  Ref degree = call_method(axiom, n::get_degree);
  Ref type = call_method(axiom, n::get_type);
  return call(global(n::GeneralConceptInclusion).get(), flat_subsumer, flat_subsumed, degree, type);
}

// A new map with the same keys in the same order, each holding a new set of clones, their
// connectives flattened (a general inclusion whose subsumed concept changes moves to its new key).
Ref cloned(P map) {
  Ref copy = new_dict();
  for_each(map, [&](P key) {
    for_each(get_item(map, key).get(), [&](P axiom) {
      Ref new_key = Ref::borrow(key);
      Ref clone = flattened_clone(axiom, new_key);
      Ref members = get_or_none(copy.get(), new_key.get());
      if (is_none(members)) {
        members = new_set();
        set_item(copy.get(), new_key.get(), members.get());
      }
      set_add(members.get(), clone.get());
    });
  });
  return copy;
}

void clone_into(P self, P target, P source) {
  setattr(self, target, cloned(getattr(self, source).get()));
}

void clear(P self, P attribute) {
  call_method(getattr(self, attribute).get(), n::clear);
}

void lazy_unfoldable_path(P self) {
  trace("Already lazy unfoldable");
  setattr(self, n::lazy_unfoldable, Py_True);
  Ref definitions = getattr(self, n::t_definitions);
  for_each_axiom(getattr(self, n::axioms_A_equiv_C).get(),
                 [&](P a, P c) { set_item(definitions.get(), a, c); });
  // An earlier preparation that absorbed the TBox left in t_G, for every individual, what no
  // absorption took: filed for lazy unfolding as well, it would be posted a second time on the
  // individuals that carry its name.
  for (P map : {n::axioms_A_is_a_C, n::axioms_A_is_a_B}) {
    for_each_axiom(getattr(self, map).get(), [&](P a, P pcd) {
      if (!entered_as_leftover(self, pcd)) call_method(self, n::add_axiom_to_inc, a, pcd);
    });
  }
  unfold_new_entries(self);
  call_method(self, n::solve_domain_and_range_axioms);
}

bool to_do_left(P self) {
  for (P map : {n::axioms_to_do_A_is_a_C, n::axioms_to_do_C_is_a_A, n::axioms_to_do_C_is_a_D}) {
    if (size_of(self, map) != 0) return true;
  }
  return false;
}

// Passes until one writes nothing for the next: each treats what the previous one produced.
void transformation_loop(P self) {
  while (to_do_left(self)) {
    call_method(self, n::gci_transformations_A_is_a_C);
    call_method(self, n::gci_transformations_C_is_a_A);
    call_method(self, n::gci_transformations_C_is_a_D);
    clone_into(self, n::axioms_to_do_A_is_a_C, n::axioms_to_do_tmp_A_is_a_C);
    clone_into(self, n::axioms_to_do_C_is_a_A, n::axioms_to_do_tmp_C_is_a_A);
    clone_into(self, n::axioms_to_do_C_is_a_D, n::axioms_to_do_tmp_C_is_a_D);
    clear(self, n::axioms_to_do_tmp_A_is_a_C);
    clear(self, n::axioms_to_do_tmp_C_is_a_A);
    clear(self, n::axioms_to_do_tmp_C_is_a_D);
  }
}

// The definition of `a` given up for its two inclusions, A isA C and C isA A, filed as the
// equivalence of a definition not kept is, for the absorptions to take as any other.
void give_up(P self, GivenUpDefinitions& given_up, P definitions, P a, const char* what) {
  Ref c = get_item(definitions, a);
  check(PyObject_DelItem(definitions, a));
  given_up.add(a);
  Ref atomic = call(global(n::AtomicConcept).get(), a);
  call_method(self, n::define_equivalent_concepts, atomic, c);
  if (util::debug_print()) {
    util::debug(util::text("%s kept as inclusions: %S = %S", what, a, c.get()).get());
  }
}

// Definitions that lazy unfolding cannot carry are given up: one on a cycle, and one of
// `uncarried_definitions`. Giving one up files an inclusion under its name, which can leave a
// definition of a synonym uncarried in turn. Whether any was given up.
bool break_definitions(P self, GivenUpDefinitions& given_up) {
  Ref definitions = getattr(self, n::t_definitions);
  Ref cyclic = cyclic_definitions(self, definitions.get(), false, {n::t_inclusions});
  bool broken = false;
  for_each(check(PySequence_List(definitions.get())).get(), [&](P a) {
    if (!has(cyclic.get(), a)) return;
    give_up(self, given_up, definitions.get(), a, "Cyclic definition");
    broken = true;
  });
  while (true) {
    Ref uncarried = uncarried_definitions(self, definitions.get());
    if (size(uncarried.get()) == 0) break;
    for_each(uncarried.get(),
             [&](P a) { give_up(self, given_up, definitions.get(), a, "Definition"); });
    broken = true;
  }
  return broken;
}

// Steps 2 to 7 of the absorption path on what the axiom maps hold: the transformation loop over
// clones of them, then the partition loops. Run again after a definition is given up, it offers
// the definition's two inclusions to the absorptions as any inclusion stated so, and what an
// earlier run left in the maps once more (what the definition kept from its own absorption).
void absorb_stored_axioms(P self) {
  setattr(self, n::axioms_to_do_A_is_a_B, new_dict());
  clone_into(self, n::axioms_to_do_A_is_a_C, n::axioms_A_is_a_C);
  clone_into(self, n::axioms_to_do_C_is_a_A, n::axioms_C_is_a_A);
  clone_into(self, n::axioms_to_do_C_is_a_D, n::axioms_C_is_a_D);
  clear(self, n::axioms_A_is_a_C);
  clear(self, n::axioms_C_is_a_A);
  clear(self, n::axioms_C_is_a_D);
  setattr(self, n::axioms_to_do_tmp_A_is_a_C, new_dict());
  setattr(self, n::axioms_to_do_tmp_C_is_a_A, new_dict());
  setattr(self, n::axioms_to_do_tmp_C_is_a_D, new_dict());
  transformation_loop(self);
  for (P loop : {n::partition_loop_A_is_a_B, n::partition_loop_A_is_a_C, n::partition_loop_C_is_a_A,
                 n::partition_loop_C_is_a_D, n::partition_loop_to_do_A_is_a_B,
                 n::partition_loop_to_do_A_is_a_C}) {
    call_method(self, loop);
  }
}

// The inverse roles recorded, as (role, inverse) pairs.
Ref inverse_pairs(P self) {
  Ref pairs = new_set();
  Ref inverses = getattr(self, n::inverse_roles);
  for_each(inverses.get(), [&](P role) {
    for_each(get_item(inverses.get(), role).get(), [&](P inverse) {
      Ref pair = check(PyTuple_Pack(2, role, inverse));
      set_add(pairs.get(), pair.get());
    });
  });
  return pairs;
}

void absorption_path(P self) {
  // nominal absorption may make an inverse role after the role box was closed: the role
  // assertions made before then get their inverse edges below
  Ref inverses_before = inverse_pairs(self);
  keep_definitions(self);
  call_method(self, n::add_axioms_to_tg);
  GivenUpDefinitions given_up(self);
  absorb_stored_axioms(self);
  // each round gives up at least one name for good, so the rounds end
  while (break_definitions(self, given_up)) absorb_stored_axioms(self);
  if (!equal(inverse_pairs(self).get(), inverses_before.get())) {
    // the role box is closed again for the new inverse roles: their inclusions and
    // transitivity, the inverse edges of the role assertions, and the role-parent closure
    call_method(self, n::solve_inverse_roles);
    call_method(self, n::solve_role_inclusion_axioms);
  }
  call_method(self, n::exit_condition);
  apply_inclusions(self);
  unfold_new_entries(self);
  call_method(self, n::solve_domain_and_range_axioms);
}

// What a pass step does with an axiom that its transformation left as it was.
enum class Refile : std::uint8_t { AIsAC, CIsAA, CIsAD };

void refile(P self, P tau, Refile kind) {
  if (kind == Refile::AIsAC) {
    Ref a = call_method(tau, n::get_defined_concept);
    call_method(self, n::add_axiom_to_A_is_a_C, a, tau, getattr(self, n::axioms_A_is_a_C));
    return;
  }
  Ref subsumer = call_method(tau, n::get_subsumer);
  Ref subsumed = call_method(tau, n::get_subsumed);
  Ref degree = call_method(tau, n::get_degree);
  Ref logic_type = call_method(tau, n::get_type);
  P method = kind == Refile::CIsAA ? n::add_axiom_to_C_is_a_A : n::add_axiom_to_C_is_a_D;
  call_method(self, method, subsumer, subsumed, degree, logic_type);
}

bool transformed(P self, P tau, Refile kind) {
  if (kind == Refile::AIsAC) return truth(call_method(self, n::gci_transformation, tau).get());
  P atomic = kind == Refile::CIsAA ? Py_True : Py_False;
  return truth(call_method(self, n::gci_transformation, tau, atomic).get());
}

// The to-do map itself is walked: the transformations write only to the next-pass maps.
void transformation_step(P self, const char* name, P to_do, Refile kind) {
  if (util::debug_print()) util::banner(name);
  Ref map = getattr(self, to_do);
  Ref sets = call_method(map.get(), n::values);
  for_each(sets.get(), [&](P members) {
    Ref axioms = check(PySequence_List(members));
    for_each(axioms.get(), [&](P tau) {
      if (!transformed(self, tau, kind)) refile(self, tau, kind);
    });
  });
}

// One absorption tried on an axiom: the method, and the flag passed after the axiom if any.
struct Attempt {
  P method;
  P atomic = nullptr;
};

bool absorbed(P self, P tau, std::initializer_list<Attempt> attempts) {
  // What an earlier preparation left in t_G holds there on every individual: absorbed now (what
  // kept it from an absorption then, a definition, may be gone) it would hold twice, its rows
  // posted again on the individuals that carry its name. It stays a leftover.
  if (entered_as_leftover(self, tau)) return false;
  for (const Attempt& attempt : attempts) {
    Ref result = attempt.atomic ? call_method(self, attempt.method, tau, attempt.atomic)
                                : call_method(self, attempt.method, tau);
    if (truth(result.get())) return true;
  }
  return false;
}

// The absorptions may change the walked map: its keys and sets are taken now, the members of
// each set when it is reached. Returns the map walked.
Ref partition_loop(P self, P walked, std::initializer_list<Attempt> attempts) {
  Ref map = getattr(self, walked);
  Ref copy = call(reinterpret_cast<P>(&PyDict_Type), map);
  Ref sets = call_method(copy.get(), n::values);
  for_each(sets.get(), [&](P members) {
    Ref axioms = check(PySequence_List(members));
    for_each(axioms.get(), [&](P tau) { absorbed(self, tau, attempts); });
  });
  return map;
}

// y in the set of x in `links`, and x in the set of y, each set made at its first name.
void link_both_ways(P links, P x, P y) {
  for (auto [from, to] : {std::pair{x, y}, std::pair{y, x}}) {
    Ref linked = get_or_none(links, from);
    if (is_none(linked)) {
      linked = new_set();
      set_item(links, from, linked.get());
    }
    set_add(linked.get(), to);
  }
}

}  // namespace

// The name with every name reached from it through the synonym map, read both ways (lazy
// unfolding takes a pair from either name), itself included.
Ref synonym_class(P synonyms, P name) {
  Ref links = new_dict();  // name -> the names paired with it, either way
  for_each(synonyms, [&](P x) {
    for_each(get_item(synonyms, x).get(), [&](P y) { link_both_ways(links.get(), x, y); });
  });
  Ref names = new_set();
  set_add(names.get(), name);
  std::vector<Ref> pending;
  pending.push_back(Ref::borrow(name));
  while (!pending.empty()) {
    Ref next = std::move(pending.back());
    pending.pop_back();
    Ref reached = get_or_none(links.get(), next.get());
    if (is_none(reached)) continue;
    for_each(reached.get(), [&](P other) {
      if (has(names.get(), other)) return;
      set_add(names.get(), other);
      pending.push_back(Ref::borrow(other));
    });
  }
  return names;
}

bool synonym_has_inclusion(P self, P a) {
  Ref names = synonym_class(getattr(self, n::t_synonyms).get(), a);
  Ref kept = getattr(self, n::t_inclusions);
  return any_of(names.get(), [&](P name) { return !equal(name, a) && has(kept.get(), name); });
}

// A defined concept is unfolded only where it or a synonym is asserted, never where its definition
// alone puts an individual in it; and what is filed under a name of its synonym class is posted
// only where that class is unfolded. So a definition is carried only while
// - no synonym of its name has an inclusion kept for lazy unfolding;
// - its class is disjoint neither with itself (it is then empty, which the definition does not say)
//   nor with another class holding a definition kept before it (a disjointness is posted only where
//   one of its two classes is unfolded).
// The names with an entry in `defined`, in its order, whose definitions are not carried. Each
// synonym class is found once, and stands for its members by the name it was found from.
Ref uncarried_definitions(P self, P defined) {
  Ref synonyms = getattr(self, n::t_synonyms);
  Ref representative = new_dict();  // name -> the name its class was found from
  auto class_of = [&](P name) {
    Ref found = get_or_none(representative.get(), name);
    if (!is_none(found)) return found;
    Ref names = synonym_class(synonyms.get(), name);
    for_each(names.get(), [&](P member) { set_item(representative.get(), member, name); });
    return Ref::borrow(name);
  };
  Ref with_definition = new_set();
  for_each(defined, [&](P a) { set_add(with_definition.get(), class_of(a).get()); });
  // class -> the classes it is disjoint with, whichever side recorded the pair; only between
  // classes that hold a definition
  Ref disjoint = new_dict();
  Ref disjoints = getattr(self, n::t_disjoints);
  for_each(disjoints.get(), [&](P x) {
    Ref cx = class_of(x);
    if (!has(with_definition.get(), cx.get())) return;
    for_each(get_item(disjoints.get(), x).get(), [&](P y) {
      Ref cy = class_of(y);
      if (!has(with_definition.get(), cy.get())) return;
      link_both_ways(disjoint.get(), cx.get(), cy.get());
    });
  });
  Ref kept = new_set();  // the classes that hold a definition kept
  Ref uncarried = new_list();
  for_each(defined, [&](P a) {
    Ref own = class_of(a);
    Ref others = get_or_none(disjoint.get(), own.get());
    const bool carried = !synonym_has_inclusion(self, a) &&
                         (is_none(others) || !any_of(others.get(), [&](P other) {
                            return equal(other, own.get()) || has(kept.get(), other);
                          }));
    if (carried) {
      set_add(kept.get(), own.get());
    } else {
      list_append(uncarried.get(), a);
    }
  });
  return uncarried;
}

namespace {

void register_new_nominals(P self);

// Every nominal of the TBox names an individual of every model: it is registered before the
// axioms are taken apart, so that the general inclusions and reflexive roles apply to it also
// where no assertion names it (an absorption may leave it only in a range or domain). The
// reflexive roles were looped on the individuals of the moment before this step: one registered
// here receives its loops now.
void register_tbox_nominals(P self) {
  if (size(getattr(self, n::reflexive_roles).get()) == 0) {
    register_new_nominals(self);
    return;
  }
  Ref individuals = getattr(self, n::individuals);
  Ref known = check(PySet_New(individuals.get()));
  register_new_nominals(self);
  Ref now = check(PySequence_List(individuals.get()));
  for_each(now.get(), [&](P name) {
    if (has(known.get(), name)) return;
    call_method(self, n::solve_reflexive_roles, get_item(individuals.get(), name).get());
  });
}

void register_new_nominals(P self) {
  auto concepts_of = [&](P axiom) {
    if (is_instance(axiom, global(n::GeneralConceptInclusion).get())) {
      core::register_nominals_of(self, call_method(axiom, n::get_subsumed).get());
      core::register_nominals_of(self, call_method(axiom, n::get_subsumer).get());
    } else if (is_instance(axiom, global(n::PrimitiveConceptDefinition).get())) {
      core::register_nominals_of(self, call_method(axiom, n::get_definition).get());
    } else if (is_a(axiom, n::Concept)) {
      core::register_nominals_of(self, axiom);
    }
  };
  for (P map : {n::axioms_A_is_a_C, n::axioms_C_is_a_A, n::axioms_C_is_a_D, n::axioms_A_equiv_C,
                n::domain_restrictions, n::range_restrictions}) {
    for_each_axiom(getattr(self, map).get(), [&](P, P axiom) { concepts_of(axiom); });
  }
  for_each(getattr(self, n::axioms_C_equiv_D).get(), [&](P ce) {
    core::register_nominals_of(self, call_method(ce, n::get_c1).get());
    core::register_nominals_of(self, call_method(ce, n::get_c2).get());
  });
}

}  // namespace

Ref preprocess_tbox(P self) {
  // the summary tells the ontology as it was stated, before this step registers its nominals
  if (util::debug_print()) setattr(self, n::t_box_information, summary(self));
  register_tbox_nominals(self);
  Ref optimizations = global_attr(n::ConfigReader, n::OPTIMIZATIONS);
  if (equal(optimizations.get(), new_int(0).get())) {
    trace("No Absorption...");
    call_method(self, n::represent_tbox_with_gcis);
    return {};
  }
  if (truth(call_method(self, n::is_lazy_unfoldable).get())) {
    lazy_unfoldable_path(self);
    return {};
  }
  absorption_path(self);
  return {};
}

Ref is_lazy_unfoldable(P self) {
  for (P map : {n::axioms_C_is_a_A, n::axioms_C_is_a_D, n::axioms_C_equiv_D}) {
    if (size_of(self, map) != 0) return py_bool(false);
  }
  Ref equivalences = getattr(self, n::axioms_A_equiv_C);
  Ref is_a_b = getattr(self, n::axioms_A_is_a_B);
  Ref is_a_c = getattr(self, n::axioms_A_is_a_C);
  Ref synonyms = getattr(self, n::t_synonyms);
  Ref kept_definitions = getattr(self, n::t_definitions);
  // A defined concept is unfolded only from assertions of itself or its synonyms: an inclusion
  // or another definition of any name of its synonym class would never meet the individuals that
  // the definition alone puts in the concept.
  // An inclusion that the definition implies (A isA X for X the defining concept or one of its
  // conjuncts) loses nothing there.
  const bool not_unique = any_of(equivalences.get(), [&](P a) {
    Ref concs = get_item(equivalences.get(), a);
    if (size(concs.get()) > 1) return true;
    Ref conc = item_at(check(PySequence_List(concs.get())).get(), 0);
    Ref names = synonym_class(synonyms.get(), a);
    // a definition that an earlier preparation kept is a second equivalence of its name: the new
    // one would take its place in t_definitions
    return any_of(names.get(), [&](P name) {
      Ref kept = get_or_none(kept_definitions.get(), name);
      if (!is_none(kept) && !equal(kept.get(), conc.get())) return true;
      return !only_implied_inclusions(self, name, conc.get()) ||
             (!equal(name, a) && has(equivalences.get(), name));
    });
  });
  if (not_unique) return py_bool(false);
  // a definition that an earlier preparation kept, and took out of the equivalences, loses what
  // it does not imply of a new inclusion of its name or of a synonym as well
  const bool kept_loses = any_of(kept_definitions.get(), [&](P a) {
    if (has(equivalences.get(), a)) return false;
    Ref conc = get_item(kept_definitions.get(), a);
    Ref names = synonym_class(synonyms.get(), a);
    return any_of(names.get(),
                  [&](P name) { return !only_implied_inclusions(self, name, conc.get()); });
  });
  if (kept_loses) return py_bool(false);
  // and a new disjointness or synonym inclusion may leave a kept definition uncarried
  Ref defined = check(PySequence_List(equivalences.get()));
  for_each(kept_definitions.get(), [&](P a) {
    if (!has(equivalences.get(), a)) list_append(defined.get(), a);
  });
  if (size(uncarried_definitions(self, defined.get()).get()) != 0) return py_bool(false);
  Ref cyclic =
      cyclic_definitions(self, equivalences.get(), true, {n::axioms_A_is_a_B, n::axioms_A_is_a_C});
  return py_bool(size(cyclic.get()) == 0);
}

Ref gci_transformations_A_is_a_C(P self) {
  transformation_step(self, "gci_transformations_A_is_a_C", n::axioms_to_do_A_is_a_C,
                      Refile::AIsAC);
  return {};
}

Ref gci_transformations_C_is_a_A(P self) {
  transformation_step(self, "gci_transformations_C_is_a_A", n::axioms_to_do_C_is_a_A,
                      Refile::CIsAA);
  return {};
}

Ref gci_transformations_C_is_a_D(P self) {
  transformation_step(self, "gci_transformations_C_is_a_D", n::axioms_to_do_C_is_a_D,
                      Refile::CIsAD);
  return {};
}

Ref partition_loop_A_is_a_B(P self) {
  partition_loop(self, n::axioms_A_is_a_B,
                 {{n::synonym_absorption_A_is_a_B}, {n::concept_absorption, Py_True}});
  return {};
}

Ref partition_loop_A_is_a_C(P self) {
  partition_loop(self, n::axioms_A_is_a_C,
                 {{n::concept_absorption, Py_False}, {n::role_absorption}});
  return {};
}

Ref partition_loop_C_is_a_A(P self) {
  partition_loop(self, n::axioms_C_is_a_A,
                 {{n::concept_absorption, Py_True},
                  {n::definition_absorption},
                  {n::role_absorption, Py_True}});
  return {};
}

Ref partition_loop_C_is_a_D(P self) {
  partition_loop(self, n::axioms_C_is_a_D,
                 {{n::concept_absorption, Py_False}, {n::role_absorption, Py_False}});
  return {};
}

Ref partition_loop_to_do_A_is_a_B(P self) {
  Ref walked =
      partition_loop(self, n::axioms_to_do_A_is_a_B, {{n::synonym_absorption_to_do_A_is_a_B}});
  call_method(walked.get(), n::clear);
  return {};
}

Ref partition_loop_to_do_A_is_a_C(P self) {
  Ref walked = partition_loop(self, n::axioms_to_do_A_is_a_C, {{n::definition_absorption_to_do}});
  call_method(walked.get(), n::clear);
  return {};
}

}  // namespace kb::absorption
