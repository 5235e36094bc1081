// The numbers a store brings, checked before the knowledge base read from it is handed out, as
// the knowledge base's own methods check what they are given: its counters are integers from 0
// up, its run flags True or False, and every float anywhere in the stored graph is finite, but for
// the bounds of a program variable, which may be infinite. Anything else fails the read with a
// ValueError naming the place. The walk reads dictionaries, sequences and sets directly; the only
// Python code it runs is the __getstate__ of a class that stores itself through one (the program,
// its variables).
#include <cmath>
#include <unordered_set>
#include <vector>

#include "persistence/persistence.hpp"
#include "runtime/containers.hpp"
#include "runtime/globals.hpp"
#include "runtime/ops.hpp"

namespace kb::persistence {

namespace {

// What a new knowledge base counts from 0 (max_depth from 1).
PyObject* const* const kCounters[] = {
    &n::max_depth,     &n::num_assertions,   &n::num_defined_concepts, &n::num_defined_individuals,
    &n::num_relations, &n::old_01_variables, &n::old_binary_variables,
};

// The run flags, which the knowledge base sets to True or False only.
PyObject* const* const kFlags[] = {
    &n::KB_LOADED, &n::ABOX_EXPANDED, &n::KB_UNSAT, &n::CLASSIFIED, &n::blocking_dynamic,
};

// Whether `value` is a method bound to an object (not a module's function).
bool bound_method(P value) {
  if (PyMethod_Check(value)) return true;
  if (!PyCFunction_Check(value)) return false;
  PyObject* self = PyCFunction_GET_SELF(value);
  return self && !PyModule_Check(self);
}

[[noreturn]] void refuse(P what, const char* must, P value) {
  // a number is shown as it is; anything else by its type: the text of a container a store
  // spells (a list holding one list twice, and that one another twice, ...) may be longer than
  // any memory holds
  Ref message =
      check(PyLong_Check(value) || PyFloat_Check(value)
                ? PyUnicode_FromFormat("%U of the stored knowledge base must be %s, got %R", what,
                                       must, value)
                : PyUnicode_FromFormat("%U of the stored knowledge base must be %s, got a %s", what,
                                       must, Py_TYPE(value)->tp_name));
  PyErr_SetObject(PyExc_ValueError, message.get());
  throw_error();
}

bool is_counter(P value) {
  if (!PyLong_Check(value) || PyBool_Check(value)) return false;
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(value, &overflow);
  if (v == -1 && PyErr_Occurred()) throw_error();
  return overflow > 0 || (overflow == 0 && v >= 0);
}

void check_counters(P kb) {
  for (PyObject* const* name : kCounters) {
    Ref value = getattr(kb, *name);
    if (!is_counter(value.get())) refuse(*name, "an integer from 0 up", value.get());
  }
  Ref counts = getattr(kb, n::rules_applied);
  if (!PyDict_Check(counts.get())) return;  // the walk below has nothing to say about it either
  Py_ssize_t pos = 0;
  PyObject* rule = nullptr;
  PyObject* count = nullptr;
  while (PyDict_Next(counts.get(), &pos, &rule, &count)) {
    if (is_counter(count)) continue;
    // held: the key's repr is Python code, which may change the dict
    Ref held_rule = Ref::borrow(rule);
    Ref held_count = Ref::borrow(count);
    Ref what = check(PyUnicode_FromFormat("%U[%R]", n::rules_applied, held_rule.get()));
    refuse(what.get(), "an integer from 0 up", held_count.get());
  }
}

// A flag is read by its truth: any other object would stand for one, a text "False" for True
// (an unsatisfiable knowledge base, whatever it holds).
void check_flags(P kb) {
  for (PyObject* const* name : kFlags) {
    PyObject* found = nullptr;
    if (PyObject_GetOptionalAttr(kb, *name, &found) < 0) throw_error();
    Ref value = Ref::steal(found);
    if (value && !PyBool_Check(value.get())) refuse(*name, "True or False", value.get());
  }
}

// The range of a concrete feature bounds the value of every filler the feature is given: the
// rules take both ends as numbers, as the feature's constructor makes them.
void check_feature_ranges(P kb) {
  Ref features = getattr(kb, n::concrete_features);
  if (!PyDict_Check(features.get())) return;
  Ref items = check(PyDict_Items(features.get()));
  for_each(items.get(), [&](P pair) {
    P name = PyTuple_GET_ITEM(pair, 0);
    P feature = PyTuple_GET_ITEM(pair, 1);
    for (P end : {n::k1, n::k2}) {
      PyObject* found = nullptr;
      if (PyObject_GetOptionalAttr(feature, end, &found) < 0) throw_error();
      Ref value = Ref::steal(found);
      if (!value || is_number(value.get())) continue;
      Ref what = check(PyUnicode_FromFormat("%U[%R].%U", n::concrete_features, name, end));
      refuse(what.get(), "a number", value.get());
    }
  });
}

// Depth first through the graph, one frame per container on the way down, so that the frames
// spell the place of what is found.
class FloatWalk {
 public:
  explicit FloatWalk(P root) : variable_(global(n::Variable)) { enter(root, Step::Root, Ref()); }

  void run() {
    while (!stack_.empty()) {
      Ref child;
      Step step = Step::Root;
      Ref key;
      if (!next(stack_.back(), child, step, key)) {
        stack_.pop_back();
        continue;
      }
      if (step == Step::Attribute) check_not_a_method(key.get(), child.get());
      if (PyFloat_Check(child.get())) {
        check_float(child.get(), step, key.get());
      } else {
        enter(child.get(), step, std::move(key));
      }
    }
  }

 private:
  // How a frame's container, or a float, was reached from the frame below it.
  enum class Step { Root, Attribute, Value, Index, Member };
  enum class Kind { Fields, Dict, Sequence, Set };

  struct Frame {
    Ref object;
    Kind kind;
    Step step;
    Ref key;         // the attribute name, the dictionary key or the index it was reached by
    Ref items;       // the attribute dictionary of an instance, or the set's iterator
    Py_ssize_t pos;  // the dictionary position or the sequence index
    Ref pending;     // a dictionary value whose key was handed out first
    Ref pending_key;
    bool bounds;  // a program variable: its lower and upper bounds may be infinite
  };

  static bool is_leaf(P o) {
    return o == Py_None || PyLong_Check(o) || PyUnicode_Check(o) || PyBytes_Check(o) ||
           PyType_Check(o);
  }

  void enter(P o, Step step, Ref key) {
    if (is_leaf(o) || !seen_.insert(o).second) return;
    if (step == Step::Index) key = index_of(stack_.back());
    Frame frame{Ref::borrow(o), Kind::Fields, step, std::move(key), Ref(), 0, Ref(), Ref(), false};
    if (PyDict_Check(o)) {
      frame.kind = Kind::Dict;
    } else if (PyList_Check(o) || PyTuple_Check(o)) {
      frame.kind = Kind::Sequence;
    } else if (PyAnySet_Check(o)) {
      // the set's own iterator, whatever a subclass defines
      auto iterate = reinterpret_cast<getiterfunc>(PyType_GetSlot(&PySet_Type, Py_tp_iter));
      frame.kind = Kind::Set;
      frame.items = check(iterate(o));
    } else if (Ref state = own_state(o)) {
      // a class that stores itself as a state of its own (the program's tables, a variable's
      // column) is read as it was stored; the state is kept for the whole walk, so that what is
      // made for it cannot share an address with something seen
      states_.push_back(state.copy());
      frame.items = std::move(state);
      frame.bounds = PyType_Check(variable_.get()) &&
                     PyObject_TypeCheck(o, reinterpret_cast<PyTypeObject*>(variable_.get()));
    } else {
      frame.items = Ref::steal(PyObject_GenericGetDict(o, nullptr));
      if (!frame.items) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw_error();
        PyErr_Clear();  // no attributes of its own
        return;
      }
      frame.bounds = PyType_Check(variable_.get()) &&
                     PyObject_TypeCheck(o, reinterpret_cast<PyTypeObject*>(variable_.get()));
    }
    stack_.push_back(std::move(frame));
  }

  // The dict that `o`'s own __getstate__ gives, where its class defines one; empty otherwise.
  static Ref own_state(P o) {
    // the class's own, as found along its MRO: an attribute of the object's own does not stand
    // in for it
    Ref found = Ref::borrow(class_entry(Py_TYPE(o), n::dunder_getstate));
    if (!found || found.get() == class_entry(&PyBaseObject_Type, n::dunder_getstate)) return {};
    // bound as attribute access binds it
    descrgetfunc bind = Py_TYPE(found.get())->tp_descr_get;
    Ref method = bind ? check(bind(found.get(), o, reinterpret_cast<P>(Py_TYPE(o)))) : found.copy();
    if (!method) return {};
    Ref state = check(PyObject_CallNoArgs(method.get()));
    return PyDict_Check(state.get()) ? std::move(state) : Ref();
  }

  // The index of the item a sequence frame handed out last.
  static Ref index_of(const Frame& f) { return check(PyLong_FromSsize_t(f.pos - 1)); }

  static bool next(Frame& f, Ref& child, Step& step, Ref& key) {
    PyObject* k = nullptr;
    PyObject* v = nullptr;
    switch (f.kind) {
      case Kind::Fields:
        if (!PyDict_Next(f.items.get(), &f.pos, &k, &v)) return false;
        child = Ref::borrow(v);
        step = Step::Attribute;
        key = Ref::borrow(k);
        return true;
      case Kind::Dict:
        if (f.pending) {
          child = std::move(f.pending);
          step = Step::Value;
          key = std::move(f.pending_key);
          return true;
        }
        if (!PyDict_Next(f.object.get(), &f.pos, &k, &v)) return false;
        f.pending = Ref::borrow(v);
        f.pending_key = Ref::borrow(k);
        child = Ref::borrow(k);
        step = Step::Member;
        key = Ref::borrow(k);
        return true;
      case Kind::Sequence:
        if (f.pos >= PySequence_Fast_GET_SIZE(f.object.get())) return false;
        child = Ref::borrow(PySequence_Fast_GET_ITEM(f.object.get(), f.pos++));
        step = Step::Index;  // the index is made a key only when the place is needed
        return true;
      case Kind::Set:
        child = Ref::steal(PyIter_Next(f.items.get()));
        if (!child) {
          if (PyErr_Occurred()) throw_error();
          return false;
        }
        step = Step::Member;
        key = child.copy();
        return true;
    }
    return false;
  }

  // A stored attribute under the name of a method of its object's class would be what every
  // call of that method reaches. A method bound to an object is let through: a store cannot
  // spell one (the read admits classes only, and no admitted class is a binder), so it is what
  // the class's own constructor made, as a sorted set keeps the methods of its inner set.
  void check_not_a_method(P key, P value) {
    if (bound_method(value)) return;
    if (!names_a_method(Py_TYPE(stack_.back().object.get()), key)) return;
    Ref where = place(Step::Attribute, key);
    Ref message = check(PyUnicode_FromFormat(
        "the stored knowledge base holds an attribute named after a method: %U", where.get()));
    PyErr_SetObject(global_attr(n::pickle, n::UnpicklingError).get(), message.get());
    throw_error();
  }

  void check_float(P value, Step step, P key) {
    const double v = PyFloat_AS_DOUBLE(value);
    if (std::isfinite(v)) return;
    const Frame& owner = stack_.back();
    const bool bound =
        owner.bounds && step == Step::Attribute && PyUnicode_Check(key) &&
        (PyUnicode_Compare(key, n::lower) == 0 || PyUnicode_Compare(key, n::upper) == 0);
    if (bound && !std::isnan(v)) return;
    Ref index = step == Step::Index ? index_of(owner) : Ref();
    refuse(place(step, index ? index.get() : key).get(), "a finite number", value);
  }

  // The frames' steps as a path from the knowledge base's attributes: x.y, x['key'], x[3]; the
  // float found as a key or member of the last container is named as such.
  Ref place(Step last, P last_key) const {
    Ref path = new_str("");
    auto extend = [&](Step step, P key) {
      switch (step) {
        case Step::Root:
          return;
        case Step::Attribute: {
          // a store may name an attribute by any key; one that is no text is named by its type
          Ref name =
              check(PyUnicode_Check(key) ? Py_NewRef(key)
                                         : PyUnicode_FromFormat("<a %s>", Py_TYPE(key)->tp_name));
          path = check(PyUnicode_GetLength(path.get()) == 0
                           ? Py_NewRef(name.get())
                           : PyUnicode_FromFormat("%U.%U", path.get(), name.get()));
          return;
        }
        case Step::Value:
          path = check(PyUnicode_FromFormat("%U[%R]", path.get(), key));
          return;
        case Step::Index:
          path = check(PyUnicode_FromFormat("%U[%S]", path.get(), key));
          return;
        case Step::Member:
          path = check(PyUnicode_FromFormat("%U{%R}", path.get(), key));
          return;
      }
    };
    for (const Frame& frame : stack_) extend(frame.step, frame.key.get());
    if (last != Step::Member) {
      extend(last, last_key);
      return path;
    }
    const char* whose = stack_.back().kind == Kind::Dict ? "a key" : "a member";
    return check(PyUnicode_FromFormat("%s of %U", whose, path.get()));
  }

  Ref variable_;
  std::vector<Frame> stack_;
  std::unordered_set<PyObject*> seen_;
  std::vector<Ref> states_;
};

}  // namespace

bool names_a_method(PyTypeObject* type, P name) {
  if (!PyUnicode_Check(name)) return false;
  PyObject* entry = class_entry(type, name);  // as found along the MRO, before any binding
  if (!entry) return false;
  return (PyCallable_Check(entry) && !PyType_Check(entry)) ||
         Py_IS_TYPE(entry, &PyClassMethod_Type) || Py_IS_TYPE(entry, &PyStaticMethod_Type);
}

void check_stored_numbers(P kb) {
  check_counters(kb);
  check_flags(kb);
  check_feature_ranges(kb);
  FloatWalk(kb).run();
}

}  // namespace kb::persistence
