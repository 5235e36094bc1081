// OWA and quantified OWA concepts: the weights apply to the member degrees sorted downwards.
#include <cmath>
#include <vector>

#include "aggregation/aggregation.hpp"
#include "interfaces/concepts.hpp"

namespace kb::aggregation {

namespace {

// x(ind:ci) of every member, each member asserted with its own variable.
Ref member_variables(P self, P m, P ind, P c) {
  Ref x = new_list();
  for_each(getattr(c, n::concepts).get(), [&](P ci) {
    Ref xi = milp::get_variable(m, ind, ci);
    list_append(x.get(), xi.get());
    assert_member(self, ind, ci, xi);
  });
  return x;
}

// w1*y1 + ... + wn*yn added to `e`, y the members' degrees sorted downwards.
void add_sorted_terms(P m, P c, P x, const Ref& e, bool negated) {
  Ref y = call_method(m, n::get_ordered_permutation, x);
  Ref weights = getattr(c, n::weights);
  const Py_ssize_t count = size(y.get());
  for (Py_ssize_t i = 0; i < count; ++i) {
    Ref w = item_at(weights.get(), i);
    if (negated) w = check(PyNumber_Negative(w.get()));
    milp::add_term(e.get(), term_of(w.get(), item_at(y.get(), i).get()));
  }
}

void sorted_encoding(P self, P ind, P c) {
  Ref m = milp::of(self);
  Ref x = member_variables(self, m.get(), ind, c);
  Ref e = call(global(n::Expression).get());
  add_sorted_terms(m.get(), c, x.get(), e, false);
  Ref degree = degrees::of_variable(milp::get_variable(m.get(), ind, c));
  milp::eq(m.get(), e, degree);
}

// The pairwise minima read only the first and the last weight: they give the ordered average
// only when the weights run in equal steps and sum to 1, with at least two members.
bool pairwise_is_exact(P c) {
  constexpr double tolerance = 1e-9;
  Ref weights = getattr(c, n::weights);
  const Py_ssize_t count = size(getattr(c, n::concepts).get());
  if (count < 2 || size(weights.get()) < count) return false;
  std::vector<double> w;
  for (Py_ssize_t i = 0; i < count; ++i)
    w.push_back(num::as_double(item_at(weights.get(), i).get()));
  const double step = (w.back() - w.front()) / static_cast<double>(count - 1);
  double sum = 0.0;
  for (size_t i = 0; i < w.size(); ++i) {
    if (!(std::fabs(w[i] - (w.front() + step * static_cast<double>(i))) <= tolerance)) {
      return false;
    }
    sum += w[i];
  }
  return std::fabs(sum - 1.0) <= tolerance;
}

// x(ind:c) = a * sum of the xi + b * sum over pairs of min(xi, xj): weights in equal steps
// from the first and the last weight, with no sorting.
void pairwise_minimum_encoding(P self, P ind, P c) {
  Ref m = milp::of(self);
  Ref members = getattr(c, n::concepts);
  Ref weights = getattr(c, n::weights);
  const Py_ssize_t count = size(members.get());
  const double w1 = num::as_double(item_at(weights.get(), 0).get());
  const double wn = num::as_double(item_at(weights.get(), count - 1).get());
  const double a = 1.0 / static_cast<double>(count) - (wn - w1) / 2.0;
  Ref e = call(global(n::Expression).get());
  std::vector<Ref> x;
  for (Py_ssize_t i = 0; i < count; ++i) {
    Ref ci = item_at(members.get(), i);
    x.push_back(milp::get_variable(m.get(), ind, ci));
    assert_member(self, ind, ci.get(), x.back());
    milp::add_term(e.get(), milp::term(a, x.back()));
  }
  const double b = (wn - w1) / static_cast<double>(count - 1);
  for (size_t i = 0; i + 1 < x.size(); ++i) {
    for (size_t j = i + 1; j < x.size(); ++j) {
      Ref min_var = milp::get_new_variable(m.get(), n::SEMI_CONTINUOUS);
      zadeh(n::and_equation, min_var, x[i], x[j], m);
      milp::add_term(e.get(), milp::term(b, min_var));
    }
  }
  Ref degree = degrees::of_variable(milp::get_variable(m.get(), ind, c));
  milp::eq(m.get(), e, degree);
}

}  // namespace

// The sorted encoding is exact for every weight vector and is the one the complement uses, so
// the pairwise minima stand in for it only where both give the same degree.
Ref solve_owa_assertion(P self, P ind, P c) {
  Ref optimizations = global_attr(n::ConfigReader, n::OPTIMIZATIONS);
  Ref zero = new_int(0);
  if (!equal(optimizations.get(), zero.get()) && pairwise_is_exact(c)) {
    pairwise_minimum_encoding(self, ind, c);
  } else {
    sorted_encoding(self, ind, c);
  }
  // A negative weight (a quantifier that falls somewhere) lowers the degree as some member rises,
  // at whatever position it stands: every member is held down as well.
  if (any_negative(getattr(c, n::weights).get())) {
    assert_other_way(self, milp::of(self).get(), ind, getattr(c, n::concepts).get(), false);
  }
  return {};
}

Ref solve_owa_complemented_assertion(P self, P ind, P curr_concept) {
  KB_ASSERT(is_a(call_method(curr_concept, n::get_atom).get(), n::OwaConcept) ||
            is_a(call_method(curr_concept, n::get_atom).get(), n::QowaConcept));
  Ref c = call_method(curr_concept, n::get_atom);
  Ref m = milp::of(self);
  Ref x_A_in_not_WS = milp::get_variable(m.get(), ind, curr_concept);
  Ref x = new_list();
  for_each(getattr(c.get(), n::concepts).get(), [&](P ci) {
    Ref xi = milp::get_variable(m.get(), ind, ci);
    list_append(x.get(), xi.get());
    assert_complement(self, ind, ci);
  });
  Ref e = milp::expression(1.0, milp::term(-1.0, x_A_in_not_WS));
  add_sorted_terms(m.get(), c.get(), x.get(), e, true);
  milp::eq(m.get(), e);
  // A negative weight raises the complement's degree as some member rises: members held up too.
  if (any_negative(getattr(c.get(), n::weights).get())) {
    assert_other_way(self, m.get(), ind, getattr(c.get(), n::concepts).get(), true);
  }
  call_method(self, n::rule_complemented, ind, curr_concept);
  return {};
}

}  // namespace kb::aggregation
