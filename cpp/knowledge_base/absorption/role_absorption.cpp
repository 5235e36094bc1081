// Role absorption: an axiom that constrains only individuals with a successor, or only the
// successors, becomes a domain or range restriction of the role.
#include <utility>

#include "absorption/absorption.hpp"
#include "interfaces/concepts.hpp"
#include "interfaces/logic.hpp"
#include "runtime/containers.hpp"

namespace kb::absorption {

namespace {

Ref goedel_implies(P a, P b) {
  return call(global_attr(n::ImpliesConcept, n::goedel_implies).get(), a, b);
}

Ref some(P role, P filler) {
  return call(global_attr(n::AllSomeConcept, n::some).get(), role, filler);
}

Ref top() {
  return call(global_attr(n::TruthConcept, n::get_top).get());
}

// Sub-case (a) of a universal subsumer: a crisp role under an implication that keeps it crisp.
bool crisp_case(P self, P role, P t) {
  if (!truth(call_method(self, n::is_crisp_role, role).get())) return false;
  return !logic_type_is(t, n::KLEENE_DIENES) || logic_is(n::CLASSICAL);
}

// Sub-case (b): the logic and the implication type agree on Łukasiewicz or Zadeh.
bool matching_logic_case(P t) {
  return (logic_is(n::LUKASIEWICZ) && logic_type_is(t, n::LUKASIEWICZ)) ||
         (logic_is(n::ZADEH) && logic_type_is(t, n::ZADEH));
}

// A domain made from C isA D asserts its concept on every individual with an edge, to at least the
// edge's degree: that reads C <= D, which a Kleene-Dienes inclusion does not say outside
// classical logic (there it asks D = 1 wherever C is above 0).
bool domain_keeps_type(P t) {
  return !logic_type_is(t, n::KLEENE_DIENES) || logic_is(n::CLASSICAL);
}

bool is_not_has_value(P d) {
  return truth(concepts::operator_test(n::is_not_has_value, d).get());
}

// The general concept inclusion as read once at the start.
bool record(const Gci& g, bool range, P role, P restriction, const char* label) {
  call_method(g.self, range ? n::role_range : n::role_domain, role, restriction);
  call_method(g.self, n::remove_C_is_a_X, g.key, g.tau, g.atomic);
  debug_trace("%s%S, %S", label, role, restriction);
  return true;
}

bool case_1(const Gci& g) {
  if (!is_type(g.type_c.get(), n::SOME) || !domain_keeps_type(g.t.get())) return false;
  if (!equal(getattr(g.c.get(), n::curr_concept).get(), top().get())) return false;
  KB_ASSERT(is_a(g.c.get(), n::AllSomeConcept));
  Ref role = getattr(g.c.get(), n::role);
  return record(g, false, role.get(), g.d.get(), "Absorbed: domain ");
}

bool case_2(const Gci& g) {
  if (!equal(g.c.get(), top().get())) return false;
  if (is_type(g.type_d.get(), n::ALL)) {
    Ref role = getattr(g.d.get(), n::role);
    // a range asks X(b) >= r(a, b); Zadeh's universal asks X(b) = 1 wherever r(a, b) > 0, which
    // is the same only for a crisp role
    if (logic_is(n::ZADEH) && !truth(call_method(g.self, n::is_crisp_role, role).get())) {
      return false;
    }
    Ref filler = getattr(g.d.get(), n::curr_concept);
    return record(g, true, role.get(), filler.get(), "Absorbed: range ");
  }
  if (!is_not_has_value(g.d.get())) return false;
  KB_ASSERT(is_a(g.d.get(), n::OperatorConcept));
  Ref operand = call_method(g.d.get(), n::get_atom);
  KB_ASSERT(is_a(operand.get(), n::HasValueInterface));
  Ref role = getattr(operand.get(), n::role);
  Ref value = str(getattr(operand.get(), n::value).get());
  Ref nominal = call(global(n::NegatedNominal).get(), value);
  return record(g, true, role.get(), nominal.get(), "Absorbed: range ");
}

bool case_3(const Gci& g) {
  if (!is_type(g.type_c.get(), n::SOME) && !is_type(g.type_c.get(), n::HAS_VALUE)) return false;
  if (!domain_keeps_type(g.t.get())) return false;
  KB_ASSERT(is_a(g.c.get(), n::HasRoleInterface));
  Ref role = getattr(g.c.get(), n::role);
  Ref domain = goedel_implies(g.c.get(), g.d.get());
  return record(g, false, role.get(), domain.get(), "Absorbed: domain ");
}

// Case 4; false also when neither sub-case applies, so that RE4 is tried.
bool case_4(const Gci& g) {
  const bool universal = is_type(g.type_d.get(), n::ALL);
  if (!universal && !is_not_has_value(g.d.get())) return false;
  Ref operand = universal ? g.d.copy() : call_method(g.d.get(), n::get_atom);
  KB_ASSERT(is_a(operand.get(), n::HasRoleInterface));
  Ref role = getattr(operand.get(), n::role);
  Ref domain;
  if (crisp_case(g.self, role.get(), g.t.get())) {
    domain = goedel_implies(g.c.get(), g.d.get());
  } else if (matching_logic_case(g.t.get())) {
    Ref antecedent;
    if (universal) {
      Ref filler = getattr(g.d.get(), n::curr_concept);
      antecedent = some(role.get(), concepts::complement(filler.get()).get());
    } else {
      Ref value = str(getattr(operand.get(), n::value).get());
      antecedent = call(global(n::HasValueConcept).get(), role, value);
    }
    domain = goedel_implies(antecedent.get(), concepts::complement(g.c.get()).get());
  } else {
    return false;
  }
  return record(g, false, role.get(), domain.get(), "Absorbed: domain ");
}

// RE4: a conjunction with an existential or has-value operand on R. Its degree is at most that
// of an R-edge, so C -> D (Goedel) as a domain of R holds the axiom exactly, as in case 3. The
// other operands alone would not: the edge need not reach a filler of the existential.
bool case_re4(const Gci& g) {
  debug_trace("Test RE4 conditions: type1 = %S : type inclusion = %S", g.type_c.get(), g.t.get());
  if (!is_one(g.n.get()) || !conjunction_constructor(g.type_c.get()) ||
      !domain_keeps_type(g.t.get())) {
    return false;
  }
  Ref operands = getattr(g.c.get(), n::concepts);
  Ref chosen;
  any_of(operands.get(), [&](P x) {
    Ref type = getattr(x, n::type);
    if (!is_type(type.get(), n::SOME) && !is_type(type.get(), n::HAS_VALUE)) return false;
    chosen = Ref::borrow(x);
    return true;
  });
  if (!chosen) return false;
  Ref domain = goedel_implies(g.c.get(), g.d.get());
  Ref role = getattr(chosen.get(), n::role);
  return record(g, false, role.get(), domain.get(), "Absorbed RE4: domain ");
}

}  // namespace

Ref role_absorption_1(P self, P tau) {
  Ref name = call_method(tau, n::get_defined_concept);
  Ref a = call_method(self, n::get_concept, name);
  Ref c = call_method(tau, n::get_definition);
  Ref key = str(a.get());
  Ref t = call_method(tau, n::get_type);
  const bool one = is_one(call_method(tau, n::get_degree).get());
  if (!concepts::type_is(c.get(), n::ALL) || !one) return py_bool(false);
  Ref role = getattr(c.get(), n::role);
  Ref domain;
  if (crisp_case(self, role.get(), t.get())) {
    domain = goedel_implies(a.get(), c.get());
  } else if (matching_logic_case(t.get())) {
    Ref filler = getattr(c.get(), n::curr_concept);
    Ref antecedent = some(role.get(), concepts::complement(filler.get()).get());
    domain = goedel_implies(antecedent.get(), concepts::complement(a.get()).get());
  } else {
    return py_bool(false);
  }
  call_method(self, n::role_domain, role, domain);
  call_method(self, n::remove_A_is_a_C, key, tau);
  debug_trace("Absorbed: domain %S, %S", role.get(), domain.get());
  return py_bool(true);
}

Ref role_absorption_2(P self, P tau, P atomic) {
  const Gci g = read_gci(self, tau, atomic);
  const bool one = is_one(g.n.get());
  if (one && (case_1(g) || case_2(g) || case_3(g) || case_4(g))) return py_bool(true);
  return py_bool(case_re4(g));
}

}  // namespace kb::absorption
