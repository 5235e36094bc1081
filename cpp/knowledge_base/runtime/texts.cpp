#include "runtime/texts.hpp"

#include <array>
#include <cstdint>

#include "runtime/globals.hpp"
#include "runtime/names.hpp"
#include "runtime/slots.hpp"

namespace kb::texts {

namespace {

struct Own {
  PyObject* const* cls;          // the module global naming the class that defines it
  PyObject* function = nullptr;  // strong references, kept for the process
  PyObject* code = nullptr;
};

// Each `__str__` here is `return self.name`.
std::array<Own, 2> g_own = {{{&n::Concept}, {&n::Individual}}};
// The slot through which str() calls `__str__` for classes written in Python.
reprfunc g_slot = nullptr;

bool is_own(PyObject* f) noexcept {
  if (!f) return false;
  for (const Own& o : g_own) {
    if (o.function && o.function == f && PyFunction_GET_CODE(f) == o.code) return true;
  }
  return false;
}

// Whether `str()` reaches one of those functions for instances of a class, remembered per class
// until the class or one of its bases changes (a type watcher then clears everything). A class
// is remembered only while the interpreter will tell of its next change, and is held so that
// its address keeps naming it.
struct Seen {
  PyTypeObject* type = nullptr;  // strong reference
  PyObject* function = nullptr;  // `__str__` there, borrowed from the namespace holding it
  std::uint64_t epoch = 0;
};

constexpr unsigned kSeenBits = 7;
constexpr std::size_t kSeen = std::size_t{1} << kSeenBits;
std::array<Seen, kSeen> g_seen;
std::uint64_t g_epoch = 1;
int g_watcher = -1;

int on_class_change(PyTypeObject*) noexcept {
  ++g_epoch;
  return 0;
}

// `name` as Python finds it for instances of `type`: in the first class of its MRO holding it.
PyObject* lookup(PyTypeObject* type, PyObject* name) {
  PyObject* mro = type->tp_mro;
  if (!mro || !PyTuple_Check(mro)) return nullptr;
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(mro); ++i) {
    PyObject* base = PyTuple_GET_ITEM(mro, i);
    if (!PyType_Check(base)) return nullptr;
    Ref space = check(PyType_GetDict(reinterpret_cast<PyTypeObject*>(base)));
    PyObject* found = PyDict_GetItemWithError(space.get(), name);
    if (found) return found;
    if (PyErr_Occurred()) throw_error();
  }
  return nullptr;
}

Seen* slot_for(PyTypeObject* type) noexcept {
  const std::size_t h = first_slot<kSeenBits>(type);
  for (std::size_t probe = 0; probe < kSeen; ++probe) {
    Seen& s = g_seen[(h + probe) & (kSeen - 1)];
    if (s.type == type || s.type == nullptr) return &s;
  }
  return nullptr;
}

// The function `str()` calls for instances of `type`, when it is one of ours; null otherwise. Its
// code is looked at each time: a function's code can be replaced without a change to a class.
PyObject* own_function(PyTypeObject* type) {
  Seen* s = slot_for(type);
  if (s && s->type == type && s->epoch == g_epoch)
    return is_own(s->function) ? s->function : nullptr;
  PyObject* f = lookup(type, n::dunder_str);
  if (!s || g_watcher < 0 || !f) return is_own(f) ? f : nullptr;
  if (PyType_Watch(g_watcher, reinterpret_cast<PyObject*>(type)) < 0) throw_error();
  // a class without a version tag changes untold
  if (type->tp_version_tag == 0) return is_own(f) ? f : nullptr;
  if (!s->type) s->type = reinterpret_cast<PyTypeObject*>(Py_NewRef(type));
  s->function = f;
  s->epoch = g_epoch;
  return is_own(f) ? f : nullptr;
}

}  // namespace

void capture() {
  for (Own& o : g_own) {
    if (o.function) continue;
    Ref cls = global(*o.cls);
    if (!PyType_Check(cls.get())) continue;
    Ref space = check(PyType_GetDict(reinterpret_cast<PyTypeObject*>(cls.get())));
    PyObject* f = PyDict_GetItemWithError(space.get(), n::dunder_str);
    if (!f && PyErr_Occurred()) throw_error();
    if (!f || !PyFunction_Check(f)) continue;
    o.function = Py_NewRef(f);
    o.code = Py_NewRef(PyFunction_GET_CODE(f));
    g_slot = reinterpret_cast<PyTypeObject*>(cls.get())->tp_str;
  }
  if (g_watcher < 0) {
    g_watcher = PyType_AddWatcher(on_class_change);
    if (g_watcher < 0) PyErr_Clear();  // no watcher to be had: nothing is remembered
  }
}

Ref text(PyObject* o) {
  PyTypeObject* type = Py_TYPE(o);
  if (!g_slot || type->tp_str != g_slot || !own_function(type)) return {};
  Ref value = check(PyObject_GetAttr(o, n::name));
  if (!PyUnicode_Check(value.get())) {
    PyErr_Format(PyExc_TypeError, "__str__ returned non-string (type %.200s)",
                 Py_TYPE(value.get())->tp_name);
    throw_error();
  }
  return value;
}

}  // namespace kb::texts
