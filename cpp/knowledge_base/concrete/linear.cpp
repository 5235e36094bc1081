// Linear concrete concept: the polyline (k1, 0), (a, b), (k2, 1) over the
// value's range.
#include "concrete/concrete.hpp"

namespace kb::concrete {

// The writer is reached by name as a method of self, with the value variable before the degree
// variable.
Ref solve_linear_concrete_concept_assertion(P self, P ind, P cc) {
  encode_entry(self, ind, cc, n::_KnowledgeBase__add_linear_concrete_concept_equations);
  return {};
}

// y = 0 puts the value in [k1, a], y = 1 in [a, k2]; the other segment's pair
// is slack.
Ref add_linear_concrete_concept_equations(P self, P cc, P x_A_is_C, P x_ass) {
  Ref m = milp::of(self);
  const Fields f{cc};
  Ref y = milp::get_variable(m.get(), milp::variable_type(n::BINARY));
  // These two bounds place the value. At exactly a both settings of y are allowed, and both give
  // degree b, so the overlap is harmless.
  milp::le(m.get(), milp::expression_of_terms(one(x_A_is_C), term(sub(f(n::a), f(n::k2)), y)),
           f(n::a));
  milp::ge(m.get(), milp::expression_of_terms(one(x_A_is_C), term(sub(f(n::k1), f(n::a)), y)),
           f(n::k1));
  // With y = 0 this pair gives (a - k1)·x_ass = b·(value - k1). For k1 = 0, a = 4, b = 0.5 and
  // value 2 that is 4·x_ass = 1, so the degree is 0.25.
  milp::ge(m.get(),
           milp::expression_of_terms(term(sub(f(n::k1), f(n::a)), x_ass),
                                     term(sub(f(n::a), f(n::k1)), y), term(f(n::b), x_A_is_C)),
           mul(f(n::b), f(n::k1)));
  milp::le(m.get(),
           milp::expression_of_terms(term(sub(f(n::k1), f(n::a)), x_ass),
                                     term(mul(f(n::b), sub(f(n::k1), f(n::k2))), y),
                                     term(f(n::b), x_A_is_C)),
           mul(f(n::b), f(n::k1)));
  // With y = 1 this pair gives (k2 - a)·(1 - x_ass) = (1 - b)·(k2 - value). For a = 4, b = 0.5, k2
  // = 10 and value 7 that is 6·(1 - x_ass) = 1.5, so the degree is 0.75.
  milp::ge(
      m.get(),
      milp::expression_of_terms(term(sub(f(n::a), f(n::k2)), x_ass),
                                term(mul(sub(num_of(1.0), f(n::b)), sub(f(n::k1), f(n::k2))), y),
                                term(sub(num_of(1.0), f(n::b)), x_A_is_C)),
      num::add(sub(sub(f(n::a), f(n::k2)), mul(f(n::k1), f(n::b))), f(n::k1)));
  milp::le(m.get(),
           milp::expression_of_terms(term(sub(f(n::a), f(n::k2)), x_ass),
                                     term(sub(f(n::k2), f(n::a)), y),
                                     term(sub(num_of(1.0), f(n::b)), x_A_is_C)),
           sub(f(n::k2), mul(f(n::b), f(n::k2))));
  return {};
}

}  // namespace kb::concrete
