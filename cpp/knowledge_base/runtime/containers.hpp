// Container helpers with Python's own semantics: insertion order, iteration through the iterator
// protocol (a list walked while it grows sees the new items; a set or dict that changes size while
// walked raises as in Python).
#pragma once

#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/call.hpp"

namespace kb {

inline Ref new_list() {
  return check(PyList_New(0));
}
inline Ref new_dict() {
  return check(PyDict_New());
}
inline Ref new_set() {
  return check(PySet_New(nullptr));
}
inline Ref new_int(long v) {
  return check(PyLong_FromLong(v));
}
inline Ref new_float(double v) {
  return check(PyFloat_FromDouble(v));
}
inline Ref new_str(const char* s) {
  return check(PyUnicode_FromString(s));
}

inline void list_append(PyObject* list, PyObject* item) {
  check(PyList_Append(list, item));
}
inline void set_add(PyObject* set, PyObject* item) {
  check(PySet_Add(set, item));
}
inline void dict_set(PyObject* dict, PyObject* key, PyObject* value) {
  check(PyDict_SetItem(dict, key, value));
}
// dict.get(key): an empty Ref when the key is absent.
inline Ref dict_get(PyObject* dict, PyObject* key) {
  PyObject* value = nullptr;
  check(PyDict_GetItemRef(dict, key, &value));
  return Ref::steal(value);
}
inline bool contains(PyObject* container, PyObject* item) {
  return check(PySequence_Contains(container, item));
}

// Calls fn(item) for every item of `iterable`, through the iterator protocol.
template <class F>
void for_each(PyObject* iterable, F&& fn) {
  Ref it = check(PyObject_GetIter(iterable));
  while (true) {
    Ref item = Ref::steal(PyIter_Next(it.get()));
    if (!item) {
      if (PyErr_Occurred()) throw_error();
      return;
    }
    fn(item.get());
  }
}

// Walks `iterable` until fn(item) is true; whether it was.
template <class F>
bool any_of(PyObject* iterable, F&& fn) {
  Ref it = check(PyObject_GetIter(iterable));
  while (Ref item = Ref::steal(PyIter_Next(it.get()))) {
    if (fn(item.get())) return true;
  }
  if (PyErr_Occurred()) throw_error();
  return false;
}

// Whether fn(item) is true for every item of `iterable`.
template <class F>
bool all_of(PyObject* iterable, F&& fn) {
  return !any_of(iterable, [&](PyObject* item) { return !fn(item); });
}

// A set with Python's membership (by hash and equality) that answers for an object it has met
// before without asking again: hashing a concept, say, is a call of its class's Python code. An
// object met is held, so its address names it for the set's life.
class ObjectSet {
 public:
  bool contains(PyObject* o) {
    if (met_.contains(o)) return true;
    if (!check(PySequence_Contains(set_.get(), o))) return false;
    meet(o);
    return true;
  }
  void add(PyObject* o) {
    set_add(set_.get(), o);
    meet(o);
  }

 private:
  void meet(PyObject* o) {
    held_.push_back(Ref::borrow(o));
    met_.insert(o);
  }

  Ref set_ = new_set();
  std::vector<Ref> held_;
  std::unordered_set<PyObject*> met_;
};

}  // namespace kb
