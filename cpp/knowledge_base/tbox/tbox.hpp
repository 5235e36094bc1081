// TBox intake and axiom store.
#pragma once

#include "runtime/containers.hpp"
#include "runtime/function.hpp"
#include "runtime/globals.hpp"
#include "runtime/ops.hpp"

namespace kb::tbox {

using P = PyObject*;

// Acyclicity of the TBox
Ref get_A_t_C(P self);
Ref add_tinc_links(P self, P g, P A_t_C, P use_tdr);
Ref add_tdef_links(P self, P g, P A_t_C, P use_tdr);
Ref add_tdr_links(P self, P g, P A_t_C, P used_roles, P v);
Ref is_tbox_acyclic(P self);

// Fuzzy subsumption intake
Ref goedel_implies(P self, P conc1, P conc2, P degree);
Ref lukasiewicz_implies(P self, P conc1, P conc2, P degree);
Ref kleene_dienes_implies(P self, P conc1, P conc2, P degree);
Ref zadeh_implies(P self, P conc1, P conc2);
Ref implies(P self, P conc1, P conc2, P degree);
Ref add_subsumption(P self, P conc2, P conc1, P degree, P logic_type);

// Redundancy tests and the unsatisfiable TBox
Ref is_redundant_gci(P self, P C, P D, P implication, P n);
Ref is_redundant_A_is_a_C(P self, P concept_name, P conc, P implication, P n);
Ref set_unsatisfiable_KB(P self);

// Atomic inclusions
Ref define_atomic_concept(P self, P concept_name, P conc, P implication, P n);
Ref gci_transform_define_atomic_concept(P self, P concept_name, P conc, P implication, P n);

// General concept inclusion store
Ref add_gci(P self, P conc1, P conc2, P degree, P logic_type);
Ref add_axiom_to_C_is_a_X(P self, P conc1, P conc2, P degree, P logic_type, P atomic);
Ref add_axiom_to_C_is_a_A(P self, P conc1, P conc2, P degree, P logic_type);
Ref add_axiom_to_C_is_a_D(P self, P conc1, P conc2, P degree, P logic_type);
Ref gci_transformation_add_axiom_to_C_is_a_X(P self, P conc1, P conc2, P degree, P logic_type);

// Disjointness and disjoint unions
Ref add_atomic_concepts_disjoint(P self, P disjoint_concepts);
Ref add_concepts_disjoint_1(P self, P disjoint_concepts);
Ref add_concepts_disjoint_2(P self, P c1, P c2);
Ref add_concepts_disjoint_3(P self, P c, P d);
Ref add_mutually_disjoint(P self, P c1, P c2);
Ref get_new_atomic_concept(P self);
Ref add_disjoint_union_concept(P self, P disjoint_union_concepts);

// Equivalences of concepts and roles, and their conversion into subsumptions
Ref add_equivalent_roles(P self, P equiv_roles);
Ref add_equivalent_concepts(P self, P equiv_concepts);
Ref define_equivalent_concepts(P self, P c1, P c2);
Ref add_axioms_to_tg(P self);

// Synonyms and concept definitions
Ref define_synonym(P self, P concept_name_1, P concept_name_2);
Ref define_synonyms(P self, P concept_name_1, P concept_name_2);
Ref define_concept(P self, P concept_name, P conc);

// Axiom maps: additions, queries and removals
Ref exists_primite_concept_definition(P self, P pcds, P pcd);
Ref add_axiom_to_inc(P self, P a, P pcd);
Ref add_axiom_to_do_A_is_a_X(P self, P a, P pcd);
Ref add_axiom_to_A_is_a_C(P self, P a, P pcd, P pcd_dict);
Ref add_axiom_to_A_equiv_C(P self, P a, P conc);
Ref disjoint_with_defined_concept(P self, P a);
Ref remove_A_is_a_X_1(P self, P key, P pcd, P pcd_dict);
Ref remove_A_is_a_X_2(P self, P key, P pcd, P atomic);
Ref remove_A_is_a_B(P self, P key, P pcd);
Ref remove_A_is_a_C(P self, P key, P pcd);
Ref remove_C_is_a_A(P self, P key, P gci);
Ref remove_C_is_a_D(P self, P key, P gci);
Ref remove_C_is_a_X(P self, P key, P gci, P atomic);

}  // namespace kb::tbox

// Shared by the intake and the axiom maps.
namespace kb::tbox::axioms {

// LogicOperatorType.<member>
inline Ref operator_type(PyObject* member) {
  return global_attr(n::LogicOperatorType, member);
}

inline bool is_kleene_dienes(PyObject* type) {
  return equal(type, operator_type(n::KLEENE_DIENES).get());
}

// Whether a degree asks nothing of an inclusion: at 0 (or below) every implication holds.
inline bool is_void_degree(PyObject* n) {
  return check(PyObject_RichCompareBool(n, new_float(0.0).get(), Py_LE));
}

// A Zadeh inclusion that asks nothing is kept as the Lukasiewicz one: Zadeh's implication is 0
// or 1, so that its rules read every degree as C <= D in full, which holds only above 0; at 0
// the Lukasiewicz reading binds nothing. Any other type is kept.
inline Ref binding_type(PyObject* type, PyObject* n) {
  if (equal(type, operator_type(n::ZADEH).get()) && is_void_degree(n)) {
    return operator_type(n::LUKASIEWICZ);
  }
  return Ref::borrow(type);
}

// An axiom of full degree is kept as a Lukasiewicz one, unless it is Kleene-Dienes; a Zadeh one
// of degree 0 as well (binding_type).
inline Ref normalised_type(PyObject* type, PyObject* n) {
  if (equal(n, new_float(1.0).get()) && !is_kleene_dienes(type)) {
    return operator_type(n::LUKASIEWICZ);
  }
  return binding_type(type, n);
}

inline bool is_atomic(PyObject* c) {
  return truth(call_method(c, n::is_atomic).get());
}

// Adds `item` to the set of `key` in `map`, creating the set at its first item.
inline void add_under(PyObject* map, PyObject* key, PyObject* item) {
  Ref items = get_or_none(map, key);
  if (is_none(items)) {
    items = new_set();
    set_item(map, key, items.get());
  }
  add(items.get(), item);
}

// Adds the primitive inclusion `pcd` under `key` in `map`, unless an inclusion of an equal
// definition and the same type is stored there already; that one then keeps the larger degree.
void add_inclusion_under(PyObject* self, PyObject* map, PyObject* key, PyObject* pcd);

// Before a statement repeats an inclusion under `key` in `map` with a larger degree: the stored
// one, which a copy of the knowledge base may share with its source, is replaced by one of its
// own in this knowledge base's maps, and the repeat raises that one.
void own_raised_inclusion(PyObject* self, PyObject* map, PyObject* key, PyObject* pcd);

}  // namespace kb::tbox::axioms
