// The choice of what expands an assertion, by the type of its concept: one chain of rows tried
// in order, the first that holds deciding. A complemented concept is recognised only by its
// complement tests, never by its own type.
#include <array>
#include <cstdint>

#include "interfaces/concepts.hpp"
#include "reasoning/driver.hpp"

namespace kb::reasoning::driver {

namespace {

enum class Test : std::uint8_t {
  None,          // an unused slot of a row
  Type,          // c_type == ConceptType.<name>
  Complemented,  // ci.is_complemented_atomic()
  Operator,      // OperatorConcept.<name>(ci)
};

// The name is held as the address of its slot and read only when the check runs, so building the
// table does not depend on the slot being filled already.
struct Check {
  Test test = Test::None;
  PyObject* const* name = nullptr;
};

enum class Then : std::uint8_t {
  Rule,         // self.<rule>(ass)
  Existential,  // queued for solve_one_exist_assertion; the visit ends here
  Values,       // kept for solve_concrete_value_assertions after the loop
};

// One row of the chain, holding as soon as one of its checks does. The rule pointer is
// dereferenced only for Then::Rule, which is why the other two outcomes can leave it null.
struct Row {
  // Three is the width of the widest rows, those of the at-least, at-most and exact value
  // restrictions. Shorter rows leave the remaining slots at Test::None, which never holds.
  std::array<Check, 3> checks;
  Then then;
  PyObject* const* rule;
};

// Keeps the address of its argument, so it must be given a lasting name slot; a temporary would
// also bind to the reference and leave the pointer dangling.
constexpr Check type(PyObject* const& member) {
  return {Test::Type, &member};
}
// Performs no negation: the operator test named here is itself the one for the complement, and the
// row holds when that test answers true.
constexpr Check is_not(PyObject* const& test) {
  return {Test::Operator, &test};
}
constexpr Check kComplementedAtomic{Test::Complemented, nullptr};

// Fills the first slot alone; the other two take the defaults of Check.
constexpr Row rule(Check check, PyObject* const& method) {
  return {{check}, Then::Rule, &method};
}

// clang-format off
const Row kChain[] = {
    rule(type(n::ATOMIC), n::rule_atomic),
    rule(kComplementedAtomic, n::rule_complemented_atomic),
    rule(type(n::AND), n::rule_and),
    rule(type(n::OR), n::rule_or),
    {{type(n::SOME), type(n::HAS_VALUE)}, Then::Existential, nullptr},
    rule(type(n::ALL), n::rule_all),
    rule(is_not(n::is_not_has_value), n::rule_complemented_has_value),
    rule(type(n::CONCRETE), n::rule_concrete),
    rule(is_not(n::is_not_concrete), n::rule_complemented_concrete),
    rule(type(n::FUZZY_NUMBER), n::rule_fuzzy_number),
    rule(is_not(n::is_not_fuzzy_number), n::rule_complemented_fuzzy_number),
    rule(type(n::MODIFIED), n::rule_modified),
    rule(is_not(n::is_not_modified), n::rule_complemented_modified),
    rule(type(n::TOP), n::rule_top),
    rule(type(n::BOTTOM), n::rule_bottom),
    {{type(n::AT_MOST_VALUE), type(n::AT_LEAST_VALUE), type(n::EXACT_VALUE)}, Then::Values, nullptr},
    {{is_not(n::is_not_at_least_value), is_not(n::is_not_at_most_value), is_not(n::is_not_exact_value)},
     Then::Rule, &n::add_negated_datatype_restriction},
    rule(type(n::SELF), n::rule_self),
    rule(is_not(n::is_not_self), n::rule_complemented_self),
    rule(type(n::UPPER_APPROX), n::rule_upper_approximation),
    rule(type(n::TIGHT_UPPER_APPROX), n::rule_tight_upper_approximation),
    rule(type(n::LOOSE_UPPER_APPROX), n::rule_loose_upper_approximation),
    rule(type(n::LOWER_APPROX), n::rule_lower_approximation),
    rule(type(n::TIGHT_LOWER_APPROX), n::rule_tight_lower_approximation),
    rule(type(n::LOOSE_LOWER_APPROX), n::rule_loose_lower_approximation),
    rule(type(n::GOEDEL_AND), n::rule_goedel_and),
    rule(type(n::LUKASIEWICZ_AND), n::rule_lukasiewicz_and),
    rule(type(n::GOEDEL_OR), n::rule_goedel_or),
    rule(type(n::LUKASIEWICZ_OR), n::rule_lukasiewicz_or),
    rule(type(n::GOEDEL_IMPLIES), n::rule_goedel_implication),
    rule(is_not(n::is_not_goedel_implies), n::rule_complemented_goedel_implication),
    rule(type(n::ZADEH_IMPLIES), n::rule_zadeh_implication),
    rule(is_not(n::is_not_zadeh_implies), n::rule_complemented_zadeh_implication),
    rule(type(n::W_SUM), n::rule_weighted_sum),
    rule(is_not(n::is_not_weighted_sum), n::rule_complemented_weighted_sum),
    rule(type(n::W_SUM_ZERO), n::rule_weighted_sum_zero),
    rule(is_not(n::is_not_weighted_sum_zero), n::rule_complemented_weighted_sum_zero),
    rule(type(n::WEIGHTED), n::rule_weighted_concept),
    rule(is_not(n::is_not_weighted), n::rule_complemented_weighted_concept),
    rule(type(n::POS_THRESHOLD), n::rule_positive_threshold),
    rule(is_not(n::is_not_pos_threshold), n::rule_complemented_positive_threshold),
    rule(type(n::NEG_THRESHOLD), n::rule_negative_threshold),
    rule(is_not(n::is_not_neg_threshold), n::rule_complemented_negative_threshold),
    rule(type(n::EXT_POS_THRESHOLD), n::rule_extended_positive_threshold),
    rule(is_not(n::is_not_ext_pos_threshold), n::rule_complemented_extended_positive_threshold),
    rule(type(n::EXT_NEG_THRESHOLD), n::rule_extended_negative_threshold),
    rule(is_not(n::is_not_ext_neg_threshold), n::rule_complemented_extended_negative_threshold),
    rule(type(n::OWA), n::rule_owa),
    rule(is_not(n::is_not_owa), n::rule_complemented_owa),
    rule(type(n::QUANTIFIED_OWA), n::rule_quantified_owa),
    rule(is_not(n::is_not_qowa), n::rule_complemented_quantified_owa),
    rule(type(n::CHOQUET_INTEGRAL), n::rule_choquet),
    rule(is_not(n::is_not_choquet), n::rule_complemented_choquet),
    rule(type(n::SUGENO_INTEGRAL), n::rule_sugeno),
    rule(is_not(n::is_not_sugeno), n::rule_complemented_sugeno),
    rule(type(n::QUASI_SUGENO_INTEGRAL), n::rule_quasi_sugeno),
    rule(is_not(n::is_not_quasi_sugeno), n::rule_complemented_quasi_sugeno),
    rule(type(n::W_MIN), n::rule_weighted_min),
    rule(is_not(n::is_not_weighted_min), n::rule_complemented_weighted_min),
    rule(type(n::W_MAX), n::rule_weighted_max),
    rule(is_not(n::is_not_weighted_max), n::rule_complemented_weighted_max),
    rule(type(n::SIGMA_CONCEPT), n::rule_sigma_concept),
    rule(is_not(n::is_not_sigma_concept), n::rule_complemented_sigma_concept),
};
// clang-format on

bool holds(const Check& check, P ci, P c_type) {
  switch (check.test) {
    case Test::Type:
      // Compares with the type the caller passed in, which is not worked out again from ci, so the
      // two arguments must belong to the same concept.
      return equal(c_type, concepts::concept_type(*check.name).get());
    case Test::Complemented:
      return truth(call_method(ci, n::is_complemented_atomic).get());
    case Test::Operator:
      return truth(concepts::operator_test(*check.name, ci).get());
    case Test::None:
      break;
  }
  // Reached for an unused slot, so padding can never make a row hold.
  return false;
}

// Stops at the first check that holds, so later tests of the row are not called. For a has-value
// concept, the SOME check of the existential row fails and the HAS_VALUE check decides.
bool any_holds(const Row& row, P ci, P c_type) {
  for (const Check& check : row.checks) {
    if (holds(check, ci, c_type)) return true;
  }
  return false;
}

}  // namespace

// Tells the caller whether the visit may be completed. An assertion over a SOME concept passes the
// atomic, complemented atomic, AND and OR rows, holds at the fifth, is queued and returns false;
// solve_one_exist_assertion marks it as processed later. The other outcomes return true.
bool dispatch(P self, P ass, P ci, P c_type) {
  for (const Row& row : kChain) {
    // Only the first row that holds acts, so where two rows could match one concept, their order
    // in the table decides which rule runs.
    if (!any_holds(row, ci, c_type)) continue;
    switch (row.then) {
      case Then::Rule:
        // The rule is called by name on self with the whole assertion, and its result is dropped:
        // a rule has its effect through the state it changes.
        call_method(self, *row.rule, ass);
        return true;
      case Then::Existential:
        // Added at the tail, while solve_one_exist_assertion takes from the head, so existentials
        // are expanded in the order in which they were met.
        append(getattr(self, n::exist_assertions).get(), ass);
        return false;
      case Then::Values:
        // Unlike the existential case this counts as completed, although the restriction itself is
        // handled only after the loop, from this list.
        append(getattr(self, n::positive_concrete_value_assertions).get(), ass);
        return true;
    }
  }
  // Reached when no row holds: the assertion is reported and still counts as completed, without
  // having been expanded. A new concept type needs its own row here, and a second one if its
  // complement is to be recognised.
  util::warning(util::text("Warning: Assertion with type %S", c_type).get());
  return true;
}

}  // namespace kb::reasoning::driver
