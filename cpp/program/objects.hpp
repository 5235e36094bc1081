// The program store's objects: variables (one object per column, holding the column's data),
// the store (columns, keys, rows in compressed arrays) and the view of its rows.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "runtime/ref.hpp"

namespace program {

using kb::Ref;

// A Python error is set; unwinds to the entry point, which returns null.
struct PyError {};

inline void check(bool ok) {
  if (!ok) throw PyError{};
}
inline Ref check(PyObject* p) {
  if (!p) throw PyError{};
  return Ref::steal(p);
}
inline int check_int(int r) {
  if (r < 0) throw PyError{};
  return r;
}

// Variable types in the order in which a typed request raises them.
enum Type : std::uint8_t { kContinuous = 0, kSemiContinuous = 1, kInteger = 2, kBinary = 3 };
enum Owner : std::uint8_t { kNoOwner = 0, kConceptOwner = 1, kRoleOwner = 2 };

struct StoreObject;

struct VarObject {
  PyObject_HEAD PyObject* name;  // str
  PyObject* number;              // int
  PyObject* owner_text;          // str or null: the concept or role a degree or edge belongs to
  double lower;
  double upper;
  Type type;
  Owner owner;
  bool filler;        // the value of a concrete individual: keeps its range
  bool unkeyed;       // brought in from another program; no key reaches it yet
  StoreObject* home;  // borrowed: the program holding it as a column (it holds the variable)
  Py_ssize_t column;
};

struct Store {
  std::vector<VarObject*> cols;  // strong
  Ref variables;                 // name -> variable, in column order
  Ref keys;                      // key tuple -> variable
  Ref max_number;                // int
  std::vector<std::int64_t> start{0};
  std::vector<std::int32_t> index;
  std::vector<double> coef;
  std::vector<double> constant;
  std::vector<std::uint8_t> kind;
  // Moves on whenever columns leave or rows are removed or replaced: a column or row position
  // read before Python code ran holds only while it stays.
  std::uint64_t epoch = 0;
  // Taken anew, from a count of the process, whenever a key may have come to reach another
  // variable or none: what was found under a key before holds only while it stays.
  std::uint64_t keys_version = next_keys_version();
  static std::uint64_t next_keys_version() noexcept {
    static std::uint64_t count = 0;
    return ++count;
  }
  void keys_changed() noexcept { keys_version = next_keys_version(); }
};

struct StoreObject {
  PyObject_HEAD Store* s;
};

struct RowsObject {
  PyObject_HEAD StoreObject* store;  // strong
};

// What the package hands over when its modules are imported.
struct Globals {
  PyTypeObject* variable_type = nullptr;  // the C base
  PyTypeObject* store_type = nullptr;
  PyTypeObject* rows_type = nullptr;
  PyTypeObject* snapshot_type = nullptr;
  PyObject* types[4] = {};            // VariableType members by Type
  PyObject* kinds[3] = {};            // InequalityType members EQUAL, GREATER_THAN, LESS_THAN
  PyObject* constants = nullptr;      // the constants module (MAXVAL, read at use)
  PyObject* helper_module = nullptr;  // its Variable is the class that new variables are made of
  PyObject* own_variable = nullptr;   // the package's Variable class
  PyObject* inequation = nullptr;     // the class of the rows handed to Python
  PyObject* counter = nullptr;        // Variable.VARIABLE_NUMBER
};

Globals& g();

// variable.cpp
bool is_variable(PyObject* o);
bool is_variable_class(PyObject* cls);
inline VarObject* as_var(PyObject* o) {
  return reinterpret_cast<VarObject*>(o);
}
Type type_code(PyObject* member);  // raises TypeError for anything but a VariableType member
Type raised(Type current, Type requested);  // what a typed request makes of a variable's type
PyObject* type_member(Type t);
void default_bounds(VarObject* v);
void set_type(VarObject* v, Type t);
void raise_type(VarObject* v, Type requested);
Ref new_plain_variable(PyTypeObject* cls, PyObject* name, Type t, PyObject* number);
Ref copy_variable(VarObject* v);
void* plain_init();  // the constructor slots of the base, which a class without its own keeps
void* plain_new();
extern PyType_Spec variable_spec;

// store.cpp
extern PyType_Spec store_spec;
extern PyType_Spec rows_spec;
extern PyType_Spec snapshot_spec;

// watch.cpp
extern PyType_Spec watch_spec;
Ref store_degree(StoreObject* st, PyObject* a, PyObject* c, PyObject* crisp);
Ref store_edge(StoreObject* st, PyObject* a, PyObject* b, PyObject* role, PyObject* crisp);
Ref store_nominal(StoreObject* st, PyObject* a, PyObject* b);
Ref store_new_variable(StoreObject* st, Type t);
void store_post(StoreObject* st, double constant, const double* coefs, PyObject* const* vars,
                Py_ssize_t count, int kind);
Ref store_snapshot(StoreObject* st);
void store_restore(StoreObject* st, PyObject* snapshot);
Ref assertion_number(PyObject* a, PyObject* c);

// An entry point's body: C++ exceptions become Python errors.
template <class F>
auto guarded(F&& body, decltype(body()) failed) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (const PyError&) {
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_SystemError, e.what());
  }
  return failed;
}

// The body of a function that returns an object, null with the error set.
template <class F>
PyObject* entry(F&& body) {
  return guarded(std::forward<F>(body), static_cast<PyObject*>(nullptr));
}

// A METH_FASTCALL function as a method table takes it.
template <class F>
PyCFunction fast(F f) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

}  // namespace program
