// The role-parent closure: every ancestor of a role with its composed inclusion degree, the
// functional roles it passes on, and the transitive roles below each role.
#include <vector>

#include "roles/roles.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::roles {

namespace {

// A chain's degree: the degree so far plus the next direct degree minus 1, never above 1 (with
// degrees above 1 a cycle would otherwise raise it at every turn).
Ref composed(P n1, P n2) {
  Ref one = new_float(1.0);
  Ref sum = check(PyNumber_Add(n1, n2));
  Ref value = without_rounding(check(PyNumber_Subtract(sum.get(), one.get())));
  if (check(PyObject_RichCompareBool(value.get(), one.get(), Py_GT))) return one;
  return value;
}

bool greater(P a, P b) {
  return check(PyObject_RichCompareBool(a, b, Py_GT));
}

// The (parent, degree) pairs of a role's direct parents, taken when its walk starts: a tuple,
// which the comparisons of role names made meanwhile cannot change.
Ref direct_parents(P parents_map, P role) {
  Ref parents = get_item(parents_map, role);
  return check(PySequence_Tuple(call_method(parents.get(), n::items).get()));
}

}  // namespace

Ref create_roles_with_all_parents(P self) {
  Ref parents_map = getattr(self, n::roles_with_parents);
  Ref all_map = getattr(self, n::roles_with_all_parents);
  Ref functional = getattr(self, n::functional_roles);
  Ref entries = call_method(parents_map.get(), n::items);
  for_each(entries.get(), [&](P entry) {
    Ref role_c = item_at(entry, 0);
    Ref parents = item_at(entry, 1);
    Ref all_parents = new_dict();
    Ref pairs = call_method(parents.get(), n::items);
    for_each(pairs.get(), [&](P pair) {
      Ref role_d = item_at(pair, 0);
      Ref degree = item_at(pair, 1);
      if (equal(role_d.get(), role_c.get())) return;
      Ref old = get_or_none(all_parents.get(), role_d.get());
      if (!is_none(old) && !greater(degree.get(), old.get())) return;
      set_item(all_parents.get(), role_d.get(), degree.get());
      if (has(parents_map.get(), role_d.get())) {
        call_method(self, n::add_parent_recursively, role_c, all_parents, role_d, degree);
      }
    });
    set_item(all_map.get(), role_c.get(), all_parents.get());
    if (has(functional.get(), role_c.get())) return;
    Ref zero = new_float(0.0);
    Ref one = new_float(1.0);
    // only a direct parent of degree exactly 1.0 passes functionality on
    for_each(all_parents.get(), [&](P r2) {
      Ref direct = get_or_none(parents.get(), r2);
      if (is_none(direct)) direct = Ref::borrow(zero.get());
      if (has(functional.get(), r2) && equal(direct.get(), one.get())) {
        add(functional.get(), role_c.get());
      }
    });
  });
  return {};
}

// The upward walk from current_role, depth first in the order of the direct parents, with an
// explicit stack so that no role box can exhaust the C++ stack.
Ref add_parent_recursively(P self, P role_c, P all_parents, P current_role, P n1) {
  Ref parents_map = getattr(self, n::roles_with_parents);
  struct Frame {
    Ref pairs;
    Py_ssize_t next;
    Ref reached;
  };
  std::vector<Frame> stack;
  stack.push_back({direct_parents(parents_map.get(), current_role), 0, Ref::borrow(n1)});
  while (!stack.empty()) {
    answer_signals();
    Frame& top = stack.back();
    if (top.next >= PyTuple_GET_SIZE(top.pairs.get())) {
      stack.pop_back();
      continue;
    }
    // held: comparing the parent with role_c runs the role name's own code
    Ref pair = Ref::borrow(PyTuple_GET_ITEM(top.pairs.get(), top.next++));
    Ref parent = item_at(pair.get(), 0);
    if (equal(parent.get(), role_c)) continue;
    Ref degree = composed(top.reached.get(), item_at(pair.get(), 1).get());
    Ref old = get_or_none(all_parents, parent.get());
    if (!is_none(old) && !greater(degree.get(), old.get())) continue;
    set_item(all_parents, parent.get(), degree.get());
    if (has(parents_map.get(), parent.get())) {
      stack.push_back({direct_parents(parents_map.get(), parent.get()), 0, std::move(degree)});
    }
  }
  return {};
}

Ref create_roles_with_trans_children(P self) {
  Ref all_map = getattr(self, n::roles_with_all_parents);
  Ref transitive = getattr(self, n::transitive_roles);
  Ref children = getattr(self, n::roles_with_trans_children);
  for_each(all_map.get(), [&](P role_c) {
    if (!has(transitive.get(), role_c)) return;
    for_each(get_item(all_map.get(), role_c).get(), [&](P role_p) {
      Ref earlier = get_or_none(children.get(), role_p);
      Ref list =
          is_none(earlier) ? new_list() : call(reinterpret_cast<PyObject*>(&PyList_Type), earlier);
      append(list.get(), role_c);
      set_item(children.get(), role_p, list.get());
    });
  });
  return {};
}

Ref get_inclusion_degree(P self, P subsumed, P subsumer) {
  Ref ancestors = get_or_none(getattr(self, n::roles_with_all_parents).get(), subsumed);
  if (is_none(ancestors)) return new_float(0.0);
  Ref degree = get_or_none(ancestors.get(), subsumer);
  if (is_none(degree)) return new_float(0.0);
  return degree;
}

}  // namespace kb::roles
