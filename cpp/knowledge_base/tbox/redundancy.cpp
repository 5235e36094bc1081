// Whether a concept axiom can add anything, judged by the shape of its concepts alone; top
// included in bottom can never hold and makes the knowledge base unsatisfiable.
#include "interfaces/concepts.hpp"
#include "runtime/globals.hpp"
#include "tbox/tbox.hpp"

namespace kb::tbox {

namespace {

bool is_disjunction(P c) {
  return concepts::type_is(c, n::OR) || concepts::type_is(c, n::GOEDEL_OR) ||
         concepts::type_is(c, n::LUKASIEWICZ_OR);
}

bool is_conjunction(P c) {
  return concepts::type_is(c, n::AND) || concepts::type_is(c, n::GOEDEL_AND) ||
         concepts::type_is(c, n::LUKASIEWICZ_AND);
}

// Whether a direct operand of `c` prints as `text`.
bool has_operand_printed_as(P c, P text) {
  return any_of(getattr(c, n::concepts).get(),
                [&](P operand) { return equal(str(operand).get(), text); });
}

}  // namespace

Ref is_redundant_gci(P self, P C, P D, P implication, P) {
  if (concepts::type_is(D, n::TOP)) return py_bool(true);
  if (concepts::type_is(C, n::BOTTOM)) return py_bool(true);
  if (concepts::type_is(C, n::TOP) && concepts::type_is(D, n::BOTTOM)) {
    call_method(self, n::set_unsatisfiable_KB);
    raise(global(n::InconsistentOntologyException).get(), "Unsatisfiable fuzzy KB");
  }
  Ref c_text = str(C);
  Ref d_text = str(D);
  const bool kleene_dienes = axioms::is_kleene_dienes(implication);
  if (equal(c_text.get(), d_text.get()) && !kleene_dienes) return py_bool(true);
  if (kleene_dienes) return py_bool(false);
  if (is_disjunction(D) && has_operand_printed_as(D, c_text.get())) return py_bool(true);
  if (is_conjunction(C) && has_operand_printed_as(C, d_text.get())) return py_bool(true);
  return py_bool(false);
}

Ref is_redundant_A_is_a_C(P, P concept_name, P conc, P implication, P) {
  if (concepts::type_is(conc, n::TOP)) return py_bool(true);
  const bool same = axioms::is_atomic(conc) ? equal(concept_name, getattr(conc, n::name).get())
                                            : equal(concept_name, str(conc).get());
  // Under Kleene-Dienes neither A isA A nor A isA (A or B) is a tautology: with A = 0.5 and
  // B = 0 both hold only to 0.5.
  if (axioms::is_kleene_dienes(implication)) return py_bool(false);
  if (same) return py_bool(true);
  if (is_disjunction(conc) && has_operand_printed_as(conc, concept_name)) return py_bool(true);
  return py_bool(false);
}

Ref set_unsatisfiable_KB(P self) {
  setattr(self, n::KB_UNSAT, Py_True);
  call_method(getattr(self, n::milp).get(), n::add_contradiction);
  return {};
}

}  // namespace kb::tbox
