// Synonyms between concept names, and definitions A = C: with optimisations on, a definition by
// an atomic concept becomes a pair of synonyms and a definition of a name by itself is dropped.
#include "interfaces/concepts.hpp"
#include "tbox/tbox.hpp"

namespace kb::tbox {

// One direction only; only the first name is registered.
Ref define_synonym(P self, P concept_name_1, P concept_name_2) {
  axioms::add_under(getattr(self, n::t_synonyms).get(), concept_name_1, concept_name_2);
  call_method(self, n::get_concept, concept_name_1);
  return {};
}

Ref define_synonyms(P self, P concept_name_1, P concept_name_2) {
  call_method(self, n::define_synonym, concept_name_1, concept_name_2);
  call_method(self, n::define_synonym, concept_name_2, concept_name_1);
  return {};
}

Ref define_concept(P self, P concept_name, P conc) {
  call_method(self, n::get_concept, concept_name);
  Ref optimizations = global_attr(n::ConfigReader, n::OPTIMIZATIONS);
  if (!equal(optimizations.get(), new_int(0).get())) {
    Ref text = str(conc);
    if (equal(concept_name, text.get())) return {};
    if (concepts::type_is(conc, n::ATOMIC)) {
      call_method(self, n::define_synonyms, concept_name, text);
      return {};
    }
  }
  call_method(self, n::add_axiom_to_A_equiv_C, concept_name, conc);
  return {};
}

}  // namespace kb::tbox
