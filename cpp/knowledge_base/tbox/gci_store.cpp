// General concept inclusions, keyed by the printed form of the subsumed concept and filed by
// the shape of the subsumer: axioms_C_is_a_A for an atomic one, axioms_C_is_a_D otherwise.
#include "core/core.hpp"
#include "interfaces/degrees.hpp"
#include "interfaces/logic.hpp"
#include "interfaces/util.hpp"
#include "tbox/tbox.hpp"

namespace kb::tbox {

namespace {

bool redundant(P self, P conc1, P conc2, P logic_type, P value) {
  return truth(call_method(self, n::is_redundant_gci, conc2, conc1, logic_type, value).get());
}

// some R.{o} isA D becomes o : all R-.D, which reads the inclusion with the implication of the
// logic's universal restriction: Lukasiewicz's under Lukasiewicz logic, Kleene-Dienes under
// Zadeh's; classical logic reads every type alike. Any other inclusion is kept as it is (with
// no logic set yet, preprocessing offers it again once the logic is known).
bool nominal_reading(P logic_type) {
  if (logic_is(n::CLASSICAL)) return true;
  if (logic_is(n::LUKASIEWICZ))
    return equal(logic_type, axioms::operator_type(n::LUKASIEWICZ).get());
  if (logic_is(n::ZADEH)) return axioms::is_kleene_dienes(logic_type);
  return false;
}

// Set while add_gci files an inclusion of the intake: the logic in force then need not be the
// one the knowledge base is reasoned in (set_logic may follow the axioms, and the logic is the
// process's), so the reading is left to preprocessing, which offers every stored inclusion again.
thread_local bool at_intake = false;

bool absorbed_as_assertion(P self, P conc1, P conc2, P degree, P logic_type) {
  if (at_intake || !nominal_reading(logic_type)) return false;
  return truth(call_method(self, n::nominal_absorption, conc1, conc2, degree).get());
}

// The same axiom: equal subsumers, equal subsumed concepts and the same type.
bool same_axiom(P gci, P conc1, P conc2, P logic_type) {
  return equal(conc1, call_method(gci, n::get_subsumer).get()) &&
         equal(conc2, call_method(gci, n::get_subsumed).get()) &&
         equal(call_method(gci, n::get_type).get(), logic_type);
}

Ref degree_value_of(P gci) {
  return degrees::numerical_value(call_method(gci, n::get_degree).get());
}

bool greater(P a, P b) {
  return check(PyObject_RichCompareBool(a, b, Py_GT));
}

void trace_repeat(P conc1, P conc2, const char* outcome) {
  if (!util::debug_print()) return;
  util::debug(util::text("Axiom %S subsumes %S %s", conc1, conc2, outcome).get());
}

Ref new_gci(P conc1, P conc2, P degree, P logic_type) {
  return call(global(n::GeneralConceptInclusion).get(), conc1, conc2, degree, logic_type);
}

Ref key_of(P gci) {
  return str(call_method(gci, n::get_subsumed).get());
}

}  // namespace

Ref add_gci(P self, P conc1, P conc2, P degree, P logic_type) {
  struct Intake {
    bool saved = at_intake;
    Intake() { at_intake = true; }
    ~Intake() { at_intake = saved; }
  } intake;
  Ref value = degrees::numerical_value(degree);
  Ref type = axioms::normalised_type(logic_type, value.get());
  if (redundant(self, conc1, conc2, type.get(), value.get())) return {};
  if (absorbed_as_assertion(self, conc1, conc2, degree, type.get())) return {};
  const bool is_c1_atomic = axioms::is_atomic(conc1);
  Ref atomic = py_bool(is_c1_atomic);
  Ref map = getattr(self, is_c1_atomic ? n::axioms_C_is_a_A : n::axioms_C_is_a_D);
  Ref gcis = get_or_none(map.get(), str(conc2).get());
  const bool repeated = !is_none(gcis) && any_of(gcis.get(), [&](P curr) {
    if (!same_axiom(curr, conc1, conc2, type.get())) return false;
    if (greater(value.get(), degree_value_of(curr).get())) {
      Ref old_key = key_of(curr);
      call_method(self, n::remove_C_is_a_X, old_key, curr, atomic);
      call_method(self, n::add_axiom_to_C_is_a_X, conc1, conc2, degree, type, atomic);
      trace_repeat(conc1, conc2, "has the degree updated.");
    } else {
      trace_repeat(conc1, conc2, "is been already processed hence ignored.");
    }
    return true;
  });
  if (!repeated) call_method(self, n::add_axiom_to_C_is_a_X, conc1, conc2, degree, type, atomic);
  return {};
}

Ref add_axiom_to_C_is_a_X(P self, P conc1, P conc2, P degree, P logic_type, P atomic) {
  PyObject* target = truth(atomic) ? n::add_axiom_to_C_is_a_A : n::add_axiom_to_C_is_a_D;
  call_method(self, target, conc1, conc2, degree, logic_type);
  return {};
}

Ref add_axiom_to_C_is_a_A(P self, P conc1, P conc2, P degree, P given_type) {
  Ref value = degrees::numerical_value(degree);
  // filed straight in, as add_gci files it: a Zadeh inclusion of degree 0 binds nothing
  const Ref type = axioms::binding_type(given_type, value.get());
  P logic_type = type.get();
  if (redundant(self, conc1, conc2, logic_type, value.get())) return {};
  if (absorbed_as_assertion(self, conc1, conc2, degree, logic_type)) return {};
  Ref gci = new_gci(conc1, conc2, degree, logic_type);
  Ref key = key_of(gci.get());
  Ref map = getattr(self, n::axioms_C_is_a_A);
  Ref gci_set = get_or_none(map.get(), key.get());
  if (is_none(gci_set)) gci_set = new_set();
  Ref raised;
  const bool repeated = any_of(gci_set.get(), [&](P curr) {
    if (!same_axiom(curr, conc1, conc2, logic_type)) return false;
    if (greater(value.get(), degree_value_of(curr).get())) raised = Ref::borrow(curr);
    return true;
  });
  if (raised && core::shares_inclusions(self)) {
    // the stored inclusion may be a source's or a copy's too: this one gets its own
    Ref own = call_method(raised.get(), n::clone);
    call_method(own.get(), n::set_degree, degree);
    discard(gci_set.get(), raised.get());
    add(gci_set.get(), own.get());
  } else if (raised) {
    call_method(raised.get(), n::set_degree, degree);
  }
  if (repeated) return {};
  add(gci_set.get(), gci.get());
  set_item(map.get(), key.get(), gci_set.get());
  return {};
}

Ref add_axiom_to_C_is_a_D(P self, P conc1, P conc2, P degree, P given_type) {
  Ref value = degrees::numerical_value(degree);
  // filed straight in, as add_gci files it: a Zadeh inclusion of degree 0 binds nothing
  const Ref type = axioms::binding_type(given_type, value.get());
  P logic_type = type.get();
  if (redundant(self, conc1, conc2, logic_type, value.get())) return {};
  if (absorbed_as_assertion(self, conc1, conc2, degree, logic_type)) return {};
  Ref gci = new_gci(conc1, conc2, degree, logic_type);
  axioms::add_under(getattr(self, n::axioms_C_is_a_D).get(), key_of(gci.get()).get(), gci.get());
  return {};
}

// Fills the work maps of the next preprocessing pass; no nominal absorption here.
Ref gci_transformation_add_axiom_to_C_is_a_X(P self, P conc1, P conc2, P degree, P logic_type) {
  Ref value = degrees::numerical_value(degree);
  if (redundant(self, conc1, conc2, logic_type, value.get())) return {};
  Ref gci = new_gci(conc1, conc2, degree, logic_type);
  PyObject* map_name =
      axioms::is_atomic(conc1) ? n::axioms_to_do_tmp_C_is_a_A : n::axioms_to_do_tmp_C_is_a_D;
  axioms::add_under(getattr(self, map_name).get(), key_of(gci.get()).get(), gci.get());
  return {};
}

}  // namespace kb::tbox
