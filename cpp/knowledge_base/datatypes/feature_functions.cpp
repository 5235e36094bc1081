// A positive restriction against a feature function: every feature of the function gets a
// filler tied to the assertion's degree, then the filler's value is compared with the function.
#include "datatypes/datatypes.hpp"
#include "interfaces/degrees.hpp"
#include "runtime/containers.hpp"

namespace kb::datatypes {

namespace {

Ref rule(P name) {
  return global_attr(n::DatatypeReasoner, name);
}

// The filler of one feature of the function, made and ranged when the individual has none.
void tie_feature(P ind, P feature, P kb, P x_is_c) {
  Ref ti = call(rule(n::get_feature).get(), feature, kb);
  Ref ki = call(rule(n::get_bounds).get(), ti);
  Ref m = milp::of(kb);
  Ref binary = milp::variable_type(n::BINARY);
  Ref relations = getattr(ind, n::role_relations);
  Ref bi;
  Ref x_fi;
  Ref x_bi;
  Ref kind =
      milp::variable_type(feature_type_is(ti.get(), n::INTEGER) ? n::INTEGER : n::CONTINUOUS);
  if (has(relations.get(), feature)) {
    bi = call_method(item_at(get_item(relations.get(), feature).get(), 0).get(),
                     n::get_object_individual);
    x_fi = milp::get_variable(m.get(), ind, bi, feature, binary);
    x_bi = milp::get_variable(m.get(), bi, kind);
  } else {
    new_concrete_filler(kb, ind, feature, feature, ki.get(), bi, x_fi, x_bi,
                        [&] { return milp::get_variable(m.get(), bi, kind); });
  }
  milp::le(m.get(), milp::expression_of_terms(milp::term(1.0, x_is_c), milp::term(-1.0, x_fi)));
  call_method(x_fi.get(), n::set_binary_variable);
  call_method(x_bi.get(), n::set_datatype_filler_variable);
}

}  // namespace

Ref rule_feature_function(P ind, P t, P fun, P kb, P x_b, P x_is_c, P x_f, P k, P type) {
  (void)t;
  Ref features = call_method(fun, n::get_features);
  for_each(features.get(), [&](P feature) { tie_feature(ind, feature, kb, x_is_c); });
  call(rule(n::write_feature_equation).get(), ind, fun, x_b, x_is_c, x_f, k, type, kb);
  return {};
}

// x_b >= F (or <= F) while the restriction's degree x_is_c is 1 (the fillers are there then),
// with F within the reach of its features' values on both sides.
Ref write_feature_equation(P ind, P fun, P x_b, P x_is_c, P x_f, P k, P type, P kb) {
  Ref m = milp::of(kb);
  Ref expression = call_method(fun, n::to_expression, ind, m);
  Ref deg = call(global(n::DegreeExpression).get(), expression);
  if (equal(type, milp::inequality(n::EQUAL).get())) {
    Ref self = rule(n::write_feature_equation);
    call(self.get(), ind, fun, x_b, x_is_c, x_f, k, milp::inequality(n::GREATER_THAN), kb);
    call(self.get(), ind, fun, x_b, x_is_c, x_f, k, milp::inequality(n::LESS_THAN), kb);
    return {};
  }
  const bool at_least = equal(type, milp::inequality(n::GREATER_THAN).get());
  if (!at_least && !equal(type, milp::inequality(n::LESS_THAN).get())) return {};
  const FunctionBounds bounds = function_bounds(expression.get());
  const Ref& mv2 = bounds.big_m;
  if (at_least) {
    milp::ge(m.get(),
             milp::expression_with(mv2.get(), milp::term(1.0, x_b),
                                   term_with(num::neg(mv2.get()), x_is_c)),
             deg);
  } else {
    milp::le(m.get(),
             milp::expression_with(num::neg(mv2.get()).get(), milp::term(1.0, x_b),
                                   term_with(mv2, x_is_c)),
             deg);
  }
  milp::le(m.get(), milp::expression_with(num::neg(bounds.bound.get()).get()), deg);
  milp::ge(m.get(), milp::expression_with(bounds.bound.get()), deg);
  return {};
}

}  // namespace kb::datatypes
