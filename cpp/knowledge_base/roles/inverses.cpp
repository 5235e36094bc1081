// Inverse roles: the symmetric map inverse_roles, and the closure of the role box and the ABox
// under inverses before reasoning.
#include <utility>

#include "interfaces/degrees.hpp"
#include "interfaces/milp.hpp"
#include "roles/roles.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::roles {

namespace {

Ref inverse_map(P self) {
  return getattr(self, n::inverse_roles);
}

// A copy of a set taken before a loop that may add to it.
Ref set_copy(PyObject* set) {
  return call(reinterpret_cast<PyObject*>(&PySet_Type), set);
}

// Items of a mapping as (key, value) pairs, walked in order.
template <class F>
void for_items(PyObject* mapping, F&& fn) {
  Ref items = call_method(mapping, n::items);
  for_each(items.get(), [&](P pair) { fn(item_at(pair, 0).get(), item_at(pair, 1).get()); });
}

}  // namespace

Ref get_inverses_of_inverse_role(P self, P role) {
  Ref inverses = inverse_map(self);
  Ref own = get_or_none(inverses.get(), role);
  if (is_none(own) || size(own.get()) == 0) return {};
  Ref first;
  any_of(own.get(), [&](P r) {
    first = Ref::borrow(r);
    return true;
  });
  Ref shared = get_or_none(inverses.get(), first.get());
  if (is_none(shared) || size(shared.get()) == 0) return {};
  return shared;
}

namespace {

// A pair declared once the knowledge base is prepared meets edges that the reasoning made without
// it, each with its own variable and tied to no edge back: an edge and an edge back are tied here,
// once. Before the preparation every edge is the ABox's, which the preparation ties.
void tie_edges_made_before(P self, P role, P inv_role) {
  if (!truth(getattr(self, n::KB_LOADED).get())) return;
  Ref m = milp::of(self);
  Ref individuals = call_method(getattr(self, n::individuals).get(), n::values);
  for_each(individuals.get(), [&](P a) {
    Ref edges = get_or_none(getattr(a, n::role_relations).get(), role);
    if (is_none(edges)) return;
    for_each(check(PySequence_List(edges.get())).get(), [&](P rel) {
      Ref b = call_method(rel, n::get_object_individual);
      if (has_edge(b.get(), inv_role, a)) tie_inverse_edges(m.get(), a, b.get(), role, inv_role);
    });
  });
}

}  // namespace

Ref add_simple_inverse_roles(P self, P role, P inv_role) {
  Ref inverses = inverse_map(self);
  for (auto [from, to] : {std::pair{role, inv_role}, std::pair{inv_role, role}}) {
    if (!has(inverses.get(), from)) set_item(inverses.get(), from, new_set().get());
    add(get_item(inverses.get(), from).get(), to);
  }
  tie_edges_made_before(self, role, inv_role);
  Ref inverse_functional = getattr(self, n::inverse_functional_roles);
  Ref functional = getattr(self, n::functional_roles);
  if (has(inverse_functional.get(), role)) add(functional.get(), inv_role);
  if (has(inverse_functional.get(), inv_role)) add(functional.get(), role);
  return {};
}

// Declares the pair, and pairs every role equivalent to one side with the other side.
Ref add_inverse_roles(P self, P role, P inv_role) {
  Ref abstract = getattr(self, n::abstract_roles);
  add(abstract.get(), role);
  add(abstract.get(), inv_role);
  const auto pair_equivalents = [&](P side, P other) {
    Ref equivalents = call_method(self, n::get_inverses_of_inverse_role, side);
    if (is_none(equivalents)) return;
    for_each(set_copy(equivalents.get()).get(), [&](P r) {
      if (!equal(r, side)) call_method(self, n::add_simple_inverse_roles, other, r);
    });
  };
  pair_equivalents(role, inv_role);
  pair_equivalents(inv_role, role);
  Ref inverses = inverse_map(self);
  Ref r1 = get_or_none(inverses.get(), role);
  Ref r2 = get_or_none(inverses.get(), inv_role);
  if (!is_none(r1) && !is_none(r2)) {
    Ref xs = set_copy(r1.get());
    for_each(xs.get(), [&](P x) {
      if (equal(x, inv_role)) return;
      for_each(set_copy(r2.get()).get(), [&](P y) {
        if (!equal(y, role)) call_method(self, n::add_simple_inverse_roles, x, y);
      });
    });
  }
  call_method(self, n::add_simple_inverse_roles, role, inv_role);
  return {};
}

namespace {

// Roles that share an inverse are one role: r and t both inverses of s read r(x, y) = s(y, x) =
// t(x, y). They are recorded as included in each other with the full degree, so that the edges
// and restrictions of one reach the other, those met while reasoning as well.
void form_equivalent_roles(P self) {
  Ref inverses = inverse_map(self);
  for_items(inverses.get(), [&](P, P shared) {
    if (size(shared) < 2) return;
    Ref members = set_copy(shared);
    for_each(members.get(), [&](P x) {
      for_each(members.get(), [&](P y) {
        if (!equal(x, y)) call_method(self, n::role_subsumes, y, x, new_float(1.0));
      });
    });
  });
}

}  // namespace

Ref solve_inverse_roles(P self) {
  form_equivalent_roles(self);
  call_method(self, n::form_inv_role_inc_axioms);
  call_method(self, n::form_inv_trans_roles);
  call_method(self, n::form_inv_role_relations);
  return {};
}

// Every inclusion between roles with inverses gives the inclusion between their inverses;
// semi-naive: each pass revisits only the roles that gained something in the last one.
Ref form_inv_role_inc_axioms(P self) {
  Ref parents_map = getattr(self, n::roles_with_parents);
  Ref inverses = inverse_map(self);
  Ref to_do = call(reinterpret_cast<PyObject*>(&PyDict_Type), parents_map.get());
  bool done = size(to_do.get()) == 0;
  while (!done) {
    answer_signals();
    done = true;
    Ref found = new_dict();
    for_each(to_do.get(), [&](P role_r) {
      if (!has(inverses.get(), role_r)) return;
      Ref parents = get_or_none(parents_map.get(), role_r);
      if (is_none(parents)) return;
      for_items(parents.get(), [&](P role_p, P n) {
        if (!has(inverses.get(), role_p)) return;
        // the inverses' inclusion has the degree of this one: r(x, y) and ri(y, x) are one
        // degree, so ri isA si holds to exactly the degree of r isA s (one of 0 says nothing)
        for_each(get_item(inverses.get(), role_r).get(), [&](P inv_role_r) {
          for_each(get_item(inverses.get(), role_p).get(), [&](P inv_role_p) {
            Ref added = call_method(self, n::role_subsumes_bool, inv_role_p, inv_role_r, n, found);
            if (truth(added.get())) done = false;
          });
        });
      });
    });
    to_do = call(reinterpret_cast<PyObject*>(&PyDict_Type), found.get());
    if (done) break;
    done = true;  // another pass only when the commit changes the role box
    for_items(found.get(), [&](P r, P parents_tmp) {
      for_items(parents_tmp, [&](P p, P n) {
        Ref added = call_method(self, n::role_subsumes_bool, p, r, n);
        if (truth(added.get())) done = false;
      });
    });
  }
  return {};
}

// Every inverse of a transitive role is transitive.
Ref form_inv_trans_roles(P self) {
  Ref transitive = getattr(self, n::transitive_roles);
  Ref inverses = inverse_map(self);
  Ref to_do = set_copy(transitive.get());
  bool done = size(to_do.get()) == 0;
  while (!done) {
    answer_signals();
    done = true;
    Ref found = new_set();
    for_each(to_do.get(), [&](P trans_role) {
      Ref own = get_or_none(inverses.get(), trans_role);
      if (is_none(own)) return;
      for_each(own.get(), [&](P inv_role) {
        if (has(transitive.get(), inv_role)) return;
        add(found.get(), inv_role);
        done = false;
      });
    });
    to_do = set_copy(found.get());
    for_each(found.get(), [&](P role) { add(transitive.get(), role); });
  }
  return {};
}

void tie_inverse_edges(P m, P a, P b, P role, P inv_role) {
  // one mark for both ways of reading the tie: the two edges' texts, the lesser first
  Ref one = check(PyTuple_Pack(3, str(a).get(), str(b).get(), role));
  Ref other = check(PyTuple_Pack(3, str(b).get(), str(a).get(), inv_role));
  if (!check(PyObject_RichCompareBool(one.get(), other.get(), Py_LE))) std::swap(one, other);
  Ref kind = new_str("inverse edges");
  // the texts, borrowed from the two tuples held here
  P e[6];
  for (Py_ssize_t i = 0; i < 3; ++i) {
    e[i] = PyTuple_GET_ITEM(one.get(), i);
    e[3 + i] = PyTuple_GET_ITEM(other.get(), i);
  }
  if (milp::has_mark(m, kind, e[0], e[1], e[2], e[3], e[4], e[5])) return;
  Ref var1 = milp::get_variable(m, a, b, role);
  Ref var2 = milp::get_variable(m, b, a, inv_role);
  milp::add_new_constraint(m,
                           milp::expression_of_terms(milp::term(1.0, var1), milp::term(-1.0, var2)),
                           milp::inequality(n::EQUAL));
  milp::set_mark(m, kind, e[0], e[1], e[2], e[3], e[4], e[5]);
}

namespace {

// Whether an edge of a to b through role has degree x(a, b:role) itself: one the reasoner made (as
// the inverse of another, a filler's, a role's copy), which was tied to every inverse edge there
// then, and made the others tied
bool made_edge(P m, P degree, P a, P b, P role) {
  if (degrees::is_numeric(degree)) return false;
  Ref own = degrees::of_variable(milp::get_variable(m, a, b, role).get());
  return equal(str(degree).get(), str(own.get()).get());
}

}  // namespace

bool tie_to_inverse_edge(P m, P rel, P a, P b, P role, P inv_role) {
  if (!has_edge(b, inv_role, a)) return false;
  if (made_edge(m, call_method(rel, n::get_degree).get(), a, b, role)) return true;
  Ref own = degrees::of_variable(milp::get_variable(m, b, a, inv_role).get());
  if (has_edge(b, inv_role, a, own.get())) return true;
  // two edges stated in the ABox (whatever their degrees) are one edge all the same
  tie_inverse_edges(m, a, b, role, inv_role);
  return true;
}

// a -r-> b gives b -s-> a for every inverse s of r, the two edges' variables made equal. The
// new assertions are collected first and added afterwards, grouped by object individual.
Ref form_inv_role_relations(P self) {
  Ref inverses = inverse_map(self);
  // without inverse roles no edge has an inverse to make
  if (PyDict_CheckExact(inverses.get()) && PyDict_GET_SIZE(inverses.get()) == 0) return {};
  Ref m = milp::of(self);
  Ref collected = new_dict();
  Ref individuals = call_method(getattr(self, n::individuals).get(), n::values);
  for_each(individuals.get(), [&](P ind_a) {
    for_items(getattr(ind_a, n::role_relations).get(), [&](P role, P relations) {
      Ref own = get_or_none(inverses.get(), role);
      if (is_none(own)) return;
      for_each(relations, [&](P rel) {
        Ref ind_b = call_method(rel, n::get_object_individual);
        Ref ind_b_name = str(ind_b.get());
        Ref temp_rels = get_or_none(collected.get(), ind_b_name.get());
        if (is_none(temp_rels)) temp_rels = new_list();
        for_each(own.get(), [&](P inv_role) {
          // an inverse edge already there is not made twice
          if (tie_to_inverse_edge(m.get(), rel, ind_a, ind_b.get(), role, inv_role)) return;
          Ref var1 = milp::get_variable(m.get(), ind_a, ind_b, role);
          Ref var2 = milp::get_variable(m.get(), ind_b, ind_a, inv_role);
          milp::add_new_constraint(
              m.get(), milp::expression_of_terms(milp::term(1.0, var1), milp::term(-1.0, var2)),
              milp::inequality(n::EQUAL));
          Ref rel_b =
              call(global(n::Relation).get(), inv_role, ind_b, ind_a, degrees::of_variable(var2));
          append(temp_rels.get(), rel_b.get());
        });
        set_item(collected.get(), ind_b_name.get(), temp_rels.get());
      });
    });
  });
  for_each(call_method(collected.get(), n::values).get(), [&](P temp_rels) {
    for_each(temp_rels, [&](P r) {
      Ref subject = call_method(r, n::get_subject_individual);
      Ref role = call_method(r, n::get_role_name);
      Ref object = call_method(r, n::get_object_individual);
      Ref degree = call_method(r, n::get_degree);
      call(global_attr(n::IndividualHandler, n::add_relation).get(), subject, role, object, degree,
           self);
    });
  });
  return {};
}

}  // namespace kb::roles
