// The class bodies of the unpickler and of the six namespace classes, in definition order.
#include "module/table.hpp"

namespace kb::module {

namespace {

using enum Kind;

const Row kUnpicklerRows[] = {
    {Instance, "find_class", "self; module: str; name: str", nullptr, NOT_BUILT},
};

}  // namespace

const ClassSpec restricted_kb_unpickler{"_RestrictedKBUnpickler", kUnpicklerRows};
const ClassSpec datatype_reasoner{"DatatypeReasoner", {}};
const ClassSpec lukasiewicz_solver{"LukasiewiczSolver", {}};
const ClassSpec zadeh_solver{"ZadehSolver", {}};
const ClassSpec classical_solver{"ClassicalSolver", {}};
const ClassSpec individual_handler{"IndividualHandler", {}};
const ClassSpec created_individual_handler{"CreatedIndividualHandler", {}};

}  // namespace kb::module
