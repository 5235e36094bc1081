// Inclusions of an atomic concept, filed as primitive concept definitions under its name: an
// atomic definition in axioms_A_is_a_B, a complex one in axioms_A_is_a_C (or, for what the
// transformation of inclusions produces, in the work map of the next preprocessing pass).
#include "interfaces/util.hpp"
#include "tbox/tbox.hpp"

namespace kb::tbox {

namespace {

// The degree is refused before the concept is registered when it is a NaN, an infinity or no
// number; one of another class is stored as the int or float it stands for.
Ref checked_degree(P concept_name, P conc, P n) {
  return util::finite_number(
      n, util::text("the degree of the inclusion of %S in %S", concept_name, conc).get());
}

// A definition of the same concept and type already stored keeps the larger of the two degrees.
void define(P self, P concept_name, P conc, P implication, P n, PyObject* complex_map) {
  if (truth(call_method(self, n::is_redundant_A_is_a_C, concept_name, conc, implication, n).get()))
    return;
  Ref definition =
      call(global(n::PrimitiveConceptDefinition).get(), concept_name, conc, implication, n);
  PyObject* map_name = axioms::is_atomic(conc) ? n::axioms_A_is_a_B : complex_map;
  Ref map = getattr(self, map_name);
  axioms::own_raised_inclusion(self, map.get(), concept_name, definition.get());
  axioms::add_inclusion_under(self, map.get(), concept_name, definition.get());
}

}  // namespace

Ref define_atomic_concept(P self, P concept_name, P conc, P implication, P n) {
  Ref degree = checked_degree(concept_name, conc, n);
  call_method(self, n::get_concept, concept_name);
  Ref type = axioms::normalised_type(implication, degree.get());
  define(self, concept_name, conc, type.get(), degree.get(), n::axioms_A_is_a_C);
  return {};
}

// The type arrives as the transformation made it and is kept.
Ref gci_transform_define_atomic_concept(P self, P concept_name, P conc, P implication, P n) {
  Ref degree = checked_degree(concept_name, conc, n);
  call_method(self, n::get_concept, concept_name);
  define(self, concept_name, conc, implication, degree.get(), n::axioms_to_do_tmp_A_is_a_C);
  return {};
}

}  // namespace kb::tbox
