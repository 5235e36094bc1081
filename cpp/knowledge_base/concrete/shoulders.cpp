// Crisp interval and the left and right shoulders: three segments of the
// value's range.
#include <utility>

#include "concrete/concrete.hpp"

namespace kb::concrete {
namespace {

struct Segments {
  Ref y1, y2, y3;
};

// The binaries are independent here; value_bounds adds the constraint that exactly one is chosen,
// so each writer must call it.
Segments three(P m) {
  Ref y1 = milp::binary(m);
  Ref y2 = milp::binary(m);
  Ref y3 = milp::binary(m);
  return {std::move(y1), std::move(y2), std::move(y3)};
}

// One segment chosen, then x_c >= a and x_c <= b on the middle one; `third` and
// `first` give the coefficients of the outer segments' bounds at b and at a.
template <class Third, class First>
void value_bounds(P m, const Fields& f, P x_c, const Segments& y, Third third, First first) {
  milp::eq(m, milp::expression_of_terms(one(y.y1), one(y.y2), one(y.y3)), num_of(1.0));
  // With its selector at 1, a coefficient k1 - p turns the lower bound k1 into p, and k2 - p turns
  // the upper bound k2 into p. With the selector at 0 only the range end remains.
  milp::ge(m, milp::expression_of_terms(one(x_c), term(sub(f(n::k1), f(n::a)), y.y2)), f(n::k1));
  milp::ge(m, milp::expression_of_terms(one(x_c), term(third(), y.y3)), f(n::k1));
  milp::le(m, milp::expression_of_terms(one(x_c), term(first(), y.y1)), f(n::k2));
  milp::le(m, milp::expression_of_terms(one(x_c), term(sub(f(n::k2), f(n::b)), y.y2)), f(n::k2));
}

}  // namespace

Ref solve_crisp_concrete_concept_assertion(P self, P ind, P cc) {
  encode_entry(self, ind, cc, n::_KnowledgeBase__add_crisp_concrete_concept_equations);
  return {};
}

// The outer segments stop EPSILON short of a and b, so a and b themselves have
// degree 1.
Ref add_crisp_concrete_concept_equations(P self, P cc, P x_c, P x_ass) {
  Ref m = milp::of(self);
  const Fields f{cc};
  Segments y = three(m.get());
  // The third segment starts at b + EPSILON and the first ends at a - EPSILON. Without the gap,
  // x_c = b could choose y3 and get degree 0. If a equals k1, the first segment cannot be chosen
  // at all, since its upper bound lies below k1.
  value_bounds(
      m.get(), f, x_c, y, [&] { return sub(sub(f(n::k1), f(n::b)), milp::epsilon()); },
      [&] { return num::add(sub(f(n::k2), f(n::a)), milp::epsilon()); });
  // Together these fix the degree: 0 when y1 or y3 is chosen, 1 when y2 is.
  milp::le(m.get(), milp::expression_of_terms(one(x_ass), one(y.y1), one(y.y3)), num_of(1.0));
  milp::ge(m.get(), milp::expression_of_terms(one(x_ass), milp::term(-1.0, y.y2)));
  return {};
}

Ref solve_left_concrete_concept_assertion(P self, P ind, P cc) {
  encode_entry(self, ind, cc, n::_KnowledgeBase__add_left_concrete_concept_equations);
  return {};
}

Ref add_left_concrete_concept_equations(P self, P cc, P x_c, P x_ass) {
  Ref m = milp::of(self);
  const Fields f{cc};
  Segments y = three(m.get());
  value_bounds(
      m.get(), f, x_c, y, [&] { return sub(f(n::k1), f(n::b)); },
      [&] { return sub(f(n::k2), f(n::a)); });
  // Degree 0 on the third segment, at least 1 on the first. As y3 is 0 there, the first bound also
  // caps the degree at 1.
  milp::le(m.get(), milp::expression_of_terms(one(x_ass), one(y.y3)), num_of(1.0));
  milp::ge(m.get(), milp::expression_of_terms(one(x_ass), milp::term(-1.0, y.y1)));
  // With y2 = 1 this pair gives x_c + (b - a)·x_ass = b. For a = 2, b = 6 and x_c = 3 that is 3 +
  // 4·x_ass = 6, so the degree is 0.75. With y2 = 0 both bounds are slack for degrees in [0, 1].
  milp::le(m.get(),
           milp::expression_of_terms(one(x_c), term(sub(f(n::b), f(n::a)), x_ass),
                                     term(sub(f(n::k2), f(n::a)), y.y2)),
           sub(num::add(f(n::k2), f(n::b)), f(n::a)));
  milp::ge(m.get(),
           milp::expression_of_terms(one(x_c), term(sub(f(n::b), f(n::a)), x_ass),
                                     term(sub(f(n::k1), f(n::b)), y.y2)),
           f(n::k1));
  return {};
}

Ref solve_right_concrete_concept_assertion(P self, P ind, P cc) {
  encode_entry(self, ind, cc, n::_KnowledgeBase__add_right_concrete_concept_equations);
  return {};
}

Ref add_right_concrete_concept_equations(P self, P cc, P x_c, P x_ass) {
  Ref m = milp::of(self);
  const Fields f{cc};
  Segments y = three(m.get());
  value_bounds(
      m.get(), f, x_c, y, [&] { return sub(f(n::k1), f(n::b)); },
      [&] { return sub(f(n::k2), f(n::a)); });
  // The left shoulder mirrored: degree 0 is tied to y1 and degree 1 to y3. Swapping the two
  // selectors would turn the concept into its opposite at the outer segments while the slope still
  // rises.
  milp::le(m.get(), milp::expression_of_terms(one(x_ass), one(y.y1)), num_of(1.0));
  milp::ge(m.get(), milp::expression_of_terms(one(x_ass), milp::term(-1.0, y.y3)));
  // With y2 = 1 this pair gives x_c - (b - a)·x_ass = a. For a = 2, b = 6 and x_c = 3 that is 3 -
  // 4·x_ass = 2, so the degree is 0.25. It meets the outer segments without a jump: 0 at a and 1
  // at b.
  milp::le(m.get(),
           milp::expression_of_terms(one(x_c), term(sub(f(n::a), f(n::b)), x_ass),
                                     term(sub(f(n::k2), f(n::a)), y.y2)),
           f(n::k2));
  milp::ge(m.get(),
           milp::expression_of_terms(one(x_c), term(sub(f(n::a), f(n::b)), x_ass),
                                     term(sub(f(n::k1), f(n::b)), y.y2)),
           sub(num::add(f(n::k1), f(n::a)), f(n::b)));
  return {};
}

}  // namespace kb::concrete
