#include "runtime/accessors.hpp"

#include <array>
#include <cstdint>

#include "runtime/globals.hpp"
#include "runtime/names.hpp"
#include "runtime/ops.hpp"
#include "runtime/slots.hpp"
#include "runtime/step_memo.hpp"

namespace kb::accessors {

namespace {

// What a getter's body gives: an attribute of `self`, whether that attribute equals 0, or a
// constant.
enum class Gives : unsigned char { Attribute, EqualsZero, True, False };

// How the object's own namespace is asked whether it holds the method's name: as a dict, or
// through the method as Python reads it, for objects that are many and keep no dict of their
// own until asked for one (individuals, concepts).
enum class Asks : unsigned char { Dict, Method };

struct Accessor {
  PyObject* const* cls;     // the module global naming the class that defines it
  PyObject* const* method;  // `__str__` or the getter's name
  PyObject* const* attr;    // the attribute its body reads on `self`, or null
  PyObject* const* then;    // an attribute its body reads on that in turn, or null
  Gives gives = Gives::Attribute;
  Asks asks = Asks::Dict;
  PyObject* function = nullptr;  // strong references, kept for the process
  PyObject* code = nullptr;
};

// Each body here is `return self.<attr>`, `return self.<attr>.<then>`, `return self.<attr> == 0`
// or `return True` (False); but for Individual.add_concept, whose body is
// `self.label.setdefault(str(concept), concept)`.
std::array<Accessor, 25> g_accessors = {{
    {&n::Concept, &n::dunder_str, &n::name, nullptr},
    {&n::Individual, &n::dunder_str, &n::name, nullptr},
    {&n::Individual, &n::add_concept, &n::label, nullptr},
    {&n::Assertion, &n::get_individual, &n::individual, nullptr},
    {&n::Assertion, &n::get_concept, &n::concept_kind, nullptr},
    {&n::Assertion, &n::get_lower_limit, &n::degree, nullptr},
    {&n::Assertion, &n::get_type, &n::concept_kind, &n::type},
    {&n::Relation, &n::get_role_name, &n::role_name, nullptr},
    {&n::Relation, &n::get_subject_individual, &n::subject, nullptr},
    {&n::Relation, &n::get_object_individual, &n::object, nullptr},
    {&n::Relation, &n::get_degree, &n::degree, nullptr},
    {&n::Restriction, &n::get_role_name, &n::role_name, nullptr},
    {&n::Restriction, &n::get_concept, &n::concept_kind, nullptr},
    {&n::Restriction, &n::get_degree, &n::degree, nullptr},
    {&n::Individual, &n::is_blockable, nullptr, nullptr, Gives::False, Asks::Method},
    {&n::CreatedIndividual, &n::is_blockable, nullptr, nullptr, Gives::True, Asks::Method},
    {&n::Degree, &n::is_numeric, nullptr, nullptr, Gives::False},
    {&n::DegreeNumeric, &n::is_numeric, nullptr, nullptr, Gives::True},
    {&n::DegreeNumeric, &n::get_numerical_value, &n::value, nullptr},
    {&n::DegreeNumeric, &n::is_number_zero, &n::value, nullptr, Gives::EqualsZero},
    {&n::DegreeVariable, &n::get_variable, &n::variable, nullptr},
    {&n::PrimitiveConceptDefinition, &n::get_definition, &n::definition, nullptr},
    {&n::PrimitiveConceptDefinition, &n::get_type, &n::type, nullptr},
    {&n::PrimitiveConceptDefinition, &n::get_degree, &n::degree, nullptr},
    {&n::Concept, &n::is_complemented_atomic, nullptr, nullptr, Gives::False, Asks::Method},
}};

// The methods above that take no argument but `self`: the getters.
bool is_getter_accessor(const Accessor& a) {
  return *a.method != n::dunder_str && *a.method != n::add_concept;
}

// The slot through which str() calls `__str__` for classes written in Python.
reprfunc g_str_slot = nullptr;

// The accessor named `method` that `f` is, whatever its code now; null when none is.
const Accessor* accessor_of(PyObject* f, PyObject* method) noexcept {
  if (!f) return nullptr;
  for (const Accessor& a : g_accessors) {
    if (a.function == f && *a.method == method) return &a;
  }
  return nullptr;
}

// What a class holds for a name read through one of its instances, remembered per class and name
// until the epoch moves (the class or one of its bases changes). A class is remembered only while
// the interpreter will tell of its next change, and is held so that its address keeps naming it.
struct Seen {
  PyTypeObject* type = nullptr;        // strong reference
  PyObject* method = nullptr;          // interned
  const Accessor* accessor = nullptr;  // the one the class reaches; null: none of ours
  // what the class holds under the attribute the body reads (borrowed: the class tells of a
  // change before it lets go); whether it is a data descriptor is asked at each use, since its
  // own class can change without telling
  PyObject* attr_entry = nullptr;
  std::uint64_t epoch = 0;
};

constexpr unsigned kSeenBits = 10;
constexpr std::size_t kSeen = std::size_t{1} << kSeenBits;
std::array<Seen, kSeen> g_seen;

Seen* slot_for(PyTypeObject* type, PyObject* method) noexcept {
  const std::size_t h = first_slot<kSeenBits>(type, method);
  for (std::size_t probe = 0; probe < kSeen; ++probe) {
    Seen& s = g_seen[(h + probe) & (kSeen - 1)];
    if ((s.type == type && s.method == method) || s.type == nullptr) return &s;
  }
  return nullptr;
}

bool is_data_descriptor(PyObject* entry) noexcept {
  return entry && Py_TYPE(entry)->tp_descr_set;
}

// Stamped with the epoch read before the look-ups: a class that Python code run by them changes
// (a key of a class of its own compared with the name) leaves the answer out of date at once.
Seen look_up(PyTypeObject* type, PyObject* method) {
  const std::uint64_t before = epoch();
  Seen fresh{type, method, accessor_of(class_entry(type, method), method), nullptr, before};
  if (fresh.accessor && fresh.accessor->attr) {
    fresh.attr_entry = class_entry(type, *fresh.accessor->attr);
  }
  return fresh;
}

// The accessor that `seen` remembers, where its function still runs the code it had; whether a
// data descriptor stands for the attribute it reads is asked at each use. The function's code
// is looked at each time: it can be replaced without a change to any class.
const Accessor* still_standing(const Seen& seen, bool& data_attr) noexcept {
  const Accessor* a = seen.accessor;
  if (!a || PyFunction_GET_CODE(a->function) != a->code) return nullptr;
  data_attr = is_data_descriptor(seen.attr_entry);
  return a;
}

[[gnu::noinline]] const Accessor* stand_in_looked_up(PyTypeObject* type, PyObject* method,
                                                     bool& data_attr) {
  Seen* slot = slot_for(type, method);
  Seen fresh;
  const Seen* seen = slot;
  if (!slot || slot->type != type || slot->method != method || slot->epoch != epoch()) {
    // watched before it is looked up, so that a change made meanwhile moves the epoch
    const bool watched = watch_class(type);
    fresh = look_up(type, method);
    if (fresh.epoch != epoch()) return nullptr;  // changed meanwhile: Python answers this once
    seen = &fresh;
    // taken again: the look-up's Python code may have filled the slot found before it
    slot = slot_for(type, method);
    if (slot && watched) {
      if (!slot->type) Py_INCREF(type);  // the slot's reference, kept for the process
      *slot = fresh;
      seen = slot;
    }
  }
  return still_standing(*seen, data_attr);
}

// The accessor whose body stands in for `method` on instances of `type`, with whether a data
// descriptor stands for the attribute it reads; null where Python must call. The pair's first
// slot answers most requests at once.
inline const Accessor* stand_in(PyTypeObject* type, PyObject* method, bool& data_attr) {
  const Seen& first = g_seen[first_slot<kSeenBits>(type, method)];
  if (first.type == type && first.method == method && first.epoch == epoch()) {
    return still_standing(first, data_attr);
  }
  return stand_in_looked_up(type, method, data_attr);
}

// A namespace of this many entries or fewer is read in one pass: the few attributes of an
// assertion, a relation, a restriction or a degree.
constexpr Py_ssize_t kFewEntries = 8;

// One pass over a small namespace: whether it tells without a look-up that no entry is named
// `method` (every other name interned, so that a name differs from it by its address), with the
// value under `attr` (interned too; null where there is none). No Python code runs meanwhile:
// keys are only compared by address.
bool scan(PyObject* own, PyObject* method, PyObject* attr, PyObject*& found) noexcept {
  Py_ssize_t pos = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  // as many steps as entries: the step past the last is not taken
  for (Py_ssize_t left = PyDict_GET_SIZE(own); left > 0 && PyDict_Next(own, &pos, &key, &value);
       --left) {
    if (key == attr) {
      found = value;
    } else if (key == method || !PyUnicode_CheckExact(key) || !PyUnicode_CHECK_INTERNED(key)) {
      return false;  // the method's name, or a name that may be equal to it: looked up
    }
  }
  return true;
}

bool is_constant(const Accessor& a) noexcept {
  return a.gives >= Gives::True;  // True and False come last
}

// `value == 0`, compared as Python compares: the value's own comparison answers.
[[gnu::noinline]] Ref equals_zero(const Ref& value) {
  Ref zero = check(PyLong_FromLong(0));
  return check(PyObject_RichCompare(value.get(), zero.get(), Py_EQ));
}

}  // namespace

std::array<PyObject*, detail::kGetterSlots> detail::g_getters{};

void capture() {
  for (Accessor& a : g_accessors) {
    if (a.function) continue;
    Ref cls = global(*a.cls);
    if (!PyType_Check(cls.get())) continue;
    Ref space = check(PyType_GetDict(reinterpret_cast<PyTypeObject*>(cls.get())));
    PyObject* f = PyDict_GetItemWithError(space.get(), *a.method);
    if (!f && PyErr_Occurred()) throw_error();
    if (!f || !PyFunction_Check(f)) continue;  // nothing to stand in for
    a.function = Py_NewRef(f);
    a.code = Py_NewRef(PyFunction_GET_CODE(f));
    if (*a.method == n::dunder_str) {
      g_str_slot = reinterpret_cast<PyTypeObject*>(cls.get())->tp_str;
      continue;
    }
    if (!is_getter_accessor(a)) continue;
    for (std::size_t k = first_slot<detail::kGetterBits>(*a.method);; ++k) {
      PyObject*& slot = detail::g_getters[k & (detail::kGetterSlots - 1)];
      if (slot == nullptr || slot == *a.method) {
        slot = *a.method;
        break;
      }
    }
  }
}

Ref text(PyObject* o) {
  PyTypeObject* type = Py_TYPE(o);
  if (!g_str_slot || type->tp_str != g_str_slot) return {};
  bool data_attr = false;
  const Accessor* a = stand_in(type, n::dunder_str, data_attr);
  if (!a) return {};
  if (PyObject* kept = step_memo::text(o)) return Ref::borrow(kept);
  const step_memo::Before before = step_memo::before(o);
  Ref value = check(PyObject_GetAttr(o, *a->attr));
  if (!PyUnicode_Check(value.get())) {
    PyErr_Format(PyExc_TypeError, "__str__ returned non-string (type %.200s)",
                 Py_TYPE(value.get())->tp_name);
    throw_error();
  }
  step_memo::keep_text(o, value.get(), before);
  return value;
}

Ref get(PyObject* o, PyObject* method) {
  PyTypeObject* type = Py_TYPE(o);
  // the instance's namespace is read below as generic attribute access reads it
  if (type->tp_getattro != PyObject_GenericGetAttr ||
      !PyType_HasFeature(type, Py_TPFLAGS_MANAGED_DICT)) {
    return {};
  }
  bool data_attr = false;
  const Accessor* a = stand_in(type, method, data_attr);
  if (!a) return {};
  if (a->asks == Asks::Method) {
    Ref bound = check(PyObject_GenericGetAttr(o, method));
    if (!PyMethod_Check(bound.get()) || PyMethod_GET_FUNCTION(bound.get()) != a->function ||
        PyMethod_GET_SELF(bound.get()) != o) {
      return {};
    }
    return Ref::borrow(a->gives == Gives::True ? Py_True : Py_False);
  }
  // where the namespace holds the method's name, that attribute is what `o.method` reaches
  Ref own = check(PyObject_GenericGetDict(o, nullptr));
  if (PyDict_CheckExact(own.get()) && PyDict_GET_SIZE(own.get()) <= kFewEntries) {
    PyObject* found = nullptr;
    if (scan(own.get(), method, a->attr ? *a->attr : nullptr, found)) {
      if (is_constant(*a)) return Ref::borrow(a->gives == Gives::True ? Py_True : Py_False);
      Ref value = found && !data_attr ? Ref::borrow(found) : check(PyObject_GetAttr(o, *a->attr));
      if (a->gives == Gives::EqualsZero) return equals_zero(value);
      if (!a->then) return value;
      return check(PyObject_GetAttr(value.get(), *a->then));
    }
  }
  const std::uint64_t before = epoch();
  if (!PyDict_Check(own.get()) || check(PyDict_Contains(own.get(), method))) return {};
  if (epoch() != before) {
    // Python code ran in the look-up (a key of a class of its own) and changed a class: the
    // function found before it is the one called, as Python calls it, and what its body reads
    // is read as the body reads it
    if (PyFunction_GET_CODE(a->function) != a->code) {
      return check(PyObject_CallOneArg(a->function, o));
    }
    data_attr = true;
  }
  if (is_constant(*a)) {
    return Ref::borrow(a->gives == Gives::True ? Py_True : Py_False);
  }
  // self.<attr>, read as the body reads it
  Ref value;
  PyObject* found = nullptr;
  if (!data_attr && check(PyDict_GetItemRef(own.get(), *a->attr, &found))) {
    value = Ref::steal(found);
  } else {
    value = check(PyObject_GetAttr(o, *a->attr));
  }
  if (a->gives == Gives::EqualsZero) return equals_zero(value);
  if (!a->then) return value;
  return check(PyObject_GetAttr(value.get(), *a->then));
}

namespace {

// Whether the body of `add_concept` (`a`) finds the builtin str: its module rebinds none.
bool finds_str(const Accessor& a) {
  static std::uint64_t checked = 0;
  if (checked == epoch()) return true;
  // read before the look-ups, which can run Python code (a key of a class of its own among the
  // builtins) that binds the name in the module already looked at
  const std::uint64_t before = epoch();
  const bool found = finds_builtin(PyFunction_GET_GLOBALS(a.function), "str",
                                   reinterpret_cast<PyObject*>(&PyUnicode_Type)) &&
                     epoch() == before;
  checked = found ? before : 0;
  return found;
}

}  // namespace

bool add_concept(PyObject* ind, PyObject* c) {
  PyTypeObject* type = Py_TYPE(ind);
  if (type->tp_getattro != PyObject_GenericGetAttr) return false;
  bool data_attr = false;
  const Accessor* a = stand_in(type, n::add_concept, data_attr);
  // The method is read as Python reads it, and so is the label: reading the individual's
  // namespace as a dict would give each individual a dict object of its own.
  if (!a || !finds_str(*a)) return false;
  Ref bound = check(PyObject_GenericGetAttr(ind, n::add_concept));
  if (!PyMethod_Check(bound.get()) || PyMethod_GET_FUNCTION(bound.get()) != a->function ||
      PyMethod_GET_SELF(bound.get()) != ind) {
    return false;
  }
  Ref label = check(PyObject_GenericGetAttr(ind, *a->attr));
  if (PyDict_CheckExact(label.get())) {
    check(PyDict_SetDefaultRef(label.get(), str(c).get(), c, nullptr));
    return true;
  }
  Ref setdefault = check(PyObject_GetAttr(label.get(), n::setdefault));
  Ref text = str(c);
  PyObject* args[] = {text.get(), c};
  check(PyObject_Vectorcall(setdefault.get(), args, 2, nullptr));
  return true;
}

}  // namespace kb::accessors
