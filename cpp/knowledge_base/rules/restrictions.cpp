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

// Identifies the existing filler b of the functional role with the nominal o; the individual
// that the program keys must use from now on: o, or b when b survives o.
Ref identify_filler(P self, P b, P o, P o_name) {
  if (truth(call_method(b, n::is_blockable).get())) {
    call_method(self, n::merge, o, b);
    return Ref::borrow(o);
  }
  Ref o_text = str(o);
  if (equal(str(b).get(), o_text.get())) return Ref::borrow(o);
  call_method(self, n::merge, b, o);
  // b survived: its name and the nominal's now denote b, as after merging fillers, so that the
  // edge variable below is that of the edge to b and not a fresh one on the pruned o.
  Ref registry = getattr(self, n::individuals);
  set_item(registry.get(), o_text.get(), b);
  set_item(registry.get(), o_name, b);
  return Ref::borrow(b);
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
    Ref rel = call_method(self, n::add_relation, a, r, o, d);
    call_method(self, n::solve_role_inclusion_axioms, a, rel);
    roles::add_inverse_edges(self, rel.get());
    return {};
  }
  Ref rel = item_at(call_method(relations.get(), n::get, r).get(), 0);
  call_method(self, n::get_correct_version_of_individual, rel);
  Ref b = call_method(rel.get(), n::get_object_individual);
  Ref b_name = str(b.get());
  Ref m = milp::of(self);
  Ref x_b_is_o = call_method(m.get(), n::get_nominal_variable, b_name, o_name);
  Ref target = identify_filler(self, b.get(), o.get(), o_name.get());
  Ref rel2 = call(global(n::Relation).get(), r, a, target, d);
  Ref x_rel = x(self, rel2);
  Ref x_ass = x(self, a, c);
  Ref x_impl = milp::get_new_variable(m.get(), n::SEMI_CONTINUOUS);
  call(zadeh(n::zadeh_implies_equation).get(), x_impl, x_ass, x_rel, m);
  call(zadeh(n::zadeh_implies_equation).get(), new_float(1.0), x_b_is_o, x_impl, m);
  call(zadeh(n::and_leq_equation).get(), x_ass, x_b_is_o, x_rel, m);
  return {};
}

}  // namespace kb::rules
