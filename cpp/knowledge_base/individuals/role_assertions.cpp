// Role assertions: stored on the subject with the bounds of their edge variable, then tied to
// the role axioms and to the restrictions already stored on the subject.
#include "core/counters.hpp"
#include "individuals/individuals.hpp"
#include "interfaces/concepts.hpp"
#include "interfaces/degrees.hpp"
#include "interfaces/util.hpp"

namespace kb::individuals {

namespace {

// x >= degree, the degree object itself as the right side.
void post_lower_bound(P m, const Ref& x, P degree) {
  milp::add_new_constraint(m, milp::expression_of_terms(milp::term(1.0, x)),
                           milp::inequality(n::GREATER_THAN), degree);
}

// The first stored relation to `b` through the role with a numeric degree makes a numeric
// assertion a duplicate. A higher degree takes its place and raises the edge's bound: the edge
// variable is keyed by subject, object and role, so it is the old relation's variable too.
bool is_duplicate(P ind, P role_name, P b, P degree, P kb, P rels, const Ref& rel) {
  if (!degrees::is_numeric(degree)) return false;
  Ref new_degree = degrees::numerical_value(degree);
  const Py_ssize_t count = size(rels);
  for (Py_ssize_t i = 0; i < count; ++i) {
    Ref old_rel = item_at(rels, i);
    Ref old_role = call_method(old_rel.get(), n::get_role_name);
    Ref old_ind = call_method(old_rel.get(), n::get_object_individual);
    if (!equal(b, old_ind.get()) || !equal(old_role.get(), role_name)) continue;
    Ref old_value = call_method(old_rel.get(), n::get_degree);
    if (!degrees::is_numeric(old_value.get())) continue;
    Ref old_degree = degrees::numerical_value(old_value.get());
    if (check(PyObject_RichCompareBool(new_degree.get(), old_degree.get(), Py_GT))) {
      check(PySequence_SetItem(rels, i, rel.get()));
      set_item(getattr(ind, n::role_relations).get(), role_name, rels);
      Ref m = milp::of(kb);
      post_lower_bound(m.get(), milp::get_variable(m.get(), rel), degree);
    }
    if (util::debug_print()) {
      Ref name = getattr(ind, n::name);
      util::debug(
          util::text("Relation %S, %S through role %S has already been processed hence ignored",
                     name.get(), b, role_name)
              .get());
    }
    return true;
  }
  return false;
}

// The lower bound (unless the degree is the edge's own variable) and x <= x(b is b).
void post_edge_bounds(P ind, P role_name, P b, P degree, P kb, const Ref& rel) {
  Ref m = milp::of(kb);
  Ref ass_var = milp::get_variable(m.get(), rel);
  Ref degree_text = str(degree);
  if (!equal(degree_text.get(), str(ass_var.get()).get())) {
    post_lower_bound(m.get(), ass_var, degree);
  }
  Ref b_is_B = milp::nominal_variable(m.get(), str(b).get());
  milp::add_new_constraint(
      m.get(), milp::expression_of_terms(milp::term(1.0, b_is_B), milp::term(-1.0, ass_var)),
      milp::inequality(n::GREATER_THAN));
  Ref show = getattr(m.get(), n::show_vars);
  if (truth(call_method(show.get(), n::show_abstract_role_fillers, role_name, str(ind)).get())) {
    call_method(show.get(), n::add_individual_to_show, str(b));
  }
}

// Every role with a domain or range axiom is offered the relation; each rule tests inclusion.
void apply_role_axioms(P ind, P role_name, P b, P kb, const Ref& rel) {
  for_each(getattr(kb, n::domain_restrictions).get(),
           [&](P r) { call_method(kb, n::rule_domain_lazy_unfolding, r, rel); });
  for_each(getattr(kb, n::range_restrictions).get(),
           [&](P r) { call_method(kb, n::rule_range_lazy_unfolding, r, rel); });
  Ref inverse_roles = getattr(kb, n::inverse_roles);
  if (!has(inverse_roles.get(), role_name)) return;
  Ref m = milp::of(kb);
  Ref var1 = milp::get_variable(m.get(), ind, b, role_name);
  for_each(get_item(inverse_roles.get(), role_name).get(), [&](P inv_role) {
    Ref var2 = milp::get_variable(m.get(), b, ind, inv_role);
    milp::add_new_constraint(
        m.get(), milp::expression_of_terms(milp::term(1.0, var1), milp::term(-1.0, var2)),
        milp::inequality(n::EQUAL));
  });
}

// Takes `rel` out of the subject's relations again (the last entry that is it), and its count.
void take_back(P ind, P role_name, const Ref& rel, P kb) {
  Ref relations = getattr(ind, n::role_relations);
  Ref rels = get_or_none(relations.get(), role_name);
  if (is_none(rels)) return;
  for (Py_ssize_t i = size(rels.get()) - 1; i >= 0; --i) {
    if (item_at(rels.get(), i).get() != rel.get()) continue;
    check(PySequence_DelItem(rels.get(), i));
    // a role is held only with relations
    if (size(rels.get()) == 0) check(PyObject_DelItem(relations.get(), role_name));
    core::raise_counter(kb, n::num_relations, -1);
    return;
  }
}

}  // namespace

// The logic's solver class, asking the logic afresh before each comparison; null for none.
P solver_of_logic(P kb) {
  const std::pair<P, P> solvers[] = {{n::LUKASIEWICZ, n::LukasiewiczSolver},
                                     {n::ZADEH, n::ZadehSolver},
                                     {n::CLASSICAL, n::ClassicalSolver}};
  for (const auto& [member, solver] : solvers) {
    Ref logic = call_method(kb, n::get_logic);
    if (equal(logic.get(), global_attr(n::FuzzyLogic, member).get())) return solver;
  }
  return nullptr;
}

Ref add_relation(P ind, P role_name, P b, P degree, P kb) {
  Ref relations = getattr(ind, n::role_relations);
  Ref rels = list_of(relations.get(), role_name);
  Ref rel = call(global(n::Relation).get(), role_name, ind, b, degree);
  if (is_duplicate(ind, role_name, b, degree, kb, rels.get(), rel)) return rel;
  if (util::debug_print()) util::debug(util::text("Adding (%S, %S): %S", ind, b, role_name).get());
  core::raise_counter(kb, n::num_relations, 1);
  append(rels.get(), rel.get());
  set_item(relations.get(), role_name, rels.get());
  // Stored, the relation makes the same one a duplicate: should what it brings fail half way,
  // it leaves again, so that the rule run again adds it whole.
  undone_on_failure(
      [&] {
        post_edge_bounds(ind, role_name, b, degree, kb, rel);
        if (truth(call_method(kb, n::is_loaded).get())) {
          apply_role_axioms(ind, role_name, b, kb, rel);
        }
        Ref restricts = list_of(getattr(ind, n::role_restrictions).get(), role_name);
        for_each(restricts.get(),
                 [&](P r) { call_handler(n::solve_relation_restriction, rel, r, kb); });
        // not_self_roles is made when first read: read only for a loop, or an edge to an
        // individual identified with ind
        if (!equal(b, ind)) {
          deny_loop_to_partner(ind, rel.get(), kb);
        } else if (has(getattr(ind, n::not_self_roles).get(), role_name)) {
          call_handler(n::solve_not_self_rule, ind, role_name, kb);
        }
      },
      [&] { take_back(ind, role_name, rel, kb); });
  return rel;
}

// The self-loop's degree and the degree of not being self-related add up to 1.
Ref solve_not_self_rule(P ind, P role_name, P kb) {
  Ref m = milp::of(kb);
  Ref var1 = milp::get_variable(m.get(), ind, ind, role_name);
  Ref c = concepts::complement(call(global(n::SelfConcept).get(), role_name).get());
  Ref var2 = milp::get_variable(m.get(), ind, c);
  milp::add_new_constraint(m.get(),
                           milp::expression(1.0, milp::term(-1.0, var1), milp::term(-1.0, var2)),
                           milp::inequality(n::EQUAL));
  return {};
}

bool identified(P kb, P a_name, P b_name) {
  Ref labels = getattr(kb, n::labels_with_nodes);
  auto carries = [&](P node, P name) {
    Ref carriers = get_or_none(labels.get(), node);
    return !is_none(carriers) && has(carriers.get(), name);
  };
  return carries(a_name, b_name) && carries(b_name, a_name);
}

// An edge from ind to an individual g that is ind as far as x(g is ind) is 1 is a loop of ind
// there: where ind is not self-related through the edge's role, the edge and the degree of not
// being self-related add up to at most 1 where x(g is ind) is 1. Made once per edge (a mark of
// its own kind, made last).
void deny_loop_to_partner(P ind, P rel, P kb) {
  Ref g = call_method(rel, n::get_object_individual);
  if (g.get() == ind) return;
  Ref ind_name = str(ind);
  Ref g_name = str(g.get());
  if (!identified(kb, ind_name.get(), g_name.get())) return;
  Ref role_name = call_method(rel, n::get_role_name);
  if (!has(getattr(ind, n::not_self_roles).get(), role_name.get())) return;
  Ref m = milp::of(kb);
  Ref mark = new_str("denied loop");
  if (milp::has_mark(m.get(), mark, ind_name, g_name, role_name)) return;
  Ref z = call_method(m.get(), n::get_nominal_variable, g_name, ind_name);
  Ref edge = milp::get_variable(m.get(), rel);
  Ref not_self = concepts::complement(call(global(n::SelfConcept).get(), role_name).get());
  Ref x_not_self = milp::get_variable(m.get(), ind, not_self);
  milp::post_row(m.get(), n::GREATER_THAN, 2.0, {{-1.0, edge}, {-1.0, x_not_self}, {-1.0, z}});
  milp::set_mark(m.get(), mark, ind_name, g_name, role_name);
}

void deny_loops_to_partners(P ind, P role_name, P kb) {
  if (!has(getattr(ind, n::not_self_roles).get(), role_name)) return;
  Ref rels = list_of(getattr(ind, n::role_relations).get(), role_name);
  for_each(check(PySequence_List(rels.get())).get(),
           [&](P rel) { deny_loop_to_partner(ind, rel, kb); });
}

// Unblocking runs whatever the logic: the filler's label may have grown.
Ref solve_relation_restriction(P rel, P restrict, P kb) {
  if (P solver = solver_of_logic(kb)) {
    call(global_attr(solver, n::solve_all).get(), rel, restrict, kb);
  }
  if (truth(getattr(kb, n::blocking_dynamic).get())) {
    Ref filler = call_method(rel, n::get_object_individual);
    call(global_attr(n::CreatedIndividualHandler, n::unblock).get(), filler, kb);
  }
  return {};
}

}  // namespace kb::individuals
