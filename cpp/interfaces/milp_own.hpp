// The knowledge base's direct road into the package's own MILPHelper. When the program is
// exactly that class, the commonest requests (a degree or edge variable, a posted row, the
// number of an assertion) are served here from the helper's own tables (keys, variables,
// owners, constraints), filled exactly as its Python methods fill them, without the method
// calls and the expression and term objects they walk. Each function returns empty (or false)
// before it changes anything whenever the helper itself must answer: another class, a table
// replaced by another kind of container, a name the program already holds (a collision, a
// variable brought in from another program), a form of request not handled here.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/blake2b.hpp"
#include "runtime/call.hpp"
#include "runtime/containers.hpp"
#include "runtime/globals.hpp"
#include "runtime/names.hpp"
#include "runtime/ops.hpp"

namespace kb::milp::own {

// The package's own classes, as the knowledge base module found them at its import. The road is
// taken only where the class in use is that very object, and the functions the road stands in
// for are the ones it had then: compared by identity, so that a replacement of any kind (a
// wrapper that copies the name, a subclass bound in the module's place, a method set on the
// class or on the instance) sends the request through the Python methods.
enum class OwnClass : std::uint8_t { Helper, Variable, Inequation, Term, Expression, Assertion };
inline constexpr std::size_t kOwnClasses = 6;

struct Captured {
  PyObject* cls = nullptr;   // a strong reference, kept for the process
  PyObject* init = nullptr;  // the __init__ and __new__ of its namespace then (may be null)
  PyObject* make = nullptr;
};

inline std::array<Captured, kOwnClasses>& captured() {
  static std::array<Captured, kOwnClasses> classes;
  return classes;
}

// The helper's functions the road stands in for, with the objects the class held then, and
// whether the class still holds them: cleared by a type watcher when the class changes,
// checked again at the next request.
struct HelperFunctions {
  PyObject* names = nullptr;      // frozenset of the names
  PyObject* functions = nullptr;  // name -> function at import
  bool verified = false;
  int type_watcher = -1;
  int dict_watcher = -1;
  PyObject* clean_dict = nullptr;  // borrowed: the instance dict last found without overrides
};

inline HelperFunctions& helper_functions() {
  static HelperFunctions h;
  return h;
}

// The entry `name` of the class's own namespace; null when it has none.
inline PyObject* own_entry(PyObject* name, PyObject* namespace_dict) {
  PyObject* found = PyDict_GetItemWithError(namespace_dict, name);
  if (!found && PyErr_Occurred()) throw_error();
  return found;
}

inline Ref class_namespace(PyObject* cls) {
  return check(PyType_GetDict(reinterpret_cast<PyTypeObject*>(cls)));
}

inline int on_helper_class_change(PyTypeObject* type) {
  HelperFunctions& h = helper_functions();
  if (reinterpret_cast<PyObject*>(type) == captured()[0].cls) h.verified = false;
  return 0;
}

inline int on_helper_dict_change(PyDict_WatchEvent event, PyObject* dict, PyObject* key,
                                 PyObject*) {
  HelperFunctions& h = helper_functions();
  if (dict != h.clean_dict) return 0;
  if (event == PyDict_EVENT_DEALLOCATED || event == PyDict_EVENT_CLEARED ||
      event == PyDict_EVENT_CLONED || !key || !h.names) {
    h.clean_dict = nullptr;
    return 0;
  }
  const int named = PySet_Contains(h.names, key);
  if (named != 0) h.clean_dict = nullptr;
  if (named < 0) PyErr_Clear();
  return 0;
}

// Takes the package's classes as the module namespace holds them now: called once, when the
// knowledge base module is made. `helper_module` is the helper's own module, whose Variable and
// Inequation its methods make.
inline void capture_own_classes(PyObject* helper, PyObject* helper_module, PyObject* term,
                                PyObject* expression, PyObject* assertion) {
  auto& classes = captured();
  if (classes[0].cls) return;
  Ref variable = getattr(helper_module, n::Variable);
  Ref inequation = getattr(helper_module, n::Inequation);
  PyObject* all[kOwnClasses] = {helper, variable.get(), inequation.get(),
                                term,   expression,     assertion};
  for (std::size_t i = 0; i < kOwnClasses; ++i) {
    Ref space = class_namespace(all[i]);
    classes[i].cls = Py_NewRef(all[i]);
    classes[i].init = Py_XNewRef(own_entry(n::dunder_init, space.get()));
    classes[i].make = Py_XNewRef(own_entry(n::dunder_new, space.get()));
  }
  HelperFunctions& h = helper_functions();
  Ref functions = check(PyDict_New());
  Ref space = class_namespace(helper);
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  Py_ssize_t pos = 0;
  while (PyDict_Next(space.get(), &pos, &key, &value)) {
    if (PyFunction_Check(value)) check(PyDict_SetItem(functions.get(), key, value));
  }
  h.names = check(PyFrozenSet_New(functions.get())).release();
  h.functions = functions.release();
  h.type_watcher = PyType_AddWatcher(on_helper_class_change);
  if (h.type_watcher < 0) throw_error();
  if (PyType_Watch(h.type_watcher, helper) < 0) throw_error();
  h.dict_watcher = PyDict_AddWatcher(on_helper_dict_change);
  if (h.dict_watcher < 0) throw_error();
}

// The class `name` as the helper's own module holds it now: the one its methods would make.
inline Ref helper_module_class(PyObject* name) {
  static PyObject* module = nullptr;  // held for the process, as the import system holds it
  if (!module) {
    module = check(PyImport_ImportModule("quorvant.vellix.milp.milp_helper")).release();
  }
  return getattr(module, name);
}

// Whether `current` is the captured class `which` with the __init__ and __new__ it had.
inline bool pristine(OwnClass which, PyObject* current) {
  const Captured& c = captured()[static_cast<std::size_t>(which)];
  if (!c.cls || current != c.cls) return false;
  Ref space = class_namespace(current);
  return own_entry(n::dunder_init, space.get()) == c.init &&
         own_entry(n::dunder_new, space.get()) == c.make;
}

// Whether the helper class still holds every function it held at import; looked at again only
// after the class has changed.
inline bool helper_class_verified() {
  HelperFunctions& h = helper_functions();
  if (h.verified) return true;
  PyObject* cls = captured()[0].cls;
  Ref space = class_namespace(cls);
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  Py_ssize_t pos = 0;
  while (PyDict_Next(h.functions, &pos, &key, &value)) {
    if (own_entry(key, space.get()) != value) return false;
  }
  // a look-up through the class arms the watcher again for the next change
  Ref probe = getattr(cls, n::get_variable);
  h.verified = true;
  return true;
}

// Whether the instance's own namespace replaces none of the helper's functions; a namespace
// found so is watched, and looked at again once it takes one of their names.
inline bool helper_instance_clean(PyObject* m) {
  HelperFunctions& h = helper_functions();
  Ref own = check(PyObject_GenericGetDict(m, nullptr));
  if (own.get() == h.clean_dict) return true;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  Py_ssize_t pos = 0;
  while (PyDict_Next(h.functions, &pos, &key, &value)) {
    if (check(PyDict_Contains(own.get(), key))) return false;
  }
  if (PyDict_Watch(h.dict_watcher, own.get()) < 0) throw_error();
  h.clean_dict = own.get();
  return true;
}

// A new instance of `cls` made as object.__new__ makes it, with the attributes its __init__
// would set, in that order; for a class whose __init__ only checks and stores its arguments.
inline Ref instance(PyObject* cls, std::initializer_list<std::pair<PyObject*, PyObject*>> attrs) {
  Ref no_args = check(PyTuple_New(0));
  Ref o =
      check(PyBaseObject_Type.tp_new(reinterpret_cast<PyTypeObject*>(cls), no_args.get(), nullptr));
  for (const auto& [name, value] : attrs) setattr(o.get(), name, value);
  return o;
}

// Whether `m` is exactly the package's MILPHelper, with every function it had at import, on the
// class and on the instance.
inline bool own_helper(PyObject* m) {
  const Captured& helper = captured()[0];
  if (!helper.cls || reinterpret_cast<PyObject*>(Py_TYPE(m)) != helper.cls) return false;
  return helper_class_verified() && helper_instance_clean(m);
}

inline bool exactly(PyObject* o, PyObject* class_name) {
  return reinterpret_cast<PyObject*>(Py_TYPE(o)) == global(class_name).get();
}

// The helper's attribute `name` when it is a plain dict; empty otherwise.
inline Ref plain_dict(PyObject* m, PyObject* name) {
  Ref d = getattr(m, name);
  return PyDict_CheckExact(d.get()) ? std::move(d) : Ref{};
}

// Names of the variables lately met, by the variable's address. A program holds each variable
// under its own name, so a remembered name is good for as long as the program still holds the
// variable under it (checked at every use). Reading the name attribute instead searches the
// variable's class hierarchy: the counter written on the class for every new variable keeps the
// interpreter from caching look-ups on it.
struct KnownName {
  PyObject* var = nullptr;   // borrowed: only compared, never used
  PyObject* name = nullptr;  // a strong reference
};
inline std::array<KnownName, 4096> known_names;

inline KnownName& known_slot(PyObject* var) noexcept {
  auto h = reinterpret_cast<std::uintptr_t>(var) >> 4;
  h ^= h >> 12;
  return known_names[h & (known_names.size() - 1)];
}

inline void remember_name(PyObject* var, PyObject* name) noexcept {
  KnownName& k = known_slot(var);
  Py_XSETREF(k.name, Py_NewRef(name));
  k.var = var;
}

// The remembered name of `var` if `variables` holds `var` under it; null otherwise.
inline PyObject* remembered_name(PyObject* variables, PyObject* var) {
  const KnownName& k = known_slot(var);
  if (k.var != var || !k.name) return nullptr;
  PyObject* held = PyDict_GetItemWithError(variables, k.name);
  if (!held && PyErr_Occurred()) throw_error();
  return held == var ? k.name : nullptr;
}

// var.name, remembered where the program holds the variable under it.
inline Ref name_of(PyObject* variables, PyObject* var) {
  if (PyObject* name = remembered_name(variables, var)) return Ref::borrow(name);
  return getattr(var, n::name);
}

// The variable registered under `key`, if any.
inline Ref keyed(PyObject* keys, PyObject* variables, PyObject* key) {
  PyObject* name = PyDict_GetItemWithError(keys, key);
  if (!name) {
    if (PyErr_Occurred()) throw_error();
    return {};
  }
  PyObject* var = PyDict_GetItemWithError(variables, name);
  if (!var && PyErr_Occurred()) throw_error();
  if (var) remember_name(var, name);
  return Ref::borrow(var);
}

// MILPHelper._make for a name the program does not hold yet: a variable of `type` numbered
// from the process-wide counter, registered under its name.
// `unit`: whether `type` is binary or semi-continuous, a variable in [0, 1].
inline Ref make(PyObject* m, PyObject* variables, PyObject* name, PyObject* type, bool unit) {
  Ref cls = helper_module_class(n::Variable);
  Ref number = getattr(cls.get(), n::VARIABLE_NUMBER);
  Ref one = new_int(1);
  Ref next = check(PyNumber_Add(number.get(), one.get()));
  setattr(cls.get(), n::VARIABLE_NUMBER, next);
  Ref highest = getattr(m, n::max_number);
  if (check(PyObject_RichCompareBool(number.get(), highest.get(), Py_GT))) {
    setattr(m, n::max_number, number);
  }
  Ref var;
  if (pristine(OwnClass::Variable, cls.get())) {
    // a binary or semi-continuous variable lies in [0, 1], any other is unbounded
    Ref lower = new_float(unit ? 0.0 : -Py_HUGE_VAL);
    Ref upper = new_float(unit ? 1.0 : Py_HUGE_VAL);
    var = instance(cls.get(), {{n::name, name},
                               {n::type, type},
                               {n::number, number.get()},
                               {n::datatype_filler, Py_False},
                               {n::lower, lower.get()},
                               {n::upper, upper.get()}});
  } else {
    var = call(cls.get(), name, type, number);
  }
  dict_set(variables, name, var.get());
  remember_name(var.get(), name);
  return var;
}

// get_new_variable(type): a fresh variable named "_y:<n>", n the counter's value or the first
// number above it whose name the program does not hold. The helper counts on where the numbers
// leave the range of long long (a counter that a stored program raised so far).
inline Ref new_variable(PyObject* m, PyObject* type) {
  if (!own_helper(m) || !is_a(type, n::VariableType)) return {};
  Ref variables = plain_dict(m, n::variables);
  Ref cls = helper_module_class(n::Variable);
  Ref number = getattr(cls.get(), n::VARIABLE_NUMBER);
  if (!variables || !PyLong_CheckExact(number.get())) return {};
  int overflow = 0;
  long long k = PyLong_AsLongLongAndOverflow(number.get(), &overflow);
  if (overflow != 0) return {};
  if (k == -1 && PyErr_Occurred()) throw_error();
  Ref name;
  while (true) {
    name = check(PyUnicode_FromFormat("_y:%lld", k));
    if (!check(PyDict_Contains(variables.get(), name.get()))) break;
    if (k == std::numeric_limits<long long>::max()) return {};
    ++k;
    answer_signals();
  }
  Ref held = check(PyLong_FromLongLong(k));
  setattr(cls.get(), n::VARIABLE_NUMBER, held);
  const bool unit = type == global_attr(n::VariableType, n::BINARY).get() ||
                    type == global_attr(n::VariableType, n::SEMI_CONTINUOUS).get();
  return make(m, variables.get(), name.get(), type, unit);
}

// A new variable named `name` for a key not seen before, owned by (kind, text) and binary when
// `text` is declared crisp in the helper's set `crisp`: MILPHelper._keyed and _make, with the
// owner that _degree and _edge record.
inline Ref make_keyed(PyObject* m, PyObject* keys, PyObject* variables, PyObject* key,
                      PyObject* name, PyObject* kind, PyObject* text, PyObject* crisp) {
  Ref unkeyed = getattr(m, n::unkeyed);
  Ref owners = plain_dict(m, n::owners);
  Ref crisp_set = getattr(m, crisp);
  if (!owners || !PySet_CheckExact(unkeyed.get()) || !PyAnySet_CheckExact(crisp_set.get()))
    return {};
  if (check(PySet_Contains(unkeyed.get(), name)) || check(PyDict_Contains(variables, name))) {
    return {};
  }
  const bool is_crisp = check(PySet_Contains(crisp_set.get(), text));
  Ref type = global_attr(n::VariableType, is_crisp ? n::BINARY : n::SEMI_CONTINUOUS);
  Ref var = make(m, variables, name, type.get(), true);
  dict_set(keys, key, name);
  Ref owner = check(PyTuple_Pack(2, kind, text));
  dict_set(owners.get(), name, owner.get());
  return var;
}

// x(a:C) for the texts of an individual and a concept: MILPHelper._degree.
inline Ref degree(PyObject* m, const Ref& a, const Ref& c) {
  if (!PyUnicode_CheckExact(a.get()) || !PyUnicode_CheckExact(c.get())) return {};
  Ref keys = plain_dict(m, n::keys);
  Ref variables = plain_dict(m, n::variables);
  if (!keys || !variables) return {};
  Ref key = check(PyTuple_Pack(3, n::deg, a.get(), c.get()));
  if (Ref var = keyed(keys.get(), variables.get(), key.get())) return var;
  Ref name = check(PyUnicode_FromFormat("%U:%U", a.get(), c.get()));
  return make_keyed(m, keys.get(), variables.get(), key.get(), name.get(), n::concept_kind, c.get(),
                    n::crisp_concepts);
}

// x((a, b):r) for the texts of two individuals and a role name: MILPHelper._edge.
inline Ref edge(PyObject* m, const Ref& a, const Ref& b, PyObject* role) {
  if (!PyUnicode_CheckExact(a.get()) || !PyUnicode_CheckExact(b.get()) ||
      !PyUnicode_CheckExact(role)) {
    return {};
  }
  Ref keys = plain_dict(m, n::keys);
  Ref variables = plain_dict(m, n::variables);
  if (!keys || !variables) return {};
  Ref key = check(PyTuple_Pack(4, n::edge, a.get(), b.get(), role));
  if (Ref var = keyed(keys.get(), variables.get(), key.get())) return var;
  Ref name = check(PyUnicode_FromFormat("(%U,%U):%U", a.get(), b.get(), role));
  return make_keyed(m, keys.get(), variables.get(), key.get(), name.get(), n::role, role,
                    n::crisp_roles);
}

inline bool individual_or_name(PyObject* o) {
  return PyUnicode_Check(o) || is_a(o, n::Individual);
}

// get_variable(key...) for an assertion, a relation, (a, C) with a concept and (a, b, role).
inline Ref variable(PyObject* m, std::span<PyObject* const> key) {
  if (!own_helper(m)) return {};
  if (key.size() == 1) {
    PyObject* first = key[0];
    if (is_a(first, n::Assertion)) {
      Ref a = call_method(first, n::get_individual);
      Ref c = call_method(first, n::get_concept);
      return degree(m, str(a.get()), str(c.get()));
    }
    if (is_a(first, n::Relation)) {
      Ref a = call_method(first, n::get_subject_individual);
      Ref b = call_method(first, n::get_object_individual);
      Ref role = call_method(first, n::get_role_name);
      return edge(m, str(a.get()), str(b.get()), role.get());
    }
    return {};
  }
  if (key.size() == 2) {
    if (!individual_or_name(key[0])) return {};
    if (is_a(key[1], n::Concept)) return degree(m, str(key[0]), str(key[1]));
    // a restriction stored on an individual shares the variable of its concept
    if (is_a(key[1], n::Restriction)) {
      return degree(m, str(key[0]), call_method(key[1], n::get_name_without_degree));
    }
    return {};
  }
  if (key.size() == 3 && PyUnicode_CheckExact(key[2]) && individual_or_name(key[0]) &&
      individual_or_name(key[1])) {
    return edge(m, str(key[0]), str(key[1]), key[2]);
  }
  return {};
}

// 0.0, made once for the process: the right side of a row posted without one, and the constant
// of an expression made without one.
inline PyObject* zero_float() {
  static PyObject* const zero = check(PyFloat_FromDouble(0.0)).release();
  return zero;
}

// A row being posted: constant + sum(coefficient * name) <type> 0, the names already held by
// the program, the coefficients the objects the caller gave.
struct Row {
  Ref constant;
  std::vector<Ref> names;
  std::vector<Ref> coefficients;
};

// The name of `var` when the program holds a variable of that name; empty otherwise (the
// helper then adopts a variable of another program).
inline Ref held_name(PyObject* variables, PyObject* var) {
  if (PyObject* name = remembered_name(variables, var)) return Ref::borrow(name);
  Ref name = getattr(var, n::name);
  if (!PyUnicode_CheckExact(name.get()) || !check(PyDict_Contains(variables, name.get()))) {
    return {};
  }
  return name;
}

// Moves the right side to the left as MILPHelper._post_with_right does: a number or a numeric
// degree into the constant, a degree variable as a term with coefficient -1. False for any
// other right side.
inline bool move_right(PyObject* variables, Row& row, PyObject* right) {
  // c - (+0.0) is c itself for every float c (-0.0, infinities and NaN included)
  if (PyFloat_CheckExact(right) && PyFloat_AS_DOUBLE(right) == 0.0 &&
      !std::signbit(PyFloat_AS_DOUBLE(right)) && PyFloat_CheckExact(row.constant.get())) {
    return true;
  }
  if (PyLong_Check(right) || PyFloat_Check(right)) {
    row.constant = check(PyNumber_Subtract(row.constant.get(), right));
    return true;
  }
  if (exactly(right, n::DegreeNumeric)) {
    Ref value = getattr(right, n::value);
    row.constant = check(PyNumber_Subtract(row.constant.get(), value.get()));
    return true;
  }
  if (exactly(right, n::DegreeVariable)) {
    Ref var = getattr(right, n::variable);
    if (!exactly(var.get(), n::Variable)) return false;
    Ref name = held_name(variables, var.get());
    if (!name) return false;
    row.names.push_back(std::move(name));
    row.coefficients.push_back(new_float(-1.0));
    return true;
  }
  return false;
}

// Appends Inequation(constant, names, coefficients, type) to the program's rows.
inline void store(PyObject* constraints, Row& row, PyObject* type) {
  const auto count = static_cast<Py_ssize_t>(row.names.size());
  Ref names = check(PyTuple_New(count));
  Ref coefficients = check(PyTuple_New(count));
  for (Py_ssize_t i = 0; i < count; ++i) {
    PyTuple_SET_ITEM(names.get(), i, row.names[i].release());
    PyTuple_SET_ITEM(coefficients.get(), i, row.coefficients[i].release());
  }
  Ref cls = helper_module_class(n::Inequation);
  Ref inequation = pristine(OwnClass::Inequation, cls.get())
                       ? instance(cls.get(), {{n::constant, row.constant.get()},
                                              {n::names, names.get()},
                                              {n::coefficients, coefficients.get()},
                                              {n::type, type}})
                       : call(cls.get(), row.constant, names, coefficients, type);
  check(PyList_Append(constraints, inequation.get()));
}

// add_new_constraint(assertion[, degree]): x(assertion) >= its lower limit or the degree.
inline bool post_assertion(PyObject* m, PyObject* variables, PyObject* constraints,
                           std::span<PyObject* const> args) {
  Ref var = variable(m, args.first(1));
  if (!var) return false;
  Ref bound = args.size() == 1 ? call_method(args[0], n::get_lower_limit) : Ref::borrow(args[1]);
  Ref name = name_of(variables, var.get());
  if (args.size() == 1 && is_a(bound.get(), n::DegreeVariable)) {
    Ref own = getattr(bound.get(), n::variable);
    Ref bound_name = getattr(own.get(), n::name);
    if (check(PyObject_RichCompareBool(bound_name.get(), name.get(), Py_EQ))) return true;
  }
  Row row{new_float(0.0), {}, {}};
  row.names.push_back(std::move(name));
  row.coefficients.push_back(new_float(1.0));
  if (!move_right(variables, row, bound.get())) return false;
  store(constraints, row, global_attr(n::InequalityType, n::GREATER_THAN).get());
  return true;
}

// add_new_constraint(expression, type[, right side]).
inline bool post_expression(PyObject* variables, PyObject* constraints,
                            std::span<PyObject* const> args) {
  PyObject* type = args[1];
  if (!is_a(type, n::InequalityType)) return false;
  Ref terms = getattr(args[0], n::terms);
  if (!PyList_CheckExact(terms.get())) return false;
  Row row{getattr(args[0], n::constant), {}, {}};
  const Py_ssize_t count = PyList_GET_SIZE(terms.get());
  row.names.reserve(static_cast<std::size_t>(count) + 1);
  row.coefficients.reserve(static_cast<std::size_t>(count) + 1);
  Ref term_class = global(n::Term);
  for (Py_ssize_t i = 0; i < count; ++i) {
    PyObject* term = PyList_GET_ITEM(terms.get(), i);
    if (reinterpret_cast<PyObject*>(Py_TYPE(term)) != term_class.get()) return false;
    Ref var = getattr(term, n::variable);
    Ref name = held_name(variables, var.get());
    if (!name) return false;
    row.names.push_back(std::move(name));
    row.coefficients.push_back(getattr(term, n::coefficient));
  }
  if (!move_right(variables, row, args.size() == 3 ? args[2] : zero_float())) return false;
  store(constraints, row, type);
  return true;
}

// One term of a row given directly: its coefficient and its variable (borrowed).
struct Coef {
  double c;
  PyObject* v;
  Coef(double coefficient, PyObject* variable) : c(coefficient), v(variable) {}
  Coef(double coefficient, const Ref& variable) : c(coefficient), v(variable.get()) {}
};

// The row constant + sum(c * v) <type> right (0 when `right` is null), posted as
// add_new_constraint posts Expression(constant, Term(c, v), ...), without making the term and
// expression objects (no one else sees them); `constant` is the expression's constant as the
// caller would pass it. False, with nothing posted, where the helper or the classes of terms and
// expressions are not the package's own, or a variable is not held.
inline bool post_terms(PyObject* m, PyObject* type, PyObject* constant, std::span<const Coef> terms,
                       PyObject* right) {
  if (!own_helper(m)) return false;
  Ref term_class = global(n::Term);
  Ref expression_class = global(n::Expression);
  if (!pristine(OwnClass::Term, term_class.get()) ||
      !pristine(OwnClass::Expression, expression_class.get())) {
    return false;
  }
  Ref variables = plain_dict(m, n::variables);
  Ref constraints = getattr(m, n::constraints);
  if (!variables || !PyList_CheckExact(constraints.get())) return false;
  Row row{Ref::borrow(constant), {}, {}};
  row.names.reserve(terms.size() + 1);
  row.coefficients.reserve(terms.size() + 1);
  for (const Coef& t : terms) {
    if (!exactly(t.v, n::Variable)) return false;
    Ref name = held_name(variables.get(), t.v);
    if (!name) return false;
    row.names.push_back(std::move(name));
    row.coefficients.push_back(new_float(t.c));
  }
  if (!move_right(variables.get(), row, right ? right : zero_float())) return false;
  store(constraints.get(), row, type);
  return true;
}

// add_new_constraint(args...) for an assertion with or without a degree and for an expression
// with a type and an optional right side; false where the helper must post it itself.
inline bool post(PyObject* m, std::span<PyObject* const> args) {
  if (args.empty() || !own_helper(m)) return false;
  Ref variables = plain_dict(m, n::variables);
  Ref constraints = getattr(m, n::constraints);
  if (!variables || !PyList_CheckExact(constraints.get())) return false;
  if (args.size() <= 2 && is_a(args[0], n::Assertion)) {
    return post_assertion(m, variables.get(), constraints.get(), args);
  }
  if ((args.size() == 2 || args.size() == 3) && exactly(args[0], n::Expression)) {
    return post_expression(variables.get(), constraints.get(), args);
  }
  return false;
}

// The digest of "<length>:<individual>:<concept>" read as a big-endian number.
inline Ref digest_number(PyObject* a, PyObject* c) {
  Py_ssize_t a_size = 0;
  Py_ssize_t c_size = 0;
  const char* a_text = PyUnicode_AsUTF8AndSize(a, &a_size);
  if (!a_text) throw_error();
  const char* c_text = PyUnicode_AsUTF8AndSize(c, &c_size);
  if (!c_text) throw_error();
  std::string text = std::to_string(PyUnicode_GetLength(a));
  text += ':';
  text.append(a_text, static_cast<std::size_t>(a_size));
  text += ':';
  text.append(c_text, static_cast<std::size_t>(c_size));
  return check(PyLong_FromUnsignedLongLong(blake2b_64(text.data(), text.size())));
}

// get_number_for_assertion(ass): the 8-byte BLAKE2b digest of "<length>:<individual>:<concept>"
// (the individual's length in characters, the text in UTF-8), read as a big-endian number, as
// the helper computes it. The number depends on the two texts alone, and one assertion is asked
// for several times (when it is added, visited and marked): numbers already computed are
// remembered, a bounded number of them, forgotten all at once when the table is full.
inline Ref number_for_assertion(PyObject* m, PyObject* ass) {
  if (!own_helper(m) || !is_a(ass, n::Assertion)) return {};
  Ref a = str(call_method(ass, n::get_individual).get());
  Ref c = str(call_method(ass, n::get_concept).get());
  static PyObject* known = nullptr;  // (individual text, concept text) -> number, for the process
  constexpr Py_ssize_t kKnownLimit = Py_ssize_t{1} << 16;
  if (!known) known = check(PyDict_New()).release();
  if (!PyUnicode_CheckExact(a.get()) || !PyUnicode_CheckExact(c.get())) return {};
  Ref key = check(PyTuple_Pack(2, a.get(), c.get()));
  PyObject* found = PyDict_GetItemWithError(known, key.get());
  if (found) return Ref::borrow(found);
  if (PyErr_Occurred()) throw_error();
  if (PyDict_GET_SIZE(known) >= kKnownLimit) PyDict_Clear(known);
  Ref number = digest_number(a.get(), c.get());
  dict_set(known, key.get(), number.get());
  return number;
}

// Term(coefficient, variable) for a variable of the package's own class; empty otherwise.
inline Ref term(PyObject* cls, PyObject* coefficient, PyObject* variable) {
  if (!exactly(variable, n::Variable) || !pristine(OwnClass::Term, cls)) {
    return {};
  }
  return instance(cls, {{n::coefficient, coefficient}, {n::variable, variable}});
}

// Expression(constant, term, ...) for terms of the package's own class; empty otherwise.
inline Ref expression(PyObject* cls, PyObject* constant, std::span<PyObject* const> terms) {
  if (!pristine(OwnClass::Expression, cls)) return {};
  for (PyObject* t : terms) {
    if (!exactly(t, n::Term)) return {};
  }
  Ref list = check(PyList_New(static_cast<Py_ssize_t>(terms.size())));
  for (std::size_t i = 0; i < terms.size(); ++i) {
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), Ref::borrow(terms[i]).release());
  }
  return instance(cls, {{n::constant, constant}, {n::terms, list.get()}});
}

}  // namespace kb::milp::own
