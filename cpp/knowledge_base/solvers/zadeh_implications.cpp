// Implications and the Goedel negation. "Greater" between degrees means greater by at least
// ConfigReader.EPSILON, read at every call.
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"
#include "solvers/zadeh.hpp"

namespace kb::solvers::zadeh {

namespace {

// y = 1 only when x1 <= x2, y = 0 only when x1 >= x2 + EPSILON: the selector of both the
// Goedel and the Zadeh implication.
void post_order_selector_lower(P milp, P x1, P x2, P y) {
  milp::post_terms(milp, n::GREATER_THAN, {{2.0, y}, {1.0, x1}, {-1.0, x2}}, milp::epsilon().get());
}
void post_order_selector_upper(P milp, P x1, P x2, P y) {
  milp::post_row(milp, n::LESS_THAN, -1.0, {{1.0, x1}, {-1.0, x2}, {1.0, y}});
}

}  // namespace

// z <= max(1 - x1, x2): y = 0 gives z <= x2, y = 1 gives z <= 1 - x1. An upper bound only.
Ref kleene_dienes_implies_equation(P z, P x1, P x2, P milp) {
  Ref y = binary(milp);
  milp::post_terms(milp, n::GREATER_THAN, {{1.0, x2}, {1.0, y}, {-1.0, z}});
  milp::post_row(milp, n::GREATER_THAN, 2.0, {{-1.0, y}, {-1.0, z}, {-1.0, x1}});
  return {};
}

// z = 1 when x1 <= x2 (y = 1), z = x2 otherwise (y = 0).
Ref goedel_implies_equation(P z, P x1, P x2, P milp) {
  Ref y = binary(milp);
  post_order_selector_lower(milp, x1, x2, y.get());
  milp::post_terms(milp, n::GREATER_THAN, {{1.0, y}, {1.0, x2}, {-1.0, z}});
  milp::post_terms(milp, n::LESS_THAN, {{1.0, x2}, {-1.0, z}, {-1.0, y}});
  milp::post_terms(milp, n::GREATER_THAN, {{1.0, z}, {-1.0, y}});
  post_order_selector_upper(milp, x1, x2, y.get());
  return {};
}

// z = 1 when x1 <= x2, z = 0 otherwise: z is the selector itself.
Ref zadeh_implies_equation_1(P z, P x1, P x2, P milp) {
  Ref y = binary(milp);
  post_order_selector_lower(milp, x1, x2, y.get());
  milp::post_terms(milp, n::EQUAL, {{1.0, z}, {-1.0, y}});
  post_order_selector_upper(milp, x1, x2, y.get());
  return {};
}

// The same with a number z, which fixes the selector and so the order of x1 and x2.
Ref zadeh_implies_equation_2(P z, P x1, P x2, P milp) {
  Ref y = binary(milp);
  post_order_selector_lower(milp, x1, x2, y.get());
  eq(milp, expression_with(z, milp::term(-1.0, y)));
  post_order_selector_upper(milp, x1, x2, y.get());
  return {};
}

Ref zadeh_implies_leq_equation(P z, P x1, P x2, P milp) {
  milp::post_row(milp, n::GREATER_THAN, 1.0, {{-1.0, x1}, {1.0, x2}, {-1.0, z}});
  return {};
}

// y = 1 exactly when z = 0; z in (0, EPSILON) leaves no value for y.
Ref goedel_not_equation(P y, P z, P milp) {
  Ref type = call_method(y, n::get_type);
  if (check(PyObject_RichCompareBool(type.get(), milp::variable_type(n::BINARY).get(), Py_NE))) {
    call_method(y, n::set_type, milp::variable_type(n::BINARY));
  }
  milp::post_row(milp, n::LESS_THAN, -1.0, {{1.0, z}, {1.0, y}});
  Ref negated = check(PyNumber_Negative(milp::epsilon().get()));
  ge(milp, expression_with(negated.get(), milp::term(1.0, z), milp::term(1.0, y)));
  return {};
}

}  // namespace kb::solvers::zadeh
