#include "runtime/globals.hpp"

#include <array>
#include <cstdint>

#include "runtime/function.hpp"
#include "runtime/names.hpp"
#include "runtime/slots.hpp"

namespace kb {

namespace detail {
std::array<Remembered, kSlots> g_remembered;
std::uint64_t g_epoch = 1;
}  // namespace detail

namespace {
using detail::g_epoch;
using detail::g_remembered;
using detail::kSlotBits;
using detail::kSlots;
using detail::Remembered;

PyObject* g_dict = nullptr;
bool g_debug = true;

// Look-ups of the module's globals are remembered until the module's dictionary changes: a
// dictionary watcher moves the epoch on every change (a test replacing a name, a re-import), and
// an entry of an older epoch is read afresh. Attributes of globals are remembered the same way
// where what they give is fixed by dictionaries that tell of their changes:
// - the members of enumerations (`VariableType.BINARY`): an enumeration refuses to rebind its
//   members, so they change only when the class itself is replaced in the dictionary;
// - an entry of a module's dictionary (`constants.NUMBER`), that dictionary being watched too;
// - a function, a class or static method or a plain value found in a class's namespace or in
//   one of its bases' (`DegreeVariable.get_degree`), where the class's class adds nothing of
//   that name; a type watcher on both moves the epoch when either or a base changes.
int g_watcher = -1;
int g_type_watcher = -1;

int on_module_dict_change(PyDict_WatchEvent, PyObject*, PyObject*, PyObject*) noexcept {
  ++g_epoch;
  return 0;
}

int on_class_change(PyTypeObject*) noexcept {
  ++g_epoch;
  return 0;
}

Remembered* slot_for(PyObject* name, PyObject* attr) noexcept {
  const std::size_t h = first_slot<kSlotBits>(name, attr);
  for (std::size_t probe = 0; probe < kSlots; ++probe) {
    Remembered& r = g_remembered[(h + probe) & (kSlots - 1)];
    if ((r.name == name && r.attr == attr) || r.name == nullptr) return &r;
  }
  return nullptr;  // full: look up without remembering
}

// Remembers `value`, read by Python code run since the epoch was `before`: where that code moved
// the epoch, what it read may be out of date already, and nothing is remembered. The slot is
// found here, after that code ran, since it may have filled the one free before.
void remember(PyObject* name, PyObject* attr, const Ref& value, std::uint64_t before) noexcept {
  if (g_epoch != before) return;
  if (Remembered* r = slot_for(name, attr)) {
    Py_XSETREF(r->value, Py_NewRef(value.get()));
    r->name = name;
    r->attr = attr;
    r->epoch = before;
  }
}

bool is_enumeration(PyObject* owner) {
  static PyObject* enum_type = nullptr;  // held for the process, as the import system holds it
  if (!enum_type) {
    Ref module = check(PyImport_ImportModule("enum"));
    enum_type = check(PyObject_GetAttrString(module.get(), "EnumType")).release();
  }
  if (!PyType_Check(owner)) return false;
  const int r = PyObject_IsInstance(owner, enum_type);
  if (r < 0) throw_error();
  return r;
}

// Whether `value`, read as `getattr(owner, attr)`, stays what that read gives until the epoch
// moves; the dictionaries and classes it depends on are watched from here on.
bool fixed_until_told(PyObject* owner, PyObject* attr, PyObject* value) {
  if (reinterpret_cast<PyObject*>(Py_TYPE(value)) == owner && is_enumeration(owner)) return true;
  if (PyModule_CheckExact(owner)) {
    PyObject* space = PyModule_GetDict(owner);
    PyObject* entry = space ? PyDict_GetItemWithError(space, attr) : nullptr;
    if (!entry && PyErr_Occurred()) throw_error();
    return entry == value && watch_dict(space);
  }
  if (!PyType_Check(owner)) return false;
  auto* cls = reinterpret_cast<PyTypeObject*>(owner);
  PyTypeObject* meta = Py_TYPE(owner);
  if (meta->tp_getattro != PyType_Type.tp_getattro || class_entry(meta, attr)) return false;
  PyObject* entry = class_entry(cls, attr);
  if (!entry) return false;
  const bool unbound = entry == value && (PyFunction_Check(entry) || is_function(entry) ||
                                          PyType_Check(entry) || !Py_TYPE(entry)->tp_descr_get);
  const bool method =
      Py_IS_TYPE(entry, &PyClassMethod_Type) || Py_IS_TYPE(entry, &PyStaticMethod_Type);
  if (!unbound && !method) return false;
  return watch_class(cls) && watch_class(meta);
}

Ref lookup(PyObject* name) {
  PyObject* value = nullptr;
  if (check(PyDict_GetItemRef(g_dict, name, &value)) == 0) {
    PyErr_Format(PyExc_NameError, "name '%U' is not defined", name);
    throw_error();
  }
  return Ref::steal(value);
}
}  // namespace

PyObject* module_dict() noexcept {
  return g_dict;
}
void set_module_dict(PyObject* dict) noexcept {
  if (g_type_watcher < 0) {
    g_type_watcher = PyType_AddWatcher(on_class_change);
    if (g_type_watcher < 0) PyErr_Clear();  // no class attribute is remembered then
  }
  if (g_watcher < 0) g_watcher = PyDict_AddWatcher(on_module_dict_change);
  if (g_watcher < 0) {
    PyErr_Clear();  // no watcher to be had: nothing is remembered
  } else if (dict && PyDict_Watch(g_watcher, dict) < 0) {
    PyErr_Clear();
    g_watcher = -1;
  }
  ++g_epoch;
  Py_XSETREF(g_dict, Py_XNewRef(dict));
}
PyObject* class_entry(PyTypeObject* type, PyObject* name) {
  // held: a namespace with a key of a class of its own compares it with `name` through Python
  // code, which may give the class new bases and let go of the order walked here
  Ref mro = Ref::borrow(type->tp_mro);
  if (!mro || !PyTuple_Check(mro.get())) return nullptr;
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(mro.get()); ++i) {
    PyObject* base = PyTuple_GET_ITEM(mro.get(), i);
    if (!PyType_Check(base)) return nullptr;
    Ref space = check(PyType_GetDict(reinterpret_cast<PyTypeObject*>(base)));
    PyObject* found = PyDict_GetItemWithError(space.get(), name);
    if (found) return found;
    if (PyErr_Occurred()) throw_error();
  }
  return nullptr;
}

bool watch_dict(PyObject* dict) {
  if (g_watcher < 0) return false;
  if (PyDict_Watch(g_watcher, dict) < 0) throw_error();
  return true;
}

bool watch_class(PyTypeObject* type) {
  if (g_type_watcher < 0) return false;
  if (PyType_Watch(g_type_watcher, reinterpret_cast<PyObject*>(type)) < 0) throw_error();
  // without a version tag, the class's next change goes untold
  return type->tp_version_tag != 0;
}

bool keep_attributes_in(PyObject* o, PyObject* space) {
  PyObject* slot = class_entry(Py_TYPE(o), n::dunder_dict);
  if (!slot || Py_TYPE(slot) != &PyGetSetDescr_Type) return false;
  if (PyObject_GenericSetAttr(o, n::dunder_dict, space) < 0) throw_error();
  return true;
}

PyObject* builtins_of(PyObject* globals) {
  PyObject* builtins = PyDict_GetItemWithError(globals, n::dunder_builtins);
  if (!builtins) {
    if (PyErr_Occurred()) throw_error();
    return nullptr;
  }
  PyObject* space = PyModule_Check(builtins) ? PyModule_GetDict(builtins) : builtins;
  return space && PyDict_Check(space) ? space : nullptr;
}

bool finds_builtin(PyObject* globals, const char* name, PyObject* original) {
  if (!PyDict_Check(globals) || PyDict_GetItemString(globals, name)) return false;
  PyObject* space = builtins_of(globals);
  if (!space || PyDict_GetItemString(space, name) != original) return false;
  return watch_dict(globals) && watch_dict(space);
}

bool debug_enabled() noexcept {
  return g_debug;
}
void set_debug_enabled(bool on) noexcept {
  g_debug = on;
}

Ref detail::global_slow(PyObject* name) {
  if (g_watcher < 0) return lookup(name);
  Remembered* r = slot_for(name, nullptr);
  if (r && r->name == name && r->epoch == g_epoch) return Ref::borrow(r->value);
  const std::uint64_t before = g_epoch;
  Ref value = lookup(name);  // a key of a class of its own in the namespace runs Python code
  remember(name, nullptr, value, before);
  return value;
}

Ref detail::global_attr_slow(PyObject* name, PyObject* attr) {
  Remembered* r = g_watcher < 0 ? nullptr : slot_for(name, attr);
  if (r && r->name == name && r->attr == attr && r->epoch == g_epoch) {
    return Ref::borrow(r->value);
  }
  // read before the look-ups: Python code run by them can bind the name to another object
  const std::uint64_t before = g_epoch;
  Ref owner = global(name);
  Ref value = check(PyObject_GetAttr(owner.get(), attr));
  if (r && fixed_until_told(owner.get(), attr, value.get())) remember(name, attr, value, before);
  return value;
}

}  // namespace kb
