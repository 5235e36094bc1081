// Atomic concepts and their complements: the TBox maps of A are applied to an individual only
// when an assertion of A (or of not A) on it is expanded.
#include <cstdint>

#include "rules/rules.hpp"
#include "runtime/step_memo.hpp"

namespace kb::rules {

namespace {

using core::count_rule;
using core::raise_counter;

// The entry of `name` in the knowledge base's map `attr`; None when there is none.
Ref entry_of(P self, P attr, P name) {
  return get_or_none(getattr(self, attr).get(), name);
}

// The text by which an entry of one of the four TBox maps of a name is told apart from the
// others: the map's name and the entry's text.
Ref entry_text(P map, P entry) {
  return check(PyUnicode_FromFormat("%U %S", map, entry));
}

// first - second, compared with the relation named.
void post_difference(P m, const Ref& first, const Ref& second, P relation) {
  milp::post_terms(m, relation, {{1.0, first}, {-1.0, second}});
}

// The constraint that ties C to A for an inclusion A isA C of degree n other than
// Kleene-Dienes; a degree of exactly 1.0 needs no binary variable whatever the type.
void tie_inclusion(P m, P type, P n, const Ref& ind_c, const Ref& ind_a) {
  Ref one = new_float(1.0);
  if (equal(n, one.get())) {
    post_difference(m, ind_c, ind_a, n::GREATER_THAN);
  } else if (equal(type, global_attr(n::LogicOperatorType, n::LUKASIEWICZ).get())) {
    call(static_of(n::LukasiewiczSolver, n::and_geq_equation).get(), ind_c, ind_a, n, m);
  } else if (equal(type, global_attr(n::LogicOperatorType, n::GOEDEL).get())) {
    call(static_of(n::ZadehSolver, n::and_geq_equation).get(), ind_c, ind_a, n, m);
  } else if (equal(type, global_attr(n::LogicOperatorType, n::ZADEH).get())) {
    post_difference(m, ind_c, ind_a, n::GREATER_THAN);
  }
}

void unfold_inclusion(P self, P ind, P a, P pcd, const Ref& ind_a) {
  Ref type = call_method(pcd, n::get_type);
  if (equal(type.get(), global_attr(n::LogicOperatorType, n::KLEENE_DIENES).get())) {
    Ref definition = call_method(pcd, n::get_definition);
    Ref kd = call(static_of(n::ImpliesConcept, n::kleene_dienes_implies).get(), a, definition);
    Ref degree =
        call(static_of(n::DegreeNumeric, n::get_degree).get(), call_method(pcd, n::get_degree));
    call_method(self, n::add_assertion, ind, kd, degree);
    return;
  }
  raise_counter(self, n::old_01_variables, 1);
  raise_counter(self, n::old_binary_variables, 1);
  Ref definition = call_method(pcd, n::get_definition);
  Ref ind_c = x(self, ind, definition);
  assert_with_variable(self, ind, definition.get(), ind_c);
  Ref degree = call_method(pcd, n::get_degree);
  tie_inclusion(milp::of(self).get(), type.get(), degree.get(), ind_c, ind_a);
}

// name -> the names that hold it in their synonym sets while it holds none of them back: the
// pairs stated by define_synonym alone, which say the two names are one concept whichever is
// asserted. Read afresh from the map, or kept for the step of reasoning that read it: within a
// step the map changes only through define_synonym, which lets go of what was kept; the step's
// end lets go of it too, so that no map outlives its knowledge base here.
struct OneSided {
  PyObject* map = nullptr;      // strong: the synonym map read
  PyObject* reverse = nullptr;  // strong
  std::uint64_t serial = 0;     // the step that read it; 0: nothing kept
};
OneSided g_one_sided;

void release_one_sided() noexcept {
  g_one_sided.serial = 0;
  Py_CLEAR(g_one_sided.map);
  Py_CLEAR(g_one_sided.reverse);
}

Ref one_sided_pairs(P synonyms) {
  const std::uint64_t step = step_memo::serial();
  if (step != 0 && g_one_sided.serial == step && g_one_sided.map == synonyms) {
    return Ref::borrow(g_one_sided.reverse);
  }
  Ref reverse = new_dict();
  Ref items = check(PySequence_List(call_method(synonyms, n::items).get()));
  for_each(items.get(), [&](P item) {
    Ref x = item_at(item, 0);
    for_each(check(PySequence_List(item_at(item, 1).get())).get(), [&](P y) {
      Ref back = get_or_none(synonyms, y);
      if (!is_none(back) && has(back.get(), x.get())) return;
      Ref names = get_or_none(reverse.get(), y);
      if (is_none(names)) {
        names = new_list();
        set_item(reverse.get(), y, names.get());
      }
      list_append(names.get(), x.get());
    });
  });
  if (step != 0) {
    Py_XSETREF(g_one_sided.map, Py_NewRef(synonyms));
    Py_XSETREF(g_one_sided.reverse, Py_NewRef(reverse.get()));
    g_one_sided.serial = step;
    step_memo::at_scope_end(release_one_sided);
  }
  return reverse;
}

// The synonyms of a name, read both ways; None where it has none.
Ref synonyms_of(P self, P a_name) {
  Ref synonyms = getattr(self, n::t_synonyms);
  Ref own = get_or_none(synonyms.get(), a_name);
  if (size(synonyms.get()) == 0) return own;
  Ref others = get_or_none(one_sided_pairs(synonyms.get()).get(), a_name);
  if (is_none(others)) return own;
  Ref names = is_none(own) ? new_list() : check(PySequence_List(own.get()));
  for_each(others.get(), [&](P name) { list_append(names.get(), name); });
  return names;
}

bool has_synonyms(P self, P a_name) {
  return !is_none(synonyms_of(self, a_name));
}

// `fresh(map, entry)`: whether the entry of the name's map is unfolded; every one is, when a:A
// is expanded.
bool any_entry(P, P) {
  return true;
}

template <class Fresh = decltype(any_entry)>
void unfold_synonyms(P self, P ind, P a_name, const Ref& var_a, Fresh&& fresh = any_entry) {
  Ref syns = synonyms_of(self, a_name);
  if (is_none(syns)) return;
  if (util::debug_print()) util::debug(util::text("Lazy unfolding for synonyms: %S", a_name).get());
  for_each(syns.get(), [&](P syn) {
    if (!fresh(n::t_synonyms, syn)) return;
    if (util::debug_print()) util::debug(util::text("Synonym with: %S", syn).get());
    // a synonym entered through define_synonym alone is registered only now
    Ref c = call_method(self, n::get_concept, syn);
    Ref var_c = x(self, ind, c);
    assert_with_variable(self, ind, c.get(), var_c);
    post_difference(milp::of(self).get(), var_c, var_a, n::EQUAL);
    raise_counter(self, n::old_01_variables, 1);
  });
}

template <class Fresh = decltype(any_entry)>
void unfold_definition(P self, P ind, P a_name, const Ref& var_a, Fresh&& fresh = any_entry) {
  Ref c = entry_of(self, n::t_definitions, a_name);
  if (is_none(c) || !fresh(n::t_definitions, c.get())) return;
  Ref var_c = x(self, ind, c);
  assert_with_variable(self, ind, c.get(), var_c);
  post_difference(milp::of(self).get(), var_c, var_a, n::EQUAL);
}

// The exclusion between A and each disjoint D is posted once per (A, individual, D), as the
// names of the variables in `disjoint_variables` record. The exclusion pushes D's degree down,
// so what D needs at every unfolding depends on its axioms:
// - a definition or a synonym must then bound D from above as well: not D is asserted, which
//   unfolds not C;
// - inclusions alone ask something of their subsumers only where D is up. Whatever raises
//   x(ind:D) is an assertion of D, or a context that holds not D down, and every such context
//   (a definition or disjoint concept held down, a threshold, a modifier, a complemented
//   aggregation) expands its concept through the complement, which asserts D: D is left
//   unasserted, its variable takes part in the exclusion and nothing more;
// - a D without axioms of its own is asserted, which costs no unfolding and keeps D in the
//   individual's label, where blocking compares it.
// `again(d, posted)`: whether the pair with the disjoint name d is unfolded, `posted` telling
// whether its exclusion was posted before; every pair is, when a:A is expanded.
bool every_pair(P, bool) {
  return true;
}

template <class Again = decltype(every_pair)>
void unfold_disjoints(P self, P ind, P a_name, const Ref& var_a, Again&& again = every_pair) {
  Ref disj_concs = entry_of(self, n::t_disjoints, a_name);
  if (is_none(disj_concs)) return;
  if (util::debug_print()) {
    util::debug(util::text("Lazy unfolding Disjoint axioms: %S", a_name).get());
  }
  Ref cache = getattr(self, n::disjoint_variables);
  Ref hs2 = get_or_none(cache.get(), a_name);
  if (is_none(hs2)) hs2 = new_set();
  Ref definitions = getattr(self, n::t_definitions);
  Ref inclusions = getattr(self, n::t_inclusions);
  for_each(disj_concs.get(), [&](P name) {
    Ref var_disj = x(self, ind, name);
    Ref var_name = str(var_disj.get());
    if (!again(name, has(hs2.get(), var_name.get()))) return;
    if (util::debug_print()) util::debug(util::text("Disjoint with: %S", name).get());
    raise_counter(self, n::old_binary_variables, 1);
    if (has(definitions.get(), name) || has_synonyms(self, name)) {
      Ref not_d = concepts::complement(call(global(n::AtomicConcept).get(), name).get());
      assert_with_variable(self, ind, not_d.get(), x(self, ind, not_d));
    } else if (!has(inclusions.get(), name)) {
      Ref d = call(global(n::AtomicConcept).get(), name);
      assert_with_variable(self, ind, d.get(), var_disj);
    }
    if (has(hs2.get(), var_name.get())) return;
    call(static_of(n::ZadehSolver, n::and_equation).get(), var_a, var_disj, milp::of(self));
    add(hs2.get(), var_name.get());
  });
  set_item(cache.get(), a_name, hs2.get());
}

// The TBox maps of A unfolded on ind, which holds A with the variable var_a.
template <class Fresh = decltype(any_entry), class Again = decltype(every_pair)>
void unfold_atomic(P self, P ind, P a, const Ref& var_a, Fresh&& fresh = any_entry,
                   Again&& again = every_pair) {
  Ref a_name = str(a);
  Ref pcds = entry_of(self, n::t_inclusions, a_name.get());
  if (!is_none(pcds)) {
    for_each(pcds.get(), [&](P pcd) {
      if (fresh(n::t_inclusions, pcd)) unfold_inclusion(self, ind, a, pcd, var_a);
    });
  }
  unfold_synonyms(self, ind, a_name.get(), var_a, fresh);
  unfold_definition(self, ind, a_name.get(), var_a, fresh);
  unfold_disjoints(self, ind, a_name.get(), var_a, again);
}

}  // namespace

Ref rule_atomic(P self, P ass) {
  count_rule(self, n::RULE_ATOMIC);
  raise_counter(self, n::old_01_variables, 1);
  call_method(self, n::rule_lazy_unfolding, ass);
  return {};
}

Ref rule_lazy_unfolding(P self, P ass) {
  Ref ind = call_method(ass, n::get_individual);
  Ref a = call_method(ass, n::get_concept);
  unfold_atomic(self, ind.get(), a.get(), x(self, ind, a));
  return {};
}

Ref rule_complemented_atomic(P self, P ass) {
  count_rule(self, n::RULE_COMPLEMENT);
  Ref ind = call_method(ass, n::get_individual);
  Ref not_a = call_method(ass, n::get_concept);
  Ref x_a_not_a = x(self, ass);
  Ref a = concepts::complement(not_a.get());
  Ref x_a_is_a = x(self, ind, a);
  milp::post_row(milp::of(self).get(), n::EQUAL, 1.0, {{-1.0, x_a_is_a}, {-1.0, x_a_not_a}});
  call_method(self, n::rule_complemented_lazy_unfolding, ass);
  return {};
}

namespace {

// Only synonyms and the definition carry over to not A; inclusions and disjointness do not.
template <class Fresh = decltype(any_entry)>
void unfold_complemented(P self, P ind, P not_a, const Ref& x_a_not_a, Fresh&& fresh = any_entry) {
  Ref a_name = str(concepts::complement(not_a).get());
  Ref m = milp::of(self);
  Ref syns = synonyms_of(self, a_name.get());
  if (!is_none(syns)) {
    for_each(syns.get(), [&](P syn) {
      if (!fresh(n::t_synonyms, syn)) return;
      Ref s = call_method(self, n::get_concept, syn);
      Ref not_c = concepts::complement(s.get());
      Ref x_not_c = x(self, ind, not_c);
      assert_with_variable(self, ind, not_c.get(), x_not_c);
      post_difference(m.get(), x_not_c, x_a_not_a, n::EQUAL);
      raise_counter(self, n::old_01_variables, 1);
    });
  }
  Ref c = entry_of(self, n::t_definitions, a_name.get());
  if (is_none(c) || !fresh(n::t_definitions, c.get())) return;
  Ref not_c = concepts::complement(c.get());
  Ref x_a_not_c = x(self, ind, not_c);
  assert_with_variable(self, ind, not_c.get(), x_a_not_c);
  post_difference(m.get(), x_a_not_a, x_a_not_c, n::EQUAL);
}

}  // namespace

Ref rule_complemented_lazy_unfolding(P self, P ass) {
  Ref ind = call_method(ass, n::get_individual);
  Ref not_a = call_method(ass, n::get_concept);
  unfold_complemented(self, ind.get(), not_a.get(), x(self, ass));
  return {};
}

Ref unfolding_entries(P self) {
  Ref entries = new_dict();
  auto keep = [&](P name, P map, P entry) {
    Ref texts = get_or_none(entries.get(), name);
    if (is_none(texts)) {
      texts = new_set();
      set_item(entries.get(), name, texts.get());
    }
    add(texts.get(), entry_text(map, entry).get());
  };
  for (P map : {n::t_inclusions, n::t_synonyms, n::t_disjoints}) {
    for_each(call_method(getattr(self, map).get(), n::items).get(), [&](P item) {
      Ref name = item_at(item, 0);
      for_each(item_at(item, 1).get(), [&](P entry) {
        keep(name.get(), map, entry);
        // a synonym is unfolded from either of its names
        if (map == n::t_synonyms) keep(entry, map, name.get());
      });
    });
  }
  for_each(call_method(getattr(self, n::t_definitions).get(), n::items).get(),
           [&](P item) { keep(item_at(item, 0).get(), n::t_definitions, item_at(item, 1).get()); });
  return entries;
}

void unfold_added_entries(P self, P ind, P c, bool negated, P before, P grown) {
  Ref a_name = str(negated ? concepts::complement(c).get() : c);
  Ref held = get_or_none(before, a_name.get());
  auto fresh = [&](P map, P entry) {
    return is_none(held) || !has(held.get(), entry_text(map, entry).get());
  };
  if (negated) {
    unfold_complemented(self, ind, c, x(self, ind, c), fresh);
    return;
  }
  // Disjointness is recorded when it is stated, not when the knowledge base is prepared: each
  // pair whose exclusion was not posted yet is unfolded, and one whose disjoint name has new
  // axioms of its own, which decide what that name is asserted as.
  unfold_atomic(self, ind, c, x(self, ind, c), fresh,
                [&](P d, bool posted) { return !posted || has(grown, d); });
}

void synonyms_changed() noexcept {
  release_one_sided();
}

}  // namespace kb::rules
