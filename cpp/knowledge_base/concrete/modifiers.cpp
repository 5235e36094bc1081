// Modified concepts: the inner concept is asserted with its own variable as
// degree and the modified degree is tied to it, segment by segment, through
// fresh binaries.
#include "aggregation/aggregation.hpp"
#include "concrete/concrete.hpp"

namespace kb::concrete {
namespace {

// A modified concrete concept is itself the modified concept, its `modified`
// the inner one.
bool is_modified_concrete(P c) {
  return is_a(c, n::ModifiedConcreteConcept);
}

struct Degrees {
  Ref inner, modified;
};

// The inner degree, asserted with its own variable. A linear modifier is monotone: the modified
// degree moves the inner one the same way, and only a complement taken through the modified
// concept asks for the inner concept's upper bound. A triangular modifier is not monotone: the
// inner concept is bounded both ways.
Ref assert_inner(P self, P ind, P inner, bool both_ways) {
  if (both_ways) return aggregation::assert_both_ways(self, ind, inner);
  Ref x_inner = milp::get_variable(milp::of(self).get(), ind, inner);
  call_method(self, n::add_assertion, ind, inner, degrees::of_variable(x_inner));
  return x_inner;
}

}  // namespace

Ref solve_modifier_complemented_assertion(P self, P ind, P cc, P degree) {
  KB_ASSERT(is_a(cc, n::OperatorConcept));
  KB_ASSERT([&] {
    Ref atom = call_method(cc, n::get_atom);
    return is_a(atom.get(), n::ModifiedConcept) || is_modified_concrete(atom.get());
  }());
  Ref ass = call(global(n::Assertion).get(), ind, cc, degree);
  call_method(self, n::rule_complemented_complex_assertion, ass);
  // the complement holds the modified degree down, and the inner one with it
  Ref inner = getattr(call_method(cc, n::get_atom).get(), n::curr_concept);
  aggregation::assert_complement(self, ind, inner.get());
  return {};
}

// Through (0, 0), (a, b) and (1, 1): y = 0 for inner degrees up to a, y = 1
// from a on. The variable of the modified degree is keyed by a triangularly
// modified concept for both kinds.
Ref solve_linear_modifier_assertion(P self, P ind, P con, P modifier) {
  Ref m = milp::of(self);
  Degrees x;
  if (is_modified_concrete(con)) {
    x.inner = assert_inner(self, ind, getattr(con, n::modified).get(), false);
    x.modified = milp::get_variable(m.get(), ind, con);
  } else {
    x.inner = assert_inner(self, ind, con, false);
    Ref built = call(global(n::TriangularlyModifiedConcept).get(), con, modifier);
    x.modified = milp::get_variable(m.get(), ind, built);
  }
  const Fields f{modifier};
  Ref y = milp::binary(m.get());
  milp::le(m.get(), milp::expression_of_terms(one(x.inner), milp::term(-1.0, y)), f(n::a));
  // y = 0: a * x_mod = b * x_inner, written without dividing by b, so that a flat first
  // segment (b = 0) is a modifier like any other.
  milp::ge(m.get(), milp::expression_of_terms(term(neg(f(n::a)), x.modified),
                                              term(f(n::b), x.inner), term(f(n::a), y)));
  milp::le(m.get(), milp::expression_of_terms(term(neg(f(n::a)), x.modified),
                                              term(f(n::b), x.inner), term(neg(f(n::b)), y)));
  milp::ge(m.get(), milp::expression_of_terms(one(x.inner), term(neg(f(n::a)), y)));
  milp::le(m.get(),
           milp::expression_of_terms(term(sub(f(n::a), num_of(1.0)), x.modified),
                                     term(sub(num_of(1.0), f(n::b)), x.inner),
                                     term(num::add(sub(f(n::b), f(n::a)), num_of(2.0)), y)),
           num_of(2.0));
  milp::ge(m.get(),
           milp::expression_of_terms(term(sub(f(n::a), num_of(1.0)), x.modified),
                                     term(sub(num_of(1.0), f(n::b)), x.inner),
                                     term(sub(sub(f(n::b), f(n::a)), num_of(2.0)), y)),
           num_of(-2.0));
  return {};
}

// Rising from a to b, falling from b to c, 0 elsewhere: the triangular concrete
// encoding over the range [0, 1] of the inner degree.
Ref solve_triangular_modifier_assertion(P self, P individual, P cc, P modifier) {
  Ref m = milp::of(self);
  P mp = m.get();
  Degrees x;
  if (is_modified_concrete(cc)) {
    x.inner = assert_inner(self, individual, getattr(cc, n::modified).get(), true);
    x.modified = milp::get_variable(mp, individual, cc);
  } else {
    Ref built = call(global(n::TriangularlyModifiedConcept).get(), cc, modifier);
    x.inner = assert_inner(self, individual, cc, true);
    x.modified = milp::get_variable(mp, individual, built);
  }
  const Fields f{modifier};
  Ref y1 = milp::binary(mp);
  Ref y2 = milp::binary(mp);
  Ref y3 = milp::binary(mp);
  Ref y4 = milp::binary(mp);
  const Ref& xc = x.inner;
  milp::eq(mp, milp::expression_of_terms(one(y1), one(y2), one(y3), one(y4)), num_of(1.0));
  milp::ge(mp, milp::expression_of_terms(one(xc), term(neg(f(n::a)), y2)));
  milp::ge(mp, milp::expression_of_terms(one(xc), term(neg(f(n::b)), y3)));
  milp::ge(mp, milp::expression_of_terms(one(xc), term(neg(f(n::c)), y4)));
  milp::le(mp, milp::expression_of_terms(one(xc), term(sub(num_of(1.0), f(n::a)), y1)),
           num_of(1.0));
  milp::le(mp, milp::expression_of_terms(one(xc), term(sub(num_of(1.0), f(n::b)), y2)),
           num_of(1.0));
  milp::le(mp, milp::expression_of_terms(one(xc), term(sub(num_of(1.0), f(n::c)), y3)),
           num_of(1.0));
  milp::le(mp, milp::expression_of_terms(one(x.modified), one(y1), one(y4)), num_of(1.0));
  milp::le(mp,
           milp::expression_of_terms(one(xc), term(sub(f(n::a), f(n::b)), x.modified),
                                     term(sub(num_of(1.0), f(n::a)), y2)),
           num_of(1.0));
  milp::ge(mp,
           milp::expression_of_terms(one(xc), term(sub(f(n::a), f(n::b)), x.modified),
                                     term(neg(f(n::b)), y2)),
           sub(f(n::a), f(n::b)));
  milp::le(mp,
           milp::expression_of_terms(one(xc), term(sub(f(n::c), f(n::b)), x.modified),
                                     term(sub(num_of(1.0), f(n::b)), y3)),
           sub(num::add(num_of(1.0), f(n::c)), f(n::b)));
  milp::ge(mp, milp::expression_of_terms(one(xc), term(sub(f(n::c), f(n::b)), x.modified),
                                         term(neg(f(n::c)), y3)));
  return {};
}

}  // namespace kb::concrete
