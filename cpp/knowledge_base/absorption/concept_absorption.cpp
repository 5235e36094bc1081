// Concept absorption: an inclusion turned into A ⊑ E for an atomic A without a definition, so that
// it is unfolded only on the individuals that carry A.
#include <utility>

#include "absorption/absorption.hpp"
#include "interfaces/concepts.hpp"
#include "runtime/containers.hpp"

namespace kb::absorption {

namespace {

// What the general-inclusion cases read once from the axiom.

// Files A ⊑ E for lazy unfolding and for the later loops, then drops the given inclusion; the
// trace follows, its label given by the case.
void absorb(const Gci& g, P name, P e, P type, P degree, const char* label) {
  Ref pcd = call(global(n::PrimitiveConceptDefinition).get(), name, e, type, degree);
  call_method(g.self, n::add_axiom_to_inc, name, pcd);
  call_method(g.self, n::add_axiom_to_do_A_is_a_X, name, pcd);
  call_method(g.self, n::remove_C_is_a_X, g.key, g.tau, g.atomic);
  debug_trace("Absorbed axioms_C_is_a_D %s: %S ==> %S", label, name, e);
}

bool ca1(const Gci& g) {
  if (!truth(call_method(g.d.get(), n::is_complemented_atomic).get())) return false;
  if (!is_one(g.n.get())) return false;
  Ref a = item_at(getattr(g.d.get(), n::concepts).get(), 0);
  Ref name = str(a.get());
  if (has_definition(g.self, name.get())) return false;
  Ref e = concepts::complement(g.c.get());
  Ref one = new_float(1.0);
  absorb(g, name.get(), e.get(), g.t.get(), one.get(), "CA1, FA1");
  return true;
}

// The disjunction constructor for CA2, or null. Moving the negated disjunct not A to the left
// as A and the subsumed concept C to the right as not C keeps the axiom where the implication
// is symmetric in its antecedent and that negated disjunct: the Lukasiewicz implication (and
// the Zadeh inclusion) over a bounded sum, Kleene-Dienes over a maximum.
P ca2_constructor(const Gci& g) {
  P type_d = g.type_d.get();
  P t = g.t.get();
  P constructor = disjunction_constructor(type_d);
  if (!constructor) return nullptr;
  switch (reading_of(type_d)) {
    case Reading::Crisp:
      return constructor;
    case Reading::Lukasiewicz:
      return logic_type_is(t, n::LUKASIEWICZ) || logic_type_is(t, n::ZADEH) ? constructor : nullptr;
    case Reading::MinMax:
      return logic_type_is(t, n::KLEENE_DIENES) ? constructor : nullptr;
  }
  return nullptr;
}

bool ca2(const Gci& g) {
  P constructor = ca2_constructor(g);
  if (!constructor) return false;
  Ref vc = operand_clones(g.d.get());
  Ref operands = getattr(g.d.get(), n::concepts);
  Py_ssize_t j = -1;
  return any_of(operands.get(), [&](P x) {
    ++j;
    if (!truth(call_method(x, n::is_complemented_atomic).get())) return false;
    Ref a = concepts::complement(x);
    Ref name = str(a.get());
    if (has_definition(g.self, name.get())) return false;
    set_item(vc.get(), new_int(j).get(), concepts::complement(g.c.get()).get());
    Ref e = apply(n::OperatorConcept, constructor, vc.get());
    absorb(g, name.get(), e.get(), g.t.get(), g.n.get(), "CA2, FA2.1");
    return true;
  });
}

// CA3's rewrite: the conjunction and implication constructors and the new inclusion's type and
// degree; null constructors when the pair of subsumed type and implication type is not absorbed.
// C1 and C2 isA D becomes C1 isA (C2 -> D) only where -> is the residuum of the conjunction, so
// that both read alike in every degree: the Lukasiewicz implication of the Lukasiewicz t-norm,
// the Goedel implication of the minimum. The Zadeh inclusion reads C <= D in every degree, and so
// does the full degree of the others: either residuum rewrites it; over the minimum it becomes
// the Lukasiewicz inclusion of the full degree, the form every such inclusion is stored in.
struct Ca3 {
  Constructors constructors;
  Ref type;
  Ref degree;
};

Ca3 ca3_rewrite(const Gci& g) {
  P type_c = g.type_c.get();
  P t = g.t.get();
  P conjunction = conjunction_constructor(type_c);
  if (!conjunction) return {};
  Ref lukasiewicz = global_attr(n::LogicOperatorType, n::LUKASIEWICZ);
  switch (reading_of(type_c)) {
    case Reading::Crisp:
      return {{conjunction, n::lukasiewicz_implies}, g.t.copy(), g.n.copy()};
    case Reading::Lukasiewicz:
      if (!logic_type_is(t, n::LUKASIEWICZ) && !logic_type_is(t, n::ZADEH)) return {};
      return {{conjunction, n::lukasiewicz_implies}, g.t.copy(), g.n.copy()};
    case Reading::MinMax:
      if (logic_type_is(t, n::GOEDEL))
        return {{conjunction, n::goedel_implies}, g.t.copy(), g.n.copy()};
      if (!is_full_inclusion(t, g.n.get())) return {};
      return {{conjunction, n::goedel_implies}, std::move(lukasiewicz), new_float(1.0)};
  }
  return {};
}

bool ca3(const Gci& g) {
  const Ca3 rewrite = ca3_rewrite(g);
  const Constructors& constructors = rewrite.constructors;
  if (!constructors.conjunction) return false;
  Ref vc = operand_clones(g.c.get());
  Ref operands = getattr(g.c.get(), n::concepts);
  if (util::debug_print()) util::banner("test CA3, FA3");
  debug_trace("VC -> %S", vc.get());
  debug_trace("Conc1 -> %S", g.c.get());
  debug_trace("Conc1 size -> %zd", size(operands.get()));
  Py_ssize_t j = -1;
  return any_of(operands.get(), [&](P x) {
    ++j;
    if (!truth(call_method(x, n::is_atomic).get())) return false;
    Ref name = str(x);
    if (has_definition(g.self, name.get())) return false;
    check(PySequence_DelItem(vc.get(), j));
    Ref conjunction = apply(n::OperatorConcept, constructors.conjunction, vc.get());
    Ref e = call(global_attr(n::ImpliesConcept, constructors.implication).get(), conjunction, g.d);
    absorb(g, name.get(), e.get(), rewrite.type.get(), rewrite.degree.get(), "CA3, FA3");
    return true;
  });
}

bool fa2_2(const Gci& g) {
  if (!is_type(g.type_d.get(), n::GOEDEL_IMPLIES)) return false;
  if (!logic_type_is(g.t.get(), n::GOEDEL)) return false;
  Ref operands = getattr(g.d.get(), n::concepts);
  Ref a = item_at(operands.get(), 0);
  if (!truth(call_method(a.get(), n::is_atomic).get())) return false;
  Ref name = str(a.get());
  if (has_definition(g.self, name.get())) return false;
  Ref consequent = item_at(operands.get(), 1);
  Ref g_imp = call(global_attr(n::ImpliesConcept, n::goedel_implies).get(), g.c, consequent);
  absorb(g, name.get(), g_imp.get(), g.t.get(), g.n.get(), "FA2.2");
  return true;
}

}  // namespace

Ref concept_absorption_1(P self, P pcd, P atomic) {
  Ref a = call_method(pcd, n::get_defined_concept);
  if (has_definition(self, a.get())) return py_bool(false);
  call_method(self, n::add_axiom_to_inc, a, pcd);
  call_method(self, n::remove_A_is_a_X, a, pcd, atomic);
  debug_trace("Absorbed axioms_A_is_a_C CA0, FA0: %S", pcd);
  return py_bool(true);
}

Ref concept_absorption_2(P self, P tau, P atomic) {
  const Gci g = read_gci(self, tau, atomic);
  return py_bool(ca1(g) || ca2(g) || ca3(g) || fa2_2(g));
}

}  // namespace kb::absorption
