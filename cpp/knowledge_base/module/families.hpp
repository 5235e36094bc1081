// The overload dispatchers, one per family, named after the family.
#pragma once

#include "runtime/function.hpp"

namespace kb::families {

using Args = std::span<PyObject* const>;

// A Dispatcher row in the KnowledgeBase table exposes this under the public name; the Stub rows
// before it list the three accepted signatures.
Ref add_assertion(Function& fn, Args args);
Ref add_concepts_disjoint(Function& fn, Args args);
Ref role_implies(Function& fn, Args args);
Ref solve_role_inclusion_axioms(Function& fn, Args args);
Ref solve_gci(Function& fn, Args args);
Ref solve_reflexive_roles(Function& fn, Args args);
Ref get_correct_version_of_individual(Function& fn, Args args);
Ref concept_absorption(Function& fn, Args args);
Ref role_absorption(Function& fn, Args args);
Ref gci_transformation(Function& fn, Args args);
Ref role_subsumes_bool(Function& fn, Args args);
Ref restrict_range(Function& fn, Args args);
Ref get_new_individual(Function& fn, Args args);
Ref remove_A_is_a_X(Function& fn, Args args);
Ref degree_if_not_one(Function& fn, Args args);

namespace lukasiewicz {
// Name and signature equal those in zadeh, so the namespace is what keeps the two solvers'
// functions apart.
Ref and_equation(Function& fn, Args args);
Ref and_geq_equation(Function& fn, Args args);
}  // namespace lukasiewicz

namespace zadeh {
// Chooses among five overloads, against three for the lukasiewicz function of the same name.
Ref and_equation(Function& fn, Args args);
Ref and_geq_equation(Function& fn, Args args);
Ref zadeh_implies_equation(Function& fn, Args args);
Ref or_equation(Function& fn, Args args);
}  // namespace zadeh

namespace individual_handler {
// Both overloads take five arguments, so the third, Concept or str, must decide.
Ref add_restriction(Function& fn, Args args);
}  // namespace individual_handler

}  // namespace kb::families
