// Tableau rules under minimum and maximum: conjunction, disjunction, existential and universal
// restrictions. Every new assertion and edge carries a program variable as its degree.
#include "interfaces/concepts.hpp"
#include "interfaces/degrees.hpp"
#include "roles/roles.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"
#include "solvers/rules_common.hpp"
#include "solvers/zadeh.hpp"

namespace kb::solvers::zadeh {

namespace {

// x(key...) in the knowledge base's program.
template <class... K>
Ref x(P kb, const K&... key) {
  return milp::get_variable(milp::of(kb).get(), key...);
}

Ref solver(PyObject* name) {
  return global_attr(n::ZadehSolver, name);
}

using core::count_rule;
using core::raise_counter;

// What conjunction and disjunction share: the operand concept, its individual and the
// assertion's variable.
struct Connective {
  Ref c, ind, x_ass;
};

Connective connective_of(P ass, P kb) {
  Ref c = call_method(ass, n::get_concept);
  KB_ASSERT(is_instance(c.get(), global(n::HasConceptsInterface).get()));
  Ref ind = call_method(ass, n::get_individual);
  Ref x_ass = x(kb, ass);
  return {std::move(c), std::move(ind), std::move(x_ass)};
}

// Each operand asserted with its own variable as degree; the list of those variables.
Ref assert_operands(P kb, const Connective& con) {
  Ref v = new_list();
  for_each(getattr(con.c.get(), n::concepts).get(), [&](P ci) {
    Ref var = x(kb, con.ind, ci);
    assert_with_variable(kb, con.ind.get(), ci, var);
    append(v.get(), var.get());
  });
  return v;
}

// b gets the universal restriction itself, bounded through the edge `edge` of the subject:
// degree at a <= max(1 - edge degree, degree at b).
void propagate(P kb, P rel, P edge, P restrict, P b, const Ref& for_all) {
  Ref x_for_all_b = x(kb, b, for_all);
  assert_with_variable(kb, b, for_all.get(), x_for_all_b);
  Ref a = call_method(rel, n::get_subject_individual);
  Ref x_for_all = x(kb, a, restrict);
  Ref x_rel = x(kb, edge);
  call(solver(n::kleene_dienes_implies_equation).get(), x_for_all, x_rel, x_for_all_b,
       milp::of(kb));
}

// A transitive sub-role S of the restricted role passes the restriction on only along an
// S-edge: a needs an edge of S to b itself, whose degree bounds the propagation. An edge of
// the restricted role alone says nothing about S-successors of b. Each S-edge and restriction
// are propagated once.
void propagate_to_sub_roles(P kb, P rel, P restrict, P b, P role) {
  Ref children = get_item(getattr(kb, n::roles_with_trans_children).get(), role);
  Ref a = call_method(rel, n::get_subject_individual);
  for_each(children.get(), [&](P tc) {
    Ref edge = edge_to(a.get(), tc, b);
    if (!edge) return;
    propagate_once(kb, edge.get(), restrict, [&] {
      propagate(kb, rel, edge.get(), restrict, b, restriction_concept(tc, restrict));
    });
  });
}

}  // namespace

Ref solve_and(P ass, P kb) {
  const Connective con = connective_of(ass, kb);
  Ref v = assert_operands(kb, con);
  call(solver(n::and_equation).get(), v, con.x_ass, milp::of(kb));
  return {};
}

Ref solve_or(P ass, P kb) {
  const Connective con = connective_of(ass, kb);
  const long count = static_cast<long>(size(getattr(con.c.get(), n::concepts).get()));
  raise_counter(kb, n::old_01_variables, 2 * count - 1);
  raise_counter(kb, n::old_binary_variables, count - 1);
  Ref v = assert_operands(kb, con);
  call(solver(n::or_equation).get(), v, con.x_ass, milp::of(kb));
  return {};
}

Ref solve_some(P ass, P kb) {
  Ref a = call_method(ass, n::get_individual);
  Ref some = call_method(ass, n::get_concept);
  Ref role = getattr(some.get(), n::role);
  Ref c = getattr(some.get(), n::curr_concept);
  count_rule(kb, n::RULE_GOEDEL_SOME);
  bool new_filler = false;
  Ref b;
  filler_with_edge(kb, a.get(), role.get(), c.get(), new_filler, b, [&] {
    Ref r_var = edge_variable(kb, a.get(), b.get(), role.get());
    Ref c_var = x(kb, b, c);
    assert_with_variable(kb, b.get(), c.get(), c_var);
    Ref r = add_relation_with_variable(a.get(), role.get(), b.get(), r_var, kb);
    Ref x_ass = x(kb, ass);
    call(solver(n::and_leq_equation).get(), x_ass, c_var, r_var, milp::of(kb));
    // the inverse edges carry the forward edge's own variable; they come first, as the role
    // inclusions may merge b into another filler of a functional parent role, and the merge
    // carries b's edges to the survivor
    Ref list_inverse_roles = call_method(getattr(kb, n::inverse_roles).get(), n::get,
                                         getattr(some.get(), n::role), new_set());
    for_each(list_inverse_roles.get(), [&](P inv_role) {
      Ref back = call_method(ass, n::get_individual);
      Ref inverse = add_relation_with_variable(b.get(), inv_role, back.get(), r_var, kb);
      call_method(kb, n::solve_role_inclusion_axioms, b, inverse);
      roles::meet_other_fillers(kb, b.get(), inv_role);
    });
    call_method(kb, n::solve_role_inclusion_axioms, a, r);
    // a new filler beside fillers that do not settle a's one successor meets them conditionally;
    // a settled one made by a run cut short meets them here, where that run could not
    if (new_filler || !reasoning::fillers_met(kb, a.get(), role.get())) {
      roles::meet_other_fillers(kb, a.get(), role.get());
    }
  });
  return {};
}

Ref propagate_over_transitive_roles(P rel, P restrict, P kb) {
  Ref b = call_method(rel, n::get_object_individual);
  Ref role = call_method(restrict, n::get_role_name);
  const bool transitive = has(getattr(kb, n::transitive_roles).get(), role.get());
  if (transitive) {
    propagate_once(kb, rel, restrict, [&] {
      propagate(kb, rel, rel, restrict, b.get(), restriction_concept(role.get(), restrict));
    });
  }
  // a transitive role's own propagation already covers its transitive sub-roles
  if (!transitive && has(getattr(kb, n::roles_with_trans_children).get(), role.get())) {
    propagate_to_sub_roles(kb, rel, restrict, b.get(), role.get());
  }
  return {};
}

Ref solve_all(P rel, P restrict, P kb) {
  if (!degrees::is_numeric(call_method(rel, n::get_degree).get()) ||
      !degrees::is_numeric(call_method(restrict, n::get_degree).get())) {
    raise_counter(kb, n::old_01_variables, 1);
  }
  Ref b = call_method(rel, n::get_object_individual);
  Ref x_B_in_C;
  if (is_has_value(restrict)) {
    Ref o = call_method(restrict, n::get_individual);
    x_B_in_C = milp::negated_nominal_variable(milp::of(kb).get(), str(b.get()).get(), o.get());
    count_rule(kb, n::RULE_NOT_HAS_VALUE);
  } else {
    Ref c = call_method(restrict, n::get_concept);
    x_B_in_C = x(kb, b, c);
    assert_with_variable(kb, b.get(), c.get(), x_B_in_C);
    count_rule(kb, n::RULE_GOEDEL_ALL);
  }
  propagate_over_transitive_roles(rel, restrict, kb);
  Ref x_rel = x(kb, rel);
  Ref a = call_method(rel, n::get_subject_individual);
  Ref x_for_all = x(kb, a, restrict);
  // once for the three variables: an edge that two relations carry (asserted, then copied by a
  // role inclusion or handed over by an identity) and a restriction met again bound one filler
  Ref m = milp::of(kb);
  const Ref parts[] = {str(x_for_all.get()), str(x_rel.get()), str(x_B_in_C.get())};
  P kd = n::kleene_dienes_implies_equation;
  if (milp::has_mark(m.get(), kd, parts[0], parts[1], parts[2])) return {};
  call(solver(kd).get(), x_for_all, x_rel, x_B_in_C, m);
  milp::set_mark(m.get(), kd, parts[0], parts[1], parts[2]);
  return {};
}

}  // namespace kb::solvers::zadeh
