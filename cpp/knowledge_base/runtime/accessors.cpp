#include "runtime/accessors.hpp"

#include <array>
#include <cstdint>

#include "runtime/globals.hpp"
#include "runtime/names.hpp"
#include "runtime/slots.hpp"

namespace kb::accessors {

namespace {

struct Accessor {
  PyObject* const* cls;          // the module global naming the class that defines it
  PyObject* const* method;       // `__str__` or the getter's name
  PyObject* const* attr;         // the attribute its body returns
  PyObject* function = nullptr;  // strong references, kept for the process
  PyObject* code = nullptr;
};

// Each body here is `return self.<attr>`.
std::array<Accessor, 12> g_accessors = {{
    {&n::Concept, &n::dunder_str, &n::name},
    {&n::Individual, &n::dunder_str, &n::name},
    {&n::Assertion, &n::get_individual, &n::individual},
    {&n::Assertion, &n::get_concept, &n::concept_kind},
    {&n::Assertion, &n::get_lower_limit, &n::degree},
    {&n::Relation, &n::get_role_name, &n::role_name},
    {&n::Relation, &n::get_subject_individual, &n::subject},
    {&n::Relation, &n::get_object_individual, &n::object},
    {&n::Relation, &n::get_degree, &n::degree},
    {&n::Restriction, &n::get_role_name, &n::role_name},
    {&n::Restriction, &n::get_concept, &n::concept_kind},
    {&n::Restriction, &n::get_degree, &n::degree},
}};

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
  bool data_attr = false;  // a data descriptor stands for the attribute the body returns
  std::uint64_t epoch = 0;
};

constexpr unsigned kSeenBits = 8;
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

Seen look_up(PyTypeObject* type, PyObject* method) {
  Seen fresh{type, method, accessor_of(class_entry(type, method), method), false, epoch()};
  fresh.data_attr = fresh.accessor && is_data_descriptor(class_entry(type, *fresh.accessor->attr));
  return fresh;
}

// The attribute whose read stands in for `method` on instances of `type`, with whether a data
// descriptor stands for it; null where Python must call. The function's code is looked at each
// time: it can be replaced without a change to any class.
PyObject* stand_in(PyTypeObject* type, PyObject* method, bool& data_attr) {
  Seen* slot = slot_for(type, method);
  Seen fresh;
  const Seen* seen = slot;
  if (!slot || slot->type != type || slot->method != method || slot->epoch != epoch()) {
    fresh = look_up(type, method);
    seen = &fresh;
    if (slot && watch_class(type)) {
      if (!slot->type) Py_INCREF(type);  // the slot's reference, kept for the process
      *slot = fresh;
      seen = slot;
    }
  }
  const Accessor* a = seen->accessor;
  if (!a || PyFunction_GET_CODE(a->function) != a->code) return nullptr;
  data_attr = seen->data_attr;
  return *a->attr;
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
  PyObject* attr = stand_in(type, n::dunder_str, data_attr);
  if (!attr) return {};
  Ref value = check(PyObject_GetAttr(o, attr));
  if (!PyUnicode_Check(value.get())) {
    PyErr_Format(PyExc_TypeError, "__str__ returned non-string (type %.200s)",
                 Py_TYPE(value.get())->tp_name);
    throw_error();
  }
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
  PyObject* attr = stand_in(type, method, data_attr);
  if (!attr) return {};
  Ref own = check(PyObject_GenericGetDict(o, nullptr));
  if (!PyDict_Check(own.get()) || check(PyDict_Contains(own.get(), method))) return {};
  if (!data_attr) {
    PyObject* value = nullptr;
    if (check(PyDict_GetItemRef(own.get(), attr, &value))) return Ref::steal(value);
  }
  return check(PyObject_GetAttr(o, attr));
}

}  // namespace kb::accessors
