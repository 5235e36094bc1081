// Lukasiewicz t-norm and t-conorm written into the program. Degree variables lie in [0, 1], so
// the encodings post no bounds of their own on z; a binary y chooses the piece of the max/min.
#include "interfaces/milp.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"
#include "solvers/solvers.hpp"

namespace kb::solvers::lukasiewicz {

namespace {

// A number operand folded into the constant by the interpreter's own arithmetic.
Ref one_minus(P x2) {
  Ref one = new_float(1.0);
  return check(PyNumber_Subtract(one.get(), x2));
}
Ref minus_one_plus(P x2) {
  Ref minus_one = new_float(-1.0);
  return check(PyNumber_Add(minus_one.get(), x2));
}

}  // namespace

// max(n1 + n2 - 1, 0): the integer 0 below zero, the sum itself otherwise.
Ref and_(P n1, P n2) {
  Ref sum = check(PyNumber_Add(n1, n2));
  Ref one = new_int(1);
  Ref r = check(PyNumber_Subtract(sum.get(), one.get()));
  Ref zero = new_int(0);
  if (check(PyObject_RichCompareBool(zero.get(), r.get(), Py_GT))) return zero;
  return r;
}

// z = max(0, sum(x) - (N - 1))
Ref and_equation_1(P x, P z, P m) {
  Ref y = milp::binary(m);
  const auto count = static_cast<double>(size(x));
  Ref exp = milp::expression_from(x);
  milp::add_term(exp.get(), milp::term(-1.0, z));
  milp::set_constant(exp.get(), 1.0 - count);
  milp::le(m, exp);
  milp::post_row(m, n::GREATER_THAN, 1.0, {{-1.0, z}, {-1.0, y.get()}});
  Ref exp2 = milp::expression_from(exp.get());
  milp::add_term(exp2.get(), milp::term(count - 1.0, y));
  milp::ge(m, exp2);
  return {};
}

// z = max(0, x1 + x2 - 1), x2 a number
Ref and_equation_2(P z, P x1, P x2, P m) {
  Ref y = milp::binary(m);
  milp::post_row(m, n::GREATER_THAN, one_minus(x2).get(), {{-1.0, x1}, {1.0, z}});
  milp::post_row(m, n::LESS_THAN, one_minus(x2).get(), {{-1.0, x1}, {1.0, z}, {-1.0, y.get()}});
  milp::post_row(m, n::LESS_THAN, -1.0, {{1.0, z}, {1.0, y.get()}});
  return {};
}

// z = max(0, x1 + x2 - 1), x2 a variable
Ref and_equation_3(P z, P x1, P x2, P m) {
  Ref y = milp::binary(m);
  milp::post_row(m, n::GREATER_THAN, 1.0, {{-1.0, x1}, {-1.0, x2}, {1.0, z}});
  milp::post_row(m, n::LESS_THAN, 1.0, {{-1.0, x1}, {-1.0, x2}, {1.0, z}, {-1.0, y.get()}});
  milp::post_row(m, n::LESS_THAN, -1.0, {{1.0, z}, {1.0, y.get()}});
  return {};
}

// z <= max(0, x1 + x2 - 1): an upper bound only
Ref and_leq_equation(P z, P x1, P x2, P m) {
  Ref y = milp::binary(m);
  milp::post_row(m, n::GREATER_THAN, 1.0, {{-1.0, z}, {-1.0, y.get()}});
  milp::post_row(m, n::GREATER_THAN, -1.0, {{1.0, x1}, {1.0, x2}, {-1.0, z}, {1.0, y.get()}});
  return {};
}

// z >= x1 + x2 - 1; the floor at 0 comes from the range of z, so no binary is needed
Ref and_geq_equation_1(P z, P x1, P x2, P m) {
  milp::post_row(m, n::LESS_THAN, -1.0, {{-1.0, z}, {1.0, x1}, {1.0, x2}});
  return {};
}

Ref and_geq_equation_2(P z, P x1, P x2, P m) {
  milp::post_row(m, n::LESS_THAN, minus_one_plus(x2).get(), {{-1.0, z}, {1.0, x1}});
  return {};
}

// z = min(1, sum(x))
Ref or_equation(P x, P z, P m) {
  Ref y = milp::binary(m);
  const auto count = static_cast<double>(size(x));
  Ref exp = milp::expression_from(x);
  milp::add_term(exp.get(), milp::term(-1.0, z));
  milp::ge(m, exp);
  milp::post_terms(m, n::LESS_THAN, {{1.0, y.get()}, {-1.0, z}});
  Ref exp2 = milp::expression_from(exp.get());
  milp::add_term(exp2.get(), milp::term(1.0 - count, y));
  milp::le(m, exp2);
  return {};
}

}  // namespace kb::solvers::lukasiewicz
