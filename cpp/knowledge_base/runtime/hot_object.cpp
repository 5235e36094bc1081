#include "runtime/hot_object.hpp"

#include <algorithm>
#include <vector>

namespace kb {

namespace hot_detail {

Hot g_hot;

namespace {

int g_watcher = -1;

// The scopes open, in the order they opened (a scope suspended with its stack stays open), each
// as it opened, copied: a suspended stack's memory is another stack's while it is suspended.
struct OpenScope {
  std::uint64_t scope;  // the scope's number
  PyObject* object;     // borrowed: the open scope's caller holds it
  PyThreadState* thread;
};
std::uint64_t g_scopes_opened = 0;
std::vector<OpenScope>& open_scopes() {
  static std::vector<OpenScope> scopes;
  return scopes;
}

void forget_all() noexcept {
  g_hot.entries.fill(Entry{});
  g_hot.not_in_class.fill(Entry{});
  g_hot.methods.fill(Entry{});
}

// What `table` holds for `name`; null where nothing.
PyObject* held(Table& table, PyObject* name) noexcept {
  const Entry* e = place(table, name);
  return e && e->name == name ? e->value : nullptr;
}

void keep(Table& table, PyObject* name, PyObject* value) noexcept {
  if (Entry* e = place(table, name)) *e = Entry{name, value};
}

void forget(Table& table, PyObject* name) noexcept {
  Entry* e = place(table, name);
  if (e && e->name == name) e->value = nullptr;
}

int on_change(PyDict_WatchEvent event, PyObject* dict, PyObject* key, PyObject*) noexcept {
  if (dict != g_hot.space) return 0;
  const bool one_key = event == PyDict_EVENT_ADDED || event == PyDict_EVENT_MODIFIED ||
                       event == PyDict_EVENT_DELETED;
  // every remembered name is interned, so an interned key of another object names none of them
  if (one_key && key && PyUnicode_CheckExact(key) && PyUnicode_CHECK_INTERNED(key)) {
    forget(g_hot.entries, key);
    forget(g_hot.methods, key);
  } else {
    forget_all();
  }
  return 0;
}

// The object's namespace (a new reference), or null where it has none.
Ref namespace_of(PyObject* o) {
  PyTypeObject* type = Py_TYPE(o);
  if (!PyType_HasFeature(type, Py_TPFLAGS_MANAGED_DICT) && type->tp_dictoffset == 0) return {};
  Ref space = Ref::steal(PyObject_GenericGetDict(o, nullptr));
  if (!space) {
    PyErr_Clear();
    return {};
  }
  return space;
}

// Opens on `o` for `thread`, or on nothing where its attributes cannot be remembered.
void open(PyObject* o, PyThreadState* thread) {
  forget_all();
  g_hot.owner = nullptr;
  g_hot.thread = thread;
  Py_CLEAR(g_hot.space);
  Py_CLEAR(g_hot.type);
  if (!o || g_watcher < 0 || Py_TYPE(o)->tp_getattro != PyObject_GenericGetAttr) return;
  Ref space = namespace_of(o);
  if (!space || !PyDict_CheckExact(space.get())) return;
  try {
    // so that the watcher below is told of every store into the object's attributes
    if (!keep_attributes_in(o, space.get())) return;
  } catch (const PyError&) {
    PyErr_Clear();  // nothing is remembered then
    return;
  }
  if (!watch_class(Py_TYPE(o))) return;
  if (PyDict_Watch(g_watcher, space.get()) < 0) {
    PyErr_Clear();
    return;
  }
  g_hot.space = space.release();
  g_hot.type = reinterpret_cast<PyTypeObject*>(Py_NewRef(Py_TYPE(o)));
  g_hot.epoch = epoch();
  g_hot.owner = o;
}

// Whether `o`'s namespace is still the one watched, and what is remembered still holds for its
// class: after a change of a watched class, everything is read afresh.
bool current(PyObject* o) {
  // a class that took an attribute access of its own since reads through it
  if (Py_TYPE(o)->tp_getattro != PyObject_GenericGetAttr) return false;
  Ref space = namespace_of(o);
  if (space.get() != g_hot.space) return false;
  if (g_hot.epoch != epoch()) {
    forget_all();
    if (!watch_class(g_hot.type)) return false;
    g_hot.epoch = epoch();
  }
  return true;
}

bool class_holds(PyObject* name) {
  if (held(g_hot.not_in_class, name)) return false;
  if (class_entry(g_hot.type, name)) return true;
  keep(g_hot.not_in_class, name, name);
  return false;
}

}  // namespace

PyObject* find(PyObject* o, PyObject* name) {
  if (!may_hold(o)) return nullptr;
  if (!current(o)) return nullptr;
  return held(g_hot.entries, name);
}

Ref read(PyObject* o, PyObject* name) {
  Ref value = check(PyObject_GetAttr(o, name));
  if (!may_hold(o) || !PyUnicode_CheckExact(name) || !PyUnicode_CHECK_INTERNED(name)) {
    return value;
  }
  // answered by the namespace alone: the class holds nothing of that name, and the namespace
  // holds this very value under it
  if (!current(o) || class_holds(name)) return value;
  PyObject* in_space = PyDict_GetItemWithError(g_hot.space, name);
  if (!in_space && PyErr_Occurred()) throw_error();
  if (in_space == value.get()) keep(g_hot.entries, name, in_space);
  return value;
}

PyObject* method(PyObject* o, PyObject* name) {
  if (!current(o)) return nullptr;
  if (PyObject* function = held(g_hot.methods, name)) return function;
  if (!PyUnicode_CheckExact(name) || !PyUnicode_CHECK_INTERNED(name)) return nullptr;
  // a function the class holds, and no attribute of the object's own of that name, asked in
  // that order as Python asks: Python code run by the class's look-up (a key of a class of its
  // own) may give the object such an attribute. Called unbound with the object first as a
  // method call calls it; remembered only where no class changed meanwhile (borrowed then: the
  // class tells of a change before it lets go).
  const std::uint64_t before = epoch();
  Ref function = Ref::borrow(class_entry(g_hot.type, name));
  if (!function || !PyType_HasFeature(Py_TYPE(function.get()), Py_TPFLAGS_METHOD_DESCRIPTOR)) {
    return nullptr;
  }
  if (check(PyDict_Contains(g_hot.space, name)) || epoch() != before) return nullptr;
  keep(g_hot.methods, name, function.get());
  return function.get();
}

}  // namespace hot_detail

HotObject::HotObject(PyObject* o)
    : thread_(PyThreadState_Get()), id_(++hot_detail::g_scopes_opened) {
  using namespace hot_detail;
  if (g_watcher < 0) {
    g_watcher = PyDict_AddWatcher(on_change);
    if (g_watcher < 0) PyErr_Clear();  // nothing is remembered then
  }
  open_scopes().push_back({id_, o, thread_});
  if (o != g_hot.owner || thread_ != g_hot.thread) open(o, thread_);
}

HotObject::~HotObject() {
  using namespace hot_detail;
  std::vector<OpenScope>& scopes = open_scopes();
  const auto mine = std::find_if(scopes.rbegin(), scopes.rend(),
                                 [this](const OpenScope& s) { return s.scope == id_; });
  scopes.erase(mine.base() - 1);
  if (g_hot.thread != thread_) return;  // a scope of another thread opened since: it keeps it
  PyObject* outer = nullptr;
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
    if (it->thread == thread_) {
      outer = it->object;
      break;
    }
  }
  if (g_hot.owner == outer && outer) return;
  PyObject* exc = PyErr_GetRaisedException();  // reopening may touch the interpreter
  try {
    open(outer, thread_);
  } catch (const PyError&) {
    PyErr_Clear();  // the outer scope goes on without remembering
    g_hot.owner = nullptr;
  }
  PyErr_SetRaisedException(exc);
}

}  // namespace kb
