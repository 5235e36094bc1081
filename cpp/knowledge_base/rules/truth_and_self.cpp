// Top and bottom pin their degree; a self restriction is a loop edge, its complement a denial of
// every loop of the role, present or later.
#include "roles/roles.hpp"
#include "rules/rules.hpp"

namespace kb::rules {

Ref rule_top(P self, P ass) {
  core::count_rule(self, n::RULE_TOP);
  milp::add_new_constraint(milp::of(self).get(), ass, new_float(1.0));
  return {};
}

// With a positive bound on bottom the program has no solution; that shows when it is solved.
Ref rule_bottom(P self, P ass) {
  core::count_rule(self, n::RULE_BOTTOM);
  Ref x_ass = x(self, ass);
  Ref e = milp::expression_of_terms(milp::term(1.0, x_ass));
  milp::eq(milp::of(self).get(), e, new_float(0.0));
  return {};
}

// The loop is at least the membership's own variable, x(a,a:r) >= x(a:self r): the main loop
// bounds that variable by this assertion's degree and by that of every later assertion of the
// same concept on a (which counts as processed and reaches no rule), and a connective that
// reads the membership reads the loop with it.
Ref rule_self(P self, P ass) {
  core::count_rule(self, n::RULE_SELF);
  Ref a = call_method(ass, n::get_individual);
  Ref c = call_method(ass, n::get_concept);
  KB_ASSERT(is_a(c.get(), n::HasRoleInterface));
  Ref role = getattr(c.get(), n::role);
  // through the knowledge base's own road, which meets the loop with the other fillers of a
  // functional role
  Ref r = call_method(self, n::add_relation, a, role, a, degrees::of_variable(x(self, ass)));
  call_method(self, n::solve_role_inclusion_axioms, a, r);
  roles::add_inverse_edges(self, r.get());
  return {};
}

Ref rule_complemented_self(P self, P ass) {
  core::count_rule(self, n::RULE_NOT_SELF);
  Ref a = call_method(ass, n::get_individual);
  Ref c = call_method(ass, n::get_concept);
  KB_ASSERT(is_a(c.get(), n::OperatorConcept) &&
            is_a(item_at(getattr(c.get(), n::concepts).get(), 0).get(), n::HasRoleInterface));
  Ref inner = item_at(getattr(c.get(), n::concepts).get(), 0);
  call(static_of(n::IndividualHandler, n::add_not_self_restriction).get(), a,
       getattr(inner.get(), n::role), self);
  return {};
}

}  // namespace kb::rules
