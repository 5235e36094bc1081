// Functional roles: the fillers of a functional role of one individual are merged into one.
// A merge keeps the named individual when a named and a created one meet, else the first
// argument; the other one's relations, pending assertions and program variables pass to the
// survivor, and the registry maps every name of the merged-away individual to the survivor.
//
// Why the merges end, and what bounds their rows. The merges call one another (merge_fillers,
// identify_conditionally, hand_over_edges, add_inverse_edges, meet_other_fillers), but each call
// that makes anything is the first of its kind and marks it made, and the kinds are finite:
// - an identity x(f is y) is made once for a pair of individuals ("identified pair"): at most
//   one per pair of the N individuals there are;
// - the rows that tie two fillers' edges are made once for a pair, a subject and a role ("tied
//   edges"), and two named fillers exclude each other once for a pair of edges ("excluded
//   edges"): 3 rows for each pair of fillers that meet at a subject;
// - an edge is handed over once for an identity, a creator and a role ("handed edge"), and only
//   an edge back to the creator of one of the two: each individual receives at most one edge
//   of a functional role from each individual it is identified with;
// - a merge leaves one individual fewer, and merge_fillers goes on from a merge's survivor only.
// So a merge that meets fillers it has met, or hands an edge over that was handed, makes nothing,
// and every nested call is made by something new. The rows are at most 3 for each pair of
// fillers of each subject and functional role, where a subject has its own fillers and at most
// one handed filler for each individual it is identified with: for a group of k individuals that
// may all be one, each of the group's subjects may have up to k fillers, and the rows grow as k
// cubed (this is what a group of fillers that meet at a nominal through an inverse functional
// role costs).
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "individuals/blocking.hpp"
#include "individuals/individuals.hpp"
#include "interfaces/degrees.hpp"
#include "interfaces/logic.hpp"
#include "interfaces/milp.hpp"
#include "interfaces/util.hpp"
#include "reasoning/services.hpp"
#include "roles/roles.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::reasoning {

namespace {

bool is_created(P ind) {
  return is_instance(ind, global(n::CreatedIndividual).get());
}

// A created first argument gives way to a named second one.
bool second_survives(P a, P b) {
  return is_created(a) && !is_created(b);
}

// The object registered under ind's name when it is another one (registered anew when the
// name is free); empty when ind is the registered object itself.
Ref registered_version(P self, P ind) {
  Ref name = str(ind);
  Ref ind2 = get_or_none(getattr(self, n::individuals).get(), name.get());
  if (ind2.get() == ind) return {};
  if (is_none(ind2)) ind2 = call_method(self, n::get_individual, name);
  return ind2;
}

// Every name under which `gone` is registered now denotes `survivor`.
void register_survivor(P individuals, P gone, P survivor) {
  Ref names = new_list();
  for_each(call_method(individuals, n::items).get(), [&](P item) {
    if (item_at(item, 1).get() == gone) list_append(names.get(), item_at(item, 0).get());
  });
  for_each(names.get(), [&](P name) { set_item(individuals, name, survivor); });
}

// x(a is a) + x(b is b) <= 1 and a recorded as a carrier of b's nominal label.
void merge_named(P self, P a_name, P b_name) {
  Ref m = milp::of(self);
  Ref x_a_is_a = milp::nominal_variable(m.get(), a_name);
  Ref x_b_is_b = call_method(m.get(), n::get_nominal_variable, b_name, b_name);
  milp::le(m.get(), milp::expression(-1.0, milp::term(1.0, x_a_is_a), milp::term(1.0, x_b_is_b)));
  call_method(self, n::add_labels_with_nodes, b_name, a_name);
}

// Every relation to b becomes one to a; those are returned, b's loops among them also in
// `loops_of_b`.
Ref redirect_relations_to(P self, P b, P a, P loops_of_b) {
  Ref redirected = new_list();
  for_each(call_method(getattr(self, n::individuals).get(), n::values).get(), [&](P i) {
    for_each(call_method(getattr(i, n::role_relations).get(), n::values).get(), [&](P array) {
      for_each(array, [&](P r) {
        if (equal(call_method(r, n::get_object_individual).get(), b)) {
          call_method(r, n::set_object_individual, a);
          append(redirected.get(), r);
          if (i == b) append(loops_of_b, r);
        }
      });
    });
  });
  return redirected;
}

// b's relations move to the end of a's lists, with a as their subject, and leave b's map; the
// moved relations are returned. Those to created fillers move too: the fillers that b's
// existentials created are a's successors once a and b are one, and b is pruned after the move,
// so that a relation left with b would be lost to a's restrictions and a's functional roles.
Ref move_relations(P b, P a) {
  Ref moved = new_list();
  Ref b_relations = getattr(b, n::role_relations);
  Ref a_relations = getattr(a, n::role_relations);
  for_each(call_method(b_relations.get(), n::items).get(), [&](P item) {
    Ref role = item_at(item, 0);
    Ref a_rels = get_or_none(a_relations.get(), role.get());
    if (is_none(a_rels)) a_rels = new_list();
    for_each(item_at(item, 1).get(), [&](P r) {
      call_method(r, n::set_subject_individual, a);
      append(a_rels.get(), r);
      append(moved.get(), r);
    });
    if (size(a_rels.get()) > 0) set_item(a_relations.get(), role.get(), a_rels.get());
  });
  call_method(b_relations.get(), n::clear);
  return moved;
}

// A role-to-list map copied list by list, before a merge adds to it.
Ref copy_lists(P map) {
  Ref copy = new_dict();
  for_each(call_method(map, n::items).get(), [&](P item) {
    set_item(copy.get(), item_at(item, 0).get(),
             check(PySequence_List(item_at(item, 1).get())).get());
  });
  return copy;
}

void apply_restriction(P self, P rel, P restrict) {
  call(global_attr(n::IndividualHandler, n::solve_relation_restriction).get(), rel, restrict, self);
}

// What a restricted before the merge, and what it held then: taken before b's relations move.
struct Survivor {
  Ref restrictions;
  Ref relations;
  Ref not_self;
};

Survivor survivor_before(P a) {
  return {copy_lists(getattr(a, n::role_restrictions).get()),
          copy_lists(getattr(a, n::role_relations).get()),
          check(PySet_New(getattr(a, n::not_self_roles).get()))};
}

// A relation to b is one to a now. Its subject's has-value restrictions of its role, met before
// with the degree to which b is not the value (a nominal variable of b's, which the merge leaves
// as it is), meet it again with a's; a's relations to b are loops, which a's not-self
// restrictions reach. b's loops are a's now: b's has-value restrictions meet them again, and
// a's restrictions reach them with the rest of b's relations (carry_restrictions). a is itself
// as far as the relation is up, as for any relation to a.
void carry_to_redirected(P self, P b, P a, const Survivor& before, P redirected, P loops_of_b) {
  Ref m = milp::of(self);
  Ref a_is_a = milp::nominal_variable(m.get(), str(a).get());
  auto meet_has_values = [&](P rel, const Ref& restricts) {
    if (is_none(restricts)) return;
    for_each(check(PySequence_List(restricts.get())).get(), [&](P restrict) {
      if (is_instance(restrict, global(n::HasValueRestriction).get())) {
        apply_restriction(self, rel, restrict);
      }
    });
  };
  for_each(redirected, [&](P rel) {
    Ref role = call_method(rel, n::get_role_name);
    Ref subject = call_method(rel, n::get_subject_individual);
    milp::post_row(m.get(), n::GREATER_THAN, 0.0,
                   {{1.0, a_is_a}, {-1.0, milp::get_variable(m.get(), rel)}});
    if (has(loops_of_b, rel)) {
      meet_has_values(rel, get_or_none(getattr(b, n::role_restrictions).get(), role.get()));
      return;
    }
    Ref own = subject.get() == a
                  ? get_or_none(before.restrictions.get(), role.get())
                  : get_or_none(getattr(subject.get(), n::role_restrictions).get(), role.get());
    meet_has_values(rel, own);
    if (subject.get() == a && has(before.not_self.get(), role.get())) {
      call(global_attr(n::IndividualHandler, n::solve_not_self_rule).get(), a, role, self);
    }
  });
}

// The survivor stands for both individuals: a's universal and not-self restrictions reach the
// relations it received, and b's restrictions pass to a and reach a's own relations (b's own
// relations, now a's, had them already).
void carry_restrictions(P self, P b, P a, const Survivor& before, P moved) {
  for_each(moved, [&](P rel) {
    Ref role = call_method(rel, n::get_role_name);
    Ref own = get_or_none(before.restrictions.get(), role.get());
    if (!is_none(own))
      for_each(own.get(), [&](P restrict) { apply_restriction(self, rel, restrict); });
    if (equal(call_method(rel, n::get_object_individual).get(), a) &&
        has(before.not_self.get(), role.get())) {
      call(global_attr(n::IndividualHandler, n::solve_not_self_rule).get(), a, role, self);
    }
  });
  Ref a_restrictions = getattr(a, n::role_restrictions);
  for_each(call_method(getattr(b, n::role_restrictions).get(), n::items).get(), [&](P item) {
    Ref role_ref = item_at(item, 0);
    Ref restricts_ref = item_at(item, 1);
    P role = role_ref.get();
    P restricts = restricts_ref.get();
    Ref stored = get_or_none(a_restrictions.get(), role);
    stored = is_none(stored) ? new_list() : check(PySequence_List(stored.get()));
    Ref rels = get_or_none(before.relations.get(), role);
    for_each(restricts, [&](P restrict) {
      append(stored.get(), restrict);
      if (!is_none(rels))
        for_each(rels.get(), [&](P rel) { apply_restriction(self, rel, restrict); });
    });
    set_item(a_restrictions.get(), role, stored.get());
  });
  for_each(check(PySequence_List(getattr(b, n::not_self_roles).get())).get(), [&](P role) {
    call(global_attr(n::IndividualHandler, n::add_not_self_restriction).get(), a, role, self);
  });
}

// The queues of assertions waiting to be expanded. The value restrictions queued for the
// datatype stage wait too: a created individual's is not re-pointed when it is taken up, and
// would be encoded on the pruned individual, away from the survivor's value.
std::array<P, 3> waiting_queues() {
  return {n::assertions, n::exist_assertions, n::positive_concrete_value_assertions};
}

// The maps of assertions parked at a blocked individual, each with the queue it goes back to.
std::array<std::pair<P, P>, 2> parked_maps() {
  return {std::pair{n::blocked_exist_assertions, n::exist_assertions},
          std::pair{n::blocked_assertions, n::assertions}};
}

// Pending assertions are matched by their individual's name.
void repoint_assertions(P self, P b_name, P a) {
  for (P list : waiting_queues()) {
    for_each(getattr(self, list).get(), [&](P ass) {
      if (equal(str(call_method(ass, n::get_individual).get()).get(), b_name)) {
        call_method(ass, n::set_individual, a);
      }
    });
  }
}

// b's negated value restrictions, which the datatype stage reads from the individual after the
// main loop, pass to a with their assertions (in order, after a's own).
void carry_concrete_restrictions(P b, P a) {
  Ref items = call_method(getattr(b, n::concrete_role_restrictions).get(), n::items);
  for_each(check(PySequence_List(items.get())).get(), [&](P item) {
    Ref feature = item_at(item, 0);
    for_each(item_at(item, 1).get(), [&](P ass) {
      call_method(ass, n::set_individual, a);
      call_method(a, n::add_concrete_restriction, feature, ass);
    });
  });
}

// What waits for b to be unblocked waits for a now: the existential assertions parked while b
// was blocked, and the assertions parked while an ancestor of b was. b is pruned and never
// unblocked, so that they would never be expanded; back in the queues, they are parked again
// under a if a is blocked.
void carry_parked(P self, P b_name, P a) {
  for (auto [map, queue] : parked_maps()) {
    Ref parked_map = getattr(self, map);
    Ref parked = get_or_none(parked_map.get(), b_name);
    if (is_none(parked)) continue;
    check(PyObject_DelItem(parked_map.get(), b_name));
    Ref work_list = getattr(self, queue);
    for_each(check(PySequence_List(parked.get())).get(), [&](P ass) {
      call_method(ass, n::set_individual, a);
      append(work_list.get(), ass);
    });
  }
}

// A created survivor's blocking label takes b's: a stands for both, and a label without b's
// concepts (those b held, and those of b's pending assertions, now a's) lets a be blocked by an
// individual that holds none of them. A label that grew releases what its blocks rested on.
void carry_label(P self, P b, P a) {
  if (!is_created(a)) return;
  Ref a_label = getattr(a, n::concept_list);
  bool grew = false;
  const bool was_blocked = individuals::blocking::state_is(a, n::directly_blocked, n::BLOCKED);
  for_each(check(PySequence_List(getattr(b, n::concept_list).get())).get(), [&](P number) {
    if (has(a_label.get(), number)) return;
    add(a_label.get(), number);
    call_method(self, n::add_individual_to_concept, number, a);
    grew = true;
  });
  if (!grew) return;
  individuals::blocking::set_state(a, n::directly_blocked, n::UNCHECKED);
  individuals::label_grew(a, self, was_blocked);
}

}  // namespace

Ref get_correct_version_of_individual_1(P self, P ass) {
  Ref ind = call_method(ass, n::get_individual);
  Ref ind2 = registered_version(self, ind.get());
  if (!ind2) return {};
  if (!truth(call_method(ind.get(), n::is_blockable).get())) {
    call_method(ass, n::set_individual, ind2);
  }
  return {};
}

Ref get_correct_version_of_individual_2(P self, P rel) {
  Ref ind = call_method(rel, n::get_object_individual);
  Ref ind2 = registered_version(self, ind.get());
  if (!ind2) return {};
  if (!truth(call_method(ind.get(), n::is_blockable).get())) {
    call_method(rel, n::set_object_individual, ind2);
  }
  return {};
}

// Entries registered under a name that is not their own stand for a merged-away individual.
Ref solve_functional_roles(P self) {
  for_each(getattr(self, n::functional_roles).get(), [&](P role) {
    Ref individuals = getattr(self, n::individuals);
    for_each(call_method(individuals.get(), n::items).get(), [&](P item) {
      Ref name = item_at(item, 0);
      Ref ind = item_at(item, 1);
      if (!equal(str(ind.get()).get(), name.get())) return;
      call_method(self, n::merge_fillers, ind, role);
    });
  });
  return {};
}

namespace {

// Whether the edge is there in every model: a numeric degree above 0. An edge whose degree is a
// program variable (a has-value in a disjunct, an inclusion's instance, a question) may be 0.
// (A Lukasiewicz copy through a role inclusion that floats leave a rounding above 0 is made 0
// where it is computed.)
bool forced(P rel) {
  Ref degree = call_method(rel, n::get_degree);
  if (!degrees::is_numeric(degree.get())) return false;
  Ref zero = new_float(0.0);
  return check(
      PyObject_RichCompareBool(degrees::numerical_value(degree.get()).get(), zero.get(), Py_GT));
}

// How a filler of a functional role stands to the individual `a`:
// - Sure: the filler is a's one successor in every model: a named filler, a itself through a
//   loop, or the individual that created a, whose edge is forced (where the edge to the creator may
//   be 0, a is any element there, whose own facts still hold: an inclusion's, say);
// - Tied: a filler that a's existential over the role itself created (or over a sub-role whose
//   edge the role's copy keeps at the same degree, see copied_at_own_degree): everything it
//   must satisfy is bounded by its edge, so it may stand for a's one successor. A child made
//   through any other role is not: its edge of this role (the inverse of its own edge back to
//   a, say) may be 0 while the edge that made it, and all it must satisfy, is up;
// - Named: a named filler whose edge may be 0;
// - Loose: any other filler: a created one whose own facts do not vanish with the role's edge
//   (such as one a Lukasiewicz inclusion below degree 1 copied with a lower degree), or a's
//   creator through an edge that may be 0.
enum class Standing { Sure, Tied, Named, Loose };

struct Filler {
  Ref rel;
  Ref ind;
  Standing standing;
};

// Whether an edge of `sub` is copied to `role`, above it in the role hierarchy, at its own
// degree: always outside Lukasiewicz logic; there, only through an inclusion of degree 1 (the
// copy is max(0, x + n - 1), which may be 0 while x is up where n < 1).
bool copied_at_own_degree(P self, P sub, P role) {
  Ref parents = get_or_none(getattr(self, n::roles_with_all_parents).get(), sub);
  if (is_none(parents)) return false;
  Ref degree = get_or_none(parents.get(), role);
  if (is_none(degree)) return false;
  return !logic_is(n::LUKASIEWICZ) || num::as_double(degree.get()) >= 1.0;
}

Standing standing_of(P self, P a, P role, P rel, P f) {
  if (!is_created(f)) return forced(rel) ? Standing::Sure : Standing::Named;
  // a loop of a reflexive role (or one a self restriction made to a numeric degree)
  if (f == a) return forced(rel) ? Standing::Sure : Standing::Loose;
  if (is_created(a) && getattr(a, n::parent).get() == f) {
    return forced(rel) ? Standing::Sure : Standing::Loose;
  }
  if (getattr(f, n::parent).get() != a) return Standing::Loose;
  Ref made_by = getattr(f, n::role_name);
  if (equal(made_by.get(), role)) return Standing::Tied;
  return copied_at_own_degree(self, made_by.get(), role) ? Standing::Tied : Standing::Loose;
}

std::vector<Filler> fillers_of(P self, P a, P role, P rels, P individuals) {
  std::vector<Filler> out;
  for_each(rels, [&](P rel) {
    Ref f = get_or_none(individuals, str(call_method(rel, n::get_object_individual).get()).get());
    if (is_none(f)) return;
    const Standing standing = standing_of(self, a, role, rel, f.get());
    out.push_back({Ref::borrow(rel), std::move(f), standing});
  });
  return out;
}

bool is_sure(const Filler& f) {
  return f.standing == Standing::Sure;
}

// The position of the filler an existential or a merge settles on: a sure one, else a tied
// one; -1 when there is none.
std::ptrdiff_t hub_of(const std::vector<Filler>& fillers) {
  auto sure = std::ranges::find_if(fillers, is_sure);
  if (sure != fillers.end()) return sure - fillers.begin();
  auto tied =
      std::ranges::find_if(fillers, [](const Filler& f) { return f.standing == Standing::Tied; });
  return tied != fillers.end() ? tied - fillers.begin() : -1;
}

// The binary that is 1 wherever the edge variable `e` is above 0 (and free where it is 0): one
// for each edge variable, registered under a name made from the edge's, so that every pair of
// fillers an edge meets reads the same one. The row is marked as made, after it is made.
Ref edge_up(P m, P e) {
  Ref e_name = str(e);
  Ref name = check(PyUnicode_FromFormat("%U>0", e_name.get()));
  Ref u = milp::get_variable(m, name, milp::variable_type(n::BINARY));
  Ref up = new_str("edge up");
  if (!milp::has_mark(m, up, e_name)) {
    milp::post_terms(m, n::GREATER_THAN, {{1.0, u}, {-1.0, e}});
    milp::set_mark(m, up, e_name);
  }
  return u;
}

// Two named fillers never denote one individual, so a functional role has at most one of them
// to a degree above 0: where an edge may be 0 the two edges exclude each other (at most one of
// them is up, in every logic), and neither individual is merged into the other. Once for each
// pair of edges, whichever comes first (a mark of its own kind, made last).
void exclude_named(P self, const Filler& f, const Filler& g) {
  Ref m = milp::of(self);
  Ref e_f = milp::get_variable(m.get(), f.rel);
  Ref e_g = milp::get_variable(m.get(), g.rel);
  Ref first = str(e_f.get());
  Ref second = str(e_g.get());
  if (check(PyObject_RichCompareBool(second.get(), first.get(), Py_LT))) std::swap(first, second);
  Ref excluded = new_str("excluded edges");
  if (milp::has_mark(m.get(), excluded, first, second)) return;
  Ref u_f = edge_up(m.get(), e_f.get());
  Ref u_g = edge_up(m.get(), e_g.get());
  milp::post_row(m.get(), n::GREATER_THAN, 1.0, {{-1.0, u_f}, {-1.0, u_g}});
  milp::set_mark(m.get(), excluded, first, second);
}

// The edges y_rel to y and f_rel to f, of one subject through one functional role: the binary
// x(f is y) is 1 wherever both edges are up (see edge_up: a binary per edge, not per pair, so
// that the rows of a subject's fillers add no variable), and the two edges are then equal. Made for
// every such pair of edges: y and f may be fillers of several individuals or roles, and the
// identity of the two is one variable for all of them. A mark keyed by the pair, the subject
// and the role (a key of its own kind, which no variable's name reaches), made last, marks the
// rows as made, so that the fillers meeting again (a later edge, a new preparation) make them
// once, and a making cut short is made again. The pair is taken in the order of the names, so
// that it is tied once whichever of the two meets the other (x(f is y) and x(y is f) are equal
// once the two are identified).
void tie_edges(P self, P y_name, P y_rel, P f_name, P f_rel) {
  if (check(PyObject_RichCompareBool(f_name, y_name, Py_LT))) {
    std::swap(y_name, f_name);
    std::swap(y_rel, f_rel);
  }
  Ref m = milp::of(self);
  Ref subject = str(call_method(y_rel, n::get_subject_individual).get());
  Ref role = str(call_method(y_rel, n::get_role_name).get());
  Ref tied = new_str("tied edges");
  if (milp::has_mark(m.get(), tied, y_name, f_name, subject, role)) return;
  Ref z = call_method(m.get(), n::get_nominal_variable, f_name, y_name);
  Ref e_y = milp::get_variable(m.get(), y_rel);
  Ref e_f = milp::get_variable(m.get(), f_rel);
  Ref u_y = edge_up(m.get(), e_y.get());
  Ref u_f = edge_up(m.get(), e_f.get());
  milp::post_row(m.get(), n::GREATER_THAN, 1.0, {{1.0, z}, {-1.0, u_y}, {-1.0, u_f}});
  milp::post_row(m.get(), n::GREATER_THAN, 1.0, {{1.0, e_f}, {-1.0, e_y}, {-1.0, z}});
  milp::post_row(m.get(), n::GREATER_THAN, 1.0, {{1.0, e_y}, {-1.0, e_f}, {-1.0, z}});
  milp::set_mark(m.get(), tied, y_name, f_name, subject, role);
}

// g is the created individual ind as far as x(g is ind) is 1: ind's edges of the functional
// role back to the individual that created it (the inverse of the edge that made ind) are g's
// there, to the same degree, so that g's fillers of that role meet ind's creator. The other
// edges need no handing: those an existential, a has-value or a self restriction of ind makes
// follow from its concepts, which g takes. Each edge is handed once (a mark of its own kind);
// an edge g did not have is added and meets g's other fillers. A feature's value is not handed:
// the datatype stage reads an individual's first filler of a feature as its own value, and the
// value restrictions that bound it reach g as concepts.
void hand_over_edges(P self, P ind, P g, P role) {
  if (!is_created(ind) || has(getattr(self, n::concrete_roles).get(), role)) return;
  Ref rels = get_or_none(getattr(ind, n::role_relations).get(), role);
  if (is_none(rels)) return;
  Ref creator = getattr(ind, n::parent);
  if (is_none(creator)) return;
  Ref creator_name = str(creator.get());
  Ref m = milp::of(self);
  Ref ind_name = str(ind);
  Ref g_name = str(g);
  Ref z;  // x(g is ind), read once an edge is handed
  Ref handed = new_str("handed edge");
  bool added = false;
  for_each(check(PySequence_List(rels.get())).get(), [&](P rel) {
    Ref w = call_method(rel, n::get_object_individual);
    Ref w_name = str(w.get());
    if (!equal(w_name.get(), creator_name.get())) return;
    if (milp::has_mark(m.get(), handed, ind_name, g_name, w_name, role)) return;
    if (!z) z = call_method(m.get(), n::get_nominal_variable, g_name, ind_name);
    Ref e = milp::get_variable(m.get(), rel);
    Ref v = milp::get_variable(m.get(), g, w, role);
    milp::post_row(m.get(), n::GREATER_THAN, 1.0, {{1.0, v}, {-1.0, e}, {-1.0, z}});
    milp::post_row(m.get(), n::GREATER_THAN, 1.0, {{1.0, e}, {-1.0, v}, {-1.0, z}});
    if (!roles::has_edge(g, role, w.get())) {
      // the edge stands for ind's edge to its creator: no filler of g's own reached w through it
      // (individuals/block_support.cpp, Pins, reads the mark)
      milp::set_mark(m.get(), individuals::handed_edge_mark(), g_name, w_name, role);
      Ref copy = call(global_attr(n::IndividualHandler, n::add_relation).get(), g, role, w,
                      degrees::of_variable(v), self);
      call_method(self, n::solve_role_inclusion_axioms, g, copy);
      roles::add_inverse_edges(self, copy.get());
      added = true;
    }
    milp::set_mark(m.get(), handed, ind_name, g_name, w_name, role);
  });
  if (added) call_method(self, n::merge_fillers, g, role);
}

// The individuals that ind is identified with as far as an edge is up, both ways.
std::vector<Ref> partners_of(P self, P ind) {
  std::vector<Ref> out;
  Ref name = str(ind);
  Ref nodes = get_or_none(getattr(self, n::labels_with_nodes).get(), name.get());
  if (is_none(nodes)) return out;
  Ref individuals = getattr(self, n::individuals);
  for_each(check(PySequence_List(nodes.get())).get(), [&](P node) {
    if (!individuals::identified(self, name.get(), node)) return;
    Ref g = get_or_none(individuals.get(), node);
    if (is_none(g) || g.get() == ind || !equal(str(g.get()).get(), node)) return;
    out.push_back(std::move(g));
  });
  return out;
}

// Each one's edges of a functional role back to its creator are handed to the other.
void hand_over_functional_edges(P self, P y, P f) {
  for_each(check(PySequence_List(getattr(self, n::functional_roles).get())).get(), [&](P role) {
    hand_over_edges(self, y, f, role);
    hand_over_edges(self, f, y, role);
  });
}

// Each one's edges to the other are loops as far as the two are one: the not-self restrictions
// of either reach them. Only the edges between the two are looked at (each is denied once, by a
// mark): the pair meets again at every subject whose fillers the two are. An edge's object is
// known by its name, as the registry knows it (a relation made before a merge or a clone holds
// an object that the registry no longer does).
void deny_loops_between(P self, P y, P f) {
  for (auto [ind, other] : {std::pair{y, f}, std::pair{f, y}}) {
    Ref relations = getattr(ind, n::role_relations);
    Ref other_name = str(other);
    for_each(check(PySequence_List(getattr(ind, n::not_self_roles).get())).get(), [&](P role) {
      Ref rels = get_or_none(relations.get(), role);
      if (is_none(rels)) return;
      for_each(check(PySequence_List(rels.get())).get(), [&](P rel) {
        Ref object = call_method(rel, n::get_object_individual);
        if (!equal(str(object.get()).get(), other_name.get())) return;
        individuals::deny_loop_to_partner(ind, rel, self);
      });
    });
  }
}

// A created filler y and another filler f of a functional role are one individual as far as
// both edges are up: the edges are tied to x(f is y) (above), and each takes the other's
// concepts (now, and as it receives them), so that f's restrictions reach y's edges and y's
// reach f's. The concepts are handed once per pair: made when each carries the other's name.
// What the labels start (the edges handed over, the loops denied) is marked as made for the pair
// once it is made, so that a step cut short is made again when the two meet again, and only then:
// an edge or a not-self restriction that comes later meets the identity where it is added.
void identify_conditionally(P self, P y, P y_rel, P f, P f_rel) {
  Ref y_name = str(y);
  Ref f_name = str(f);
  const bool known = individuals::identified(self, y_name.get(), f_name.get());
  tie_edges(self, y_name.get(), y_rel, f_name.get(), f_rel);
  Ref m = milp::of(self);
  Ref met = new_str("identified pair");
  const bool ordered = check(PyObject_RichCompareBool(y_name.get(), f_name.get(), Py_LT));
  P first = ordered ? y_name.get() : f_name.get();
  P second = ordered ? f_name.get() : y_name.get();
  if (known) {
    if (milp::has_mark(m.get(), met, first, second)) return;
  } else {
    Ref z = call_method(m.get(), n::get_nominal_variable, f_name, y_name);
    Ref z_back = call_method(m.get(), n::get_nominal_variable, y_name, f_name);
    milp::post_terms(m.get(), n::EQUAL, {{1.0, z}, {-1.0, z_back}});
    if (util::debug_print()) {
      util::debug(
          util::text("%U is %U as far as both edges are up", y_name.get(), f_name.get()).get());
    }
    call_method(self, n::add_labels_with_nodes, y_name, f_name);
    call_method(self, n::add_labels_with_nodes, f_name, y_name);
    individuals::identity_met(y, f);
  }
  hand_over_functional_edges(self, y, f);
  deny_loops_between(self, y, f);
  milp::set_mark(m.get(), met, first, second);
}

// What a merge of two individuals changes in place, kept so that a merge cut short by any
// exception (an interrupt, an error of a caller's override) leaves them as they were: the two
// individuals' relation, restriction and concrete-restriction maps (each list with what it
// held) and not-self roles, the ends of every relation that either of them is an end of, the
// individual of every pending assertion about them and of their concrete restrictions, and the
// names registered for them. A merge taken up again after a cut then starts from the same
// individuals, and the restrictions reach every relation it moves. What the merge adds to the
// program and to the pending lists stays: it holds again once the merge is made.
class MergeUndo {
 public:
  MergeUndo(P self, P individuals, P a, P b)
      : individuals_(Ref::borrow(individuals)),
        a_name_(str(a)),
        b_name_(str(b)),
        gone_name_(str(second_survives(a, b) ? a : b)) {
    for (P ind : {a, b}) {
      for (P name : {n::role_relations, n::role_restrictions, n::concrete_role_restrictions}) {
        keep_map(ind, name);
      }
      Ref roles = getattr(ind, n::not_self_roles);
      if (PySet_CheckExact(roles.get())) {
        sets_.push_back({std::move(roles), Ref()});
        sets_.back().items = check(PySequence_List(sets_.back().set.get()));
      }
    }
    // the relations of either individual, and those of every individual towards either
    for_each(call_method(individuals, n::values).get(), [&](P i) {
      const bool own = i == a || i == b;
      for_each(call_method(getattr(i, n::role_relations).get(), n::values).get(), [&](P list) {
        for_each(list, [&](P r) {
          Ref object = getattr(r, n::object);
          if (own || object.get() == a || object.get() == b) {
            ends_.push_back({Ref::borrow(r), getattr(r, n::subject), std::move(object)});
          }
        });
      });
    });
    for (P list : waiting_queues()) {
      for_each(getattr(self, list).get(), [&](P ass) { keep_individual(ass, a, b); });
    }
    for (P ind : {a, b}) {
      for_each(call_method(getattr(ind, n::concrete_role_restrictions).get(), n::values).get(),
               [&](P list) { for_each(list, [&](P ass) { keep_individual(ass, a, b); }); });
    }
    for_each(call_method(individuals, n::items).get(), [&](P item) {
      Ref value = item_at(item, 1);
      if (value.get() == a || value.get() == b) names_.push_back({item_at(item, 0), value.copy()});
    });
    // what waits parked for the one merged away (b, or a where a gives way to a named b) goes
    // back to the queues, with the survivor as its individual
    for (auto [map, queue] : parked_maps()) {
      Ref parked_map = getattr(self, map);
      Ref entry = get_or_none(parked_map.get(), gone_name_.get());
      if (is_none(entry)) continue;
      Ref items = check(PySequence_List(entry.get()));
      for_each(items.get(), [&](P ass) { keep_individual(ass, a, b); });
      parked_.push_back(
          {std::move(parked_map), std::move(entry), std::move(items), getattr(self, queue)});
    }
    // the blocking labels, which a created survivor's takes b's into
    by_concept_ = getattr(self, n::concept_individual_list);
    for (P ind : {a, b}) {
      if (!is_created(ind)) continue;
      Ref label = getattr(ind, n::concept_list);
      if (!PySet_CheckExact(label.get())) continue;
      Ref items = check(PySequence_List(label.get()));
      Ref blocked = getattr(ind, n::directly_blocked);
      labels_.push_back({Ref::borrow(ind), std::move(label), std::move(items), std::move(blocked)});
    }
  }

  // Puts everything kept back; the exception being raised is kept as it is.
  void restore() noexcept {
    PyObject* raised = PyErr_GetRaisedException();
    try {
      for (Map& m : maps_) {
        PyDict_Clear(m.map.get());
        for (Entry& e : m.entries) {
          if (e.items) {
            check(PyList_SetSlice(e.value.get(), 0, PY_SSIZE_T_MAX, e.items.get()));
          }
          set_item(m.map.get(), e.key.get(), e.value.get());
        }
      }
      for (Set& s : sets_) {
        check(PySet_Clear(s.set.get()));
        for_each(s.items.get(), [&](P role) { set_add(s.set.get(), role); });
      }
      for (Ends& e : ends_) {
        setattr(e.relation.get(), n::subject, e.subject);
        setattr(e.relation.get(), n::object, e.object);
      }
      for (auto& [ass, ind] : assertions_) setattr(ass.get(), n::individual, ind);
      for (auto& [name, ind] : names_) set_item(individuals_.get(), name.get(), ind.get());
      for (Parked& p : parked_) {
        if (has(p.map.get(), gone_name_.get())) continue;
        // the entries moved to the end of the queue leave it, the last ones first
        for (Py_ssize_t k = size(p.items.get()) - 1; k >= 0; --k) {
          Ref ass = item_at(p.items.get(), k);
          for (Py_ssize_t i = size(p.queue.get()) - 1; i >= 0; --i) {
            if (item_at(p.queue.get(), i).get() == ass.get()) {
              check(PySequence_DelItem(p.queue.get(), i));
              break;
            }
          }
        }
        check(PyList_SetSlice(p.entry.get(), 0, PY_SSIZE_T_MAX, p.items.get()));
        set_item(p.map.get(), gone_name_.get(), p.entry.get());
      }
      for (Label& l : labels_) {
        Ref kept = check(PySet_New(l.items.get()));
        Ref grown = check(PySequence_List(l.label.get()));
        // the label and the blocking state first: the index below is a Python container
        check(PySet_Clear(l.label.get()));
        for_each(l.items.get(), [&](P number) { set_add(l.label.get(), number); });
        setattr(l.ind.get(), n::directly_blocked, l.blocked);
        for_each(grown.get(), [&](P number) {
          if (has(kept.get(), number)) return;
          Ref members = get_or_none(by_concept_.get(), number);
          if (is_none(members)) return;
          // an add cut short inside the sorted set (in a comparison) leaves the individual in
          // its hash part only; the discard then takes it from there and fails on the list
          try {
            call_method(members.get(), n::discard, l.ind.get());
          } catch (const PyError&) {
            if (!PyErr_ExceptionMatches(PyExc_ValueError)) throw;
            PyErr_Clear();
          }
        });
      }
    } catch (const PyError&) {
      PyErr_WriteUnraisable(individuals_.get());
    }
    PyErr_SetRaisedException(raised);
  }

 private:
  struct Entry {
    Ref key;
    Ref value;
    Ref items;  // what a list held; null for another value
  };
  struct Map {
    Ref map;
    std::vector<Entry> entries;
  };
  struct Set {
    Ref set;
    Ref items;
  };
  struct Ends {
    Ref relation;
    Ref subject;
    Ref object;
  };
  struct Parked {
    Ref map;
    Ref entry;
    Ref items;
    Ref queue;
  };
  struct Label {
    Ref ind;
    Ref label;
    Ref items;
    Ref blocked;
  };

  void keep_map(P ind, P name) {
    Ref map = getattr(ind, name);
    if (!PyDict_CheckExact(map.get())) return;
    Map kept{std::move(map), {}};
    for_each(check(PyDict_Items(kept.map.get())).get(), [&](P item) {
      Ref value = item_at(item, 1);
      Ref items = PyList_CheckExact(value.get()) ? check(PySequence_List(value.get())) : Ref();
      kept.entries.push_back({item_at(item, 0), std::move(value), std::move(items)});
    });
    maps_.push_back(std::move(kept));
  }

  // pending assertions are repointed by their individual's name
  void keep_individual(P ass, P a, P b) {
    Ref ind = getattr(ass, n::individual);
    if (ind.get() == a || ind.get() == b) {
      assertions_.push_back({Ref::borrow(ass), std::move(ind)});
      return;
    }
    Ref name = str(ind.get());
    if (equal(name.get(), a_name_.get()) || equal(name.get(), b_name_.get())) {
      assertions_.push_back({Ref::borrow(ass), std::move(ind)});
    }
  }

  Ref individuals_;
  Ref a_name_;
  Ref b_name_;
  Ref gone_name_;
  std::vector<Map> maps_;
  std::vector<Set> sets_;
  std::vector<Ends> ends_;
  std::vector<std::pair<Ref, Ref>> assertions_;
  std::vector<std::pair<Ref, Ref>> names_;
  std::vector<Parked> parked_;
  Ref by_concept_;
  std::vector<Label> labels_;
};

void merge_into(P self, P individuals, Ref& survivor, P other) {
  if (!check(PyObject_RichCompareBool(survivor.get(), other, Py_NE))) return;
  Ref b = Ref::borrow(other);
  const bool b_survives = second_survives(survivor.get(), b.get());
  MergeUndo undo(self, individuals, survivor.get(), b.get());
  try {
    call_method(self, n::merge, survivor, b);
    if (b_survives) std::swap(survivor, b);
    register_survivor(individuals, b.get(), survivor.get());
  } catch (...) {
    undo.restore();
    throw;
  }
}

// A feature has one value: where a merge left `a` with several fillers of a feature (b's filler
// moved to a beside a's own), they are one individual, merged into a's first.
void merge_feature_values(P self, P a) {
  Ref features = getattr(self, n::concrete_features);
  Ref a_relations = getattr(a, n::role_relations);
  Ref individuals = getattr(self, n::individuals);
  for_each(check(PySequence_List(a_relations.get())).get(), [&](P role) {
    if (!has(features.get(), role)) return;
    Ref rels = check(PySequence_List(get_item(a_relations.get(), role).get()));
    if (size(rels.get()) < 2) return;
    Ref first = call_method(item_at(rels.get(), 0).get(), n::get_object_individual);
    for (Py_ssize_t i = 1; i < size(rels.get()); ++i) {
      Ref other = call_method(item_at(rels.get(), i).get(), n::get_object_individual);
      merge_into(self, individuals.get(), first, other.get());
    }
  });
}

}  // namespace

// a's one successor through a functional role, where a's fillers settle it: a sure filler, else
// a tied one; an empty Ref when there is none and an existential needs a filler of its own.
Ref functional_filler(P self, P a, P role) {
  Ref rels = get_or_none(getattr(a, n::role_relations).get(), role);
  if (is_none(rels)) return {};
  Ref individuals = getattr(self, n::individuals);
  const auto fillers = fillers_of(self, a, role, rels.get(), individuals.get());
  const std::ptrdiff_t hub = hub_of(fillers);
  return hub < 0 ? Ref{} : Ref::borrow(fillers[static_cast<size_t>(hub)].ind.get());
}

// Whether a's fillers of a functional role have met: every two of them that are apart, one of
// them created, carry each other's name. A meeting cut short by an exception leaves a pair
// without it, and the existential that settles on its created filler makes the meeting again.
bool fillers_met(P self, P a, P role) {
  Ref rels = get_or_none(getattr(a, n::role_relations).get(), role);
  if (is_none(rels)) return true;
  Ref individuals = getattr(self, n::individuals);
  const auto fillers = fillers_of(self, a, role, rels.get(), individuals.get());
  for (size_t i = 0; i < fillers.size(); ++i) {
    for (size_t j = i + 1; j < fillers.size(); ++j) {
      P f = fillers[i].ind.get();
      P g = fillers[j].ind.get();
      if (f == g || (!is_created(f) && !is_created(g))) continue;
      if (!individuals::identified(self, str(f).get(), str(g).get())) return false;
    }
  }
  return true;
}

// The fillers of a functional role meet by how sure their edges are. Sure and tied fillers are
// one individual: they merge into the first sure one (or the first tied one). Two named fillers
// of which one edge may be 0 exclude each other. A created filler that is not merged is
// identified conditionally with every other filler.
Ref merge_fillers(P self, P ind, P func_role) {
  Ref rels = get_or_none(getattr(ind, n::role_relations).get(), func_role);
  if (is_none(rels)) return {};
  Ref individuals = getattr(self, n::individuals);
  rels = check(PySequence_List(rels.get()));
  auto fillers = fillers_of(self, ind, func_role, rels.get(), individuals.get());
  for (size_t i = 0; i < fillers.size(); ++i) {
    if (is_created(fillers[i].ind.get())) continue;
    for (size_t j = i + 1; j < fillers.size(); ++j) {
      if (is_created(fillers[j].ind.get()) || fillers[i].ind.get() == fillers[j].ind.get()) {
        continue;
      }
      if (is_sure(fillers[i]) && is_sure(fillers[j])) continue;
      exclude_named(self, fillers[i], fillers[j]);
    }
  }
  const std::ptrdiff_t hub = hub_of(fillers);
  // the fillers that stay apart: every one without a sure or tied filler, else the survivor of
  // those and the named and loose ones
  std::vector<std::pair<P, P>> apart;  // (individual, its edge)
  Ref survivor;
  bool merged = false;
  if (hub < 0) {
    for (const Filler& f : fillers) apart.emplace_back(f.ind.get(), f.rel.get());
  } else {
    const Filler& settled = fillers[static_cast<size_t>(hub)];
    survivor = Ref::borrow(settled.ind.get());
    for (const Filler& f : fillers) {
      if (f.standing == Standing::Sure || f.standing == Standing::Tied) {
        if (f.ind.get() != survivor.get()) merged = true;
        merge_into(self, individuals.get(), survivor, f.ind.get());
      }
    }
    apart.emplace_back(survivor.get(), settled.rel.get());
    for (const Filler& f : fillers) {
      if (f.standing == Standing::Named || f.standing == Standing::Loose) {
        apart.emplace_back(f.ind.get(), f.rel.get());
      }
    }
  }
  // each created one meets every other one
  for (size_t i = 0; i < apart.size(); ++i) {
    for (size_t j = i + 1; j < apart.size(); ++j) {
      const auto& [f, f_rel] = apart[i];
      const auto& [g, g_rel] = apart[j];
      if (f == g) continue;
      if (is_created(g)) {
        identify_conditionally(self, g, g_rel, f, f_rel);
      } else if (is_created(f)) {
        identify_conditionally(self, f, f_rel, g, g_rel);
      }
    }
  }
  // an edge back to its creator that a created ind received after it was identified reaches the
  // individuals it is
  if (is_created(ind)) {
    for (const Ref& g : partners_of(self, ind)) hand_over_edges(self, ind, g.get(), func_role);
  }
  // the survivor of a merge took the fillers of the ones merged into it, beside its own: those of
  // each functional role meet (a merge leaves fewer individuals, so that this ends)
  if (merged) {
    Ref relations = getattr(survivor.get(), n::role_relations);
    for_each(check(PySequence_List(getattr(self, n::functional_roles).get())).get(), [&](P role) {
      Ref rels = get_or_none(relations.get(), role);
      if (!is_none(rels) && size(rels.get()) > 1) {
        call_method(self, n::merge_fillers, survivor, role);
      }
    });
  }
  return {};
}

std::vector<std::pair<Ref, Ref>> identified_partners(P self, P ind) {
  std::vector<std::pair<Ref, Ref>> out;
  Ref m = milp::of(self);
  Ref name = str(ind);
  for (Ref& g : partners_of(self, ind)) {
    Ref z = call_method(m.get(), n::get_nominal_variable, str(g.get()), name);
    out.emplace_back(std::move(g), std::move(z));
  }
  return out;
}

Ref merge(P self, P a, P b) {
  if (second_survives(a, b)) std::swap(a, b);
  Ref a_name = str(a);
  Ref b_name = str(b);
  if (util::debug_print()) {
    util::debug(util::text("Merging individual %U into %U", b_name.get(), a_name.get()).get());
  }
  if (!is_created(a) && !is_created(b)) merge_named(self, a_name.get(), b_name.get());
  const Survivor before = survivor_before(a);
  Ref loops_of_b = new_list();
  Ref redirected = redirect_relations_to(self, b, a, loops_of_b.get());
  Ref moved = move_relations(b, a);
  repoint_assertions(self, b_name.get(), a);
  call_method(milp::of(self).get(), n::change_variable_names, b_name, a_name,
              py_bool(is_created(b)));
  carry_to_redirected(self, b, a, before, redirected.get(), loops_of_b.get());
  carry_restrictions(self, b, a, before, moved.get());
  carry_concrete_restrictions(b, a);
  carry_parked(self, b_name.get(), a);
  carry_label(self, b, a);
  call_method(b, n::prune);
  merge_feature_values(self, a);
  return {};
}

}  // namespace kb::reasoning
