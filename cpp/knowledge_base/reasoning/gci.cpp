// General concept inclusions applied to one individual, through the rule of the inclusion's
// implication type.
#include "interfaces/concepts.hpp"
#include "reasoning/reasoning.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::reasoning {

namespace {

// A modified concept over a concrete concept.
bool is_modified_concrete(P c) {
  if (!concepts::type_is(c, n::MODIFIED)) return false;
  Ref inner = getattr(c, n::curr_concept);
  return concepts::type_is(inner.get(), n::CONCRETE);
}

}  // namespace

Ref solve_gci_1(P self, P ind, P gci) {
  if (is_modified_concrete(call_method(gci, n::get_subsumed).get())) return {};
  if (is_modified_concrete(call_method(gci, n::get_subsumer).get())) return {};
  Ref type = call_method(gci, n::get_type);
  struct Rule {
    PyObject* const* logic;
    PyObject* const* method;
  };
  static const Rule kRules[] = {{&n::LUKASIEWICZ, &n::solve_lukasiewicz_gci},
                                {&n::GOEDEL, &n::solve_goedel_gci},
                                {&n::KLEENE_DIENES, &n::solve_kleene_dienes_gci},
                                {&n::ZADEH, &n::solve_zadeh_gci}};
  for (const Rule& rule : kRules) {
    if (equal(type.get(), global_attr(n::LogicOperatorType, *rule.logic).get())) {
      call_method(self, *rule.method, ind, gci);
      break;
    }
  }
  return {};
}

Ref solve_gci_2(P self, P ind) {
  for_each(getattr(self, n::t_G).get(), [&](P gci) { call_method(self, n::solve_gci, ind, gci); });
  return {};
}

}  // namespace kb::reasoning
