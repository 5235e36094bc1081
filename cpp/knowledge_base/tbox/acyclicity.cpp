// Whether the TBox is acyclic: a dependency graph over the atomic concepts, from each concept
// to those in its inclusions and definition and in the domains and ranges of the roles used
// there (and of their ancestors). A synonym met on such a link makes the TBox cyclic at once.
#include <unordered_set>
#include <vector>

#include "interfaces/concepts.hpp"
#include "runtime/containers.hpp"
#include "runtime/globals.hpp"
#include "runtime/ops.hpp"
#include "tbox/tbox.hpp"

namespace kb::tbox {

namespace {

// The node of a concept name: its number, or None for a name that is no atomic concept.
Ref node(P A_t_C, P name) {
  return get_or_none(A_t_C, name);
}

// Links v to every atomic concept of c; true when one of them is a synonym of `synonyms_of`.
bool link_atoms(P self, P g, P A_t_C, P v, P c, P synonyms_of) {
  Ref synonyms = get_or_none(getattr(self, n::t_synonyms).get(), synonyms_of);
  return any_of(call_method(c, n::get_atomic_concepts).get(), [&](P b) {
    Ref b_name = str(b);
    if (!is_none(synonyms) && has(synonyms.get(), b_name.get())) return true;
    call_method(g, n::add_edge, v, node(A_t_C, b_name.get()));
    return false;
  });
}

bool linked_roles(P self, P g, P A_t_C, P c, P v) {
  Ref roles = call_method(c, n::get_roles);
  return truth(call_method(self, n::add_tdr_links, g, A_t_C, roles, v).get());
}

// Lazy unfolding follows synonyms and disjointness too: a concept unfolds as its synonyms, and
// the disjointness of a concept is written with it. A cycle through such a link is a cycle, and
// without blocking the expansion around it would not end.
void link_pairs(P self, PyObject* map_name, P g, P A_t_C) {
  Ref map = getattr(self, map_name);
  for_each(call_method(map.get(), n::items).get(), [&](P pair) {
    Ref v = node(A_t_C, item_at(pair, 0).get());
    for_each(item_at(pair, 1).get(), [&](P b) {
      call_method(g, n::add_edge, v, node(A_t_C, b));
      // a synonym is unfolded from either of its names
      if (map_name == n::t_synonyms) call_method(g, n::add_edge, node(A_t_C, b), v);
    });
  });
}

// The roads the role box opens. Each role gets a node after those of the atomic concepts. A
// concept that uses a role may make edges of it; an edge of a role is an edge of its ancestors
// and of their inverses (and of the inverses' ancestors), and puts the domain and range concepts
// of all of them on its ends; an edge of a transitive role carries every universal restriction
// over it or an ancestor on to the next individual, which is read here from every concept that
// uses those roles (the ABox's, the TBox's, the domains' and ranges'); an individual made for an
// edge has a loop of every reflexive role, an edge of that role. A role node links to the
// atomic concepts and roles of what it brings. Every link is one that expansion may follow
// without end, so a cycle through a role node makes the TBox cyclic.
class RoleRoads {
 public:
  RoleRoads(P self, P g, P A_t_C) : self_(self), g_(g), A_t_C_(A_t_C), base_(size(A_t_C)) {}

  void link() {
    Ref inclusions = getattr(self_, n::t_inclusions);
    for_each(inclusions.get(), [&](P a) {
      for_each(get_item(inclusions.get(), a).get(), [&](P pcd) {
        note(call_method(pcd, n::get_definition).get(), node(A_t_C_, a).get());
      });
    });
    Ref definitions = getattr(self_, n::t_definitions);
    for_each(definitions.get(),
             [&](P a) { note(get_item(definitions.get(), a).get(), node(A_t_C_, a).get()); });
    find_restrictions_of_inverses();
    // Without a domain, a range, a transitive or reflexive role or an inverse role and a
    // restriction no role node links onward, and a cycle cannot pass through one: the rest would
    // only add role nodes that lead nowhere.
    if (!roles_carry() && size(restrictions_.get()) == 0) return;
    for_each_abox_concept([&](P c) { note(c, nullptr); });
    for (P map : {n::domain_restrictions, n::range_restrictions}) {
      Ref restrictions = getattr(self_, map);
      for_each(restrictions.get(), [&](P role) {
        role_node(role);
        for_each(get_item(restrictions.get(), role).get(), [&](P c) { note(c, nullptr); });
      });
    }
    for_each(call_method(getattr(self_, n::individuals).get(), n::values).get(), [&](P ind) {
      for_each(getattr(ind, n::role_relations).get(), [&](P role) { role_node(role); });
    });
    // linking a role may meet new roles; each is linked once
    for (Py_ssize_t i = 0; i < size(order_.get()); ++i) link_role(item_at(order_.get(), i).get());
  }

 private:
  P self_;
  P g_;
  P A_t_C_;
  Py_ssize_t base_;
  Ref nodes_ = new_dict();
  Ref restrictions_ = new_dict();  // role -> the restrictions over it, when it leads back
  Ref backward_roles_ = new_set();
  std::unordered_set<PyObject*> walked_;
  std::vector<Ref> walked_refs_;
  Ref order_ = new_list();
  Ref concepts_ = new_list();
  ObjectSet noted_;

  // fn(c) for each concept of the ABox. Once the ABox is expanded its assertions have left the
  // work list: a preparation made again finds them in the labels of the individuals and in the
  // assertions parked on blocked ones.
  template <class F>
  void for_each_abox_concept(F&& fn) {
    auto of_assertions = [&](P list) {
      for_each(list, [&](P ass) { fn(call_method(ass, n::get_concept).get()); });
    };
    of_assertions(getattr(self_, n::assertions).get());
    of_assertions(getattr(self_, n::exist_assertions).get());
    for (P parked : {n::blocked_assertions, n::blocked_exist_assertions}) {
      for_each(call_method(getattr(self_, parked).get(), n::values).get(), of_assertions);
    }
    // labels fill only as assertions are processed: before any is, there is nothing to walk
    if (size(getattr(self_, n::processed_assertions).get()) == 0) return;
    for_each(call_method(getattr(self_, n::individuals).get(), n::values).get(), [&](P ind) {
      for_each(call_method(getattr(ind, n::label).get(), n::values).get(), fn);
    });
  }

  // Whether any of them is held: a container of a kind of its own is taken to hold some.
  bool roles_carry() {
    for (P container :
         {n::domain_restrictions, n::range_restrictions, n::transitive_roles, n::reflexive_roles}) {
      Ref held = getattr(self_, container);
      P h = held.get();
      if (!PyDict_CheckExact(h) && !PyAnySet_CheckExact(h)) return true;
      if (size(h) != 0) return true;
    }
    return false;
  }

  Ref role_node(P role) {
    Ref found = get_or_none(nodes_.get(), role);
    if (!is_none(found)) return found;
    Ref number = check(PyLong_FromSsize_t(base_ + size(nodes_.get())));
    set_item(nodes_.get(), role, number.get());
    append(order_.get(), role);
    return number;
  }

  // Remembers the concept for the transitive roles, and links `from` (when given) to its roles.
  // Equal concepts use the same roles: one met before adds nothing unless it links `from`.
  void note(P c, P from) {
    const bool known = noted_.contains(c);
    const bool linking = from != nullptr && from != Py_None;
    if (known && !linking) return;
    if (!known) {
      noted_.add(c);
      append(concepts_.get(), c);
    }
    for_each(call_method(c, n::get_roles).get(), [&](P role) {
      Ref v = role_node(role);
      if (linking) call_method(g_, n::add_edge, from, v);
    });
  }

  // v to the atomic concepts and the roles of c.
  void bring(P v, P c) {
    for_each(call_method(c, n::get_atomic_concepts).get(), [&](P atom) {
      Ref name = str(atom);
      call_method(g_, n::add_edge, v, node(A_t_C_, name.get()));
    });
    for_each(call_method(c, n::get_roles).get(),
             [&](P role) { call_method(g_, n::add_edge, v, role_node(role)); });
  }

  // A universal restriction that holds at a named individual reaches every neighbour of it
  // through the role, and an edge that an expansion makes into a named individual (a has-value)
  // is such a neighbour through the role's inverse: o : all R-.D puts D on whatever an expansion
  // links to o by R, as a range of R would (nominal absorption makes exactly such assertions).
  // Such a restriction may be asserted, unfolded from the TBox at the individual, or be the
  // complement of an existential there: every restriction over a role that an edge back can have
  // (an inverse, or a parent of one), wherever it is written, is taken for one.
  void find_restrictions(P top) {
    // a walk with a stack of its own: the nesting of a concept is the caller's to choose; a
    // part shared by several others (the same object) is walked once
    std::vector<Ref> pending;
    pending.push_back(Ref::borrow(top));
    while (!pending.empty()) {
      Ref c = std::move(pending.back());
      pending.pop_back();
      if (!walked_.insert(c.get()).second) continue;
      walked_refs_.push_back(Ref::borrow(c.get()));  // its address stays its own meanwhile
      if (concepts::type_is(c.get(), n::ALL) || concepts::type_is(c.get(), n::SOME)) {
        Ref role = getattr(c.get(), n::role);
        if (has(backward_roles_.get(), role.get())) {
          Ref found = get_or_none(restrictions_.get(), role.get());
          if (is_none(found)) {
            found = new_list();
            set_item(restrictions_.get(), role.get(), found.get());
          }
          append(found.get(), c.get());
        }
      }
      for_each(call_method(c.get(), n::sub_concepts).get(),
               [&](P sub) { pending.push_back(Ref::borrow(sub)); });
    }
  }

  // Only an inverse role leads back from the individual an edge reaches.
  void find_restrictions_of_inverses() {
    Ref inverses = getattr(self_, n::inverse_roles);
    if (size(inverses.get()) == 0) return;
    // the roles an edge back can have: every inverse, with its parents
    for_each(inverses.get(), [&](P r) {
      for_each(get_item(inverses.get(), r).get(), [&](P inv) {
        for_each(with_parents(inv).get(), [&](P q) { add(backward_roles_.get(), q); });
      });
    });
    for_each_abox_concept([&](P c) { find_restrictions(c); });
    Ref inclusions = getattr(self_, n::t_inclusions);
    for_each(inclusions.get(), [&](P a) {
      for_each(get_item(inclusions.get(), a).get(),
               [&](P pcd) { find_restrictions(call_method(pcd, n::get_definition).get()); });
    });
    Ref definitions = getattr(self_, n::t_definitions);
    for_each(definitions.get(),
             [&](P a) { find_restrictions(get_item(definitions.get(), a).get()); });
    for (P map : {n::domain_restrictions, n::range_restrictions}) {
      Ref held = getattr(self_, map);
      for_each(held.get(), [&](P role) {
        for_each(get_item(held.get(), role).get(), [&](P c) { find_restrictions(c); });
      });
    }
  }

  Ref with_parents(P role) {
    Ref roles = new_set();
    add(roles.get(), role);
    Ref parents = get_or_none(getattr(self_, n::roles_with_all_parents).get(), role);
    if (!is_none(parents)) for_each(parents.get(), [&](P p) { add(roles.get(), p); });
    return roles;
  }

  void link_role(P role) {
    Ref v = role_node(role);
    Ref made = with_parents(role);
    Ref inverses = getattr(self_, n::inverse_roles);
    Ref backwards = new_set();  // the roles of the edges back from the individual reached
    for_each(check(PySequence_List(made.get())).get(), [&](P r) {
      Ref own = get_or_none(inverses.get(), r);
      if (is_none(own)) return;
      for_each(own.get(), [&](P inv) {
        for_each(with_parents(inv).get(), [&](P q) {
          add(made.get(), q);
          add(backwards.get(), q);
        });
      });
    });
    for_each(backwards.get(), [&](P r) {
      Ref found = get_or_none(restrictions_.get(), r);
      if (!is_none(found)) for_each(found.get(), [&](P c) { bring(v.get(), c); });
    });
    for (P map : {n::domain_restrictions, n::range_restrictions}) {
      Ref restrictions = getattr(self_, map);
      for_each(made.get(), [&](P r) {
        Ref found = get_or_none(restrictions.get(), r);
        if (!is_none(found)) for_each(found.get(), [&](P c) { bring(v.get(), c); });
      });
    }
    // an edge may reach an individual made for it, which gets a loop of every reflexive role
    for_each(getattr(self_, n::reflexive_roles).get(), [&](P q) {
      if (!equal(q, role)) call_method(g_, n::add_edge, v, role_node(q));
    });
    if (!has(getattr(self_, n::transitive_roles).get(), role)) return;
    Ref carried = with_parents(role);
    for_each(concepts_.get(), [&](P c) {
      Ref used = call_method(c, n::get_roles);
      if (any_of(used.get(), [&](P r) { return has(carried.get(), r); })) bring(v.get(), c);
    });
  }
};

}  // namespace

Ref get_A_t_C(P self) {
  Ref numbering = new_dict();
  Py_ssize_t next = 0;
  for_each(getattr(self, n::atomic_concepts).get(), [&](P name) {
    set_item(numbering.get(), name, check(PyLong_FromSsize_t(next++)).get());
  });
  return numbering;
}

Ref add_tinc_links(P self, P g, P A_t_C, P use_tdr) {
  Ref inclusions = getattr(self, n::t_inclusions);
  const bool follow_roles = truth(use_tdr);
  return py_bool(any_of(inclusions.get(), [&](P a) {
    Ref v1 = node(A_t_C, a);
    return any_of(get_item(inclusions.get(), a).get(), [&](P pcd) {
      Ref c = call_method(pcd, n::get_definition);
      if (link_atoms(self, g, A_t_C, v1.get(), c.get(), a)) return true;
      return follow_roles && linked_roles(self, g, A_t_C, c.get(), v1.get());
    });
  }));
}

Ref add_tdef_links(P self, P g, P A_t_C, P use_tdr) {
  Ref definitions = getattr(self, n::t_definitions);
  const bool follow_roles = truth(use_tdr);
  return py_bool(any_of(definitions.get(), [&](P a) {
    Ref v1 = node(A_t_C, a);
    Ref c = get_item(definitions.get(), a);
    if (link_atoms(self, g, A_t_C, v1.get(), c.get(), a)) return true;
    return follow_roles && linked_roles(self, g, A_t_C, c.get(), v1.get());
  }));
}

Ref add_tdr_links(P self, P g, P A_t_C, P used_roles, P v) {
  Ref roles = call(reinterpret_cast<PyObject*>(&PySet_Type), used_roles);
  Ref all_parents = getattr(self, n::roles_with_all_parents);
  for_each(used_roles, [&](P used_role) {
    add(roles.get(), used_role);
    Ref parents = get_or_none(all_parents.get(), used_role);
    if (!is_none(parents)) for_each(parents.get(), [&](P p) { add(roles.get(), p); });
  });
  Ref domains = getattr(self, n::domain_restrictions);
  Ref ranges = getattr(self, n::range_restrictions);
  return py_bool(any_of(roles.get(), [&](P s) {
    Ref restrictions = new_set();
    for (P map : {domains.get(), ranges.get()}) {
      Ref found = get_or_none(map, s);
      if (!is_none(found)) call_method(restrictions.get(), n::update, found);
    }
    // the synonyms are those of the restriction concept itself
    return any_of(restrictions.get(),
                  [&](P d) { return link_atoms(self, g, A_t_C, v, d, str(d).get()); });
  }));
}

Ref is_tbox_acyclic(P self) {
  Ref g = call(global(n::DiGraph).get());
  Ref numbering = call_method(self, n::get_A_t_C);
  if (truth(call_method(self, n::add_tinc_links, g, numbering, Py_True).get())) {
    return py_bool(false);
  }
  if (truth(call_method(self, n::add_tdef_links, g, numbering, Py_True).get())) {
    return py_bool(false);
  }
  link_pairs(self, n::t_synonyms, g.get(), numbering.get());
  link_pairs(self, n::t_disjoints, g.get(), numbering.get());
  RoleRoads(self, g.get(), numbering.get()).link();
  return py_bool(!truth(call_method(g.get(), n::has_cycle).get()));
}

}  // namespace kb::tbox
