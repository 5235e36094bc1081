// Role assertions, and their propagation to the ancestor roles of their role. Under Lukasiewicz
// logic an inclusion of degree n turns an edge of degree d into one of degree max(0, n + d - 1).
#include <algorithm>
#include <cmath>

#include "core/counters.hpp"
#include "interfaces/degrees.hpp"
#include "interfaces/logic.hpp"
#include "interfaces/milp.hpp"
#include "interfaces/util.hpp"
#include "roles/roles.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::roles {

namespace {

bool lukasiewicz_logic() {
  return logic_is(n::LUKASIEWICZ);
}

// The inclusion degree the encodings use: composed degrees can fall below 0 (or rise above 1
// with degrees given out of range), and such a degree would force the child's edges upward.
double encoded_degree(P n) {
  const double value = num::as_double(n);
  // a NaN would pass the clamp and read as a full inclusion
  if (std::isnan(value))
    raise(PyExc_ValueError, "the degree of a role inclusion must be a finite number, got nan");
  return std::clamp(value, 0.0, 1.0);
}

// Marks the role text of a copy's key, and so the copy's degree.
constexpr const char* kCopyMark = "|copy of ";

// Whether the degree is that of a copy: the closure's degrees compose every path of
// inclusions, so the edge it was copied from reaches role_p's ancestors directly.
bool is_lukasiewicz_copy(P degree) {
  if (degrees::is_numeric(degree)) return false;
  Ref mark = new_str(kCopyMark);
  const int found = PySequence_Contains(str(degree).get(), mark.get());
  if (found < 0) throw_error();
  return found == 1;
}

// The degree of the copy into role_p of the edge (a, b) of variable degree `deg`: x = deg and
// new_l = max(0, n + x - 1), switched by a binary yn. new_l is keyed by the edge, the parent
// role, the source degree and n, so that a later solve finds the copy made before instead of
// copying again; `fresh` tells whether it was made now. The parent role is taken as a text by its
// str(), as a stored role map may hold anything.
Ref lukasiewicz_variable_copy(P self, P a, P b, P role_p, P deg, double n, bool& fresh) {
  Ref m = milp::of(self);
  Ref key_role = util::text("%S%s%S|%R", role_p, kCopyMark, str(deg).get(), new_float(n).get());
  Ref a_text = str(a);
  Ref b_text = str(b);
  Ref new_l = milp::get_variable(m.get(), a_text, b_text, key_role);
  Ref degree = degrees::of_variable(new_l);
  fresh = !has_edge(a, role_p, b, degree.get());
  if (!fresh) return degree;
  core::raise_counter(self, n::old_01_variables, 2);
  core::raise_counter(self, n::old_binary_variables, 1);
  Ref x = milp::get_new_variable(m.get(), n::SEMI_CONTINUOUS);
  Ref yn = milp::get_new_variable(m.get(), n::BINARY);
  milp::eq(m.get(), milp::expression_of_terms(milp::term(1.0, x)), deg);
  milp::add_new_constraint(m.get(),
                           milp::expression(1.0 - n, milp::term(-1.0, x), milp::term(1.0, new_l)),
                           milp::inequality(n::GREATER_THAN));
  milp::add_new_constraint(
      m.get(),
      milp::expression(1.0 - n, milp::term(-1.0, x), milp::term(1.0, new_l), milp::term(-1.0, yn)),
      milp::inequality(n::LESS_THAN));
  milp::add_new_constraint(m.get(),
                           milp::expression(-1.0, milp::term(1.0, new_l), milp::term(1.0, yn)),
                           milp::inequality(n::LESS_THAN));
  return degree;
}

// A copy of a list taken before a walk that may add to it.
Ref snapshot(P list) {
  return check(PySequence_List(list));
}

bool is_registered_under_own_name(P self, P ind) {
  Ref registered = get_or_none(getattr(self, n::individuals).get(), str(ind).get());
  return registered.get() == ind;
}

}  // namespace

bool has_edge(P ind, P role, P b, P degree) {
  Ref edges = get_or_none(getattr(ind, n::role_relations).get(), role);
  if (is_none(edges)) return false;
  Ref name = str(b);
  Ref text = degree != nullptr ? str(degree) : Ref();
  return any_of(edges.get(), [&](P edge) {
    if (!equal(str(call_method(edge, n::get_object_individual).get()).get(), name.get())) {
      return false;
    }
    return !text || equal(str(call_method(edge, n::get_degree).get()).get(), text.get());
  });
}

void meet_other_fillers(P self, P ind, P role) {
  if (!has(getattr(self, n::functional_roles).get(), role)) return;
  if (!truth(call_method(self, n::is_loaded).get())) return;
  call_method(self, n::merge_fillers, ind, role);
}

void add_inverse_edges(P self, P rel) {
  Ref role = call_method(rel, n::get_role_name);
  Ref inverses = get_or_none(getattr(self, n::inverse_roles).get(), role.get());
  if (is_none(inverses)) return;
  Ref a = call_method(rel, n::get_subject_individual);
  Ref b = call_method(rel, n::get_object_individual);
  Ref m = milp::of(self);
  Ref x_rel = milp::get_variable(m.get(), rel);
  for_each(snapshot(inverses.get()).get(), [&](P inv_role) {
    if (tie_to_inverse_edge(m.get(), rel, a.get(), b.get(), role.get(), inv_role)) return;
    Ref var = milp::get_variable(m.get(), b, a, inv_role);
    Ref inverse = call(global_attr(n::IndividualHandler, n::add_relation).get(), b, inv_role, a,
                       degrees::of_variable(var), self);
    milp::eq(m.get(), milp::expression_of_terms(milp::term(1.0, x_rel), milp::term(-1.0, var)));
    call_method(self, n::solve_role_inclusion_axioms, b, inverse);
    meet_other_fillers(self, b.get(), inv_role);
  });
}

Ref add_relation(P self, P ind_A, P role, P ind_B, P degree) {
  // refused before the role is taken for an abstract one: a plain number is no degree
  if (!is_a(degree, n::Degree)) {
    PyErr_Format(PyExc_TypeError, "the degree of a relation must be a Degree, got %R", degree);
    throw_error();
  }
  add(getattr(self, n::abstract_roles).get(), role);
  Ref handler = global_attr(n::IndividualHandler, n::add_relation);
  Ref rel = call(handler.get(), ind_A, role, ind_B, degree, self);
  if (!truth(call_method(self, n::is_loaded).get())) return rel;
  if (has(getattr(self, n::functional_roles).get(), role)) {
    call_method(self, n::merge_fillers, ind_A, role);
  }
  // Stated once the knowledge base is prepared, the edge meets the role box now, as the edges
  // there at the preparation met it then: its copies under the role's parents and its inverses
  // (a symmetric role is its own inverse). Without them a : all s.A, with s the inverse of r,
  // never reached b of a later (b, a):r. An override that records no relation leaves no edge to
  // carry on.
  if (is_none(rel)) return rel;
  call_method(self, n::solve_role_inclusion_axioms, ind_A, rel);
  add_inverse_edges(self, rel.get());
  return rel;
}

Ref solve_role_inclusion_axioms_1(P self) {
  call_method(self, n::create_roles_with_all_parents);
  call_method(self, n::create_roles_with_trans_children);
  Ref all_map = getattr(self, n::roles_with_all_parents);
  // no role with a parent: no individual gets a relation of a parent role
  if (PyDict_CheckExact(all_map.get()) && PyDict_GET_SIZE(all_map.get()) == 0) return {};
  Ref temp = getattr(self, n::temp_relations_list);
  Ref individuals =
      check(PySequence_List(call_method(getattr(self, n::individuals).get(), n::values).get()));
  for_each(individuals.get(), [&](P ind) {
    // an individual registered under another's name too (merged by an earlier solve) is
    // visited under its own name only
    if (!is_registered_under_own_name(self, ind)) return;
    Ref role_relations = getattr(ind, n::role_relations);
    for_each(role_relations.get(), [&](P role) {
      if (has(all_map.get(), role)) {
        set_item(temp.get(), role, call_method(role_relations.get(), n::get, role).get());
      }
    });
    for_each(temp.get(), [&](P role_c) {
      Ref parents = get_or_none(all_map.get(), role_c);
      if (is_none(parents)) return;
      Ref pairs = call_method(parents.get(), n::items);
      for_each(pairs.get(), [&](P pair) {
        call_method(self, n::add_relation_with_role_parent, ind, role_c, item_at(pair, 0),
                    item_at(pair, 1));
      });
    });
  });
  return {};
}

Ref solve_role_inclusion_axioms_2(P self, P ind, P r) {
  Ref role_c = call_method(r, n::get_role_name);
  Ref parents = get_or_none(getattr(self, n::roles_with_all_parents).get(), role_c.get());
  if (is_none(parents)) return {};
  Ref pairs = call_method(parents.get(), n::items);
  for_each(pairs.get(), [&](P pair) {
    Ref role_p = item_at(pair, 0);
    Ref n = item_at(pair, 1);
    if (util::debug_print()) {
      util::debug(util::text("Adding new relations, since %S is an ancestor of %S with degree %S",
                             role_p.get(), call_method(r, n::get_role_name).get(), n.get())
                      .get());
    }
    Ref object = call_method(r, n::get_object_individual);
    Ref degree;
    if (lukasiewicz_logic()) {
      Ref deg = call_method(r, n::get_degree);
      if (degrees::is_numeric(deg.get())) {
        Ref aux = degrees::numerical_value(deg.get());
        Ref luk_tnorm = without_rounding(call(global_attr(n::LukasiewiczSolver, n::and_).get(),
                                              new_float(encoded_degree(n.get())), aux));
        degree = call(global_attr(n::DegreeNumeric, n::get_degree).get(), luk_tnorm);
      } else {
        bool fresh = true;
        degree = lukasiewicz_variable_copy(self, ind, object.get(), role_p.get(), deg.get(),
                                           encoded_degree(n.get()), fresh);
        if (!fresh) return;
      }
    } else {
      degree = call_method(r, n::get_degree);
      // the copy made before, by a caller that carried the edge on itself too
      if (has_edge(ind, role_p.get(), object.get(), degree.get())) return;
    }
    Ref parent_edge = call(global_attr(n::IndividualHandler, n::add_relation).get(), ind, role_p,
                           object, degree, self);
    add_inverse_edges(self, parent_edge.get());
    if (has(getattr(self, n::functional_roles).get(), role_p.get())) {
      call_method(self, n::merge_fillers, ind, role_p);
    }
  });
  return {};
}

Ref add_relation_with_role_parent(P self, P ind, P role_c, P role_p, P n) {
  // the walk is over a copy: merges and inverse edges may add to the role's own list
  Ref relations = snapshot(
      call_method(getattr(ind, n::role_relations).get(), n::get, role_c, new_list()).get());
  const bool lukasiewicz = lukasiewicz_logic();
  for_each(relations.get(), [&](P r) {
    Ref object = call_method(r, n::get_object_individual);
    Ref degree = call_method(r, n::get_degree);
    if (lukasiewicz && is_lukasiewicz_copy(degree.get())) return;
    // a variable degree is copied as the expansion copies it (a copy of its own, found again
    // by a later solve), whatever the inclusion's degree: the child's own degree beside the
    // copy the expansion made would be a second edge
    if (lukasiewicz && (encoded_degree(n) < 1.0 || !degrees::is_numeric(degree.get()))) {
      call_method(self, n::add_relation_with_role_parent_in_lukasiewicz, r, role_p, n);
    } else if (degrees::is_numeric(degree.get()) ||
               !has_edge(ind, role_p, object.get(), degree.get())) {
      // the child's own degree: a copy of a variable degree that an earlier solve made is not
      // made again (add_relation itself keeps numeric degrees from repeating)
      call_method(self, n::add_relation, ind, role_p, object, degree);
    }
  });
  // the parent edges reach the inverses of the parent role, whether or not role_c has any
  Ref parent_edges = get_or_none(getattr(ind, n::role_relations).get(), role_p);
  if (is_none(parent_edges)) return {};
  for_each(snapshot(parent_edges.get()).get(), [&](P r) { add_inverse_edges(self, r); });
  return {};
}

Ref add_relation_with_role_parent_in_lukasiewicz(P self, P r, P role_p, P n) {
  Ref deg = call_method(r, n::get_degree);
  const double inclusion = encoded_degree(n);
  Ref degree;
  if (degrees::is_numeric(deg.get())) {
    const double aux = num::as_double(degrees::numerical_value(deg.get()).get());
    const double sum = without_rounding(inclusion - 1.0 + aux);
    degree = degrees::numeric(sum > 0.0 ? sum : 0.0);
    Ref subject = call_method(r, n::get_subject_individual);
    Ref object = call_method(r, n::get_object_individual);
    call_method(self, n::add_relation, subject, role_p, object, degree);
    return {};
  }
  Ref a = call_method(r, n::get_subject_individual);
  Ref b = call_method(r, n::get_object_individual);
  bool fresh = true;
  degree = lukasiewicz_variable_copy(self, a.get(), b.get(), role_p, deg.get(), inclusion, fresh);
  if (fresh) call_method(self, n::add_relation, a, role_p, b, degree);
  return {};
}

}  // namespace kb::roles
