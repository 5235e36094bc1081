// Existential, universal and has-value restrictions. The existential and universal encodings
// belong to the solvers and the individual handler; only the has-value rule writes its own
// constraints, always in the Zadeh encodings.
#include "roles/roles.hpp"
#include "rules/rules.hpp"

namespace kb::rules {

namespace {

Ref zadeh(P name) {
  return static_of(n::ZadehSolver, name);
}

// The edge (a, o):r of the assertion's degree, carried on to r's parent and inverse roles; a
// functional r then merges o with a's other fillers through the relations.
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

Ref rule_has_value(P self, P ass) {
  Ref a = call_method(ass, n::get_individual);
  Ref c = call_method(ass, n::get_concept);
  Ref d = call_method(ass, n::get_lower_limit);
  KB_ASSERT(is_a(c.get(), n::HasValueInterface));
  Ref r = getattr(c.get(), n::role);
  Ref o_name = str(getattr(c.get(), n::value).get());
  Ref o = call_method(self, n::get_individual, o_name);
  core::count_rule(self, n::RULE_HAS_VALUE);
  Ref relations = getattr(a.get(), n::role_relations);
  if (!has(getattr(self, n::functional_roles).get(), r.get()) || !has(relations.get(), r.get())) {
    add_filler_edge(self, a.get(), r.get(), o.get(), d.get());
    return {};
  }
  Ref rel = item_at(call_method(relations.get(), n::get, r).get(), 0);
  call_method(self, n::get_correct_version_of_individual, rel);
  Ref b = call_method(rel.get(), n::get_object_individual);
  // Named individuals are never one individual: a named filler meets o as a second filler does,
  // through the merge of the relations' fillers.
  if (!truth(call_method(b.get(), n::is_blockable).get())) {
    add_filler_edge(self, a.get(), r.get(), o.get(), d.get());
    return {};
  }
  // The created filler b is o.
  Ref b_name = str(b.get());
  Ref m = milp::of(self);
  Ref x_b_is_o = call_method(m.get(), n::get_nominal_variable, b_name, o_name);
  call_method(self, n::merge, o, b);
  Ref rel2 = call(global(n::Relation).get(), r, a, o, d);
  Ref x_rel = x(self, rel2);
  Ref x_ass = x(self, a, c);
  Ref x_impl = milp::get_new_variable(m.get(), n::SEMI_CONTINUOUS);
  call(zadeh(n::zadeh_implies_equation).get(), x_impl, x_ass, x_rel, m);
  call(zadeh(n::zadeh_implies_equation).get(), new_float(1.0), x_b_is_o, x_impl, m);
  call(zadeh(n::and_leq_equation).get(), x_ass, x_b_is_o, x_rel, m);
  return {};
}

}  // namespace kb::rules
