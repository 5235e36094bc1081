#include "absorption/checkpoint.hpp"

#include "interfaces/milp.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"
#include "runtime/vectors.hpp"

namespace kb::absorption {

namespace {

// The value with its containers copied `levels` deep: a dict, list or set is new, and so are
// the containers it holds while levels remain; any other object is itself. Only the copies are
// walked, so Python code run to hash a key (of a class of its own) cannot change what is read.
Ref copied(PyObject* value, int levels) {
  if (levels <= 0) return Ref::borrow(value);
  if (PyDict_CheckExact(value)) {
    Ref copy = check(PyDict_Copy(value));
    if (levels == 1) return copy;
    PyObject* key = nullptr;
    PyObject* item = nullptr;
    Py_ssize_t pos = 0;
    while (PyDict_Next(copy.get(), &pos, &key, &item)) {
      Ref inner = copied(item, levels - 1);
      if (inner.get() != item) check(PyDict_SetItem(copy.get(), key, inner.get()));
    }
    return copy;
  }
  if (PyList_CheckExact(value)) {
    Ref copy = check(PyList_GetSlice(value, 0, PyList_GET_SIZE(value)));
    if (levels == 1) return copy;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(copy.get()); ++i) {
      Ref inner = copied(PyList_GET_ITEM(copy.get(), i), levels - 1);
      check(PyList_SetItem(copy.get(), i, inner.release()));
    }
    return copy;
  }
  if (PySet_CheckExact(value)) return check(PySet_New(value));
  return Ref::borrow(value);
}

Ref attributes_of(PyObject* o) {
  return check(PyObject_GetAttrString(o, "__dict__"));
}

// (o, its attributes with their containers copied `levels` deep) appended to `saved`.
void keep(PyObject* saved, PyObject* o, int levels) {
  Ref attributes = attributes_of(o);
  Ref state = copied(attributes.get(), levels);
  Ref pair = check(PyTuple_Pack(2, o, state.get()));
  check(PyList_Append(saved, pair.get()));
}

void keep_each(PyObject* saved, PyObject* sequence, int levels) {
  for_each(sequence, [&](PyObject* o) { keep(saved, o, levels); });
}

// (o, name, value with its containers copied `levels` deep) appended to `saved`.
void keep_attribute(PyObject* saved, PyObject* o, PyObject* name, int levels) {
  Ref value = getattr(o, name);
  Ref state = copied(value.get(), levels);
  Ref triple = check(PyTuple_Pack(3, o, name, state.get()));
  check(PyList_Append(saved, triple.get()));
}

}  // namespace

Checkpoint::Checkpoint(PyObject* kb) : kb_(kb) {
  logic_ = global_attr(n::constants, n::KNOWLEDGE_BASE_SEMANTICS);
  Ref attributes = attributes_of(kb);
  kb_state_ = copied(attributes.get(), 3);
  objects_ = new_list();
  fields_ = new_list();
  // the program's attributes, one level deep, and the tables of its store
  Ref program = get_or_none(attributes.get(), n::milp);
  if (!is_none(program)) {
    keep(objects_.get(), program.get(), 2);
    if (milp::own::store_api()) {
      if (Ref store = milp::own::store_of(program.get())) {
        tables_ = check(milp::own::store_api()->snapshot(store.get()));
        store_ = std::move(store);
      }
    }
  }
  keep_each(objects_.get(), check(PyMapping_Values(getattr(kb, n::concrete_features).get())).get(),
            1);
  Ref individuals = check(PyMapping_Values(getattr(kb, n::individuals).get()));
  // Without functional roles the preparation only adds edges to the individuals; with them, a
  // merge changes individuals, their relations and the pending assertions in place.
  if (size(getattr(kb, n::functional_roles).get()) == 0) {
    for_each(individuals.get(), [&](PyObject* ind) { keep_relations(ind); });
    return;
  }
  for_each(individuals.get(), [&](PyObject* ind) {
    keep(objects_.get(), ind, 3);
    for (PyObject* map : {n::role_relations, n::concrete_role_restrictions}) {
      for_each(check(PyMapping_Values(getattr(ind, map).get())).get(),
               [&](PyObject* list) { keep_each(objects_.get(), list, 1); });
    }
  });
  for (PyObject* list : {n::assertions, n::exist_assertions}) {
    keep_each(objects_.get(), getattr(kb, list).get(), 1);
  }
}

Checkpoint::Relations::~Relations() {
  // letting go may free what the preparation made, which may run Python code
  PyObject* raised = PyErr_GetRaisedException();
  for (PyObject* item : items) Py_DECREF(item);
  for (const List& l : lists) {
    Py_DECREF(l.role);
    Py_DECREF(l.list);
  }
  for (const Individual& r : individuals) {
    Py_DECREF(r.individual);
    Py_DECREF(r.relations);
  }
  PyErr_SetRaisedException(raised);
}

void Checkpoint::keep_relations(PyObject* individual) {
  Ref relations = getattr(individual, n::role_relations);
  if (!PyDict_Check(relations.get())) {
    keep_attribute(fields_.get(), individual, n::role_relations, 2);
    return;
  }
  // a dict of a class of its own is read as Python reads it, which may run its code
  Ref items;
  if (!PyDict_CheckExact(relations.get())) items = check(PyMapping_Items(relations.get()));
  Relations& kept = relations_;
  const std::size_t first = kept.lists.size();
  room_for(kept.individuals, 1);
  // room is made before each reference is taken, so that a failed allocation leaves none untold
  auto keep_list = [&](PyObject* role, PyObject* list) {
    const std::size_t begin = kept.items.size();
    if (PyList_CheckExact(list)) {
      const Py_ssize_t n = PyList_GET_SIZE(list);
      room_for(kept.items, static_cast<std::size_t>(n));
      for (Py_ssize_t i = 0; i < n; ++i) kept.items.push_back(Py_NewRef(PyList_GET_ITEM(list, i)));
    }
    room_for(kept.lists, 1);
    kept.lists.push_back({Py_NewRef(role), Py_NewRef(list), begin, kept.items.size()});
  };
  if (items) {
    for_each(items.get(), [&](PyObject* pair) {
      if (!PyTuple_Check(pair) || PyTuple_GET_SIZE(pair) != 2) {
        PyErr_SetString(PyExc_TypeError, "an individual's relations give (role, relations) pairs");
        throw_error();
      }
      keep_list(PyTuple_GET_ITEM(pair, 0), PyTuple_GET_ITEM(pair, 1));
    });
  } else {
    // reading a plain dict and its lists runs no Python code
    PyObject* role = nullptr;
    PyObject* list = nullptr;
    Py_ssize_t pos = 0;
    while (PyDict_Next(relations.get(), &pos, &role, &list)) keep_list(role, list);
  }
  kept.individuals.push_back(
      {Py_NewRef(individual), relations.release(), first, kept.lists.size()});
}

// Each individual gets its own mapping back, holding its own lists again, each with what it held.
void Checkpoint::restore_relations() {
  const Relations& kept = relations_;
  for (const Relations::Individual& r : kept.individuals) {
    setattr(r.individual, n::role_relations, r.relations);
    const bool plain = PyDict_CheckExact(r.relations);
    if (plain) {
      PyDict_Clear(r.relations);
    } else {
      call_method(r.relations, n::clear);
    }
    for (std::size_t k = r.begin; k < r.end; ++k) {
      const Relations::List& l = kept.lists[k];
      if (PyList_CheckExact(l.list)) {
        const auto n = static_cast<Py_ssize_t>(l.end - l.begin);
        Ref items = check(PyList_New(n));
        for (Py_ssize_t i = 0; i < n; ++i) {
          PyList_SET_ITEM(items.get(), i,
                          Py_NewRef(kept.items[l.begin + static_cast<std::size_t>(i)]));
        }
        check(PyList_SetSlice(l.list, 0, PY_SSIZE_T_MAX, items.get()));
      }
      if (plain) {
        check(PyDict_SetItem(r.relations, l.role, l.list));
      } else {
        check(PyObject_SetItem(r.relations, l.role, l.list));
      }
    }
  }
}

void Checkpoint::restore() noexcept {
  PyObject* raised = PyErr_GetRaisedException();
  try {
    const Py_ssize_t n = PyList_GET_SIZE(objects_.get());
    for (Py_ssize_t i = 0; i < n; ++i) {
      PyObject* pair = PyList_GET_ITEM(objects_.get(), i);
      check(
          PyObject_SetAttrString(PyTuple_GET_ITEM(pair, 0), "__dict__", PyTuple_GET_ITEM(pair, 1)));
    }
    restore_relations();
    const Py_ssize_t m = PyList_GET_SIZE(fields_.get());
    for (Py_ssize_t i = 0; i < m; ++i) {
      PyObject* triple = PyList_GET_ITEM(fields_.get(), i);
      setattr(PyTuple_GET_ITEM(triple, 0), PyTuple_GET_ITEM(triple, 1),
              PyTuple_GET_ITEM(triple, 2));
    }
    check(PyObject_SetAttrString(kb_, "__dict__", kb_state_.get()));
    if (store_ && milp::own::store_api()->restore(store_.get(), tables_.get()) < 0) throw_error();
    setattr(global(n::constants).get(), n::KNOWLEDGE_BASE_SEMANTICS, logic_.get());
  } catch (...) {
    // what could not be put back is reported; the solve's own error goes on
    if (!PyErr_Occurred()) {
      PyErr_SetString(PyExc_MemoryError, "the knowledge base could not be put back whole");
    }
    PyErr_WriteUnraisable(kb_);
  }
  PyErr_SetRaisedException(raised);
}

}  // namespace kb::absorption
