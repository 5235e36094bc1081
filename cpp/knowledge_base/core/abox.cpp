// ABox entry: concept assertions and the index of created individuals by concept.
#include "core/core.hpp"
#include "interfaces/concepts.hpp"
#include "interfaces/milp.hpp"
#include "interfaces/util.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::core {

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

}  // namespace kb::core
