// Minimum and maximum of degrees. An n-ary minimum or maximum picks its member with a binary
// code of log2(N) selector variables rather than one binary per member.
#include <vector>

#include "runtime/containers.hpp"
#include "runtime/ops.hpp"
#include "solvers/zadeh.hpp"

namespace kb::solvers::zadeh {

namespace {

Py_ssize_t as_count(const Ref& integer) {
  const Py_ssize_t count = PyLong_AsSsize_t(integer.get());
  if (count == -1 && PyErr_Occurred()) throw_error();
  return count;
}

// Util.log2 of the number of members; `truncate` takes int() of it, otherwise it must already
// be an integer, as a loop bound.
Py_ssize_t selector_count(Py_ssize_t members, bool truncate) {
  Ref log = call(global_attr(n::Util, n::log2).get(), new_int(static_cast<long>(members)));
  return as_count(check(truncate ? PyNumber_Long(log.get()) : PyNumber_Index(log.get())));
}

// +y[n] where bit n of i is 0, 1 - y[n] where it is 1: the row of member i is relaxed by the
// number of bits in which the selectors differ from i.
void add_selector_terms(P exp, Py_ssize_t i, const std::vector<Ref>& y) {
  for (const Ref& bit : y) {
    if (i % 2 == 0) {
      milp::add_term(exp, milp::term(1.0, bit));
    } else {
      milp::add_term(exp, milp::term(-1.0, bit));
      call_method(exp, n::increment_constant);
    }
    i /= 2;
  }
}

// The selectors can only name an existing member: y0 + 2 y1 + 4 y2 + ... <= N - 1.
void post_code_range(P m, Py_ssize_t members, const std::vector<Ref>& y) {
  Ref exp2 = milp::expression(1.0 - static_cast<double>(members));
  double k = 1.0;
  for (const Ref& bit : y) {
    milp::add_term(exp2.get(), milp::term(k, bit));
    k *= 2.0;
  }
  le(m, exp2);
}

std::vector<Ref> new_selectors(P m, Py_ssize_t count) {
  std::vector<Ref> y;
  for (Py_ssize_t n = 0; n < count; ++n) y.push_back(binary(m));
  return y;
}

}  // namespace

Ref and_equation_1(P x, P z, P milp) {
  call(global_attr(n::ZadehSolver, n::and_equation).get(), x, milp::term(1.0, z), milp);
  return {};
}

// t <= every member, and t >= the member that the selectors name. The minimum of no member is
// 1, as the Lukasiewicz minimum has it: no selector could name one.
Ref and_equation_2(P x, P t, P milp) {
  const Py_ssize_t members = size(x);
  if (members == 0) {
    milp::eq(milp, milp::expression(-1.0, t));
    return {};
  }
  const Py_ssize_t count = selector_count(members, false);
  for_each(x, [&](P xi) { le(milp, milp::expression_of_terms(t, milp::term(-1.0, xi))); });
  const std::vector<Ref> y = new_selectors(milp, count);
  Py_ssize_t i = 0;
  for_each(x, [&](P xi) {
    Ref exp = milp::expression_of_terms(t, milp::term(-1.0, xi));
    add_selector_terms(exp.get(), i++, y);
    ge(milp, exp);
  });
  post_code_range(milp, members, y);
  return {};
}

// y = 0 selects x1, y = 1 selects the number x2.
Ref and_equation_3(P z, P x1, P x2, P milp) {
  Ref y = binary(milp);
  milp::post_terms(milp, n::LESS_THAN, {{1.0, z}, {-1.0, x1}});
  milp::post_terms(milp, n::LESS_THAN, {{1.0, z}}, x2);
  milp::post_terms(milp, n::LESS_THAN, {{1.0, x1}, {-1.0, z}, {-1.0, y}});
  Ref constant = check(PyNumber_Add(new_float(-1.0).get(), x2));
  le(milp, expression_with(constant.get(), milp::term(-1.0, z), milp::term(1.0, y)));
  return {};
}

Ref and_equation_4(P z, P x1, P x2, P milp) {
  Ref y = binary(milp);
  milp::post_terms(milp, n::LESS_THAN, {{1.0, z}, {-1.0, x1}});
  milp::post_terms(milp, n::LESS_THAN, {{1.0, z}, {-1.0, x2}});
  milp::post_terms(milp, n::LESS_THAN, {{1.0, x1}, {-1.0, z}, {-1.0, y}});
  milp::post_row(milp, n::LESS_THAN, -1.0, {{1.0, x2}, {-1.0, z}, {1.0, y}});
  return {};
}

// min(x1, x2) = 0: y = 0 forces x1 to 0, y = 1 forces x2 to 0.
Ref and_equation_5(P x1, P x2, P milp) {
  Ref y = binary(milp);
  milp::post_terms(milp, n::LESS_THAN, {{-1.0, y}, {1.0, x1}});
  milp::post_row(milp, n::GREATER_THAN, 1.0, {{-1.0, y}, {-1.0, x2}});
  return {};
}

// z = min(1 - x1, x2) for a number x2.
Ref and_negated_equation(P z, P x1, P x2, P milp) {
  Ref y = binary(milp);
  milp::post_row(milp, n::LESS_THAN, -1.0, {{1.0, z}, {1.0, x1}});
  milp::post_terms(milp, n::LESS_THAN, {{1.0, z}}, x2);
  milp::post_row(milp, n::LESS_THAN, 1.0, {{-1.0, x1}, {-1.0, z}, {-1.0, y}});
  Ref constant = check(PyNumber_Add(new_float(-1.0).get(), x2));
  le(milp, expression_with(constant.get(), milp::term(-1.0, z), milp::term(1.0, y)));
  return {};
}

Ref and_leq_equation(P z, P x1, P x2, P milp) {
  milp::post_terms(milp, n::LESS_THAN, {{-1.0, x1}, {1.0, z}});
  milp::post_terms(milp, n::LESS_THAN, {{-1.0, x2}, {1.0, z}});
  return {};
}

Ref and_geq_equation_1(P z, P x1, P x2, P milp) {
  Ref y = binary(milp);
  milp::post_terms(milp, n::GREATER_THAN, {{1.0, y}, {1.0, z}, {-1.0, x1}});
  milp::post_row(milp, n::GREATER_THAN, 1.0, {{-1.0, y}, {1.0, z}, {-1.0, x2}});
  return {};
}

Ref and_geq_equation_2(P z, P x1, P x2, P milp) {
  Ref y = binary(milp);
  milp::post_terms(milp, n::GREATER_THAN, {{1.0, y}, {1.0, z}, {-1.0, x1}});
  milp::post_row(milp, n::GREATER_THAN, 1.0, {{-1.0, y}, {1.0, z}}, x2);
  return {};
}

// Equal values and NaN give the first argument, as `n2 if n2 < n1 else n1` would.
Ref and_(P n1, P n2) {
  return Ref::borrow(check(PyObject_RichCompareBool(n2, n1, Py_LT)) ? n2 : n1);
}

// z = max(x1, x2) for a number x2.
Ref or_equation_1(P z, P x1, P x2, P milp) {
  Ref y = binary(milp);
  milp::post_terms(milp, n::GREATER_THAN, {{1.0, z}, {-1.0, x1}});
  milp::post_terms(milp, n::GREATER_THAN, {{1.0, z}}, x2);
  milp::post_terms(milp, n::GREATER_THAN, {{1.0, x1}, {1.0, y}, {-1.0, z}});
  Ref constant = check(PyNumber_Add(new_float(1.0).get(), x2));
  ge(milp, expression_with(constant.get(), milp::term(-1.0, y), milp::term(-1.0, z)));
  return {};
}

// z >= every member, and z <= the member that the selectors name. The maximum of no member is 0.
Ref or_equation_2(P x, P z, P milp) {
  const Py_ssize_t members = size(x);
  if (members == 0) {
    milp::post_terms(milp, n::EQUAL, {{1.0, z}});
    return {};
  }
  const Py_ssize_t count = selector_count(members, true);
  for_each(x, [&](P xi) { milp::post_terms(milp, n::GREATER_THAN, {{1.0, z}, {-1.0, xi}}); });
  const std::vector<Ref> y = new_selectors(milp, count);
  Py_ssize_t i = 0;
  for_each(x, [&](P xi) {
    Ref exp = milp::expression_of_terms(milp::term(-1.0, z), milp::term(1.0, xi));
    add_selector_terms(exp.get(), i++, y);
    ge(milp, exp);
  });
  post_code_range(milp, members, y);
  return {};
}

// z = max(1 - x1, x2) for a number x2.
Ref or_negated_equation(P z, P x1, P x2, P milp) {
  Ref y = binary(milp);
  milp::post_row(milp, n::GREATER_THAN, -1.0, {{1.0, z}, {1.0, x1}});
  milp::post_terms(milp, n::GREATER_THAN, {{1.0, z}}, x2);
  milp::post_row(milp, n::GREATER_THAN, 1.0, {{-1.0, x1}, {1.0, y}, {-1.0, z}});
  Ref constant = check(PyNumber_Add(new_float(1.0).get(), x2));
  ge(milp, expression_with(constant.get(), milp::term(-1.0, y), milp::term(-1.0, z)));
  return {};
}

}  // namespace kb::solvers::zadeh
