// Tableau rules of the aggregation concepts: count, then hand the concept to the dispatch by
// class.
#include "aggregation/aggregation.hpp"
#include "core/counters.hpp"

namespace kb::aggregation {

namespace {

// Needs a concept with a `concepts` attribute, so for a complement the caller passes the atom.
long member_count(P con) {
  return static_cast<long>(size(getattr(con, n::concepts).get()));
}

// Old-calculus estimate of a rule: per member, `per_01` [0,1] and `per_binary` binary variables.
void raise_old_calculus(P self, P con, long per_01, long per_binary) {
  // With 4 members, the 3 and 1 given by `rule_owa` raise the [0,1] counter by 12 and the binary
  // counter by 4.
  const long count = member_count(con);
  core::raise_counter(self, n::old_01_variables, per_01 * count);
  if (per_binary) core::raise_counter(self, n::old_binary_variables, per_binary * count);
}

// `per_01` switches the whole estimate: at 0 neither counter moves, whatever `per_binary` says.
// The counters are raised before the dispatch, so they stay raised if it ends in an error. Only
// the individual and the concept are handed on; the encoder looks up the degree variable from
// these two.
void positive(P self, P ass, P rule, long per_01 = 0, long per_binary = 0) {
  Ref con = call_method(ass, n::get_concept);
  if (per_01) raise_old_calculus(self, con.get(), per_01, per_binary);
  core::count_rule(self, rule);
  Ref ind = call_method(ass, n::get_individual);
  call_method(self, n::solve_concept_assertion, ind, con);
}

// `operand_class` null: only the complement itself is checked.
void complemented(P self, P ass, P rule, P operand_class, long per_01 = 0, long per_binary = 0) {
  Ref c = call_method(ass, n::get_concept);
  KB_ASSERT(is_a(c.get(), n::OperatorConcept));
  // With a null class a wrong operand is not caught here, but only when the dispatch finds no
  // matching test.
  if (operand_class) KB_ASSERT(is_a(call_method(c.get(), n::get_atom).get(), operand_class));
  // The members belong to the atom, not to the operator concept around it, so the estimate is
  // counted on the atom.
  if (per_01) raise_old_calculus(self, call_method(c.get(), n::get_atom).get(), per_01, per_binary);
  core::count_rule(self, rule);
  Ref ind = call_method(ass, n::get_individual);
  // None fills the place of `lower_limit`, which the aggregation encoders never receive.
  call_method(self, n::solve_concept_complemented_assertion, ind, Py_None, c);
}

}  // namespace

// One [0,1] variable per member and no binary: 3 members add 3 to the estimate.
Ref rule_weighted_sum(P self, P ass) {
  positive(self, ass, n::RULE_W_SUM, 1);
  return {};
}
Ref rule_complemented_weighted_sum(P self, P ass) {
  complemented(self, ass, n::RULE_NOT_W_SUM, nullptr, 1);
  return {};
}
Ref rule_weighted_sum_zero(P self, P ass) {
  positive(self, ass, n::RULE_W_SUM_ZERO, 1);
  return {};
}
Ref rule_complemented_weighted_sum_zero(P self, P ass) {
  complemented(self, ass, n::RULE_NOT_W_SUM_ZERO, n::WeightedSumZeroConcept);
  return {};
}
Ref rule_weighted_min(P self, P ass) {
  positive(self, ass, n::RULE_W_MIN);
  return {};
}
Ref rule_complemented_weighted_min(P self, P ass) {
  complemented(self, ass, n::RULE_NOT_W_MIN, n::WeightedMinConcept);
  return {};
}
Ref rule_weighted_max(P self, P ass) {
  positive(self, ass, n::RULE_W_MAX);
  return {};
}
Ref rule_complemented_weighted_max(P self, P ass) {
  complemented(self, ass, n::RULE_NOT_W_MAX, n::WeightedMaxConcept);
  return {};
}
Ref rule_owa(P self, P ass) {
  positive(self, ass, n::RULE_OWA, 3, 1);
  return {};
}
Ref rule_complemented_owa(P self, P ass) {
  complemented(self, ass, n::RULE_NOT_OWA, nullptr, 3, 1);
  return {};
}
// Counted under the same rule name as `rule_owa`, and the dispatch sends both classes to the same
// encoder, but no old-calculus estimate is raised here.
Ref rule_quantified_owa(P self, P ass) {
  positive(self, ass, n::RULE_OWA);
  return {};
}
// Through the quantified OWA concept itself, which rule_quantified_owa then expands. That rule
// asserts the members for raising the degree; the complement holds it down, and the members
// with it: each member's complement is asserted as well.
Ref rule_complemented_quantified_owa(P self, P ass) {
  // This rule bypasses `complemented`, so it has to count itself. The assertion it adds for the
  // atom is counted again, as `RULE_OWA`, once `rule_quantified_owa` expands it.
  core::count_rule(self, n::RULE_NOT_OWA);
  // Ties the degrees of the concept and its complement to a sum of 1, then adds an assertion of
  // the atom with its own variable as degree.
  call_method(self, n::rule_complemented_complex_assertion, ass);
  Ref qowa = call_method(call_method(ass, n::get_concept).get(), n::get_atom);
  Ref ind = call_method(ass, n::get_individual);
  // Uses the same member variables that the encoder of the atom reads, so both directions bear on
  // one degree per member.
  for_each(getattr(qowa.get(), n::concepts).get(),
           [&](P ci) { assert_complement(self, ind.get(), ci); });
  return {};
}
Ref rule_choquet(P self, P ass) {
  positive(self, ass, n::RULE_CHOQUET_INTEGRAL);
  return {};
}
Ref rule_complemented_choquet(P self, P ass) {
  complemented(self, ass, n::RULE_NOT_CHOQUET_INTEGRAL, n::ChoquetIntegral);
  return {};
}
Ref rule_sugeno(P self, P ass) {
  positive(self, ass, n::RULE_SUGENO_INTEGRAL);
  return {};
}
Ref rule_complemented_sugeno(P self, P ass) {
  complemented(self, ass, n::RULE_NOT_SUGENO_INTEGRAL, n::SugenoIntegral);
  return {};
}
// Differs from `rule_sugeno` in the counted name alone. Both reach the same encoder, which reads
// the class of the concept again to combine by the Lukasiewicz conjunction here and by the Zadeh
// one for a plain Sugeno integral.
Ref rule_quasi_sugeno(P self, P ass) {
  positive(self, ass, n::RULE_QUASI_SUGENO_INTEGRAL);
  return {};
}
// The operand class must match the rule: the encoder would accept either integral, so this check
// is what keeps the two complement rules and their counts apart.
Ref rule_complemented_quasi_sugeno(P self, P ass) {
  complemented(self, ass, n::RULE_NOT_QUASI_SUGENO_INTEGRAL, n::QsugenoIntegral);
  return {};
}

}  // namespace kb::aggregation
