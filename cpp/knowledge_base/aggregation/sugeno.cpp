// Sugeno and quasi-Sugeno integrals: the largest, over the positions of the sorted members, of
// the degree there combined with the measure of the members up to it.
#include "aggregation/aggregation.hpp"

namespace kb::aggregation {

namespace {

Ref semi_continuous_list(P m, Py_ssize_t count) {
  Ref v = new_list();
  for (Py_ssize_t i = 0; i < count; ++i) {
    list_append(v.get(), milp::get_new_variable(m, n::SEMI_CONTINUOUS).get());
  }
  return v;
}

Ref at(const Ref& list, Py_ssize_t i) {
  return item_at(list.get(), i);
}

// ow[j] = w[i] where member i holds position j.
void carry_weights(P m, P weights, const Ref& z, const Ref& ow, Py_ssize_t count) {
  for (Py_ssize_t i = 0; i < count; ++i) {
    Ref w = item_at(weights, i);
    Ref minus_w = check(PyNumber_Negative(w.get()));
    Ref row = at(z, i);
    for (Py_ssize_t j = 0; j < count; ++j) {
      Ref zij = at(row, j);
      Ref owj = at(ow, j);
      milp::ge(m, milp::expression_with(minus_w.get(), term_of(w.get(), zij.get()),
                                        milp::term(1.0, owj)));
      milp::le(m,
               milp::expression_with(minus_w.get(), milp::term(-1.0, zij), milp::term(1.0, owj)));
    }
  }
}

// m[k] = y[k] combined with the measure a[k] of the members at positions 0 ... k; none for no
// member.
Ref combined_values(P m, P con, P x) {
  const Py_ssize_t count = size(x);
  if (count == 0) return new_list();
  Ref z = binary_matrix(m, count);
  Ref y = call_method(m, n::get_ordered_permutation, x, z);
  Ref ow = semi_continuous_list(m, count);
  carry_weights(m, getattr(con, n::weights).get(), z, ow, count);
  Ref a = semi_continuous_list(m, count);
  milp::eq(m, milp::expression_of_terms(milp::term(1.0, at(a, 0)), milp::term(-1.0, at(ow, 0))));
  for (Py_ssize_t k = 1; k < count; ++k) {
    Ref vx = new_list();
    list_append(vx.get(), at(ow, k).get());
    list_append(vx.get(), at(a, k - 1).get());
    lukasiewicz(n::or_equation, vx, at(a, k), m);
  }
  Ref combined = semi_continuous_list(m, count);
  const bool quasi = is_a(con, n::QsugenoIntegral);
  if (quasi || is_a(con, n::SugenoIntegral)) {
    for (Py_ssize_t k = 0; k < count; ++k) {
      Ref mk = at(combined, k);
      Ref yk = at(y, k);
      Ref ak = at(a, k);
      if (quasi) {
        lukasiewicz(n::and_equation, mk, yk, ak, m);
      } else {
        zadeh(n::and_equation, mk, yk, ak, m);
      }
    }
  }
  return combined;
}

}  // namespace

Ref solve_sugeno_integral_assertion(P self, P ind, P con) {
  Ref m = milp::of(self);
  Ref x = assert_members(self, m.get(), ind, getattr(con, n::concepts).get(), false);
  Ref combined = combined_values(m.get(), con, x.get());
  const Py_ssize_t count = size(x.get());
  Ref degree = degrees::of_variable(milp::get_variable(m.get(), ind, con));
  if (count == 0) {
    // the largest of no combined value: the integral of no member is 0
    milp::ge(m.get(), milp::expression(0.0), degree);
    return {};
  }
  Ref b = new_list();
  for (Py_ssize_t k = 0; k < count; ++k) list_append(b.get(), milp::binary(m.get()).get());
  // Exactly one b[k] is 0, and there m[k] bounds the degree from above.
  for (Py_ssize_t k = 0; k < count; ++k) {
    milp::ge(m.get(),
             milp::expression_of_terms(milp::term(1.0, at(b, k)), milp::term(1.0, at(combined, k))),
             degree);
  }
  Ref e = call(global(n::Expression).get());
  for (Py_ssize_t k = 0; k < count; ++k) milp::add_term(e.get(), milp::term(1.0, at(b, k)));
  milp::eq(m.get(), e, new_int(static_cast<long>(count - 1)));
  return {};
}

// x(ind:-S) <= 1 - m[k] at every position: an assertion of -S to d holds exactly when the
// members can keep the integral at most 1 - d.
Ref solve_sugeno_integral_complemented_assertion(P self, P ind, P curr_concept) {
  KB_ASSERT(is_a(call_method(curr_concept, n::get_atom).get(), n::SugenoIntegral) ||
            is_a(call_method(curr_concept, n::get_atom).get(), n::QsugenoIntegral));
  Ref con = call_method(curr_concept, n::get_atom);
  Ref m = milp::of(self);
  Ref x = assert_members(self, m.get(), ind, getattr(con.get(), n::concepts).get(), true);
  Ref combined = combined_values(m.get(), con.get(), x.get());
  Ref x_not = milp::get_variable(m.get(), ind, curr_concept);
  for_each(combined.get(), [&](P mk) {
    milp::ge(m.get(), milp::expression(1.0, milp::term(-1.0, mk), milp::term(-1.0, x_not)));
  });
  call_method(self, n::rule_complemented, ind, curr_concept);
  return {};
}

}  // namespace kb::aggregation
