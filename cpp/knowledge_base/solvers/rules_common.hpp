// What the tableau rules of every logic share: new facts with variable degrees, the filler of
// an existential restriction, and the restrictions as concepts.
#pragma once

#include "core/counters.hpp"
#include "individuals/individuals.hpp"
#include "interfaces/concepts.hpp"
#include "interfaces/degrees.hpp"
#include "interfaces/milp.hpp"
#include "reasoning/services.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::solvers {

// The propagation of `restrict` along `rel` over a transitive role, made once: recorded through
// check_trans_role_applied, the record taken back should `propagate` fail, so that the rule run
// again makes it.
template <class F>
void propagate_once(PyObject* kb, PyObject* rel, PyObject* restrict, F&& propagate) {
  if (truth(call_method(kb, n::check_trans_role_applied, rel, restrict).get())) return;
  undone_on_failure(propagate, [&] { reasoning::forget_trans_role_applied(kb, rel, restrict); });
}

// kb.add_assertion(ind, c, DegreeVariable.get_degree(var))
inline void assert_with_variable(PyObject* kb, PyObject* ind, PyObject* c, const Ref& var) {
  call_method(kb, n::add_assertion, ind, c, degrees::of_variable(var));
}

// IndividualHandler.add_relation(ind, role, b, DegreeVariable.get_degree(var), kb)
inline Ref add_relation_with_variable(PyObject* ind, PyObject* role, PyObject* b, const Ref& var,
                                      PyObject* kb) {
  return call(global_attr(n::IndividualHandler, n::add_relation).get(), ind, role, b,
              degrees::of_variable(var), kb);
}

// A concrete filler made through a concrete feature holds a value of that feature: of its type
// (integer or not) and within its range, as a filler made by a value restriction does.
inline void bind_to_feature(PyObject* kb, PyObject* b, PyObject* role) {
  Ref t = get_or_none(getattr(kb, n::concrete_features).get(), role);
  if (is_none(t)) return;
  Ref reasoner = global(n::DatatypeReasoner);
  Ref k = call(getattr(reasoner.get(), n::get_bounds).get(), t.get());
  Ref x_b = call(getattr(reasoner.get(), n::get_xb).get(), b, t.get(), kb);
  call_method(x_b.get(), n::set_datatype_filler_variable);
  if (is_none(k)) return;
  call_method(kb, n::restrict_range, x_b, item_at(k.get(), 0), item_at(k.get(), 1));
}

// The degree variable of the edge a - role -> b that an existential restriction makes. A concrete
// feature's edge is the binary has-a-filler variable that every restriction on the feature shares:
// an individual has a value of the feature or has none, never one to a degree in between.
inline Ref edge_variable(PyObject* kb, PyObject* a, PyObject* b, PyObject* role) {
  Ref m = milp::of(kb);
  if (has(getattr(kb, n::concrete_features).get(), role)) {
    return milp::get_variable(m.get(), a, b, role, milp::variable_type(n::BINARY));
  }
  return milp::get_variable(m.get(), a, b, role);
}

// The filler b of a's existential restriction through `role`: the one successor that a's fillers
// of a functional role already settle, else a new individual (`made` tells which), concrete for
// a concrete or fuzzy-number C.
inline void filler_for(PyObject* kb, PyObject* a, PyObject* role, PyObject* c, bool& made, Ref& b) {
  made = false;
  if (has(getattr(kb, n::functional_roles).get(), role)) {
    b = reasoning::functional_filler(kb, a, role);
    if (b) return;
  }
  made = true;
  if (truth(call_method(kb, n::is_concrete_type, c).get())) {
    b = call_method(kb, n::get_new_concrete_individual, a, role);
    bind_to_feature(kb, b.get(), role);
    return;
  }
  b = call_method(kb, n::get_new_individual, a, role);
}

// The filler of a's existential restriction and its edges, made together: `edge()` gives the
// filler its variables, its assertion and its edges. A new filler whose making is cut short by any
// exception is taken back whole, so that the rule run again makes it anew under the same name, as
// a run never cut would have.
template <class Edge>
inline void filler_with_edge(PyObject* kb, PyObject* a, PyObject* role, PyObject* c, bool& made,
                             Ref& b, Edge&& edge) {
  const individuals::BeforeNewIndividual before(kb);
  undone_on_failure(
      [&] {
        filler_for(kb, a, role, c, made, b);
        edge();
      },
      [&] {
        if (made && b) individuals::take_back_new_individual(kb, b.get(), role, before, a);
      });
}

inline bool is_has_value(PyObject* restrict) {
  return is_instance(restrict, global(n::HasValueRestriction).get());
}

// The restriction as a concept over `role`: not (some role {o}) for a has-value restriction,
// else all role C.
inline Ref restriction_concept(PyObject* role, PyObject* restrict) {
  if (is_has_value(restrict)) {
    Ref o = call_method(restrict, n::get_individual);
    Ref has_value = call(global(n::HasValueConcept).get(), role, o);
    return concepts::complement(has_value.get());
  }
  Ref c = call_method(restrict, n::get_concept);
  return call(global_attr(n::AllSomeConcept, n::all).get(), role, c);
}

// a's first edge of `role` whose object is b, compared by name as the program keys individuals;
// an empty Ref when there is none.
inline Ref edge_to(PyObject* a, PyObject* role, PyObject* b) {
  Ref edges = get_or_none(getattr(a, n::role_relations).get(), role);
  if (is_none(edges)) return {};
  Ref name = str(b);
  Ref found;
  any_of(edges.get(), [&](PyObject* edge) {
    Ref object = call_method(edge, n::get_object_individual);
    if (!equal(str(object.get()).get(), name.get())) return false;
    found = Ref::borrow(edge);
    return true;
  });
  return found;
}

}  // namespace kb::solvers
