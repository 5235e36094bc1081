// Registries of individuals, concepts and named values, keyed by name.
#include "core/core.hpp"
#include "core/reports.hpp"
#include "interfaces/concepts.hpp"
#include "interfaces/util.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::core {

namespace {

bool is_loaded_kb(P self) {
  return truth(call_method(self, n::is_loaded).get());
}

// A name already used for a role is still accepted as a concept, with a warning.
void warn_if_role_name(P self, P name) {
  // The two role registries share one test, so a name found in both still gives a single warning.
  if (has(getattr(self, n::abstract_roles).get(), name) ||
      has(getattr(self, n::concrete_roles).get(), name)) {
    warn_concept_and_role(name);
  }
}

// A new individual of a loaded knowledge base receives the inclusions and reflexive roles now.
// Cut short, it leaves the registry: the next request registers the individual anew and gives it
// all of them (what it received already holds of it too).
void apply_tbox_to(P self, P ind_name, P ind) {
  // Inclusions are applied before reflexive roles, and a failure in either step leads to the same
  // clean-up below.
  try {
    call_method(self, n::solve_gci, ind);
    call_method(self, n::solve_reflexive_roles, ind);
  } catch (const PyError&) {
    // Taking the pending exception out first lets the Python calls below run with no error set; it
    // is put back before the rethrow.
    PyObject* raised = PyErr_GetRaisedException();
    Ref individuals = Ref::steal(PyObject_GetAttr(self, n::individuals));
    PyObject* held = nullptr;
    if (individuals && PyDict_Check(individuals.get()) &&
        PyDict_GetItemRef(individuals.get(), ind_name, &held) > 0) {
      // Only an entry that still holds this very object is removed: if another individual has
      // since been registered under the name, it stays. A failing deletion is merely reported, so
      // that it cannot replace the exception under way.
      if (held == ind && PyDict_DelItem(individuals.get(), ind_name) < 0) {
        PyErr_WriteUnraisable(self);
      }
      // The lookup returned a new reference, which has to be released whether or not the entry was
      // deleted.
      Py_DECREF(held);
    }
    // Drops an error left by the attribute or dictionary lookup, so that the caller sees the first
    // failure.
    PyErr_Clear();
    PyErr_SetRaisedException(raised);
    throw;
  }
}

}  // namespace

Ref get_individuals(P self) {
  return getattr(self, n::individuals);
}

Ref get_named_individuals(P self) {
  Ref named = new_list();
  Ref values = call_method(getattr(self, n::individuals).get(), n::values);
  for_each(values.get(), [&](PyObject* ind) {
    // Whether an individual counts as named is asked of the object itself; its key in the registry
    // plays no part.
    if (!truth(call_method(ind, n::is_blockable).get())) list_append(named.get(), ind);
  });
  return named;
}

Ref add_tmp_feature(P self, P feature) {
  Ref features = getattr(self, n::tmp_features);
  if (has(features.get(), feature)) {
    util::error(util::text("Feature %S has already defined.", feature).get());
  }
  append(features.get(), feature);
  return {};
}

Ref get_tmp_feature(P self, P feature) {
  Ref features = getattr(self, n::tmp_features);
  if (!has(features.get(), feature)) {
    util::error(util::text("Feature %S has to be defined before.", feature).get());
  }
  // The feature leaves the list as it is handed over, so a second request needs another
  // add_tmp_feature first. What comes back is the stored entry equal to the argument.
  Ref index = call_method(features.get(), n::index, feature);
  return call_method(features.get(), n::pop, index);
}

Ref set_truth_constants(P self, P s, P w) {
  util::finite(w, util::text("the truth constant %S", s).get());
  Ref constants = getattr(self, n::truth_constants);
  if (has(constants.get(), s)) {
    util::error(util::text("Error: Truth constant %S already defined.", s).get());
  }
  set_item(constants.get(), s, w);
  return {};
}

Ref get_truth_constants(P self, P s) {
  // An unknown constant gives None, which the caller has to test for.
  return get_or_none(getattr(self, n::truth_constants).get(), s);
}

Ref add_individual(P self, P ind_name, P ind) {
  // Registration comes before the inclusions, so that a lookup by name while they are applied
  // finds this individual and does not make a second one. An earlier entry under the name is
  // replaced.
  set_item(getattr(self, n::individuals).get(), ind_name, ind);
  if (is_loaded_kb(self)) apply_tbox_to(self, ind_name, ind);
  return {};
}

Ref add_created_individual(P self, P ind_name, P ind) {
  set_item(getattr(self, n::individuals).get(), ind_name, ind);
  // Unlike add_individual, this leaves concrete individuals without inclusions and reflexive
  // roles, even in a loaded knowledge base.
  if (is_loaded_kb(self) && !truth(call_method(ind, n::is_concrete).get())) {
    apply_tbox_to(self, ind_name, ind);
  }
  return {};
}

Ref check_individual_exists(P self, P ind_name) {
  Ref individuals = getattr(self, n::individuals);
  return py_bool(size(individuals.get()) > 0 && has(individuals.get(), ind_name));
}

Ref get_individual(P self, P ind_name) {
  if (truth(call_method(self, n::check_individual_exists, ind_name).get())) {
    return get_item(getattr(self, n::individuals).get(), ind_name);
  }
  Ref ind = call(global(n::Individual).get(), ind_name);
  // On a loaded knowledge base the inclusions and reflexive roles are applied inside this call, so
  // the individual is returned only once it has them.
  call_method(self, n::add_individual, ind_name, ind);
  return ind;
}

// The individual named by every has-value concept and negated nominal inside c.
void register_nominals_of(P self, P c) {
  const Deeper level(" while looking for the nominals of a concept");
  // A concept that reports no nominals ends the walk here, so its sub-concepts are not visited.
  if (!truth(call_method(c, n::has_nominals).get())) return;
  if (is_a(c, n::HasValueInterface)) {
    // The individual returned is dropped: the call is made because get_individual registers a name
    // it does not know. The value is turned into text since the registry is keyed by name.
    call_method(self, n::get_individual, str(getattr(c, n::value).get()));
  } else if (is_a(c, n::NegatedNominal)) {
    call_method(self, n::get_individual, getattr(c, n::ind_name));
  }
  for_each(call_method(c, n::sub_concepts).get(), [&](P sub) { register_nominals_of(self, sub); });
}

// Accepts a name or an individual and never creates one: without an entry the argument itself
// comes back, so an unknown name stays a string.
Ref registered(P individuals, P ind) {
  Ref name = PyUnicode_Check(ind) ? Ref::borrow(ind) : str(ind);
  Ref found = get_or_none(individuals, name.get());
  if (is_none(found)) return Ref::borrow(ind);
  return found;
}

Ref add_concept(P self, P concept_name, P conc) {
  warn_if_role_name(self, concept_name);
  set_item(getattr(self, n::concrete_concepts).get(), concept_name, conc);
  return {};
}

Ref concept_exists(P self, P name) {
  return py_bool(!is_none(get_or_none(getattr(self, n::atomic_concepts).get(), name)) ||
                 !is_none(get_or_none(getattr(self, n::concrete_concepts).get(), name)));
}

Ref get_concept(P self, P name) {
  // An atomic concept hides a concrete one of the same name. An unknown name is registered as a
  // new atomic concept, so asking changes the registry; concept_exists tests without doing so.
  Ref atomic = getattr(self, n::atomic_concepts);
  Ref found = get_or_none(atomic.get(), name);
  if (is_none(found)) found = get_or_none(getattr(self, n::concrete_concepts).get(), name);
  if (!is_none(found)) return found;
  warn_if_role_name(self, name);
  Ref conc = call(global(n::AtomicConcept).get(), name);
  set_item(atomic.get(), name, conc.get());
  return conc;
}

Ref add_fuzzy_number(P self, P f_name, P f) {
  // Stored as a concrete concept too, so get_concept and the check below find it by name.
  call_method(self, n::add_concept, f_name, f);
  set_item(getattr(self, n::fuzzy_numbers).get(), f_name, f);
  return {};
}

Ref check_fuzzy_number_concept_exists(P self, P conc_name) {
  Ref conc = get_or_none(getattr(self, n::concrete_concepts).get(), conc_name);
  if (is_none(conc)) return py_bool(false);
  return py_bool(concepts::type_is(conc.get(), n::FUZZY_NUMBER));
}

Ref add_modifier(P self, P mod_name, P mod) {
  Ref modifiers = getattr(self, n::modifiers);
  // The first definition is kept: a duplicate is reported and not stored.
  if (has(modifiers.get(), mod_name)) {
    util::error(util::text("Error: %S modifier is already defined", mod_name).get());
  } else {
    set_item(modifiers.get(), mod_name, mod);
  }
  return {};
}

}  // namespace kb::core
