// Fuzzy concrete concepts and modifiers: membership functions written into the
// program with one binary selector per segment; the range ends act as the big-M
// of every switched bound.
#pragma once

#include "interfaces/degrees.hpp"
#include "interfaces/milp.hpp"
#include "runtime/function.hpp"
#include "runtime/globals.hpp"
#include "runtime/ops.hpp"

namespace kb::concrete {

using P = PyObject*;

Ref solve_crisp_concrete_concept_assertion(P self, P ind, P cc);
Ref add_crisp_concrete_concept_equations(P self, P cc, P x_c, P x_ass);
Ref solve_left_concrete_concept_assertion(P self, P ind, P cc);
Ref add_left_concrete_concept_equations(P self, P cc, P x_c, P x_ass);
Ref solve_right_concrete_concept_assertion(P self, P ind, P cc);
Ref add_right_concrete_concept_equations(P self, P cc, P x_c, P x_ass);
Ref solve_linear_concrete_concept_assertion(P self, P ind, P cc);
Ref add_linear_concrete_concept_equations(P self, P cc, P x_A_is_C, P x_ass);
Ref solve_triangular_concrete_concept_assertion(P self, P individual, P cc);
Ref add_triangular_concrete_concept_equations(P self, P cc, P x_c, P x_ass);
Ref solve_trapezoidal_concrete_concept_assertion(P self, P ind, P cc);
Ref add_trapezoidal_concrete_concept_equations(P self, P cc, P x_c, P x_ass);
Ref add_fuzzy_concrete_concept_equation(P self, P cc, P x_c, P x_ass);
Ref solve_fuzzy_concrete_concept_complement_assertion(P self, P ind, P lower_limit, P curr_concept);
Ref solve_modifier_complemented_assertion(P self, P ind, P cc, P degree);
Ref solve_linear_modifier_assertion(P self, P ind, P con, P modifier);
Ref solve_triangular_modifier_assertion(P self, P individual, P cc, P modifier);

// Number arithmetic on the concepts' own field objects, as Python would do it.
using num::div;
using num::mul;
using num::neg;
using num::sub;
inline Ref num_of(double v) {
  return check(PyFloat_FromDouble(v));
}

// Term(coefficient, variable) with a coefficient computed from the fields.
template <class V>
Ref term(const Ref& coefficient, const V& variable) {
  return milp::term_with(coefficient, variable);
}
inline Ref one(P variable) {
  return milp::term(1.0, variable);
}
inline Ref one(const Ref& variable) {
  return milp::term(1.0, variable);
}

// A concept's or a modifier's field, read at each use.
struct Fields {
  P owner;
  Ref operator()(P name) const { return getattr(owner, name); }
};

// The value and degree variables of an individual in a concept, then the
// writer.
inline void encode_entry(P self, P ind, P cc, P writer) {
  Ref m = milp::of(self);
  Ref value = milp::get_variable(m.get(), ind);
  Ref degree = milp::get_variable(m.get(), ind, cc);
  call_method(self, writer, cc, value, degree);
}

}  // namespace kb::concrete
