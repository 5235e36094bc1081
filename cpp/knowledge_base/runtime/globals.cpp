#include "runtime/globals.hpp"

#include <array>
#include <cstdint>

namespace kb {

namespace {
PyObject* g_dict = nullptr;
bool g_debug = true;

// Look-ups of the module's globals are remembered until the module's dictionary changes: a
// dictionary watcher moves the epoch on every change (a test replacing a name, a re-import), and
// an entry of an older epoch is read afresh. Besides plain globals, the members of enumerations
// (`VariableType.BINARY`) are remembered the same way: an enumeration refuses to rebind its
// members, so they change only when the class itself is replaced in the dictionary.
int g_watcher = -1;
std::uint64_t g_epoch = 1;

int on_module_dict_change(PyDict_WatchEvent, PyObject*, PyObject*, PyObject*) noexcept {
  ++g_epoch;
  return 0;
}

struct Remembered {
  PyObject* name = nullptr;   // interned, alive for the process
  PyObject* attr = nullptr;   // null for a plain global
  PyObject* value = nullptr;  // a strong reference
  std::uint64_t epoch = 0;
};

// Open addressing on the two name pointers; the module uses a few hundred pairs at most.
constexpr std::size_t kSlots = 2048;
std::array<Remembered, kSlots> g_remembered;

Remembered* slot_for(PyObject* name, PyObject* attr) noexcept {
  auto h = reinterpret_cast<std::uintptr_t>(name) * 0x9E3779B97F4A7C15ULL ^
           reinterpret_cast<std::uintptr_t>(attr) * 0xC2B2AE3D27D4EB4FULL;
  for (std::size_t probe = 0; probe < kSlots; ++probe) {
    Remembered& r = g_remembered[(h + probe) & (kSlots - 1)];
    if ((r.name == name && r.attr == attr) || r.name == nullptr) return &r;
  }
  return nullptr;  // full: look up without remembering
}

const Ref& remember(Remembered* r, PyObject* name, PyObject* attr, const Ref& value) noexcept {
  if (r) {
    Py_XSETREF(r->value, Py_NewRef(value.get()));
    r->name = name;
    r->attr = attr;
    r->epoch = g_epoch;
  }
  return value;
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
bool debug_enabled() noexcept {
  return g_debug;
}
void set_debug_enabled(bool on) noexcept {
  g_debug = on;
}

Ref global(PyObject* name) {
  if (g_watcher < 0) return lookup(name);
  Remembered* r = slot_for(name, nullptr);
  if (r && r->name == name && r->epoch == g_epoch) return Ref::borrow(r->value);
  Ref value = lookup(name);
  remember(r, name, nullptr, value);
  return value;
}

Ref global_attr(PyObject* name, PyObject* attr) {
  Remembered* r = g_watcher < 0 ? nullptr : slot_for(name, attr);
  if (r && r->name == name && r->attr == attr && r->epoch == g_epoch) {
    return Ref::borrow(r->value);
  }
  Ref owner = global(name);
  Ref value = check(PyObject_GetAttr(owner.get(), attr));
  if (r && reinterpret_cast<PyObject*>(Py_TYPE(value.get())) == owner.get() &&
      is_enumeration(owner.get())) {
    remember(r, name, attr, value);
  }
  return value;
}

}  // namespace kb
