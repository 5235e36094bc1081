// GCI transformation: a conjunctive subsumer or a disjunctive subsumed concept split into one
// axiom per operand, filed for the next pass of the transformation loop.
#include "absorption/absorption.hpp"
#include "runtime/containers.hpp"

namespace kb::absorption {

namespace {

// A conjunction (or disjunction) that splits into one axiom per operand: only where it reads as
// minimum (maximum), for then C isA D1 and D2 holds exactly when C isA D1 and C isA D2 do, in every
// implication type and degree. A Lukasiewicz conjunction asks more of C than its operands do.
bool splits(P type, P plain, P goedel) {
  if (!is_type(type, plain) && !is_type(type, goedel)) return false;
  return reading_of(type) != Reading::Lukasiewicz;
}

}  // namespace

Ref gci_transformation_1(P self, P tau, P) {
  Ref degree = call_method(tau, n::get_degree);
  Ref number = call_method(degree.get(), n::get_numerical_value);
  Ref c = call_method(tau, n::get_subsumed);
  Ref d = call_method(tau, n::get_subsumer);
  Ref t = call_method(tau, n::get_type);
  Ref type_c = getattr(c.get(), n::type);
  Ref type_d = getattr(d.get(), n::type);
  if (splits(type_d.get(), n::AND, n::GOEDEL_AND)) {
    for_each(getattr(d.get(), n::concepts).get(), [&](P x) {
      call_method(self, n::gci_transformation_add_axiom_to_C_is_a_X, x, c, degree, t);
      debug_trace("Absorbed CT1, FT1: %S ==> %S", c.get(), x);
    });
    return py_bool(true);
  }
  if (splits(type_c.get(), n::OR, n::GOEDEL_OR)) {
    for_each(getattr(c.get(), n::concepts).get(), [&](P x) {
      if (truth(call_method(x, n::is_atomic).get())) {
        call_method(self, n::gci_transform_define_atomic_concept, str(x), d, t, number);
      } else {
        call_method(self, n::gci_transformation_add_axiom_to_C_is_a_X, d, x, degree, t);
      }
      debug_trace("Absorbed CT2, FT2: %S ==> %S", x, d.get());
    });
    return py_bool(true);
  }
  return py_bool(false);
}

Ref gci_transformation_2(P self, P pcd) {
  Ref a = call_method(pcd, n::get_defined_concept);
  Ref c = call_method(pcd, n::get_definition);
  Ref t = call_method(pcd, n::get_type);
  Ref number = call_method(pcd, n::get_degree);
  Ref type_c = getattr(c.get(), n::type);
  if (!splits(type_c.get(), n::AND, n::GOEDEL_AND)) return py_bool(false);
  for_each(getattr(c.get(), n::concepts).get(), [&](P x) {
    call_method(self, n::gci_transform_define_atomic_concept, a, x, t, number);
    debug_trace("Absorbed CT1, FT1: %S ==> %S", a.get(), x);
  });
  return py_bool(true);
}

}  // namespace kb::absorption
