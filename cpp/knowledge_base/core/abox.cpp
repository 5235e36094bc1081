// ABox entry: concept assertions, the labels of created individuals, and role assertions.
#include "core/core.hpp"
#include "core/counters.hpp"
#include "individuals/blocking.hpp"
#include "interfaces/concepts.hpp"
#include "interfaces/milp.hpp"
#include "interfaces/util.hpp"
#include "roles/roles.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::core {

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
  raise_counter(self, n::num_assertions, 1);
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
  const bool was_blocked =
      grows && individuals::blocking::state_is(ind.get(), n::directly_blocked, n::BLOCKED);
  add(label.get(), number.get());
  setattr(ind.get(), n::directly_blocked,
          global_attr(n::CreatedIndividualBlockingType, n::UNCHECKED));
  if (util::debug_print()) {
    Ref name = getattr(ind.get(), n::name);
    util::debug(util::text("Mark node.directly_blocked = %S as unchecked", name.get()).get());
  }
  call_method(self, n::add_individual_to_concept, number, ind);
  if (grows) individuals::label_grew(ind.get(), self, was_blocked);
  return {};
}

Ref add_assertion_2(P self, P a, P c, P n) {
  Ref cls = global(n::Assertion);
  // Assertion's initialiser only stores its three arguments
  Ref ass = milp::own::pristine(milp::own::OwnClass::Assertion, cls.get())
                ? milp::own::instance(cls.get(),
                                      {{n::individual, a}, {n::concept_kind, c}, {n::degree, n}})
                : call(cls.get(), a, c, n);
  call_method(self, n::add_assertion, ass);
  return {};
}

// A restriction stored on an individual, back as a concept assertion on it.
Ref add_assertion_3(P self, P a, P restrict) {
  Ref conc;
  if (is_instance(restrict, global(n::HasValueRestriction).get())) {
    Ref role = call_method(restrict, n::get_role_name);
    Ref individual = call_method(restrict, n::get_individual);
    Ref has_value = call(global(n::HasValueConcept).get(), role, individual);
    conc = concepts::complement(has_value.get());
  } else {
    Ref role = call_method(restrict, n::get_role_name);
    Ref filler = call_method(restrict, n::get_concept);
    conc = call(global_attr(n::AllSomeConcept, n::all).get(), role, filler);
  }
  Ref degree = call_method(restrict, n::get_degree);
  call_method(self, n::add_assertion, a, conc, degree);
  return {};
}

Ref add_assertions(P self, P list_of_assertions) {
  call_method(getattr(self, n::assertions).get(), n::extend, list_of_assertions);
  return {};
}

// The index from concept numbers to the created individuals whose label holds them.
Ref add_individual_to_concept(P self, P concept_id, P ind) {
  if (!is_instance(ind, global(n::CreatedIndividual).get())) return {};
  Ref index = getattr(self, n::concept_individual_list);
  if (!has(index.get(), concept_id)) {
    set_item(index.get(), concept_id, call(global(n::SortedSet).get()).get());
  }
  Ref members = get_item(index.get(), concept_id);
  call_method(members.get(), n::add, ind);
  if (util::debug_print()) {
    Ref text = call_method(self, n::get_concept_from_number, concept_id);
    util::debug(util::text("List of individual for concept ID: %S descr : %S : %S", concept_id,
                           text.get(), members.get())
                    .get());
  }
  return {};
}

Ref add_relation(P self, P ind_A, P role, P ind_B, P degree) {
  // refused before the role is taken for an abstract one: a plain number is no degree
  if (!is_a(degree, n::Degree)) {
    PyErr_Format(PyExc_TypeError, "the degree of a relation must be a Degree, got %R", degree);
    throw_error();
  }
  add(getattr(self, n::abstract_roles).get(), role);
  Ref handler = global_attr(n::IndividualHandler, n::add_relation);
  Ref rel = call(handler.get(), ind_A, role, ind_B, degree, self);
  if (!truth(call_method(self, n::is_loaded).get())) return rel;
  if (has(getattr(self, n::functional_roles).get(), role)) {
    call_method(self, n::merge_fillers, ind_A, role);
  }
  // Stated once the knowledge base is prepared, the edge meets the role box now, as the edges
  // there at the preparation met it then: its copies under the role's parents and its inverses
  // (a symmetric role is its own inverse). Without them a : all s.A, with s the inverse of r,
  // never reached b of a later (b, a):r. An override that records no relation leaves no edge to
  // carry on.
  if (is_none(rel)) return rel;
  call_method(self, n::solve_role_inclusion_axioms, ind_A, rel);
  roles::add_inverse_edges(self, rel.get());
  return rel;
}

}  // namespace kb::core
