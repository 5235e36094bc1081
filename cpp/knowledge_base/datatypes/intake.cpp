// Value restrictions enter here: the value is checked against the feature's type, feature
// functions that name a fuzzy number or a program variable become that object, and string
// values are collected for their later ranking.
#include "datatypes/datatypes.hpp"
#include "interfaces/concepts.hpp"
#include "interfaces/util.hpp"
#include "runtime/containers.hpp"

namespace kb::datatypes {

namespace {

Ref resolve_function(P self, P o) {
  Ref kind = call_method(o, n::get_type);
  if (equal(kind.get(), global_attr(n::FeatureFunctionType, n::ATOMIC).get())) {
    Ref name = str(o);
    Ref number = get_or_none(getattr(self, n::fuzzy_numbers).get(), name.get());
    if (!is_none(number)) return number;
    Ref m = milp::of(self);
    if (truth(call_method(m.get(), n::has_variable, name).get())) {
      return milp::get_variable(m.get(), name);
    }
  } else if (equal(kind.get(), global_attr(n::FeatureFunctionType, n::NUMBER).get())) {
    return call_method(o, n::get_number);
  }
  return Ref::borrow(o);
}

Ref lowered_text(P o) {
  return call_method(str(o).get(), n::lower);
}

void report_not_boolean(P o) {
  util::error(util::text("Error: Found '%S' instead of a boolean value.", o).get());
}

// Reports go on where Util.error lets them; the value becomes a truth value either way.
Ref boolean_value(P restriction_type, P o) {
  if (PyUnicode_Check(o)) report_not_boolean(o);
  Ref text = lowered_text(o);
  Ref true_text = new_str("true");
  if (!equal(text.get(), true_text.get()) && !equal(text.get(), new_str("false").get())) {
    report_not_boolean(o);
  }
  if (!equal(restriction_type, global_attr(n::RestrictionType, n::EXACT_VALUE).get())) {
    util::error(util::text("Error: Only = restrictions are allowed for boolean values.").get());
  }
  return Ref::borrow(equal(lowered_text(o).get(), true_text.get()) ? Py_True : Py_False);
}

bool fits_number_feature(P o) {
  return PyLong_Check(o) || PyFloat_Check(o) || is_a(o, n::FeatureFunction) ||
         is_a(o, n::TriangularFuzzyNumber);
}

// A number of a class of its own (numpy's, a fraction) as the int or float it stands for; the
// value itself otherwise.
Ref plain_number(P o) {
  if (PyLong_Check(o) || PyFloat_Check(o)) return Ref::borrow(o);
  Ref numbers = check(PyImport_ImportModule("numbers"));
  Ref integral = check(PyObject_GetAttrString(numbers.get(), "Integral"));
  if (check(PyObject_IsInstance(o, integral.get()))) return check(PyNumber_Index(o));
  Ref real = check(PyObject_GetAttrString(numbers.get(), "Real"));
  if (check(PyObject_IsInstance(o, real.get()))) return check(PyNumber_Float(o));
  // a decimal is a number but no real one to the numbers module: its float, as every other
  // entry point takes it (a NaN or an infinite one is then refused by name). A complex number,
  // of whatever class, is left as it is: numpy's single-precision one is no subclass of complex,
  // and its float drops the imaginary part.
  Ref number = check(PyObject_GetAttrString(numbers.get(), "Number"));
  Ref complex_number = check(PyObject_GetAttrString(numbers.get(), "Complex"));
  if (check(PyObject_IsInstance(o, number.get())) &&
      !check(PyObject_IsInstance(o, complex_number.get()))) {
    Ref as_float = Ref::steal(PyNumber_Float(o));
    if (as_float) return as_float;
    // a number with no float (TypeError) is not one of a number feature's values; any other
    // failure (a signalling NaN's ValueError, an interrupt, no memory) is the caller's to see
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw_error();
    PyErr_Clear();
  }
  return Ref::borrow(o);
}

Ref value_concept(P restriction_type, P f_name, P o) {
  P constructor = n::exact_value;
  if (equal(restriction_type, global_attr(n::RestrictionType, n::AT_MOST_VALUE).get())) {
    constructor = n::at_most_value;
  } else if (equal(restriction_type, global_attr(n::RestrictionType, n::AT_LEAST_VALUE).get())) {
    constructor = n::at_least_value;
  }
  return call(global_attr(n::ValueConcept, constructor).get(), f_name, o);
}

Ref bottom() {
  return call(global_attr(n::TruthConcept, n::get_bottom).get());
}

[[noreturn]] void refuse_unranked(P o, P f_name) {
  Ref message = util::text(
      "the string value %R of feature %S comes after the knowledge base ranked its strings", o,
      f_name);
  PyErr_SetObject(PyExc_ValueError, message.get());
  throw_error();
}

// The restriction on a string `text` given after the ranking of strings: its rank, which the
// program learns. A string that the ranking never saw has no place among the ranks (its
// neighbours hold no room for it): refused. Made with the string, which its text keeps (and a
// written knowledge base writes), and then given the rank, as the ranking does.
Ref ranked_string(P self, P restriction_type, P f_name, P text) {
  Ref rank = get_or_none(getattr(self, n::order).get(), text);
  if (is_none(rank)) refuse_unranked(text, f_name);
  learn_string(milp::of(self).get(), text, rank.get());
  Ref made = value_concept(restriction_type, f_name, text);
  setattr(made.get(), n::value, rank);
  return made;
}

}  // namespace

// A feature that the ranking of strings made an integer one.
bool is_former_string_feature(P feature) {
  PyObject* mark = nullptr;
  if (PyObject_GetOptionalAttr(feature, n::from_strings, &mark) < 0) throw_error();
  Ref from_strings = Ref::steal(mark);
  return from_strings.get() == Py_True;
}

Ref add_datatype_restriction(P self, P restriction_type, P o, P f_name) {
  Ref t = get_or_none(getattr(self, n::concrete_features).get(), f_name);
  if (is_none(t)) {
    util::error(util::text("Error: Concrete feature %S is not defined", f_name).get());
  }
  Ref value = is_a(o, n::FeatureFunction) ? resolve_function(self, o) : Ref::borrow(o);
  // Without a feature this fails as reading the type of an absent feature does.
  Ref t_type = call_method(t.get(), n::get_type);
  auto type_is = [&](P member) {
    return equal(t_type.get(), global_attr(n::ConcreteFeatureType, member).get());
  };
  const bool is_string = type_is(n::STRING);
  Ref pending = getattr(self, n::temp_string_list);
  if (is_string && is_none(pending) && PyUnicode_Check(value.get())) {
    // the strings of this knowledge base were ranked already
    return ranked_string(self, restriction_type, f_name, value.get());
  }
  if (!is_a(value.get(), n::Variable)) {
    if (is_string) {
      if (!PyUnicode_Check(value.get())) return bottom();
      append(pending.get(), value.get());
    } else if (type_is(n::INTEGER) && is_former_string_feature(t.get())) {
      // The values of a former string feature are still strings, its ranks only stand for them:
      // a string this knowledge base ranked is its rank, and any other value (a number, which
      // would be taken for the string of that rank) fits it no more than it did a string feature.
      if (!PyUnicode_Check(value.get())) return bottom();
      return ranked_string(self, restriction_type, f_name, value.get());
    } else if (type_is(n::INTEGER) || type_is(n::REAL)) {
      value = plain_number(value.get());
      if (!fits_number_feature(value.get())) return bottom();
    } else if (type_is(n::BOOLEAN)) {
      value = boolean_value(restriction_type, value.get());
    }
  }
  Ref made = value_concept(restriction_type, f_name, value.get());
  if (is_string) append(getattr(self, n::temp_string_concept_list).get(), made.get());
  return made;
}

// The whole assertion, complement and degree, is recorded under the feature's name.
Ref add_negated_datatype_restriction(P self, P ass) {
  (void)self;
  Ref a = call_method(ass, n::get_individual);
  Ref op = call_method(ass, n::get_concept);
  KB_ASSERT(is_a(op.get(), n::OperatorConcept) && concepts::type_is(op.get(), n::COMPLEMENT));
  Ref c = call_method(op.get(), n::get_atom);
  KB_ASSERT(is_a(c.get(), n::HasRoleInterface));
  Ref f_name = getattr(c.get(), n::role);
  call_method(a.get(), n::add_concrete_restriction, f_name, ass);
  return {};
}

}  // namespace kb::datatypes
