// Domain and range axioms, applied lazily to each role assertion (a, b):r: for every role s
// whose axioms reach r with inclusion degree n > 0, a gets s's domain concepts and b its range
// concepts to at least the conjunction of x(a,b:r) and n.
#include "interfaces/degrees.hpp"
#include "interfaces/logic.hpp"
#include "interfaces/milp.hpp"
#include "reasoning/services.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::reasoning {

namespace {

// The degree with which the relation's role is included in `role`; 1.0 for the role itself.
// Empty when the axioms of `role` do not reach the relation.
Ref inclusion_degree(P self, P role, P rel) {
  Ref rel_role = call_method(rel, n::get_role_name);
  Ref degree = call_method(self, n::get_inclusion_degree, rel_role, role);
  if (equal(role, rel_role.get())) degree = new_float(1.0);
  Ref zero = new_float(0.0);
  if (!check(PyObject_RichCompareBool(degree.get(), zero.get(), Py_GT))) return {};
  return degree;
}

// An indirectly blocked created individual receives nothing.
bool indirectly_blocked(P self, P ind) {
  if (!truth(call_method(ind, n::is_blockable).get())) return false;
  Ref test = global_attr(n::CreatedIndividualHandler, n::is_indirectly_blocked);
  return truth(call(test.get(), ind, self).get());
}

// x_c >= the conjunction of x_rel and the inclusion degree, in the logic of the knowledge base;
// once for the two variables, the degree and the logic's solver, however often the preparation
// walks the edge again. Under degree 1 the conjunction is x_rel itself in every logic: one row,
// without the binary that chooses the lesser of two.
void post_at_least_conjunction(P m, const Ref& x_c, const Ref& x_rel, const Ref& degree) {
  P solver = logic_is(n::LUKASIEWICZ) ? n::LukasiewiczSolver : n::ZadehSolver;
  const Ref parts[] = {str(x_c.get()), str(x_rel.get()), str(degree.get())};
  if (milp::has_mark(m, n::and_geq_equation, parts[0], parts[1], parts[2], solver)) return;
  if (num::as_double(degree.get()) >= 1.0) {
    milp::post_terms(m, n::GREATER_THAN, {{1.0, x_c}, {-1.0, x_rel}});
  } else {
    call(global_attr(solver, n::and_geq_equation).get(), x_c, x_rel, degree, m);
  }
  milp::set_mark(m, n::and_geq_equation, parts[0], parts[1], parts[2], solver);
}

}  // namespace

// An individual registered under several names has its relations visited once per name.
Ref solve_domain_and_range_axioms(P self) {
  // With no domain and no range, no relation meets a rule: the walk would only read.
  if (size(getattr(self, n::domain_restrictions).get()) == 0 &&
      size(getattr(self, n::range_restrictions).get()) == 0) {
    return {};
  }
  for_each(call_method(getattr(self, n::individuals).get(), n::values).get(), [&](P ind) {
    for_each(call_method(getattr(ind, n::role_relations).get(), n::values).get(), [&](P rels) {
      for_each(rels, [&](P rel) {
        for_each(getattr(self, n::domain_restrictions).get(),
                 [&](P role) { call_method(self, n::rule_domain_lazy_unfolding, role, rel); });
        for_each(getattr(self, n::range_restrictions).get(),
                 [&](P role) { call_method(self, n::rule_range_lazy_unfolding, role, rel); });
      });
    });
  });
  return {};
}

Ref rule_domain_lazy_unfolding(P self, P domain_role, P rel) {
  Ref degree = inclusion_degree(self, domain_role, rel);
  if (!degree) return {};
  Ref a = call_method(rel, n::get_subject_individual);
  if (indirectly_blocked(self, a.get())) return {};
  Ref m = milp::of(self);
  Ref concepts = get_or_none(getattr(self, n::domain_restrictions).get(), domain_role);
  for_each(concepts.get(), [&](P c) {
    Ref a_is_c = milp::get_variable(m.get(), a, c);
    Ref x_rel = milp::get_variable(m.get(), rel);
    call_method(self, n::add_assertion, a, c, degrees::of_variable(a_is_c));
    post_at_least_conjunction(m.get(), a_is_c, x_rel, degree);
  });
  return {};
}

// A negated nominal in a range binds b's negated-nominal variable and asserts nothing.
Ref rule_range_lazy_unfolding(P self, P range_role, P rel) {
  Ref degree = inclusion_degree(self, range_role, rel);
  if (!degree) return {};
  Ref b = call_method(rel, n::get_object_individual);
  if (indirectly_blocked(self, b.get())) return {};
  Ref m = milp::of(self);
  Ref concepts = get_or_none(getattr(self, n::range_restrictions).get(), range_role);
  for_each(concepts.get(), [&](P c) {
    Ref b_is_c;
    if (is_instance(c, global(n::NegatedNominal).get())) {
      b_is_c = milp::negated_nominal_variable(m.get(), str(b.get()).get(),
                                              getattr(c, n::ind_name).get());
    } else {
      b_is_c = milp::get_variable(m.get(), b, c);
      call_method(self, n::add_assertion, b, c, degrees::of_variable(b_is_c));
    }
    Ref x_rel = milp::get_variable(m.get(), rel);
    post_at_least_conjunction(m.get(), b_is_c, x_rel, degree);
  });
  return {};
}

}  // namespace kb::reasoning
