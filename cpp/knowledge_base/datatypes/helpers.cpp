// The feature of a restriction, its range, and the filler that carries an individual's value of
// it. The same keys always give the same program variables, so every rule on one feature of one
// individual works on one filler.
#include <initializer_list>

#include "datatypes/datatypes.hpp"
#include "individuals/individuals.hpp"
#include "interfaces/degrees.hpp"
#include "interfaces/util.hpp"
#include "runtime/containers.hpp"

namespace kb::datatypes {

namespace {

Ref list_of(std::initializer_list<PyObject*> items) {
  Ref list = new_list();
  for (PyObject* item : items) list_append(list.get(), item);
  return list;
}

}  // namespace

Ref get_feature(P f_name, P kb) {
  Ref t = get_or_none(getattr(kb, n::concrete_features).get(), f_name);
  if (is_none(t))
    util::error(util::text("Error: Concrete feature %S is not defined", f_name).get());
  return t;
}

Ref get_bounds(P t) {
  if (equal(getattr(t, n::type).get(), global_attr(n::ConcreteFeatureType, n::BOOLEAN).get())) {
    return {};
  }
  Ref k1 = call_method(t, n::get_k1);
  Ref k2 = call_method(t, n::get_k2);
  if (feature_type_is(t, n::INTEGER)) {
    k1 = check(PyNumber_Float(k1.get()));
    k2 = check(PyNumber_Float(k2.get()));
  }
  Ref bounds = list_of({k1.get(), k2.get()});
  if (util::debug_print()) {
    Ref name = call_method(t, n::get_name);
    util::debug(util::text("Bounds for feature %S: %R", name.get(), bounds.get()).get());
  }
  return bounds;
}

void new_concrete_filler(P kb, P ind, P role, P f_name, P range, Ref& b, Ref& x_f, Ref& x_b,
                         const std::function<Ref()>& value_variable) {
  // made whole, its edge and range with it, or taken back: the rule run again finds no filler
  // and makes it anew, rather than finding one without its range
  const individuals::BeforeNewIndividual before(kb);
  Ref m = milp::of(kb);
  undone_on_failure(
      [&] {
        b = call_method(kb, n::get_new_concrete_individual, ind, f_name);
        x_f = milp::get_variable(m.get(), ind, b, f_name, milp::variable_type(n::BINARY));
        call(global_attr(n::IndividualHandler, n::add_relation).get(), ind, role, b,
             degrees::of_variable(x_f), kb);
        x_b = value_variable();
        if (range != Py_None) {
          call_method(kb, n::restrict_range, x_b, x_f, item_at(range, 0), item_at(range, 1));
        }
      },
      [&] {
        if (b) individuals::take_back_new_individual(kb, b.get(), f_name, before, ind);
      });
}

// A new filler is related to the individual to the degree x_f and gets the feature's range
// while x_f is 1; a filler found through an existing relation gets neither again.
Ref get_created_individual_and_variables(P ind, P role, P t, P k, P kb) {
  Ref f_name = call_method(t, n::get_name);
  Ref m = milp::of(kb);
  Ref relations = getattr(ind, n::role_relations);
  Ref binary = milp::variable_type(n::BINARY);
  Ref b;
  Ref x_f;
  if (has(relations.get(), role)) {
    b = call_method(item_at(get_item(relations.get(), role).get(), 0).get(),
                    n::get_object_individual);
    x_f = milp::get_variable(m.get(), ind, b, f_name, binary);
    Ref x_b = call(global_attr(n::DatatypeReasoner, n::get_xb).get(), b, t, kb);
    return list_of({b.get(), x_b.get(), x_f.get()});
  }
  Ref x_b;
  new_concrete_filler(kb, ind, role, f_name.get(), k, b, x_f, x_b, [&] {
    return call(global_attr(n::DatatypeReasoner, n::get_xb).get(), b, t, kb);
  });
  return list_of({b.get(), x_b.get(), x_f.get()});
}

Ref get_xb(P b, P t, P kb) {
  Ref kind = milp::variable_type(feature_type_is(t, n::INTEGER) ? n::INTEGER : n::CONTINUOUS);
  return milp::get_variable(milp::of(kb).get(), b, kind);
}

}  // namespace kb::datatypes
