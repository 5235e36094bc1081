// Triangular and trapezoidal concrete concepts: four or five segments of the
// value's range, rising to 1 and falling back to 0.
#include <array>

#include "concrete/concrete.hpp"

namespace kb::concrete {
namespace {

// Returns N fresh binaries with no link between them. The caller has to post that they sum to 1;
// without it several segments, or none, could be active.
template <std::size_t N>
std::array<Ref, N> selectors(P m) {
  std::array<Ref, N> y;
  for (auto& v : y) v = milp::binary(m);
  return y;
}

// The rising slope on segment y: (b - a)·x_ass = x_c - a.
void rising(P m, const Fields& f, P x_c, P x_ass, const Ref& y) {
  // With y = 1 the two bounds meet in the slope equation. With y = 0 they relax to x_c <= k2 + (b
  // - a)·x_ass and x_c >= k1 - (b - a)·(1 - x_ass), which hold for any value in range and any
  // degree in [0, 1]. Nothing is divided by b - a.
  milp::le(m,
           milp::expression_of_terms(one(x_c), term(sub(f(n::a), f(n::b)), x_ass),
                                     term(sub(f(n::k2), f(n::a)), y)),
           f(n::k2));
  milp::ge(m,
           milp::expression_of_terms(one(x_c), term(sub(f(n::a), f(n::b)), x_ass),
                                     term(sub(f(n::k1), f(n::b)), y)),
           sub(num::add(f(n::k1), f(n::a)), f(n::b)));
}

// The falling slope on segment y from `top` to `zero`: (zero - top)·x_ass =
// zero - x_c.
void falling(P m, const Fields& f, P x_c, P x_ass, const Ref& y, P top, P zero) {
  // With y = 1 both bounds reduce to x_c + (zero - top)·x_ass = zero. For top = 4, zero = 8 and
  // x_c = 6 that is 6 + 4·x_ass = 8, so the degree is 0.5. `top` and `zero` are field names,
  // looked up through f, not numbers.
  milp::le(m,
           milp::expression_of_terms(one(x_c), term(sub(f(zero), f(top)), x_ass),
                                     term(sub(f(n::k2), f(top)), y)),
           sub(num::add(f(n::k2), f(zero)), f(top)));
  milp::ge(m,
           milp::expression_of_terms(one(x_c), term(sub(f(zero), f(top)), x_ass),
                                     term(sub(f(n::k1), f(zero)), y)),
           f(n::k1));
}

// Segment i + 1 starts at breakpoint i (x_c >= p), segment i ends there (x_c <=
// p).
template <std::size_t N>
void value_bounds(P m, const Fields& f, P x_c, const std::array<Ref, N>& y,
                  const std::array<P, N - 1>& points) {
  // A bound whose selector is 0 falls back to x_c >= k1, and in the second loop to x_c <= k2, so
  // the outermost segments need no bounds of their own at the range ends. The points must be
  // passed in ascending order, or a middle segment would have its start above its end.
  for (std::size_t i = 0; i + 1 < N; ++i) {
    milp::ge(m, milp::expression_of_terms(one(x_c), term(sub(f(n::k1), f(points[i])), y[i + 1])),
             f(n::k1));
  }
  for (std::size_t i = 0; i + 1 < N; ++i) {
    milp::le(m, milp::expression_of_terms(one(x_c), term(sub(f(n::k2), f(points[i])), y[i])),
             f(n::k2));
  }
}

}  // namespace

Ref solve_triangular_concrete_concept_assertion(P self, P individual, P cc) {
  encode_entry(self, individual, cc, n::_KnowledgeBase__add_triangular_concrete_concept_equations);
  return {};
}

Ref add_triangular_concrete_concept_equations(P self, P cc, P x_c, P x_ass) {
  Ref m = milp::of(self);
  const Fields f{cc};
  auto y = selectors<4>(m.get());
  milp::eq(m.get(), milp::expression_of_terms(one(y[0]), one(y[1]), one(y[2]), one(y[3])),
           num_of(1.0));
  // Neighbouring segments share their breakpoint. At b either slope may be selected, and both give
  // degree 1 there.
  value_bounds<4>(m.get(), f, x_c, y, {n::a, n::b, n::c});
  // On either outer segment this forces the degree to 0; on the slopes it only says that the
  // degree is at most 1.
  milp::le(m.get(), milp::expression_of_terms(one(x_ass), one(y[0]), one(y[3])), num_of(1.0));
  rising(m.get(), f, x_c, x_ass, y[1]);
  falling(m.get(), f, x_c, x_ass, y[2], n::b, n::c);
  return {};
}

Ref solve_trapezoidal_concrete_concept_assertion(P self, P ind, P cc) {
  encode_entry(self, ind, cc, n::_KnowledgeBase__add_trapezoidal_concrete_concept_equations);
  return {};
}

Ref add_trapezoidal_concrete_concept_equations(P self, P cc, P x_c, P x_ass) {
  Ref m = milp::of(self);
  const Fields f{cc};
  auto y = selectors<5>(m.get());
  milp::eq(m.get(),
           milp::expression_of_terms(one(y[0]), one(y[1]), one(y[2]), one(y[3]), one(y[4])),
           num_of(1.0));
  value_bounds<5>(m.get(), f, x_c, y, {n::a, n::b, n::c, n::d});
  milp::le(m.get(), milp::expression_of_terms(one(x_ass), one(y[0]), one(y[4])), num_of(1.0));
  // On the plateau the degree is at least 1 by this bound and at most 1 by the one before, so it
  // is exactly 1. With y[2] = 0 it only asks for a degree of at least 0.
  milp::ge(m.get(), milp::expression_of_terms(one(x_ass), milp::term(-1.0, y[2])));
  rising(m.get(), f, x_c, x_ass, y[1]);
  // The fall runs from c to d on the fourth segment; y[2] is the plateau and takes no slope.
  falling(m.get(), f, x_c, x_ass, y[3], n::c, n::d);
  return {};
}

}  // namespace kb::concrete
