// The knowledge base's direct road into the program store. When the program is exactly the
// package's MILPHelper, with every function it had at import, the commonest requests (a degree
// or edge variable, a fresh variable, a posted row, the number of an assertion) go straight to
// the store that the helper's methods fill (quorvant.vellix.milp._program, through its capsule),
// without the method calls and the expression and term objects they walk. Each function returns
// empty (or false) before it changes anything whenever the helper's methods must answer:
// another class, a method replaced anywhere, a form of request not handled here.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "program/api.hpp"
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
enum class OwnClass : std::uint8_t { Helper, Term, Expression, Assertion, DegreeVariable };
inline constexpr std::size_t kOwnClasses = 5;

// A function some code here stands in for, with the code and defaults it had at import:
// `f.__code__ = ...` changes no namespace, so a function watcher tells of it.
struct Body {
  PyObject* function;  // strong references, kept for the process
  PyObject* code;
  PyObject* defaults;  // may be null
  PyObject* kwdefaults;
};

struct Captured {
  PyObject* cls = nullptr;   // a strong reference, kept for the process
  PyObject* init = nullptr;  // the __init__ and __new__ of its namespace then (may be null)
  PyObject* make = nullptr;
  // The static method `get_degree` of its namespace then, for a class made through it, and the
  // function it called then (both may be null)
  PyObject* factory = nullptr;
  PyObject* factory_function = nullptr;
  // What its code found then under `Variable` and under the class's own name (borrowed: `read`
  // holds them; null where it found nothing)
  PyObject* read_variable = nullptr;
  PyObject* read_class = nullptr;
  // What __init__ runs and reads: its code, and the module's functions it calls, with the code
  // each had; every name that code reads from its module or the builtins, with what it found.
  std::vector<Body> bodies;
  PyObject* globals = nullptr;
  PyObject* builtins = nullptr;
  PyObject* read = nullptr;  // name -> what it found then
};

inline std::array<Captured, kOwnClasses>& captured() {
  static std::array<Captured, kOwnClasses> classes;
  return classes;
}

// The helper's functions the road stands in for, with the objects the class held then, and
// whether the class still holds them: cleared by a type watcher when the class changes,
// checked again at the next request.
// The same holds for what the functions on the road read by name from their module's namespace
// or the builtins (another function of the module they call, a class they test with, a
// constant, isinstance): what it found then, and whether it still finds it, checked again after
// either namespace changes under one of those names.
struct HelperFunctions {
  PyObject* names = nullptr;       // frozenset of the names
  PyObject* functions = nullptr;   // name -> function at import
  PyObject* globals = nullptr;     // the namespace the functions read
  PyObject* builtins = nullptr;    // and the builtins they read (null where there are none)
  PyObject* read = nullptr;        // name -> what the name found then, or `absent`
  PyObject* read_names = nullptr;  // frozenset of those names
  PyObject* absent = nullptr;      // a name that found nothing
  bool verified = false;
  int type_watcher = -1;
  int dict_watcher = -1;
  int function_watcher = -1;
  PyObject* clean_dict = nullptr;   // borrowed: the instance dict last found without overrides
  PyObject* clean_store = nullptr;  // borrowed: the store it holds, until that entry changes
  // The functions on the road: the methods and the module functions they call.
  std::vector<Body> bodies;
};

// The helper's methods that the road stands in for.
inline constexpr const char* kOnRoad[] = {
    "get_variable",       "get_new_variable",         "get_nominal_variable",
    "add_new_constraint", "get_number_for_assertion", "has_mark",
    "set_mark",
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

// Whether a change of a watched namespace may touch one of `names` (a frozenset of texts). Only
// a plain text key is looked up, which runs no Python code; anything else counts as touching.
inline bool may_touch(PyDict_WatchEvent event, PyObject* key, PyObject* names) {
  if (event != PyDict_EVENT_ADDED && event != PyDict_EVENT_MODIFIED &&
      event != PyDict_EVENT_DELETED) {
    return true;
  }
  if (!names || !key || !PyUnicode_CheckExact(key)) return true;
  PyObject* pending = PyErr_GetRaisedException();
  const int found = PySet_Contains(names, key);
  if (found < 0) PyErr_Clear();
  PyErr_SetRaisedException(pending);
  return found != 0;
}

inline int on_helper_dict_change(PyDict_WatchEvent event, PyObject* dict, PyObject* key,
                                 PyObject*) {
  HelperFunctions& h = helper_functions();
  if ((dict == h.globals || dict == h.builtins) && may_touch(event, key, h.read_names)) {
    h.verified = false;
  }
  if (dict == h.clean_dict) {
    if (may_touch(event, key, h.names)) {
      h.clean_dict = nullptr;
      h.clean_store = nullptr;
    } else if (key == n::_store || PyUnicode_Compare(key, n::_store) == 0) {
      h.clean_store = nullptr;  // a plain text, so the comparison runs no Python code
    }
  }
  return 0;
}

// Told of every function the interpreter makes, changes or lets go of; only a change of the code
// or the defaults of a function matters: of one on the road, and of any other that a constructor
// stood in for may run (the epoch moves, and what was found with it is looked at again).
inline int on_function_change(PyFunction_WatchEvent event, PyFunctionObject* f, PyObject*) {
  if (event == PyFunction_EVENT_CREATE || event == PyFunction_EVENT_DESTROY) return 0;
  move_epoch();
  HelperFunctions& h = helper_functions();
  for (const Body& b : h.bodies) {
    if (b.function == reinterpret_cast<PyObject*>(f)) h.verified = false;
  }
  return 0;
}

// What `name` (a text) finds where code of the module `globals` looks it up: the module's
// namespace, then the builtins; `absent` when neither holds it.
inline PyObject* found_by_name(PyObject* globals, PyObject* builtins, PyObject* absent,
                               PyObject* name) {
  for (PyObject* space : {globals, builtins}) {
    if (!space) continue;
    if (PyObject* found = own_entry(name, space)) return found;
  }
  return absent;
}

// name -> what it finds now, for each of `names`.
inline Ref found_now(PyObject* globals, PyObject* builtins, PyObject* absent, PyObject* names) {
  Ref read = check(PyDict_New());
  for_each(names, [&](PyObject* name) {
    check(PyDict_SetItem(read.get(), name, found_by_name(globals, builtins, absent, name)));
  });
  return read;
}

// Whether each name of `read` still finds what it found then.
inline bool still_found(PyObject* read, PyObject* globals, PyObject* builtins, PyObject* absent) {
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  Py_ssize_t pos = 0;
  while (PyDict_Next(read, &pos, &key, &value)) {
    if (found_by_name(globals, builtins, absent, key) != value) return false;
  }
  return true;
}

inline Body body_of(PyObject* f) {
  return {Py_NewRef(f), Py_NewRef(PyFunction_GET_CODE(f)), Py_XNewRef(PyFunction_GET_DEFAULTS(f)),
          Py_XNewRef(PyFunction_GET_KW_DEFAULTS(f))};
}

inline void release_bodies(std::vector<Body>& bodies) noexcept {
  for (const Body& b : bodies) {
    for (PyObject* o : {b.function, b.code, b.defaults, b.kwdefaults}) Py_XDECREF(o);
  }
  bodies.clear();
}

// Whether each function still has the code and defaults it had when taken.
inline bool same_bodies(const std::vector<Body>& bodies) {
  return std::all_of(bodies.begin(), bodies.end(), [](const Body& b) {
    return PyFunction_GET_CODE(b.function) == b.code &&
           PyFunction_GET_DEFAULTS(b.function) == b.defaults &&
           PyFunction_GET_KW_DEFAULTS(b.function) == b.kwdefaults;
  });
}

// Every name the code of `starts` reads, following the functions of `class_functions` (may be
// null) and of the module `globals` it names (and the code nested in them) to the end; the
// functions reached go to `bodies`.
inline Ref names_read(PyObject* globals, PyObject* class_functions,
                      std::span<PyObject* const> starts, std::vector<Body>& bodies) {
  Ref names = check(PySet_New(nullptr));
  std::vector<PyObject*> seen;  // code objects, held by their functions and by `todo`
  std::vector<Ref> todo;
  auto reach = [&](PyObject* f) {
    if (!f || !PyFunction_Check(f) || PyFunction_GET_GLOBALS(f) != globals) return;
    for (const Body& b : bodies) {
      if (b.function == f) return;
    }
    bodies.push_back(body_of(f));
    todo.push_back(Ref::borrow(PyFunction_GET_CODE(f)));
  };
  for (PyObject* f : starts) reach(f);
  while (!todo.empty()) {
    Ref code = std::move(todo.back());
    todo.pop_back();
    if (std::find(seen.begin(), seen.end(), code.get()) != seen.end()) continue;
    seen.push_back(code.get());
    Ref code_names = check(PyObject_GetAttrString(code.get(), "co_names"));
    for_each(code_names.get(), [&](PyObject* name) {
      if (!PyUnicode_CheckExact(name)) return;
      check(PySet_Add(names.get(), name));
      if (class_functions) reach(own_entry(name, class_functions));
      reach(own_entry(name, globals));
    });
    Ref constants = check(PyObject_GetAttrString(code.get(), "co_consts"));
    for_each(constants.get(), [&](PyObject* c) {
      if (PyCode_Check(c)) todo.push_back(Ref::borrow(c));
    });
  }
  return names;
}

// Every name the code of the road's methods reads; the functions reached go to `h.bodies`.
inline Ref names_read_on_road(HelperFunctions& h) {
  std::vector<PyObject*> starts;  // held by the class's functions
  for (const char* entry : kOnRoad) {
    Ref name = check(PyUnicode_InternFromString(entry));
    starts.push_back(own_entry(name.get(), h.functions));
  }
  return names_read(h.globals, h.functions, starts, h.bodies);
}

// Thrown where the interpreter gives no watcher: a class, namespace or function the road
// depends on could then change untold.
struct NoWatcher {};

// What the __init__ of a captured class runs and reads, taken as it is now; its module's
// namespace and builtins are watched from here on, so that a change moves the epoch.
inline void capture_reads(Captured& c, PyObject* absent) {
  if (!c.init || !PyFunction_Check(c.init)) return;
  c.globals = Py_NewRef(PyFunction_GET_GLOBALS(c.init));
  c.builtins = Py_XNewRef(builtins_of(c.globals));
  std::vector<PyObject*> starts{c.init};  // held by the class's namespace and the capture
  if (c.factory) {
    c.factory_function = check(PyObject_GetAttr(c.factory, n::dunder_func)).release();
    starts.push_back(c.factory_function);  // held by the capture
  }
  Ref names = names_read(c.globals, nullptr, starts, c.bodies);
  c.read = found_now(c.globals, c.builtins, absent, names.get()).release();
  if (c.factory) {
    for (auto [name, found] :
         {std::pair{n::Variable, &c.read_variable}, std::pair{n::DegreeVariable, &c.read_class}}) {
      *found = PyDict_GetItemWithError(c.read, name);
      if (!*found && PyErr_Occurred()) throw_error();
    }
  }
  for (PyObject* space : {c.globals, c.builtins}) {
    if (space && !watch_dict(space)) throw NoWatcher{};
  }
}

// Whether the code __init__ runs and what it reads are still what they were at import.
inline bool reads_unchanged(const Captured& c, PyObject* absent) {
  return same_bodies(c.bodies) && (!c.read || still_found(c.read, c.globals, c.builtins, absent));
}

// The program store's entry points; null until the knowledge base module is made.
inline const program_api::Api*& store_api() {
  static const program_api::Api* api = nullptr;
  return api;
}

// Undoes a capture cut short (a watcher refused, say), so that the next import captures afresh
// rather than finding half a capture done.
inline void forget_capture() noexcept {
  for (Captured& c : captured()) {
    Py_CLEAR(c.cls);
    Py_CLEAR(c.init);
    Py_CLEAR(c.make);
    Py_CLEAR(c.factory);
    Py_CLEAR(c.factory_function);
    c.read_variable = c.read_class = nullptr;
    release_bodies(c.bodies);
    Py_CLEAR(c.globals);
    Py_CLEAR(c.builtins);
    Py_CLEAR(c.read);
  }
  HelperFunctions& h = helper_functions();
  for (PyObject** p :
       {&h.names, &h.functions, &h.globals, &h.builtins, &h.read, &h.read_names, &h.absent}) {
    Py_CLEAR(*p);
  }
  release_bodies(h.bodies);
  if (h.type_watcher >= 0 && PyType_ClearWatcher(h.type_watcher) < 0) PyErr_Clear();
  if (h.dict_watcher >= 0 && PyDict_ClearWatcher(h.dict_watcher) < 0) PyErr_Clear();
  if (h.function_watcher >= 0 && PyFunction_ClearWatcher(h.function_watcher) < 0) PyErr_Clear();
  h.type_watcher = h.dict_watcher = h.function_watcher = -1;
  h.verified = false;
  h.clean_dict = nullptr;
  h.clean_store = nullptr;
  store_api() = nullptr;
}

inline void capture(PyObject* helper, PyObject* term, PyObject* expression, PyObject* assertion,
                    PyObject* degree_variable);

// Takes the package's classes as the module namespace holds them now, and the program store's
// entry points: called once, when the knowledge base module is made. Where the interpreter has no
// watcher left to give (another extension took them), nothing could tell of a change to what the
// direct road stands in for: the road is not taken, and every request goes through the helper's
// methods. The store's own entry points (a snapshot of the tables, say) stay.
inline void capture_own_classes(PyObject* helper, PyObject* term, PyObject* expression,
                                PyObject* assertion, PyObject* degree_variable) {
  if (captured()[0].cls) return;
  try {
    capture(helper, term, expression, assertion, degree_variable);
  } catch (const NoWatcher&) {
    PyErr_Clear();
    const program_api::Api* api = store_api();
    forget_capture();
    store_api() = api;
  } catch (...) {
    PyObject* raised = PyErr_GetRaisedException();
    forget_capture();
    PyErr_SetRaisedException(raised);
    throw;
  }
}

inline void capture(PyObject* helper, PyObject* term, PyObject* expression, PyObject* assertion,
                    PyObject* degree_variable) {
  auto& classes = captured();
  auto* api = static_cast<const program_api::Api*>(PyCapsule_Import(program_api::kCapsule, 0));
  if (!api) throw_error();
  if (api->version != program_api::kVersion) {
    PyErr_SetString(PyExc_ImportError, "the program store is of another version");
    throw_error();
  }
  store_api() = api;
  PyObject* all[kOwnClasses] = {helper, term, expression, assertion, degree_variable};
  for (std::size_t i = 0; i < kOwnClasses; ++i) {
    Ref space = class_namespace(all[i]);
    classes[i].cls = Py_NewRef(all[i]);
    classes[i].init = Py_XNewRef(own_entry(n::dunder_init, space.get()));
    classes[i].make = Py_XNewRef(own_entry(n::dunder_new, space.get()));
  }
  {
    Captured& c = classes[static_cast<std::size_t>(OwnClass::DegreeVariable)];
    PyObject* factory = own_entry(n::get_degree, class_namespace(c.cls).get());
    if (factory && Py_IS_TYPE(factory, &PyStaticMethod_Type)) c.factory = Py_NewRef(factory);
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
  PyObject* method = own_entry(n::get_variable, h.functions);
  if (!method) {
    PyErr_SetString(PyExc_ImportError, "MILPHelper has no function get_variable");
    throw_error();
  }
  h.globals = Py_NewRef(PyFunction_GET_GLOBALS(method));
  h.builtins = Py_XNewRef(builtins_of(h.globals));
  h.absent = check(PyObject_CallNoArgs(reinterpret_cast<PyObject*>(&PyBaseObject_Type))).release();
  for (std::size_t i = 1; i < kOwnClasses; ++i) capture_reads(classes[i], h.absent);
  Ref names = names_read_on_road(h);
  h.bodies.shrink_to_fit();
  h.read = found_now(h.globals, h.builtins, h.absent, names.get()).release();
  h.read_names = check(PyFrozenSet_New(names.get())).release();
  h.type_watcher = PyType_AddWatcher(on_helper_class_change);
  if (h.type_watcher < 0 || PyType_Watch(h.type_watcher, helper) < 0) throw NoWatcher{};
  h.dict_watcher = PyDict_AddWatcher(on_helper_dict_change);
  if (h.dict_watcher < 0) throw NoWatcher{};
  for (PyObject* space : {h.globals, h.builtins}) {
    if (space && PyDict_Watch(h.dict_watcher, space) < 0) throw NoWatcher{};
  }
  h.function_watcher = PyFunction_AddWatcher(on_function_change);
  if (h.function_watcher < 0) throw NoWatcher{};
}

// Whether `current` is the captured class `which` with the __init__ and __new__ it had, running
// the code it ran and finding what it found by name; an answer found so is kept until the epoch
// moves (a watched class, namespace or function changes).
inline bool pristine(OwnClass which, PyObject* current) {
  const Captured& c = captured()[static_cast<std::size_t>(which)];
  if (!c.cls || current != c.cls) return false;
  static std::array<std::uint64_t, kOwnClasses> found_at{};  // 0: not found since
  std::uint64_t& at = found_at[static_cast<std::size_t>(which)];
  if (at == epoch()) return true;
  Ref space = class_namespace(current);
  const bool same = own_entry(n::dunder_init, space.get()) == c.init &&
                    own_entry(n::dunder_new, space.get()) == c.make &&
                    (!c.factory || own_entry(n::get_degree, space.get()) == c.factory) &&
                    reads_unchanged(c, helper_functions().absent);
  at = same && watch_class(reinterpret_cast<PyTypeObject*>(current)) ? epoch() : 0;
  return same;
}

// Whether the helper class still holds every function it held at import; looked at again only
// after the class has changed.
inline bool helper_class_verified() {
  HelperFunctions& h = helper_functions();
  if (h.verified) return true;
  // Taken as verified from here on: the look-ups below can run Python code (a key of a class
  // of its own in a namespace), and a watcher told of a change it makes to what was looked at
  // already takes this back.
  h.verified = true;
  const auto holds = [&h] {
    PyObject* cls = captured()[0].cls;
    Ref space = class_namespace(cls);
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    Py_ssize_t pos = 0;
    while (PyDict_Next(h.functions, &pos, &key, &value)) {
      if (own_entry(key, space.get()) != value) return false;
    }
    if (!still_found(h.read, h.globals, h.builtins, h.absent) || !same_bodies(h.bodies)) {
      return false;
    }
    // The road reads the store from the instance's namespace; an attribute of that name on the
    // class (a property, say) may be what the methods read instead.
    if (class_entry(reinterpret_cast<PyTypeObject*>(cls), n::_store)) return false;
    // a look-up through the class arms the watcher again for the next change
    Ref probe = getattr(cls, n::get_variable);
    return true;
  };
  try {
    if (!holds()) h.verified = false;
  } catch (...) {
    h.verified = false;
    throw;
  }
  return h.verified;
}

// Whether the instance's own namespace `own` replaces none of the helper's functions; a
// namespace found so is watched, and looked at again once it takes one of their names.
inline bool helper_instance_clean(PyObject* m, const Ref& own) {
  HelperFunctions& h = helper_functions();
  if (own.get() == h.clean_dict) return true;
  // Held by `m` and by `own` alone: no other object shares it. One that did (`m.__dict__ =
  // vars(other)`) could keep its attributes beside it, and stores through it would go untold.
  if (Py_REFCNT(own.get()) != 2) return false;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  Py_ssize_t pos = 0;
  while (PyDict_Next(h.functions, &pos, &key, &value)) {
    if (check(PyDict_Contains(own.get(), key))) return false;
  }
  if (!keep_attributes_in(m, own.get())) return false;
  if (PyDict_Watch(h.dict_watcher, own.get()) < 0) throw_error();
  h.clean_dict = own.get();
  h.clean_store = nullptr;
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

// DegreeVariable.get_degree(variable), made as its static method makes it: for the class as it
// was at import (its factory, __init__ and __new__, and what their code reads by name, the class
// itself and Variable among it) and a variable of exactly the class that __init__ accepts, which
// isinstance() answers without running Python code. Empty where Python must make it.
inline Ref degree_of_variable(PyObject* cls, PyObject* variable) {
  const Captured& c = captured()[static_cast<std::size_t>(OwnClass::DegreeVariable)];
  if (!c.factory || !c.read || Py_TYPE(cls) != &PyType_Type ||
      !pristine(OwnClass::DegreeVariable, cls)) {
    return {};
  }
  // the names read still find what they found then (pristine), so those are what the code finds
  if (c.read_class != cls || reinterpret_cast<PyObject*>(Py_TYPE(variable)) != c.read_variable) {
    return {};
  }
  // A __new__ set on a base class since takes the class's slot, which no namespace of its own
  // tells of; and a static method made again in place (`__init__` called on it) calls another
  // function under the same object: what the class gives for it is read as attribute access
  // reads it.
  if (reinterpret_cast<PyTypeObject*>(cls)->tp_new != PyBaseObject_Type.tp_new) return {};
  descrgetfunc get = Py_TYPE(c.factory)->tp_descr_get;
  if (!get) return {};
  Ref function = check(get(c.factory, nullptr, cls));
  if (function.get() != c.factory_function) return {};
  return instance(cls, {{n::variable, variable}});
}

inline bool exactly(PyObject* o, PyObject* class_name) {
  return reinterpret_cast<PyObject*>(Py_TYPE(o)) == global(class_name).get();
}

// The store that the namespace `own` of a helper holds; empty where it holds none.
inline Ref store_in(const Ref& own) {
  PyObject* found = PyDict_GetItemWithError(own.get(), n::_store);
  if (!found) {
    if (PyErr_Occurred()) throw_error();
    return {};
  }
  if (!PyObject_TypeCheck(found, store_api()->store_type)) return {};
  return Ref::borrow(found);
}

// The instance namespace of `m`; empty for an object without one.
inline Ref namespace_of(PyObject* m) {
  Ref own = Ref::steal(PyObject_GenericGetDict(m, nullptr));
  if (!own) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw_error();
    PyErr_Clear();
  }
  return own;
}

// The store that a helper holds; empty where it holds none.
inline Ref store_of(PyObject* m) {
  Ref own = namespace_of(m);
  return own ? store_in(own) : Ref();
}

// The store of `m` when the road may be taken: `m` is exactly the package's MILPHelper, with
// every function it had at import, on the class and on the instance. Empty otherwise.
inline Ref road(PyObject* m) {
  const Captured& helper = captured()[0];
  // a class whose attribute access is its own reaches the methods through that code
  if (!store_api() || !helper.cls || reinterpret_cast<PyObject*>(Py_TYPE(m)) != helper.cls ||
      Py_TYPE(m)->tp_getattro != PyObject_GenericGetAttr || !helper_class_verified()) {
    return {};
  }
  Ref own = namespace_of(m);
  if (!own) return {};
  HelperFunctions& h = helper_functions();
  if (own.get() == h.clean_dict && h.clean_store) return Ref::borrow(h.clean_store);
  if (!helper_instance_clean(m, own)) return {};
  Ref store = store_in(own);
  if (store && own.get() == h.clean_dict) h.clean_store = store.get();
  return store;
}

inline Ref degree(PyObject* m, PyObject* store, const Ref& a, const Ref& c) {
  if (!PyUnicode_Check(a.get()) || !PyUnicode_Check(c.get())) return {};
  Ref crisp = getattr(m, n::crisp_concepts);
  return check(store_api()->degree(store, a.get(), c.get(), crisp.get()));
}

inline Ref edge(PyObject* m, PyObject* store, const Ref& a, const Ref& b, PyObject* role) {
  if (!PyUnicode_Check(a.get()) || !PyUnicode_Check(b.get()) || !PyUnicode_Check(role)) return {};
  Ref crisp = getattr(m, n::crisp_roles);
  return check(store_api()->edge(store, a.get(), b.get(), role, crisp.get()));
}

inline bool individual_or_name(PyObject* o) {
  return PyUnicode_Check(o) || is_a(o, n::Individual);
}

// get_variable(key...) for an assertion, a relation, (a, C) with a concept and (a, b, role), in
// the store of a helper that takes the road.
inline Ref variable_in(PyObject* m, const Ref& store, std::span<PyObject* const> key) {
  if (key.size() == 1) {
    PyObject* first = key[0];
    if (is_a(first, n::Assertion)) {
      Ref a = call_method(first, n::get_individual);
      Ref c = call_method(first, n::get_concept);
      Ref a_text = str(a.get());
      return degree(m, store.get(), a_text, str(c.get()));
    }
    if (is_a(first, n::Relation)) {
      Ref a = call_method(first, n::get_subject_individual);
      Ref b = call_method(first, n::get_object_individual);
      Ref role = call_method(first, n::get_role_name);
      Ref a_text = str(a.get());
      return edge(m, store.get(), a_text, str(b.get()), role.get());
    }
    return {};
  }
  if (key.size() == 2) {
    if (!individual_or_name(key[0])) return {};
    if (is_a(key[1], n::Concept)) {
      Ref a_text = str(key[0]);
      return degree(m, store.get(), a_text, str(key[1]));
    }
    // a restriction stored on an individual shares the variable of its concept
    if (is_a(key[1], n::Restriction)) {
      Ref a_text = str(key[0]);
      return degree(m, store.get(), a_text, call_method(key[1], n::get_name_without_degree));
    }
    return {};
  }
  if (key.size() == 3 && PyUnicode_Check(key[2]) && individual_or_name(key[0]) &&
      individual_or_name(key[1])) {
    Ref a_text = str(key[0]);
    return edge(m, store.get(), a_text, str(key[1]), key[2]);
  }
  return {};
}

inline Ref variable(PyObject* m, std::span<PyObject* const> key) {
  Ref store = road(m);
  return store ? variable_in(m, store, key) : Ref();
}

// get_nominal_variable(a, b) for two plain texts.
inline Ref nominal(PyObject* m, PyObject* a, PyObject* b) {
  if (!PyUnicode_CheckExact(a) || !PyUnicode_CheckExact(b)) return {};
  Ref store = road(m);
  if (!store) return {};
  return check(store_api()->nominal(store.get(), a, b));
}

// get_new_variable(type)
inline Ref new_variable(PyObject* m, PyObject* type) {
  if (!is_a(type, n::VariableType)) return {};
  Ref store = road(m);
  if (!store) return {};
  return check(store_api()->new_variable(store.get(), type));
}

// 0.0, made once for the process: the right side of a row posted without one, and the constant
// of an expression made without one.
inline PyObject* zero_float() {
  static PyObject* const zero = check(PyFloat_FromDouble(0.0)).release();
  return zero;
}

using num::as_double;

// A row being posted: constant + sum(coefficient * variable) <kind> 0.
class Row {
 public:
  double constant = 0.0;

  // c * v, the row holding a reference to v while it is built
  void add(double c, PyObject* v) {
    if (size_ < kInline) {
      coefficients_[size_] = c;
      variables_[size_] = Ref::borrow(v);
    } else {
      more_coefficients_.push_back(c);
      more_variables_.push_back(Ref::borrow(v));
    }
    ++size_;
  }

  // Hands the coefficients and variables to `post` as two arrays.
  template <class F>
  void with_arrays(F&& post) const {
    if (size_ <= kInline) {
      PyObject* vars[kInline];
      for (std::size_t i = 0; i < size_; ++i) vars[i] = variables_[i].get();
      post(coefficients_.data(), static_cast<PyObject* const*>(vars), size_);
      return;
    }
    std::vector<double> coefs(coefficients_.begin(), coefficients_.end());
    coefs.insert(coefs.end(), more_coefficients_.begin(), more_coefficients_.end());
    std::vector<PyObject*> vars;
    vars.reserve(size_);
    for (const Ref& v : variables_) vars.push_back(v.get());
    for (const Ref& v : more_variables_) vars.push_back(v.get());
    post(coefs.data(), static_cast<PyObject* const*>(vars.data()), size_);
  }

 private:
  // most rows have a few terms: those stay on the stack
  static constexpr std::size_t kInline = 8;
  std::size_t size_ = 0;
  std::array<double, kInline> coefficients_{};
  std::array<Ref, kInline> variables_{};
  std::vector<double> more_coefficients_;
  std::vector<Ref> more_variables_;
};

// A variable of the package's class (or a subclass): the one the helper's terms accept.
inline bool own_variable(PyObject* v) {
  Ref cls = global(n::Variable);
  return PyType_Check(cls.get()) &&
         PyObject_TypeCheck(v, reinterpret_cast<PyTypeObject*>(cls.get())) &&
         PyObject_TypeCheck(v, store_api()->variable_type);
}

// Moves the right side to the left as the helper does: a number or a numeric degree into the
// constant, a degree variable as a term with coefficient -1. False for any other right side.
inline bool move_right(Row& row, PyObject* right) {
  if (PyLong_Check(right) || PyFloat_Check(right)) {
    row.constant -= as_double(right);
    return true;
  }
  if (!exactly(right, n::DegreeNumeric) && !exactly(right, n::DegreeVariable)) return false;
  // The helper asks the degree is_numeric(), then get_numerical_value() or get_variable(): read
  // here only where those are the package's own methods, so that nothing runs twice.
  Ref numeric = accessors::get(right, n::is_numeric);
  if (!numeric) return false;
  if (numeric.get() == Py_True) {
    Ref value = accessors::get(right, n::get_numerical_value);
    if (!value) return false;
    row.constant -= as_double(value.get());
    return true;
  }
  if (numeric.get() != Py_False || !exactly(right, n::DegreeVariable)) return false;
  Ref var = accessors::get(right, n::get_variable);
  if (!var || !own_variable(var.get())) return false;
  row.add(-1.0, var.get());
  return true;
}

// Whether move_right takes `right` by its kind: a plain number, or a degree of the package's own
// number or variable classes.
inline bool may_move_right(PyObject* right) {
  return PyLong_Check(right) || PyFloat_Check(right) || exactly(right, n::DegreeNumeric) ||
         exactly(right, n::DegreeVariable);
}

inline int kind_of(PyObject* type) {
  if (type == global_attr(n::InequalityType, n::EQUAL).get()) return program_api::kEqual;
  if (type == global_attr(n::InequalityType, n::GREATER_THAN).get()) return program_api::kGreater;
  if (type == global_attr(n::InequalityType, n::LESS_THAN).get()) return program_api::kLess;
  return -1;
}

inline void store_row(PyObject* store, const Row& row, int kind) {
  row.with_arrays([&](const double* coefs, PyObject* const* vars, std::size_t count) {
    if (store_api()->post(store, row.constant, coefs, vars, static_cast<Py_ssize_t>(count), kind) <
        0) {
      throw_error();
    }
  });
}

// add_new_constraint(assertion[, degree]): x(assertion) >= its lower limit or the degree.
inline bool post_assertion(PyObject* m, const Ref& store, std::span<PyObject* const> args) {
  // Whether the row can be posted here is told before anything runs, by the kind of its degree,
  // read where that runs no code (else the helper's methods read it). Where it cannot, the
  // helper's methods do all of it, and what they run runs once.
  Ref bound = args.size() == 1 ? accessors::get(args[0], n::get_lower_limit) : Ref::borrow(args[1]);
  if (!bound || !may_move_right(bound.get())) return false;
  Ref var = variable_in(m, store, args.first(1));
  if (!var) return false;
  if (args.size() == 1 && is_a(bound.get(), n::DegreeVariable)) {
    Ref own = getattr(bound.get(), n::variable);
    Ref bound_name = getattr(own.get(), n::name);
    Ref name = getattr(var.get(), n::name);
    if (check(PyObject_RichCompareBool(bound_name.get(), name.get(), Py_EQ))) return true;
  }
  Row row;
  row.add(1.0, var.get());
  if (!move_right(row, bound.get())) return false;
  store_row(store.get(), row, program_api::kGreater);
  return true;
}

// add_new_constraint(expression, type[, right side]).
inline bool post_expression(PyObject* store, std::span<PyObject* const> args) {
  const int kind = kind_of(args[1]);
  if (kind < 0) return false;
  Ref listed = getattr(args[0], n::terms);
  if (!PyList_CheckExact(listed.get())) return false;
  // the terms as they are now, held while their numbers are read
  Ref terms = check(PyList_AsTuple(listed.get()));
  Row row;
  row.constant = as_double(getattr(args[0], n::constant).get());
  const Py_ssize_t count = PyTuple_GET_SIZE(terms.get());
  Ref term_class = global(n::Term);
  for (Py_ssize_t i = 0; i < count; ++i) {
    PyObject* term = PyTuple_GET_ITEM(terms.get(), i);
    if (reinterpret_cast<PyObject*>(Py_TYPE(term)) != term_class.get()) return false;
    Ref var = getattr(term, n::variable);
    if (!own_variable(var.get())) return false;
    row.add(as_double(getattr(term, n::coefficient).get()), var.get());
  }
  if (!move_right(row, args.size() == 3 ? args[2] : zero_float())) return false;
  store_row(store, row, kind);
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
// expressions are not the package's own.
inline bool post_terms(PyObject* m, PyObject* type, PyObject* constant, std::span<const Coef> terms,
                       PyObject* right) {
  Ref store = road(m);
  if (!store) return false;
  Ref term_class = global(n::Term);
  Ref expression_class = global(n::Expression);
  if (!pristine(OwnClass::Term, term_class.get()) ||
      !pristine(OwnClass::Expression, expression_class.get())) {
    return false;
  }
  const int kind = kind_of(type);
  if (kind < 0) return false;
  Row row;
  row.constant = as_double(constant);
  for (const Coef& t : terms) {
    if (!own_variable(t.v)) return false;
    row.add(t.c, t.v);
  }
  if (!move_right(row, right ? right : zero_float())) return false;
  store_row(store.get(), row, kind);
  return true;
}

// add_new_constraint(args...) for an assertion with or without a degree and for an expression
// with a type and an optional right side; false where the helper must post it itself.
inline bool post(PyObject* m, std::span<PyObject* const> args) {
  if (args.empty()) return false;
  Ref store = road(m);
  if (!store) return false;
  if (args.size() <= 2 && is_a(args[0], n::Assertion)) {
    return post_assertion(m, store, args);
  }
  if ((args.size() == 2 || args.size() == 3) && exactly(args[0], n::Expression)) {
    return post_expression(store.get(), args);
  }
  return false;
}

// get_number_for_assertion(ass): fixed by the texts of its individual and concept.
inline Ref number_for_assertion(PyObject* m, PyObject* ass) {
  if (!is_a(ass, n::Assertion) || !road(m)) return {};
  Ref a = str(call_method(ass, n::get_individual).get());
  Ref c = str(call_method(ass, n::get_concept).get());
  if (!PyUnicode_Check(a.get()) || !PyUnicode_Check(c.get())) return {};
  return check(store_api()->assertion_number(a.get(), c.get()));
}

// has_mark(*parts), or set_mark(*parts) where `set`, for parts that are plain texts, on the set
// of marks that the helper holds; empty (nothing done) where the helper's methods must answer.
inline std::optional<bool> mark(PyObject* m, std::span<PyObject* const> parts, bool set) {
  for (PyObject* p : parts) {
    if (!PyUnicode_CheckExact(p)) return std::nullopt;
  }
  if (!road(m)) return std::nullopt;
  Ref own = namespace_of(m);
  PyObject* found = own ? PyDict_GetItemWithError(own.get(), n::marks) : nullptr;
  if (!found) {
    if (PyErr_Occurred()) throw_error();
    return std::nullopt;
  }
  // a set of its own class may answer membership in Python code of its own
  if (!PySet_CheckExact(found)) return std::nullopt;
  Ref marks = Ref::borrow(found);
  Ref key = check(PyTuple_New(static_cast<Py_ssize_t>(parts.size())));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    PyTuple_SET_ITEM(key.get(), static_cast<Py_ssize_t>(i), Ref::borrow(parts[i]).release());
  }
  // a tuple of plain texts hashes and compares without running Python code
  if (set) {
    if (PySet_Add(marks.get(), key.get()) < 0) throw_error();
    return true;
  }
  const int held = PySet_Contains(marks.get(), key.get());
  if (held < 0) throw_error();
  return held == 1;
}

// Term(coefficient, variable) for a variable of the package's own class; empty otherwise.
inline Ref term(PyObject* cls, PyObject* coefficient, PyObject* variable) {
  if (!store_api() || !own_variable(variable) || !pristine(OwnClass::Term, cls)) return {};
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
