// Primitive inclusions and equivalences filed under the name of their atomic concept, with no
// two inclusions of equal definitions and the same implication type under one name: a repeat only
// raises the stored degree. Inclusions of one definition under two types are two axioms, neither
// implied by the other, and both are kept.
#include "absorption/reapplication.hpp"
#include "core/core.hpp"
#include "rules/rules.hpp"
#include "tbox/tbox.hpp"

namespace kb::tbox {

namespace {

// Whether the stored inclusion `p` states the definition `c` under the implication `type`: a
// statement of the same is a repeat of `p`.
bool repeats(P p, P c, P type) {
  return equal(call_method(p, n::get_definition).get(), c) &&
         equal(call_method(p, n::get_type).get(), type);
}

// Whether the repeat `pcd` has a larger degree than the stored `p`; that degree, where it has.
Ref raised_degree(P p, P pcd) {
  Ref old_degree = call_method(p, n::get_degree);
  Ref new_degree = call_method(pcd, n::get_degree);
  if (!check(PyObject_RichCompareBool(new_degree.get(), old_degree.get(), Py_GT))) return {};
  return new_degree;
}

// Files `pcd` under `a` in the map that target_map(definition) gives, unless it is redundant or
// an inclusion of an equal definition and type is already there.
template <class F>
void add_inclusion(P self, P a, P pcd, F&& target_map) {
  Ref c = call_method(pcd, n::get_definition);
  Ref pcd_type = call_method(pcd, n::get_type);
  Ref value = call_method(pcd, n::get_degree);
  if (truth(call_method(self, n::is_redundant_A_is_a_C, a, c, pcd_type, value).get())) return;
  Ref pcd_dict = target_map(c.get());
  axioms::add_inclusion_under(self, pcd_dict.get(), a, pcd);
}

}  // namespace

namespace axioms {

// The maps that file inclusions under the name of their atomic concept.
PyObject* const* const kInclusionMaps[] = {
    &n::axioms_A_is_a_B,       &n::axioms_A_is_a_C,       &n::t_inclusions,
    &n::axioms_to_do_A_is_a_B, &n::axioms_to_do_A_is_a_C, &n::axioms_to_do_tmp_A_is_a_C,
};

// A copy of a knowledge base files the very inclusions of its source: before a repeat stated on
// it raises the degree of one, that one is replaced by a copy of its own under `key` in each map
// of `self` that holds it, so that the source keeps its degree. A preparation walks these maps as
// it files into them, and a member it meets later may then be the one replaced (equal to its
// copy, so that taking it out takes the copy out): there only where the objects may be shared.
void own_raised_inclusion(P self, P map, P key, P pcd) {
  if (absorption::preparing(self) && !core::shares_inclusions(self)) return;
  Ref pcds = get_or_none(map, key);
  if (is_none(pcds)) return;
  Ref c = call_method(pcd, n::get_definition);
  Ref type = call_method(pcd, n::get_type);
  Ref raised = new_list();
  for_each(pcds.get(), [&](P p) {
    if (repeats(p, c.get(), type.get()) && raised_degree(p, pcd)) append(raised.get(), p);
  });
  for_each(raised.get(), [&](P p) {
    Ref own = call_method(p, n::clone);
    for (PyObject* const* name : kInclusionMaps) {
      PyObject* raw = nullptr;
      if (check(PyObject_GetOptionalAttr(self, *name, &raw)) == 0) continue;
      Ref filed = Ref::steal(raw);
      if (is_none(filed)) continue;
      Ref members = get_or_none(filed.get(), key);
      if (is_none(members)) continue;
      if (!any_of(members.get(), [&](P m) { return m == p; })) continue;
      discard(members.get(), p);
      add(members.get(), own.get());
    }
  });
}

// Stated after the expansion, a repeat whose degree is larger raises the degree of the inclusion
// that the labels holding `key` were unfolded with: the inclusion is unfolded again there, as a
// new preparation takes the raised one for an inclusion it held before.
void add_inclusion_under(P self, P map, P key, P pcd) {
  if (core::shares_inclusions(self)) own_raised_inclusion(self, map, key, pcd);
  Ref pcds = get_or_none(map, key);
  if (is_none(pcds)) {
    add_under(map, key, pcd);
    return;
  }
  const bool late = absorption::states_late(self);
  Ref before = late ? rules::unfolding_entries(self) : Ref();
  // the degrees held, restored when the unfolding is cut short, so that stating it again
  // unfolds it
  Ref held = late ? check(PySequence_List(pcds.get())) : Ref();
  Ref degrees = new_list();
  if (late) {
    for_each(held.get(), [&](P p) { append(degrees.get(), call_method(p, n::get_degree).get()); });
  }
  if (!truth(call_method(self, n::exists_primite_concept_definition, pcds, pcd).get())) {
    add_under(map, key, pcd);
    return;
  }
  if (!late) return;
  undone_on_failure([&] { absorption::unfold_late_entries(self, key, before.get()); },
                    [&] {
                      for (Py_ssize_t k = 0; k < size(held.get()); ++k) {
                        call_method(item_at(held.get(), k).get(), n::set_degree,
                                    item_at(degrees.get(), k));
                      }
                    });
}

}  // namespace axioms

Ref exists_primite_concept_definition(P, P pcds, P pcd) {
  Ref c = call_method(pcd, n::get_definition);
  Ref type = call_method(pcd, n::get_type);
  return py_bool(any_of(pcds, [&](P p) {
    if (!repeats(p, c.get(), type.get())) return false;
    if (Ref degree = raised_degree(p, pcd)) call_method(p, n::set_degree, degree);
    return true;
  }));
}

Ref add_axiom_to_inc(P self, P a, P pcd) {
  add_inclusion(self, a, pcd, [&](P) { return getattr(self, n::t_inclusions); });
  return {};
}

Ref add_axiom_to_do_A_is_a_X(P self, P a, P pcd) {
  add_inclusion(self, a, pcd, [&](P c) {
    return getattr(self,
                   axioms::is_atomic(c) ? n::axioms_to_do_A_is_a_B : n::axioms_to_do_A_is_a_C);
  });
  return {};
}

Ref add_axiom_to_A_is_a_C(P self, P a, P pcd, P pcd_dict) {
  add_inclusion(self, a, pcd, [&](P) { return Ref::borrow(pcd_dict); });
  return {};
}

Ref add_axiom_to_A_equiv_C(P self, P a, P conc) {
  Ref map = getattr(self, n::axioms_A_equiv_C);
  Ref concepts = get_or_none(map.get(), a);
  if (!is_none(concepts)) {
    if (any_of(concepts.get(), [&](P c) { return equal(c, conc); })) return {};
    if (has(concepts.get(), conc)) return {};
  }
  axioms::add_under(map.get(), a, conc);
  return {};
}

Ref disjoint_with_defined_concept(P self, P a) {
  Ref disjoint = get_or_none(getattr(self, n::t_disjoints).get(), a);
  if (is_none(disjoint)) return py_bool(false);
  Ref definitions = getattr(self, n::t_definitions);
  return py_bool(any_of(disjoint.get(), [&](P b) { return has(definitions.get(), b); }));
}

}  // namespace kb::tbox
