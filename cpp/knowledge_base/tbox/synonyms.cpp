// Synonyms between concept names, and definitions A = C: with optimisations on, a definition by
// an atomic concept becomes a pair of synonyms and a definition of a name by itself is dropped.
#include "absorption/reapplication.hpp"
#include "interfaces/concepts.hpp"
#include "rules/rules.hpp"
#include "tbox/tbox.hpp"

namespace kb::tbox {

// One direction only; only the first name is registered. A synonym is recorded when it is
// stated; stated after the expansion, it is unfolded at once on the labels holding the first
// name, which a new preparation would not tell from the synonyms it held before.
Ref define_synonym(P self, P concept_name_1, P concept_name_2) {
  const bool late = absorption::states_late(self);
  Ref before = late ? rules::unfolding_entries(self) : Ref();
  Ref synonyms = getattr(self, n::t_synonyms);
  Ref held = get_or_none(synonyms.get(), concept_name_1);
  const bool new_entry = is_none(held) || !has(held.get(), concept_name_2);
  axioms::add_under(synonyms.get(), concept_name_1, concept_name_2);
  rules::synonyms_changed();
  // a statement cut short is taken back, so that stating it again unfolds it: recorded, it would
  // be among the synonyms held before, and no later preparation tells it from them either
  undone_on_failure(
      [&] {
        call_method(self, n::get_concept, concept_name_1);
        if (!late) return;
        // the synonym is asserted where it is unfolded: registered first, as its own statement
        // (the other direction of the pair) registers it
        call_method(self, n::get_concept, concept_name_2);
        absorption::unfold_late_entries(self, concept_name_1, before.get());
        // the pair is unfolded from either name: the labels holding the second name too
        if (!equal(concept_name_1, concept_name_2)) {
          absorption::unfold_late_entries(self, concept_name_2, before.get());
        }
      },
      [&] {
        if (is_none(held)) {
          check(PyObject_DelItem(synonyms.get(), concept_name_1));
        } else if (new_entry) {
          discard(held.get(), concept_name_2);
        }
        rules::synonyms_changed();
      });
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
