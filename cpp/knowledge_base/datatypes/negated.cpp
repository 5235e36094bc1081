// Negated value restrictions: the degrees of the restriction and of its complement add up to
// 1, and the complement binds the filler's value only while x_f = 1 and x_is_c = 0.
#include <vector>

#include "core/counters.hpp"
#include "datatypes/datatypes.hpp"
#include "interfaces/util.hpp"
#include "runtime/containers.hpp"

namespace kb::datatypes {

namespace {

Ref rule(P name) {
  return global_attr(n::DatatypeReasoner, name);
}

// The filler takes the other truth value: w is what the complement demands.
void boolean_complement(P kb, P n, P x_b, P x_f, P x_is_c) {
  const double w = equal(n, Py_True) ? 0.0 : 1.0;
  Ref m = milp::of(kb);
  milp::ge(m.get(), milp::expression(1.0 + w, milp::term(-1.0, x_b), milp::term(-1.0, x_f),
                                     milp::term(1.0, x_is_c)));
  milp::ge(m.get(), milp::expression(1.0 - w, milp::term(1.0, x_b), milp::term(-1.0, x_f),
                                     milp::term(1.0, x_is_c)));
}

// 1 exactly where the individual has the filler of the restricted feature (x_f) and the filler
// of every feature of the function: a filler whose edge is down carries a value that is no
// value of the individual, and the complement must not compare with it.
Ref every_filler_up(P a, P fun, P kb, P x_f) {
  Ref m = milp::of(kb);
  Ref binary = milp::variable_type(n::BINARY);
  Ref relations = getattr(a, n::role_relations);
  std::vector<Ref> edges;
  edges.push_back(Ref::borrow(x_f));
  for_each(call_method(fun, n::get_features).get(), [&](P feature) {
    Ref bi = call_method(item_at(get_item(relations.get(), feature).get(), 0).get(),
                         n::get_object_individual);
    Ref x_fi = milp::get_variable(m.get(), a, bi.get(), feature, binary.get());
    for (const Ref& e : edges) {
      if (e.get() == x_fi.get()) return;
    }
    edges.push_back(std::move(x_fi));
  });
  if (edges.size() == 1) return Ref::borrow(x_f);
  Ref up = milp::binary(m.get());
  core::raise_counter(kb, n::old_binary_variables, 1);
  Ref all = milp::expression(static_cast<double>(edges.size() - 1), milp::term(1.0, up));
  for (const Ref& e : edges) {
    milp::le(m.get(), milp::expression_of_terms(milp::term(1.0, up), milp::term(-1.0, e)));
    milp::add_term(all.get(), milp::term(-1.0, e));
  }
  milp::ge(m.get(), all);
  return up;
}

// Without a filler for every feature of the function there is nothing to compare with.
void function_complement(P a, P fun, P kb, P x_b, P x_f, P x_is_c, P k, P type) {
  if (Ref missing = feature_without_filler(a, fun)) {
    if (util::debug_print()) {
      util::debug(util::text("No fillers for feature %S", missing.get()).get());
    }
    return;
  }
  Ref deg =
      call(global(n::DegreeExpression).get(), call_method(fun, n::to_expression, a, milp::of(kb)));
  Ref up = every_filler_up(a, fun, kb, x_f);
  call(rule(n::write_not_feature_equation).get(), deg, x_b, up, x_is_c, k, type, kb);
}

}  // namespace

Ref feature_without_filler(P a, P fun) {
  Ref relations = getattr(a, n::role_relations);
  Ref missing;
  any_of(call_method(fun, n::get_features).get(), [&](P feature) {
    if (has(relations.get(), feature)) return false;
    missing = Ref::borrow(feature);
    return true;
  });
  return missing;
}

Ref apply_not_rule(P b, P ass, P kb, P type) {
  Ref a = call_method(ass, n::get_individual);
  Ref not_c = call_method(ass, n::get_concept);
  KB_ASSERT(is_a(not_c.get(), n::OperatorConcept));
  Ref c = call_method(not_c.get(), n::get_atom);
  KB_ASSERT(is_a(c.get(), n::HasValueInterface));
  Ref f_name = getattr(c.get(), n::role);
  Ref t = call(rule(n::get_feature).get(), f_name, kb);
  Ref k = call(rule(n::get_bounds).get(), t);
  Ref found = call(rule(n::get_created_individual_and_variables).get(), a, f_name, t, k, kb);
  Ref x_f = item_at(found.get(), 2);
  Ref m = milp::of(kb);
  Ref x_is_not_c = milp::get_variable(m.get(), ass);
  core::raise_counter(kb, n::old_binary_variables, 1);
  call_method(x_f.get(), n::set_binary_variable);
  Ref x_b = call(rule(n::get_xb).get(), b, t, kb);
  Ref x_is_c = milp::get_variable(m.get(), a, c);
  call_method(x_b.get(), n::set_datatype_filler_variable);
  milp::eq(m.get(), milp::expression(1.0, milp::term(-1.0, x_is_c), milp::term(-1.0, x_is_not_c)));
  Ref value = getattr(c.get(), n::value);
  const bool exact = equal(type, milp::inequality(n::EQUAL).get());
  if (is_a(value.get(), n::TriangularFuzzyNumber)) {
    core::raise_counter(kb, n::old_binary_variables, exact ? 3 : 4);
    call(rule(n::rule_not_triangular_fuzzy_number).get(), b, kb, f_name, x_b, x_f, x_is_c, value, k,
         type);
    return {};
  }
  core::raise_counter(kb, n::old_binary_variables, exact ? 3 : 2);
  call_method(x_is_not_c.get(), n::set_binary_variable);
  call_method(x_is_c.get(), n::set_binary_variable);
  if (is_a(value.get(), n::FeatureFunction)) {
    function_complement(a.get(), value.get(), kb, x_b.get(), x_f.get(), x_is_c.get(), k.get(),
                        type);
  } else if (feature_type_is(t.get(), n::BOOLEAN)) {
    boolean_complement(kb, value.get(), x_b.get(), x_f.get(), x_is_c.get());
  } else {
    call(rule(n::rule_not_simple_restriction).get(), value, kb, x_b, x_f, x_is_c, k, type);
  }
  return {};
}

Ref apply_not_at_least_value_rule(P b, P ass, P kb) {
  return call(rule(n::apply_not_rule).get(), b, ass, kb, milp::inequality(n::GREATER_THAN));
}
Ref apply_not_at_most_value_rule(P b, P ass, P kb) {
  return call(rule(n::apply_not_rule).get(), b, ass, kb, milp::inequality(n::LESS_THAN));
}
Ref apply_not_exact_value_rule(P b, P ass, P kb) {
  return call(rule(n::apply_not_rule).get(), b, ass, kb, milp::inequality(n::EQUAL));
}

}  // namespace kb::datatypes
