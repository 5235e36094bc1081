// Lukasiewicz tableau rules: conjunction, disjunction, existential and universal restrictions.
// New facts carry the degree of a program variable; the encoders tie those variables together.
#include "interfaces/degrees.hpp"
#include "interfaces/milp.hpp"
#include "roles/roles.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"
#include "solvers/rules_common.hpp"
#include "solvers/solvers.hpp"

namespace kb::solvers::lukasiewicz {

namespace {

using core::count_rule;
using core::raise_counter;

Ref program(P kb) {
  return milp::of(kb);
}
// LukasiewiczSolver.<name>, read from the module at the call.
template <class... A>
void encode(PyObject* name, const A&... a) {
  call(global_attr(n::LukasiewiczSolver, name).get(), a...);
}

// ---- conjunction and disjunction ----

Ref checked_operator_concept(P ass) {
  Ref c = call_method(ass, n::get_concept);
  KB_ASSERT(is_instance(c.get(), global(n::HasConceptsInterface).get()));
  return c;
}

// Every operand becomes an assertion of its own, bounded by the operand's variable.
Ref queue_operands(P kb, P ind, P c) {
  Ref v = new_list();
  for_each(getattr(c, n::concepts).get(), [&](P ci) {
    Ref var = milp::get_variable(program(kb).get(), ind, ci);
    assert_with_variable(kb, ind, ci, var);
    list_append(v.get(), var.get());
  });
  return v;
}

// ---- existential restriction ----

// Inverse edges from the filler back to a, each of exactly the forward edge's degree.
void add_inverse_edges(P kb, P a, P b, P role, const Ref& r_var) {
  Ref inverses = get_or_none(getattr(kb, n::inverse_roles).get(), role);
  if (is_none(inverses)) return;
  for_each(inverses.get(), [&](P inv_role) {
    Ref var = milp::get_variable(program(kb).get(), b, a, inv_role);
    Ref inverse = add_relation_with_variable(b, inv_role, a, var, kb);
    Ref tie = milp::expression_of_terms(milp::term(1.0, r_var), milp::term(-1.0, var));
    milp::add_new_constraint(program(kb).get(), tie, milp::inequality(n::EQUAL));
    call_method(kb, n::solve_role_inclusion_axioms, b, inverse);
    roles::meet_other_fillers(kb, b, inv_role);
  });
}

// ---- universal restriction ----

Ref role_of(P restrict) {
  return call_method(restrict, n::get_role_name);
}
void count_variable_degrees(P rel, P restrict, P kb) {
  Ref rel_degree = call_method(rel, n::get_degree);
  if (!degrees::is_numeric(rel_degree.get()) ||
      !degrees::is_numeric(call_method(restrict, n::get_degree).get())) {
    raise_counter(kb, n::old_01_variables, 1);
  }
}

// The filler's degree in C, or the degree to which it is not o.
Ref filler_variable(P b, P restrict, P kb) {
  if (is_has_value(restrict)) {
    Ref o = call_method(restrict, n::get_individual);
    Ref x = milp::negated_nominal_variable(program(kb).get(), str(b).get(), o.get());
    count_rule(kb, n::RULE_NOT_HAS_VALUE);
    return x;
  }
  Ref c = call_method(restrict, n::get_concept);
  Ref x = milp::get_variable(program(kb).get(), b, c);
  assert_with_variable(kb, b, c.get(), x);
  count_rule(kb, n::RULE_LUKASIEWICZ_ALL);
  return x;
}

// A transitive R carries the restriction on to b, weakened by the edge's degree.
void propagate_over_transitive_role(P rel, P restrict, P kb, P b, const Ref& x_rel,
                                    const Ref& x_for_all) {
  if (!has(getattr(kb, n::transitive_roles).get(), role_of(restrict).get())) return;
  propagate_once(kb, rel, restrict, [&] {
    Ref for_all = restriction_concept(role_of(restrict).get(), restrict);
    Ref x_for_all_b = milp::get_variable(program(kb).get(), b, for_all);
    assert_with_variable(kb, b, for_all.get(), x_for_all_b);
    encode(n::and_geq_equation, x_for_all_b, x_for_all, x_rel, program(kb));
  });
}

// S below R with degree n, S transitive, (a, b): S. For every S-successor c of b,
// R(a, c) >= n (x) S(a, b) (x) S(b, c), hence (all S.C)(b) >= (all R.C)(a) (x) n (x) S(a, b).
void propagate_to_sub_role(P kb, P b, P restrict, P tc, P edge, const Ref& x_for_all) {
  Ref degree = call_method(kb, n::get_inclusion_degree, tc, role_of(restrict));
  Ref all_concept = restriction_concept(tc, restrict);
  Ref one = new_float(1.0);
  if (check(PyObject_RichCompareBool(degree.get(), one.get(), Py_NE))) {
    raise_counter(kb, n::old_01_variables, 1);
  }
  Ref x_b_all_c = milp::get_variable(program(kb).get(), b, all_concept);
  assert_with_variable(kb, b, all_concept.get(), x_b_all_c);
  Ref x_edge = milp::get_variable(program(kb).get(), edge);
  Ref two = new_float(2.0);
  Ref constant = check(PyNumber_Subtract(two.get(), degree.get()));
  Ref t1 = milp::term(1.0, x_b_all_c);
  Ref t2 = milp::term(-1.0, x_edge);
  Ref t3 = milp::term(-1.0, x_for_all);
  Ref bound = call(global(n::Expression).get(), constant, t1, t2, t3);
  milp::add_new_constraint(program(kb).get(), bound, milp::inequality(n::GREATER_THAN));
}

// Only sub-roles with an edge of their own from a to b take part: an edge of R alone says
// nothing about the S-successors of b. A transitive R carries the restriction itself (above).
// Each sub-role edge and restriction are propagated once.
void propagate_to_sub_roles(P restrict, P kb, P a, P b, const Ref& x_for_all) {
  Ref by_role = getattr(kb, n::roles_with_trans_children);
  Ref role = role_of(restrict);
  if (has(getattr(kb, n::transitive_roles).get(), role.get()) || !has(by_role.get(), role.get())) {
    return;
  }
  for_each(get_item(by_role.get(), role.get()).get(), [&](P tc) {
    Ref edge = edge_to(a, tc, b);
    if (!edge) return;
    propagate_once(kb, edge.get(), restrict,
                   [&] { propagate_to_sub_role(kb, b, restrict, tc, edge.get(), x_for_all); });
  });
}

}  // namespace

Ref solve_and(P ass, P kb) {
  Ref c = checked_operator_concept(ass);
  Ref ind = call_method(ass, n::get_individual);
  Ref x_ass = milp::get_variable(program(kb).get(), ass);
  const long count = static_cast<long>(size(getattr(c.get(), n::concepts).get()));
  raise_counter(kb, n::old_01_variables, 2 * count - 1);
  raise_counter(kb, n::old_binary_variables, count - 1);
  Ref v = queue_operands(kb, ind.get(), c.get());
  encode(n::and_equation, v, x_ass, program(kb));
  return {};
}

Ref solve_or(P ass, P kb) {
  Ref c = checked_operator_concept(ass);
  Ref ind = call_method(ass, n::get_individual);
  Ref x_ass = milp::get_variable(program(kb).get(), ass);
  Ref v = queue_operands(kb, ind.get(), c.get());
  encode(n::or_equation, v, x_ass, program(kb));
  return {};
}

Ref solve_some(P ass, P kb) {
  Ref a = call_method(ass, n::get_individual);
  Ref some = call_method(ass, n::get_concept);
  Ref role = getattr(some.get(), n::role);
  Ref c = getattr(some.get(), n::curr_concept);
  count_rule(kb, n::RULE_LUKASIEWICZ_SOME);
  raise_counter(kb, n::old_01_variables, 2);
  raise_counter(kb, n::old_binary_variables, 1);
  bool new_filler = false;
  Ref b;
  filler_with_edge(kb, a.get(), role.get(), c.get(), new_filler, b, [&] {
    Ref r_var = edge_variable(kb, a.get(), b.get(), role.get());
    Ref c_var = milp::get_variable(program(kb).get(), b, c);
    assert_with_variable(kb, b.get(), c.get(), c_var);
    Ref r = add_relation_with_variable(a.get(), role.get(), b.get(), r_var, kb);
    Ref x_ass = milp::get_variable(program(kb).get(), ass);
    encode(n::and_leq_equation, x_ass, c_var, r_var, program(kb));
    // The inverse edges first: the role inclusions may merge b into another filler of a
    // functional parent role, and the merge carries b's edges to the survivor.
    add_inverse_edges(kb, a.get(), b.get(), role.get(), r_var);
    call_method(kb, n::solve_role_inclusion_axioms, a, r);
    // a new filler beside fillers that do not settle a's one successor meets them conditionally;
    // a settled one made by a run cut short meets them here, where that run could not
    if (new_filler || !reasoning::fillers_met(kb, a.get(), role.get())) {
      roles::meet_other_fillers(kb, a.get(), role.get());
    }
  });
  return {};
}

Ref solve_all(P rel, P restrict, P kb) {
  count_variable_degrees(rel, restrict, kb);
  Ref a = call_method(rel, n::get_subject_individual);
  Ref b = call_method(rel, n::get_object_individual);
  Ref x_bin_c = filler_variable(b.get(), restrict, kb);
  Ref x_rel = milp::get_variable(program(kb).get(), rel);
  Ref x_for_all = milp::get_variable(program(kb).get(), a, restrict);
  propagate_over_transitive_role(rel, restrict, kb, b.get(), x_rel, x_for_all);
  propagate_to_sub_roles(restrict, kb, a.get(), b.get(), x_for_all);
  encode(n::and_geq_equation, x_bin_c, x_rel, x_for_all, program(kb));
  return {};
}

Ref propagate_over_transitive_roles(P rel, P restrict, P kb) {
  // the variables below are asked for only where there is something to carry on
  Ref role = role_of(restrict);
  if (!has(getattr(kb, n::transitive_roles).get(), role.get()) &&
      !has(getattr(kb, n::roles_with_trans_children).get(), role.get())) {
    return {};
  }
  Ref a = call_method(rel, n::get_subject_individual);
  Ref b = call_method(rel, n::get_object_individual);
  Ref x_rel = milp::get_variable(program(kb).get(), rel);
  Ref x_for_all = milp::get_variable(program(kb).get(), a, restrict);
  propagate_over_transitive_role(rel, restrict, kb, b.get(), x_rel, x_for_all);
  propagate_to_sub_roles(restrict, kb, a.get(), b.get(), x_for_all);
  return {};
}

}  // namespace kb::solvers::lukasiewicz
