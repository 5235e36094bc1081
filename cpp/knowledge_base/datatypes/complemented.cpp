// Complements of value restrictions recorded on an individual, applied to the feature's filler.
#include "core/counters.hpp"
#include "datatypes/datatypes.hpp"

namespace kb::datatypes {

namespace {

void apply(P self, P rule, P b, P ass) {
  core::count_rule(self, n::RULE_NOT_DATATYPE);
  call(global_attr(n::DatatypeReasoner, rule).get(), b, ass, self);
}

}  // namespace

Ref rule_complemented_at_most_datatype_restriction(P self, P b, P ass) {
  apply(self, n::apply_not_at_most_value_rule, b, ass);
  return {};
}
Ref rule_complemented_at_least_datatype_restriction(P self, P b, P ass) {
  apply(self, n::apply_not_at_least_value_rule, b, ass);
  return {};
}
Ref rule_complemented_exact_datatype_restriction(P self, P b, P ass) {
  apply(self, n::apply_not_exact_value_rule, b, ass);
  return {};
}

}  // namespace kb::datatypes
