// Sigma-count concepts: a fuzzy count of successors, mapped to a degree by a fuzzy concrete
// concept. The count itself is encoded when the program is solved.
#include "aggregation/aggregation.hpp"
#include "core/counters.hpp"

namespace kb::aggregation {

Ref rule_sigma_concept(P self, P ass) {
  core::count_rule(self, n::RULE_SIGMA_COUNT);
  Ref m = milp::of(self);
  Ref x_sigma = milp::get_new_variable(m.get(), n::CONTINUOUS);
  Ref sigma = call_method(ass, n::get_concept);
  Ref i1 = call_method(ass, n::get_individual);
  Ref inds = call_method(sigma.get(), n::get_individuals);
  if (is_none(inds) || !truth(inds.get())) inds = call_method(self, n::get_named_individuals);
  Ref c = call_method(sigma.get(), n::get_concept);
  Ref r = call_method(sigma.get(), n::get_role);
  Ref record = call(global(n::SigmaCount).get(), x_sigma, i1, inds, r, c);
  call_method(m.get(), n::add_cardinality_list, record);
  Ref x_ass = milp::get_variable(m.get(), ass);
  Ref d = call_method(sigma.get(), n::get_fuzzy_concept);
  call_method(self, n::_KnowledgeBase__add_fuzzy_concrete_concept_equation, d, x_sigma, x_ass);
  return {};
}

Ref rule_complemented_sigma_concept(P self, P ass) {
  core::count_rule(self, n::RULE_NOT_SIGMA_COUNT);
  call_method(self, n::rule_complemented_complex_assertion, ass);
  return {};
}

}  // namespace kb::aggregation
