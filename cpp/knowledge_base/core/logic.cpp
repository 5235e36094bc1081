// The logic in force, role kinds, degree texts and concrete features.
#include "core/core.hpp"
#include "core/reports.hpp"
#include "interfaces/milp.hpp"
#include "interfaces/util.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::core {

namespace {

// Defines the feature's roles and registers it, then stores the feature object that `make`
// builds from the ConcreteFeature class (bounds are converted only after the common step).
template <class Make>
Ref define_feature(P self, P fun_role, Make&& make) {
  call_method(self, n::define_concreate_feature, fun_role);
  Ref feature = make(global(n::ConcreteFeature).get());
  set_item(getattr(self, n::concrete_features).get(), fun_role, feature.get());
  return {};
}

// Every feature value is bounded by constants.MAXVAL, the big-M of the value encodings: a range
// reaching beyond it would be cut to it there, and a value beyond it found in no model.
void within_values(P bound, P what) {
  Ref limit = global_attr(n::constants, n::MAXVAL);
  Ref size = check(PyNumber_Absolute(bound));
  if (check(PyObject_RichCompareBool(size.get(), limit.get(), Py_GT))) {
    PyErr_Format(PyExc_ValueError,
                 "%U must lie within -%S and %S, the bound of feature values (constants.MAXVAL), "
                 "got %R",
                 what, limit.get(), limit.get(), bound);
    throw_error();
  }
}

// Integer bounds are truncated toward zero, real ones made floats. A NaN or an infinite number is
// refused before the feature's roles are defined; one that only the conversion gives, after.
template <PyObject* (*Convert)(PyObject*)>
Ref define_ranged_feature(P self, P fun_role, P d1, P d2) {
  Ref low = util::text("the low end of the range of feature %S", fun_role);
  Ref high = util::text("the high end of the range of feature %S", fun_role);
  util::finite(d1, low.get());
  util::finite(d2, high.get());
  return define_feature(self, fun_role, [&](P feature_class) {
    // the bounds as converted too, failing as a conversion fails: a value's conversion (a
    // text's) can give what the value did not look like
    Ref k1 = check(Convert(d1));
    util::finite(k1.get(), low.get());
    within_values(k1.get(), low.get());
    Ref k2 = check(Convert(d2));
    util::finite(k2.get(), high.get());
    within_values(k2.get(), high.get());
    return call(feature_class, fun_role, k1, k2);
  });
}

}  // namespace

Ref is_loaded(P self) {
  return getattr(self, n::KB_LOADED);
}

Ref check_role(P self, P role_name, P conc) {
  if (!is_none(get_or_none(getattr(self, n::atomic_concepts).get(), role_name)) ||
      !is_none(get_or_none(getattr(self, n::concrete_concepts).get(), role_name))) {
    warn_concept_and_role(role_name);
  }
  const bool concrete = truth(call_method(conc, n::is_concrete).get());
  Ref other = getattr(self, concrete ? n::abstract_roles : n::concrete_roles);
  if (has(other.get(), role_name)) report_concrete_and_abstract(role_name);
  add(getattr(self, concrete ? n::concrete_roles : n::abstract_roles).get(), role_name);
  return {};
}

// A numeric degree is written exactly like the plain number.
Ref degree_if_not_one_1(P self, P deg) {
  if (truth(call_method(deg, n::is_numeric).get())) {
    Ref value = call_method(deg, n::get_numerical_value);
    return call_method(self, n::degree_if_not_one, value);
  }
  return str(deg);
}

// The empty text for the full degree; otherwise the number as the host writes it.
Ref degree_if_not_one_2(P, P d) {
  Ref one = new_float(1.0);
  if (equal(d, one.get())) return check(PyUnicode_FromStringAndSize("", 0));
  return str(d);
}

Ref define_concreate_feature(P self, P role) {
  if (has(getattr(self, n::concrete_features).get(), role)) return {};
  if (has(getattr(self, n::abstract_roles).get(), role)) report_concrete_and_abstract(role);
  add(getattr(self, n::concrete_roles).get(), role);
  add(getattr(self, n::functional_roles).get(), role);
  setattr(self, n::concrete_fuzzy_concepts, Py_True);
  call_method(milp::of(self).get(), n::add_string_feature, role);
  return {};
}

Ref define_boolean_concrete_feature(P self, P fun_role) {
  return define_feature(self, fun_role, [&](P cls) { return call(cls, fun_role, Py_True); });
}

Ref define_string_concrete_feature(P self, P fun_role) {
  return define_feature(self, fun_role, [&](P cls) { return call(cls, fun_role); });
}

Ref define_integer_concrete_feature(P self, P fun_role, P d1, P d2) {
  return define_ranged_feature<PyNumber_Long>(self, fun_role, d1, d2);
}

Ref define_real_concrete_feature(P self, P fun_role, P d1, P d2) {
  return define_ranged_feature<PyNumber_Float>(self, fun_role, d1, d2);
}

// The logic is process-wide: it lives in the constants module, not in the knowledge base.
Ref set_logic(P, P logic) {
  setattr(global(n::constants).get(), n::KNOWLEDGE_BASE_SEMANTICS, logic);
  if (util::debug_print()) util::debug(util::text("Fuzzy logic: %S", logic).get());
  return {};
}

Ref get_logic(P) {
  return global_attr(n::constants, n::KNOWLEDGE_BASE_SEMANTICS);
}

}  // namespace kb::core
