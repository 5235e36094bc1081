// Choquet integrals: the sorted member degrees weighted by the growth of the measure.
#include "aggregation/aggregation.hpp"

namespace kb::aggregation {

namespace {

// Terms w[0]*y[0] and (w[k] - w[k-1])*y[k] added to `e`, each coefficient negated when
// `negated`. An integral of no member adds no term: it is 0.
void add_choquet_terms(P m, P weights, P x, const Ref& e, bool negated) {
  const Py_ssize_t count = size(x);
  if (count == 0) return;
  Ref z = binary_matrix(m, count);
  Ref y = call_method(m, n::get_ordered_permutation, x, z);
  Ref previous = item_at(weights, 0);
  Ref first = negated ? check(PyNumber_Negative(previous.get())) : Ref::borrow(previous.get());
  milp::add_term(e.get(), term_of(first.get(), item_at(y.get(), 0).get()));
  for (Py_ssize_t k = 1; k < count; ++k) {
    Ref w = item_at(weights, k);
    Ref step = negated ? check(PyNumber_Subtract(previous.get(), w.get()))
                       : check(PyNumber_Subtract(w.get(), previous.get()));
    milp::add_term(e.get(), term_of(step.get(), item_at(y.get(), k).get()));
    previous = std::move(w);
  }
}

// Whether some sorted degree has a negative coefficient: a first weight below 0, or a weight
// below the one before it (a measure that shrinks as the set grows).
bool any_negative_step(P weights, Py_ssize_t count) {
  double previous = 0.0;
  for (Py_ssize_t k = 0; k < count; ++k) {
    const double w = num::as_double(item_at(weights, k).get());
    if (w < previous) return true;
    previous = w;
  }
  return false;
}

}  // namespace

Ref solve_choquet_integral_assertion(P self, P ind, P c) {
  Ref m = milp::of(self);
  Ref members = getattr(c, n::concepts);
  Ref x = assert_members(self, m.get(), ind, members.get(), false);
  Ref e = milp::expression(0.0);
  add_choquet_terms(m.get(), getattr(c, n::weights).get(), x.get(), e, false);
  milp::eq(m.get(), e, degrees::of_variable(milp::get_variable(m.get(), ind, c)));
  if (any_negative_step(getattr(c, n::weights).get(), size(x.get()))) {
    assert_other_way(self, m.get(), ind, members.get(), false);
  }
  return {};
}

Ref solve_choquet_integral_complemented_assertion(P self, P ind, P c) {
  KB_ASSERT(is_a(call_method(c, n::get_atom).get(), n::ChoquetIntegral));
  Ref ch = call_method(c, n::get_atom);
  Ref m = milp::of(self);
  Ref members = getattr(ch.get(), n::concepts);
  Ref x = assert_members(self, m.get(), ind, members.get(), true);
  Ref e = milp::expression(1.0);
  add_choquet_terms(m.get(), getattr(ch.get(), n::weights).get(), x.get(), e, true);
  milp::eq(m.get(), e, degrees::of_variable(milp::get_variable(m.get(), ind, c)));
  if (any_negative_step(getattr(ch.get(), n::weights).get(), size(x.get()))) {
    assert_other_way(self, m.get(), ind, members.get(), true);
  }
  call_method(self, n::rule_complemented, ind, c);
  return {};
}

}  // namespace kb::aggregation
