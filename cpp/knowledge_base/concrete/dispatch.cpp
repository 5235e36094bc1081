// The writer of a fuzzy concrete concept's kind, on variables the caller holds;
// and the complement, which goes through its positive concept.
#include <utility>

#include "concrete/concrete.hpp"

namespace kb::concrete {

Ref add_fuzzy_concrete_concept_equation(P self, P cc, P x_c, P x_ass) {
  // Built once, on the first call, from the name pointers as they are then, so those must be set
  // up before any concept is encoded. A new kind of concept needs a row here as well as its
  // writer.
  static const std::pair<P, P> kinds[] = {
      {n::CrispConcreteConcept, n::_KnowledgeBase__add_crisp_concrete_concept_equations},
      {n::LinearConcreteConcept, n::_KnowledgeBase__add_linear_concrete_concept_equations},
      {n::LeftConcreteConcept, n::_KnowledgeBase__add_left_concrete_concept_equations},
      {n::RightConcreteConcept, n::_KnowledgeBase__add_right_concrete_concept_equations},
      {n::TriangularConcreteConcept, n::_KnowledgeBase__add_triangular_concrete_concept_equations},
      {n::TrapezoidalConcreteConcept,
       n::_KnowledgeBase__add_trapezoidal_concrete_concept_equations},
  };
  // The first matching row wins, so if a concept could match two kinds, the order of the rows
  // would decide.
  for (const auto& [kind, writer] : kinds) {
    if (is_a(cc, kind)) {
      call_method(self, writer, cc, x_c, x_ass);
      return {};
    }
  }
  // Reached only when no row matches; no constraint has been posted by then.
  raise_bare(PyExc_ValueError);
}

Ref solve_fuzzy_concrete_concept_complement_assertion(P self, P ind, P lower_limit,
                                                      P curr_concept) {
  // No segment is written here: the limit becomes the degree of an assertion on the complement,
  // and the general complement rule takes over.
  KB_ASSERT(is_a(call_method(curr_concept, n::get_atom).get(), n::FuzzyConcreteConcept));
  Ref assertion = call(global(n::Assertion).get(), ind, curr_concept, lower_limit);
  call_method(self, n::rule_complemented_complex_assertion, assertion);
  return {};
}

}  // namespace kb::concrete
