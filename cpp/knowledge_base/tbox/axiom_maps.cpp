// Primitive inclusions and equivalences filed under the name of their atomic concept, with no
// two inclusions of equal definitions and the same implication type under one name: a repeat only
// raises the stored degree. Inclusions of one definition under two types are two axioms, neither
// implied by the other, and both are kept.
#include "tbox/tbox.hpp"

namespace kb::tbox {

namespace {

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

Ref exists_primite_concept_definition(P, P pcds, P pcd) {
  Ref c = call_method(pcd, n::get_definition);
  Ref type = call_method(pcd, n::get_type);
  return py_bool(any_of(pcds, [&](P p) {
    if (!equal(call_method(p, n::get_definition).get(), c.get())) return false;
    if (!equal(call_method(p, n::get_type).get(), type.get())) return false;
    Ref old_degree = call_method(p, n::get_degree);
    Ref new_degree = call_method(pcd, n::get_degree);
    if (check(PyObject_RichCompareBool(new_degree.get(), old_degree.get(), Py_GT))) {
      call_method(p, n::set_degree, new_degree);
    }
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
