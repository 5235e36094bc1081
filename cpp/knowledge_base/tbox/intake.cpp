// Fuzzy subsumptions enter the TBox here: one entry point per implication, all through
// add_subsumption, which normalises the type, drops what is redundant and files the rest.
#include "interfaces/concepts.hpp"
#include "interfaces/degrees.hpp"
#include "interfaces/logic.hpp"
#include "tbox/tbox.hpp"

namespace kb::tbox {

namespace {

// The entry points take the subsumed concept first; add_subsumption the subsumer first.
Ref subsume(P self, P conc1, P conc2, P degree, PyObject* type_member) {
  call_method(self, n::add_subsumption, conc2, conc1, degree, axioms::operator_type(type_member));
  return {};
}

}  // namespace

Ref goedel_implies(P self, P conc1, P conc2, P degree) {
  return subsume(self, conc1, conc2, degree, n::GOEDEL);
}

Ref lukasiewicz_implies(P self, P conc1, P conc2, P degree) {
  return subsume(self, conc1, conc2, degree, n::LUKASIEWICZ);
}

Ref kleene_dienes_implies(P self, P conc1, P conc2, P degree) {
  return subsume(self, conc1, conc2, degree, n::KLEENE_DIENES);
}

Ref zadeh_implies(P self, P conc1, P conc2) {
  return subsume(self, conc1, conc2, degrees::numeric(1.0).get(), n::ZADEH);
}

// Under Zadeh and classical logic the degree given is ignored: the inclusion holds fully, as
// long as it is asked at all (a degree of 0 asks nothing in any logic). With no logic set yet the
// knowledge base will reason under Lukasiewicz logic (the default that solve_kb sets), so the
// inclusion keeps its degree as under Lukasiewicz logic.
Ref implies(P self, P conc1, P conc2, P degree) {
  if (logic_is(n::LUKASIEWICZ) || is_none(global_attr(n::constants, n::KNOWLEDGE_BASE_SEMANTICS)) ||
      (degrees::is_numeric(degree) &&
       axioms::is_void_degree(degrees::numerical_value(degree).get()))) {
    return subsume(self, conc1, conc2, degree, n::LUKASIEWICZ);
  }
  return subsume(self, conc1, conc2, degrees::numeric(1.0).get(), n::LUKASIEWICZ);
}

Ref add_subsumption(P self, P conc2, P conc1, P degree, P logic_type) {
  Ref value = degrees::numerical_value(degree);
  Ref type = axioms::normalised_type(logic_type, value.get());
  if (truth(call_method(self, n::is_redundant_gci, conc1, conc2, type, value).get())) return {};
  if (concepts::type_is(conc1, n::ATOMIC)) {
    call_method(self, n::define_atomic_concept, str(conc1), conc2, type, value);
  } else {
    call_method(self, n::add_gci, conc2, conc1, degree, type);
  }
  return {};
}

}  // namespace kb::tbox
