// Existential, universal and has-value restrictions. The existential and universal encodings
// belong to the solvers and the individual handler; only the has-value rule writes its own
// constraints, always in the Zadeh encodings.
#include "roles/roles.hpp"
#include "rules/rules.hpp"

namespace kb::rules {

namespace {

// The edge (a, o):r of the assertion's degree, carried on to r's parent and inverse roles.
void add_filler_edge(P self, P a, P r, P o, P d) {
  Ref rel = call_method(self, n::add_relation, a, r, o, d);
  call_method(self, n::solve_role_inclusion_axioms, a, rel);
  roles::add_inverse_edges(self, rel.get());
}

}  // namespace

Ref rule_some(P self, P ass) {
  Ref type = call_method(ass, n::get_type);
  if (equal(type.get(), concepts::concept_type(n::HAS_VALUE).get())) {
    call_method(self, n::rule_has_value, ass);
    return {};
  }
  P solver = logic_is(n::LUKASIEWICZ) ? n::LukasiewiczSolver
             : logic_is(n::ZADEH)     ? n::ZadehSolver
                                      : n::ClassicalSolver;
  call(static_of(solver, n::solve_some).get(), ass, self);
  return {};
}

// Universal restriction over top: a plain assertion of top, so later successors get nothing.
Ref rule_all(P self, P ass) {
  Ref restriction = call_method(ass, n::get_concept);
  Ref filler = getattr(restriction.get(), n::curr_concept);
  if (concepts::type_is(filler.get(), n::TOP)) {
    Ref ind = call_method(ass, n::get_individual);
    Ref top = call(static_of(n::TruthConcept, n::get_top).get());
    call_method(self, n::add_assertion, ind, top, call_method(ass, n::get_lower_limit));
    return {};
  }
  Ref ind = call_method(ass, n::get_individual);
  Ref role = getattr(restriction.get(), n::role);
  Ref c = getattr(restriction.get(), n::curr_concept);
  call(static_of(n::IndividualHandler, n::add_restriction).get(), ind, role, c,
       call_method(ass, n::get_lower_limit), self);
  return {};
}

// The stored restriction carries the nominal's name, not the individual.
Ref rule_complemented_has_value(P self, P ass) {
  Ref a = call_method(ass, n::get_individual);
  Ref c = call_method(ass, n::get_concept);
  KB_ASSERT(is_a(c.get(), n::OperatorConcept));
  c = call_method(c.get(), n::get_atom);
  KB_ASSERT(is_a(c.get(), n::HasValueInterface));
  Ref r = getattr(c.get(), n::role);
  Ref b = str(getattr(c.get(), n::value).get());
  // The nominal is a named individual of every model, as the has-value rule registers it: the
  // general inclusions and reflexive roles apply to it, also when nothing else names it.
  call_method(self, n::get_individual, b);
  call(static_of(n::IndividualHandler, n::add_restriction).get(), a, r, b,
       call_method(ass, n::get_lower_limit), self);
  return {};
}

// The edge (a, o):r is at least the membership's own variable, x(a,o:r) >= x(a:some r {o}), as
// the loop of a self restriction is: the main loop bounds that variable by this assertion's
// degree and by that of every later assertion of the same concept on a (which counts as
// processed and reaches no rule), a question raises it, and a connective that reads the
// membership reads the edge with it; the parent and inverse edges follow the variable. Through
// a functional r, o meets a's other fillers as any second filler does, as far as their edges
// are up.
Ref rule_has_value(P self, P ass) {
  Ref a = call_method(ass, n::get_individual);
  Ref c = call_method(ass, n::get_concept);
  KB_ASSERT(is_a(c.get(), n::HasValueInterface));
  Ref r = getattr(c.get(), n::role);
  Ref o = call_method(self, n::get_individual, str(getattr(c.get(), n::value).get()));
  core::count_rule(self, n::RULE_HAS_VALUE);
  add_filler_edge(self, a.get(), r.get(), o.get(), degrees::of_variable(x(self, ass)).get());
  return {};
}

}  // namespace kb::rules
