// Concrete, fuzzy-number and modified concepts: counted here, encoded by the
// encoder of the concept's class. The old-calculus counters only feed the
// statistics report.
#include "rules/rules.hpp"

namespace kb::rules {
namespace {

// A zero amount leaves its counter untouched, so (0, 3) raises only the binary counter, by 3.
void raise_old(P self, long zero_one, long binary) {
  if (zero_one) core::raise_counter(self, n::old_01_variables, zero_one);
  if (binary) core::raise_counter(self, n::old_binary_variables, binary);
}

}  // namespace

// The class tests run in order and the first match decides the amounts. A concept that matches
// none of them raises nothing and is not an error.
Ref compute_variables_old_calculus(P self, P fcc) {
  if (is_a(fcc, n::CrispConcreteConcept)) {
    raise_old(self, 0, 1);
  } else if (is_a(fcc, n::LeftConcreteConcept) || is_a(fcc, n::RightConcreteConcept)) {
    raise_old(self, 0, 3);
  } else if (is_a(fcc, n::TriangularConcreteConcept)) {
    raise_old(self, 0, 4);
  } else if (is_a(fcc, n::TrapezoidalConcreteConcept)) {
    raise_old(self, 0, 5);
  } else if (is_a(fcc, n::LinearConcreteConcept)) {
    raise_old(self, 1, 1);
  }
  return {};
}

Ref rule_concrete(P self, P ass) {
  core::count_rule(self, n::RULE_CONCRETE);
  Ref fcc = call_method(ass, n::get_concept);
  call_method(self, n::compute_variables_old_calculus, fcc);
  Ref ind = call_method(ass, n::get_individual);
  call_method(self, n::solve_concept_assertion, ind, fcc);
  return {};
}

// The complemented concept itself, not its atom, goes to the encoder.
Ref rule_complemented_concrete(P self, P ass) {
  // The assertion must hold an operator concept, since its atom is read next. The atom's class
  // picks the counter amounts, the same ones as for the positive concept.
  core::count_rule(self, n::RULE_NOT_CONCRETE);
  Ref c = call_method(ass, n::get_concept);
  KB_ASSERT(is_a(c.get(), n::OperatorConcept));
  Ref fcc = call_method(c.get(), n::get_atom);
  call_method(self, n::compute_variables_old_calculus, fcc);
  Ref ind = call_method(ass, n::get_individual);
  // Unlike the positive rule, this one also hands over the assertion's lower limit.
  call_method(self, n::solve_concept_complemented_assertion, ind,
              call_method(ass, n::get_lower_limit), c);
  return {};
}

// One such assertion counts twice in the rule statistics, here and again in the concrete rule that
// does the rest.
Ref rule_fuzzy_number(P self, P ass) {
  core::count_rule(self, n::RULE_FUZZY_NUMBER);
  call_method(self, n::rule_concrete, ass);
  return {};
}

Ref rule_complemented_fuzzy_number(P self, P ass) {
  core::count_rule(self, n::RULE_NOT_FUZZY_NUMBER);
  call_method(self, n::rule_complemented_concrete, ass);
  return {};
}

// The class of the modified concept, not the kind of its modifier, decides the
// statistics.
Ref rule_modified(P self, P ass) {
  Ref mod = call_method(ass, n::get_concept);
  if (is_a(mod.get(), n::TriangularlyModifiedConcept)) {
    raise_old(self, 2, 0);
  } else {
    raise_old(self, 1, 1);
  }
  core::count_rule(self, n::RULE_MODIFIED);
  Ref ind = call_method(ass, n::get_individual);
  // The encoder receives the inner concept and its modifier separately, not the modified concept
  // that holds them.
  Ref inner = getattr(mod.get(), n::curr_concept);
  Ref modifier = getattr(mod.get(), n::modifier);
  call_method(self, n::solve_modifier_assertion, ind, inner, modifier);
  return {};
}

// The complement has its own amounts: a triangularly modified concept adds 1 and 1 where the
// positive rule adds 2 and 0, any other 2 and 2 instead of 1 and 1.
Ref rule_complemented_modified(P self, P ass) {
  Ref c = call_method(ass, n::get_concept);
  KB_ASSERT(is_a(c.get(), n::OperatorConcept));
  Ref mod = call_method(c.get(), n::get_atom);
  if (is_a(mod.get(), n::TriangularlyModifiedConcept)) {
    raise_old(self, 1, 1);
  } else {
    raise_old(self, 2, 2);
  }
  core::count_rule(self, n::RULE_NOT_MODIFIED);
  Ref ind = call_method(ass, n::get_individual);
  Ref degree = call_method(ass, n::get_lower_limit);
  // The atom only served to choose the counters; the complement itself is passed on, with the
  // lower limit.
  call_method(self, n::solve_modifier_complemented_assertion, ind, c, degree);
  return {};
}

}  // namespace kb::rules
