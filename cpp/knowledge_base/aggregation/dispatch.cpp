// The encoder of an aggregation, fuzzy concrete or modified concept, chosen by its class.
#include "aggregation/aggregation.hpp"
#include "interfaces/concepts.hpp"

namespace kb::aggregation {

namespace {

bool is_not(P test, P con) {
  return truth(concepts::operator_test(test, con).get());
}

}  // namespace

// The rows are tried from the top and the first match wins; its encoder is then called on `self`
// by method name with the same `ind` and `con`. A `QowaConcept` that fails the two rows above, for
// example, is matched by the alternative of the third and goes to `solve_owa_assertion`. A concept
// that fits no row and neither modified class ends in a ValueError, so a new aggregation class
// needs a row here.
Ref solve_concept_assertion(P self, P ind, P con) {
  struct Row {
    PyObject* cls;
    // A second class served by the same encoder, or null where the row has just one; the scan
    // checks for null before it tests the class.
    PyObject* alternative;
    PyObject* encoder;
  };
  // These are bare pointers for the length of the call: the table takes no references and releases
  // none.
  const Row rows[] = {
      {n::ChoquetIntegral, nullptr, n::solve_choquet_integral_assertion},
      {n::SugenoIntegral, n::QsugenoIntegral, n::solve_sugeno_integral_assertion},
      {n::OwaConcept, n::QowaConcept, n::solve_owa_assertion},
      {n::WeightedMaxConcept, nullptr, n::solve_w_max_assertion},
      {n::WeightedMinConcept, nullptr, n::solve_w_min_assertion},
      {n::WeightedSumConcept, nullptr, n::solve_w_sum_assertion},
      {n::WeightedSumZeroConcept, nullptr, n::solve_w_sum_zero_assertion},
      {n::CrispConcreteConcept, nullptr, n::solve_crisp_concrete_concept_assertion},
      {n::LinearConcreteConcept, nullptr, n::solve_linear_concrete_concept_assertion},
      {n::LeftConcreteConcept, nullptr, n::solve_left_concrete_concept_assertion},
      {n::RightConcreteConcept, nullptr, n::solve_right_concrete_concept_assertion},
      {n::TriangularConcreteConcept, nullptr, n::solve_triangular_concrete_concept_assertion},
      {n::TrapezoidalConcreteConcept, nullptr, n::solve_trapezoidal_concrete_concept_assertion},
  };
  for (const Row& row : rows) {
    if (is_a(con, row.cls) || (row.alternative && is_a(con, row.alternative))) {
      call_method(self, row.encoder, ind, con);
      return {};
    }
  }
  // A modified concrete concept goes whole: the modifier encoders reach its inner concept
  // themselves. Any other modified concept goes as its inner concept, as the rule of modified
  // concepts passes it: taken whole it would be read as the inner concept of a second modifier.
  if (is_a(con, n::ModifiedConcreteConcept)) {
    Ref modifier = getattr(con, n::modifier);
    call_method(self, n::solve_modifier_assertion, ind, con, modifier);
    return {};
  }
  if (is_a(con, n::ModifiedConcept)) {
    Ref inner = getattr(con, n::curr_concept);
    Ref modifier = getattr(con, n::modifier);
    call_method(self, n::solve_modifier_assertion, ind, inner, modifier);
    return {};
  }
  raise_bare(PyExc_ValueError);
}

// Here `con` is the complement, and the table's tests are put to it whole, not to its atom.
// `lower_limit` matters to the last two branches alone: the encoders in the table take just `ind`
// and `con`, which is why the aggregation rules can pass None for it.
Ref solve_concept_complemented_assertion(P self, P ind, P lower_limit, P con) {
  struct Row {
    PyObject* test;
    PyObject* alternative;
    PyObject* encoder;
  };
  const Row rows[] = {
      {n::is_not_choquet, nullptr, n::solve_choquet_integral_complemented_assertion},
      {n::is_not_sugeno, n::is_not_quasi_sugeno, n::solve_sugeno_integral_complemented_assertion},
      {n::is_not_owa, n::is_not_qowa, n::solve_owa_complemented_assertion},
      {n::is_not_weighted_max, nullptr, n::solve_w_max_complemented_assertion},
      {n::is_not_weighted_min, nullptr, n::solve_w_min_complemented_assertion},
      {n::is_not_weighted_sum, nullptr, n::solve_w_sum_complemented_assertion},
      {n::is_not_weighted_sum_zero, nullptr, n::solve_w_sum_zero_complemented_assertion},
  };
  for (const Row& row : rows) {
    if (is_not(row.test, con) || (row.alternative && is_not(row.alternative, con))) {
      call_method(self, row.encoder, ind, con);
      return {};
    }
  }
  // The class check comes first because the atom is asked of an operator concept only. Modified
  // atoms are tested before fuzzy concrete ones, so an atom that answers to both classes goes to
  // the modifier encoder.
  if (is_a(con, n::OperatorConcept)) {
    Ref atom = call_method(con, n::get_atom);
    if (is_a(atom.get(), n::ModifiedConcept) || is_a(atom.get(), n::ModifiedConcreteConcept)) {
      // The two encoders called below take their arguments in different orders: `con` before
      // `lower_limit` here, `lower_limit` before `con` for the fuzzy concrete complement.
      call_method(self, n::solve_modifier_complemented_assertion, ind, con, lower_limit);
      return {};
    }
  }
  if (is_a(con, n::OperatorConcept)) {
    Ref atom = call_method(con, n::get_atom);
    if (is_a(atom.get(), n::FuzzyConcreteConcept)) {
      call_method(self, n::solve_fuzzy_concrete_concept_complement_assertion, ind, lower_limit,
                  con);
      return {};
    }
  }
  raise_bare(PyExc_ValueError);
}

// `con` is the whole concept when it comes from a modified concrete concept and the inner concept
// otherwise; it is handed on unchanged, and only the class of `modifier` selects the encoder.
Ref solve_modifier_assertion(P self, P ind, P con, P modifier) {
  if (is_a(modifier, n::LinearModifier)) {
    call_method(self, n::solve_linear_modifier_assertion, ind, con, modifier);
  } else if (is_a(modifier, n::TriangularModifier)) {
    call_method(self, n::solve_triangular_modifier_assertion, ind, con, modifier);
  } else {
    raise_bare(PyExc_ValueError);
  }
  return {};
}

}  // namespace kb::aggregation
