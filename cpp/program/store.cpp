// The program store: the variable table (one variable object per column, found by name), the
// key table (key tuple -> variable) and the rows in compressed arrays. The package's MILPHelper
// is its Python face; the knowledge base module reaches the same functions through the capsule.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "program/api.hpp"
#include "program/objects.hpp"
#include "runtime/slots.hpp"
#include "runtime/vectors.hpp"

namespace program {

namespace {

Store& of(StoreObject* st) {
  return *st->s;
}

StoreObject* as_store(PyObject* o) {
  return reinterpret_cast<StoreObject*>(o);
}

// An interned text made once for the process; keys made of it compare by identity.
PyObject* interned(const char* text) {
  PyObject* s = PyUnicode_InternFromString(text);
  if (!s) throw PyError{};
  return s;
}

// The texts that keys, owners and names are made of, interned once for the process.
struct Texts {
  PyObject* deg = interned("deg");
  PyObject* edge = interned("edge");
  PyObject* variable = interned("Variable");
  PyObject* concept_owner = interned("concept");
  PyObject* role_owner = interned("role");
  PyObject* colon = interned(":");
  PyObject* open_paren = interned("(");
  PyObject* comma = interned(",");
  PyObject* close_colon = interned("):");
  PyObject* nom = interned("nom");
  PyObject* colon_brace = interned(":{");
  PyObject* close_brace = interned("}");
};

const Texts& texts() {
  static const Texts made;
  return made;
}

// The concatenation of `parts`, each a str: one allocation, the characters copied as they are.
Ref joined(std::initializer_list<PyObject*> parts) {
  Py_ssize_t length = 0;
  Py_UCS4 widest = 0;
  for (PyObject* p : parts) {
    if (!PyUnicode_Check(p)) {
      PyErr_Format(PyExc_TypeError, "expected a str, got %R", p);
      throw PyError{};
    }
    length += PyUnicode_GET_LENGTH(p);
    widest = std::max(widest, PyUnicode_MAX_CHAR_VALUE(p));
  }
  Ref text = check(PyUnicode_New(length, widest));
  Py_ssize_t at = 0;
  for (PyObject* p : parts) {
    if (PyUnicode_CopyCharacters(text.get(), at, p, 0, PyUnicode_GET_LENGTH(p)) < 0) {
      throw PyError{};
    }
    at += PyUnicode_GET_LENGTH(p);
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Columns

using kb::room_for;

void append_column(StoreObject* st, VarObject* v) {
  Store& s = of(st);
  if (s.cols.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    PyErr_SetString(PyExc_OverflowError, "the program holds as many variables as it can");
    throw PyError{};
  }
  room_for(s.cols, 1);  // the table and the columns take it both or neither
  // one column per name: the name finds the column
  PyObject* taken = nullptr;
  const int held_before =
      PyDict_SetDefaultRef(s.variables.get(), v->name, reinterpret_cast<PyObject*>(v), &taken);
  Py_XDECREF(taken);
  if (held_before != 0) {
    if (held_before > 0) {
      PyErr_Format(PyExc_RuntimeError, "the program holds a variable named %R already", v->name);
    }
    throw PyError{};
  }
  s.cols.push_back(reinterpret_cast<VarObject*>(Py_NewRef(reinterpret_cast<PyObject*>(v))));
  v->home = st;
  v->column = static_cast<Py_ssize_t>(s.cols.size()) - 1;
}

void note_number(StoreObject* st, PyObject* number) {
  // both held: the comparison may run Python code of either, which can let go of them
  Ref held_number = Ref::borrow(number);
  Ref current = of(st).max_number.copy();
  if (check_int(PyObject_RichCompareBool(held_number.get(), current.get(), Py_GT))) {
    Ref old = std::exchange(of(st).max_number, std::move(held_number));
  }
}

PyObject* held(StoreObject* st, PyObject* name) {
  PyObject* found = PyDict_GetItemWithError(of(st).variables.get(), name);
  if (!found && PyErr_Occurred()) throw PyError{};
  return found;
}

// The counter's value as an int.
Ref counter_value() {
  PyObject* c = g().counter;
  if (!c || !PyLong_Check(c)) {
    PyErr_Format(PyExc_TypeError, "Variable.VARIABLE_NUMBER must be an int, got %R", c);
    throw PyError{};
  }
  return Ref::borrow(c);
}

void set_counter(PyObject* value) {
  Py_XSETREF(g().counter, Py_NewRef(value));
}

// Whether `cls` is the package's own Variable with no constructor of its own added since.
bool own_variable_class(PyObject* cls) {
  if (cls != g().own_variable) return false;
  // a constructor set on the class since would have taken the class's slots
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  return PyType_GetSlot(type, Py_tp_init) == plain_init() &&
         PyType_GetSlot(type, Py_tp_new) == plain_new();
}

// The helper module's Variable now: read from its namespace as attribute access reads it from a
// plain module.
Ref helper_variable_class() {
  PyObject* module = g().helper_module;
  if (!PyModule_CheckExact(module)) return check(PyObject_GetAttr(module, texts().variable));
  PyObject* found = nullptr;
  if (check_int(PyDict_GetItemRef(PyModule_GetDict(module), texts().variable, &found)) == 0) {
    return check(PyObject_GetAttr(module, texts().variable));  // its __getattr__, or the error
  }
  return Ref::steal(found);
}

// A new variable named `name` (or name#k where the program holds that name already), numbered
// from the process-wide counter, of the class that the helper's module names Variable now.
VarObject* make(StoreObject* st, PyObject* name, Type t, bool known_free = false) {
  if (!g().helper_module) {
    PyErr_SetString(PyExc_RuntimeError, "the program store is not set up by its helper module");
    throw PyError{};
  }
  Ref own_name = Ref::borrow(name);
  if (!known_free && held(st, name)) {
    // Two keys whose texts coincide (individual "a:b" with concept "C" and individual "a" with
    // concept "b:C"): the later one gets a name of its own.
    for (long k = 2;; ++k) {
      own_name = check(PyUnicode_FromFormat("%U#%ld", name, k));
      if (!held(st, own_name.get())) break;
    }
  }
  Ref number = counter_value();
  Ref one = check(PyLong_FromLong(1));
  Ref next = check(PyNumber_Add(number.get(), one.get()));
  set_counter(next.get());
  note_number(st, number.get());
  Ref cls = helper_variable_class();
  Ref var;
  if (own_variable_class(cls.get())) {
    var = new_plain_variable(reinterpret_cast<PyTypeObject*>(cls.get()), own_name.get(), t,
                             number.get());
  } else {
    var = check(PyObject_CallFunctionObjArgs(cls.get(), own_name.get(), type_member(t),
                                             number.get(), nullptr));
    if (!is_variable(var.get()) || as_var(var.get())->home || held(st, own_name.get()) ||
        check_int(PyObject_RichCompareBool(as_var(var.get())->name, own_name.get(), Py_NE))) {
      PyErr_Format(PyExc_TypeError, "%R did not make a new variable named %R", cls.get(),
                   own_name.get());
      throw PyError{};
    }
  }
  VarObject* v = as_var(var.get());
  append_column(st, v);
  return v;
}

// "_y:<n>"
Ref fresh_text(PyObject* n) {
  // an int of a class of its own (a bool, say) is written as its str() writes it
  if (!PyLong_CheckExact(n)) return check(PyUnicode_FromFormat("_y:%S", n));
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(n, &overflow);
  if (value == -1 && PyErr_Occurred()) throw PyError{};
  if (overflow) return check(PyUnicode_FromFormat("_y:%S", n));
  char text[32] = "_y:";
  const auto end = std::to_chars(text + 3, text + sizeof text, value);
  return check(PyUnicode_FromStringAndSize(text, end.ptr - text));
}

// "_y:<n>", n the counter's value or the first number above it that the program does not hold
// as a name; the counter is left at n.
Ref fresh_name(StoreObject* st) {
  Ref n = counter_value();
  Ref one = check(PyLong_FromLong(1));
  while (true) {
    Ref name = fresh_text(n.get());
    if (!held(st, name.get())) {
      set_counter(n.get());
      return name;
    }
    n = check(PyNumber_Add(n.get(), one.get()));
  }
}

// The key table, held: a key's hash and comparison may be Python code, which may put an earlier
// table back (a restore) and let go of this one while it is read or written.
Ref key_table(StoreObject* st) {
  return of(st).keys.copy();
}

// Refuses what was read from or written to `table` once the program holds another.
void same_table(StoreObject* st, const Ref& table, const char* what) {
  if (of(st).keys.get() != table.get()) {
    PyErr_Format(PyExc_RuntimeError, "the program changed while %s", what);
    throw PyError{};
  }
}

VarObject* keyed(StoreObject* st, PyObject* key) {
  Ref table = key_table(st);
  PyObject* found = PyDict_GetItemWithError(table.get(), key);
  if (!found && PyErr_Occurred()) throw PyError{};
  same_table(st, table, "a key was looked up");
  return found ? as_var(found) : nullptr;
}

// The variable brought in under `name` from another program that no key reaches yet; it is now
// the variable of the key being made.
VarObject* take_unkeyed(StoreObject* st, PyObject* name) {
  PyObject* found = held(st, name);
  if (!found || !as_var(found)->unkeyed) return nullptr;
  as_var(found)->unkeyed = false;
  return as_var(found);
}

VarObject* keyed_new(StoreObject* st, PyObject* key, PyObject* name, Type t) {
  // one look-up of the name: a variable taken in under it, a collision, or a free name
  PyObject* found = held(st, name);
  VarObject* v = nullptr;
  if (found && as_var(found)->unkeyed) {
    v = as_var(found);
    v->unkeyed = false;
    raise_type(v, t);
  } else {
    v = make(st, name, t, found == nullptr);
  }
  // held: the key's hash may be Python code, which may put an earlier program back and let go
  // of the variable before the table takes it
  Ref hold = Ref::borrow(reinterpret_cast<PyObject*>(v));
  // Added, never put in place of a binding: one that Python code made while the key was hashed
  // (a key of texts of a class of the caller's) may have been kept by a caller since.
  Ref table = key_table(st);
  PyObject* bound = nullptr;
  const int held_before =
      PyDict_SetDefaultRef(table.get(), key, reinterpret_cast<PyObject*>(v), &bound);
  Py_XDECREF(bound);
  check_int(held_before);
  same_table(st, table, "a key was bound");
  if (held_before && bound != reinterpret_cast<PyObject*>(v)) {
    PyErr_Format(PyExc_RuntimeError, "the program bound the key %R while it was being bound", key);
    throw PyError{};
  }
  return v;
}

void set_owner(VarObject* v, Owner owner, PyObject* text) {
  v->owner = owner;
  Py_XSETREF(v->owner_text, Py_NewRef(text));
}

bool crisp_in(PyObject* crisp, PyObject* text) {
  return crisp && crisp != Py_None && check_int(PySequence_Contains(crisp, text));
}

Ref owned(StoreObject* st, PyObject* key, PyObject* name, PyObject* text, PyObject* crisp,
          Owner owner) {
  VarObject* v = keyed_new(st, key, name, crisp_in(crisp, text) ? kBinary : kSemiContinuous);
  set_owner(v, owner, text);
  return Ref::borrow(reinterpret_cast<PyObject*>(v));
}

// The column of `v` in this program: its own, the one holding its name, or a new one taking in
// a copy of a variable of another program (a clone shares assertions and relations with its
// source), which the first key of that name then takes.
std::int32_t own_column(StoreObject* st, VarObject* v) {
  if (v->home == st) return static_cast<std::int32_t>(v->column);
  if (PyObject* found = held(st, v->name)) return static_cast<std::int32_t>(as_var(found)->column);
  Ref copy = copy_variable(v);
  VarObject* c = as_var(copy.get());
  c->owner = kNoOwner;
  Py_CLEAR(c->owner_text);
  c->unkeyed = true;
  append_column(st, c);
  note_number(st, c->number);
  return static_cast<std::int32_t>(c->column);
}

// Refuses what was read before `epoch` once the program has dropped columns or rows since: the
// positions read then may no longer hold.
void unchanged_since(StoreObject* st, std::uint64_t epoch, const char* what) {
  if (of(st).epoch != epoch) {
    PyErr_Format(PyExc_RuntimeError, "the program changed while %s", what);
    throw PyError{};
  }
}

void append_row(StoreObject* st, double constant, std::span<const std::int32_t> columns,
                std::span<const double> coefs, int kind) {
  Store& s = of(st);
  // room first, so that a failed allocation leaves the arrays in step
  room_for(s.start, 1);
  room_for(s.constant, 1);
  room_for(s.kind, 1);
  room_for(s.index, columns.size());
  room_for(s.coef, coefs.size());
  s.index.insert(s.index.end(), columns.begin(), columns.end());
  s.coef.insert(s.coef.end(), coefs.begin(), coefs.end());
  s.start.push_back(static_cast<std::int64_t>(s.index.size()));
  s.constant.push_back(constant);
  s.kind.push_back(static_cast<std::uint8_t>(kind));
}

int kind_code(PyObject* type) {
  for (int k = 0; k < 3; ++k) {
    if (type == g().kinds[k] && type) return k;
  }
  PyErr_Format(PyExc_TypeError, "expected an InequalityType, got %R", type);
  throw PyError{};
}

Ref row_object(StoreObject* st, Py_ssize_t r) {
  const Store& s = of(st);
  if (r < 0 || r >= static_cast<Py_ssize_t>(s.constant.size())) {
    PyErr_SetString(PyExc_IndexError, "row index out of range");
    throw PyError{};
  }
  if (!g().inequation) {
    PyErr_SetString(PyExc_RuntimeError, "the program store is not set up by its helper module");
    throw PyError{};
  }
  const auto begin = static_cast<Py_ssize_t>(s.start[r]);
  const auto end = static_cast<Py_ssize_t>(s.start[r + 1]);
  Ref names = check(PyTuple_New(end - begin));
  Ref coefs = check(PyTuple_New(end - begin));
  for (Py_ssize_t k = begin; k < end; ++k) {
    PyTuple_SET_ITEM(names.get(), k - begin, Py_NewRef(s.cols[s.index[k]]->name));
    PyTuple_SET_ITEM(coefs.get(), k - begin, check(PyFloat_FromDouble(s.coef[k])).release());
  }
  Ref constant = check(PyFloat_FromDouble(s.constant[r]));
  return check(PyObject_CallFunctionObjArgs(g().inequation, constant.get(), names.get(),
                                            coefs.get(), g().kinds[s.kind[r]], nullptr));
}

void delete_rows(StoreObject* st, Py_ssize_t from, Py_ssize_t to) {
  Store& s = of(st);
  const auto rows = static_cast<Py_ssize_t>(s.constant.size());
  from = std::clamp<Py_ssize_t>(from, 0, rows);
  to = std::clamp<Py_ssize_t>(to, from, rows);
  if (from == to) return;
  ++s.epoch;
  const std::int64_t a = s.start[from];
  const std::int64_t b = s.start[to];
  s.index.erase(s.index.begin() + a, s.index.begin() + b);
  s.coef.erase(s.coef.begin() + a, s.coef.begin() + b);
  s.start.erase(s.start.begin() + from + 1, s.start.begin() + to + 1);
  for (std::size_t r = static_cast<std::size_t>(from) + 1; r < s.start.size(); ++r) {
    s.start[r] -= b - a;
  }
  s.constant.erase(s.constant.begin() + from, s.constant.begin() + to);
  s.kind.erase(s.kind.begin() + from, s.kind.begin() + to);
}

// Drops the columns from `count` on; their variables leave the program and keep their data.
// Their references go to `dropped`, for the caller to let go once the program is whole again
// (letting go of a variable may run Python code).
void truncate_columns(StoreObject* st, std::size_t count, std::vector<Ref>& dropped) {
  Store& s = of(st);
  if (s.cols.size() > count) {
    ++s.epoch;
    s.keys_changed();
  }
  dropped.reserve(dropped.size() + (s.cols.size() > count ? s.cols.size() - count : 0));
  while (s.cols.size() > count) {
    VarObject* v = s.cols.back();
    s.cols.pop_back();
    dropped.push_back(Ref::steal(reinterpret_cast<PyObject*>(v)));
    if (PyDict_DelItem(s.variables.get(), v->name) < 0) PyErr_Clear();
    v->home = nullptr;
    v->column = -1;
    v->unkeyed = false;
  }
}

// ---------------------------------------------------------------------------------------------
// Snapshots: the tables as they were, to put back after a preparation cut short.

struct ColumnData {
  PyObject* owner_text;  // strong, may be null
  double lower;
  double upper;
  Type type;
  Owner owner;
  bool filler;
  bool unkeyed;
};

struct Snapshot {
  std::vector<VarObject*> cols;  // strong
  std::vector<ColumnData> data;
  Ref keys;
  Ref max_number;
  std::vector<std::int64_t> start;
  std::vector<std::int32_t> index;
  std::vector<double> coef;
  std::vector<double> constant;
  std::vector<std::uint8_t> kind;
  ~Snapshot() {
    for (ColumnData& d : data) Py_XDECREF(d.owner_text);
    for (VarObject* v : cols) Py_DECREF(reinterpret_cast<PyObject*>(v));
  }
};

// A snapshot as a Python object, seen by the cycle collector: it holds variables, which may
// hold anything a caller attaches.
struct SnapshotObject {
  PyObject_HEAD Snapshot* snap;
};

int snapshot_traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(Py_TYPE(self));
  const Snapshot* snap = reinterpret_cast<SnapshotObject*>(self)->snap;
  if (!snap) return 0;
  for (VarObject* v : snap->cols) Py_VISIT(reinterpret_cast<PyObject*>(v));
  Py_VISIT(snap->keys.get());
  Py_VISIT(snap->max_number.get());
  return 0;
}

int snapshot_clear(PyObject* self) {
  delete std::exchange(reinterpret_cast<SnapshotObject*>(self)->snap, nullptr);
  return 0;
}

void snapshot_dealloc(PyObject* self) {
  PyTypeObject* tp = Py_TYPE(self);
  PyObject_GC_UnTrack(self);
  snapshot_clear(self);
  PyObject_GC_Del(self);
  Py_DECREF(tp);
}

PyType_Slot kSnapshotSlots[] = {
    {Py_tp_traverse, reinterpret_cast<void*>(snapshot_traverse)},
    {Py_tp_clear, reinterpret_cast<void*>(snapshot_clear)},
    {Py_tp_dealloc, reinterpret_cast<void*>(snapshot_dealloc)},
    {Py_tp_doc, const_cast<char*>("The tables of a program as they were.")},
    {0, nullptr},
};

// ---------------------------------------------------------------------------------------------
// The solver's arrays

constexpr double kTolerance = 1e-9;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool violated(double constant, int kind) {
  if (kind == program_api::kEqual) return std::fabs(constant) > kTolerance;
  if (kind == program_api::kGreater) return constant < -kTolerance;
  return constant > kTolerance;
}

// The bounds and integrality of the columns: a variable whose owner (concept or role) is
// declared crisp is binary; under classical semantics (`binary_degrees`) so is every
// semi-continuous one that has an owner (a membership or edge degree); binary and
// semi-continuous variables lie in [0, 1]; any other keeps its own bounds.
void column_arrays(StoreObject* st, PyObject* crisp_concepts, PyObject* crisp_roles,
                   bool binary_degrees, std::vector<double>& lower, std::vector<double>& upper,
                   std::vector<int>& integral) {
  // asked first: a set's truth may be Python code too
  const bool any_crisp =
      check_int(PyObject_IsTrue(crisp_concepts)) || check_int(PyObject_IsTrue(crisp_roles));
  const Store& s = of(st);
  const std::size_t n = s.cols.size();
  lower.resize(n);
  upper.resize(n);
  integral.assign(n, 0);
  const std::uint64_t epoch = s.epoch;
  for (std::size_t i = 0; i < n; ++i) {
    // held: a crisp set's __contains__ may run Python code
    Ref hold = Ref::borrow(reinterpret_cast<PyObject*>(s.cols[i]));
    const VarObject* v = s.cols[i];
    bool crisp = false;
    if (any_crisp && v->owner != kNoOwner) {
      // held too: the set's code may give the variable another owner
      Ref text = Ref::borrow(v->owner_text);
      crisp = crisp_in(v->owner == kConceptOwner ? crisp_concepts : crisp_roles, text.get());
    }
    if (crisp || v->type == kBinary ||
        (v->type == kSemiContinuous && binary_degrees && v->owner != kNoOwner)) {
      lower[i] = 0.0;
      upper[i] = 1.0;
      integral[i] = 1;
    } else if (v->type == kSemiContinuous) {
      lower[i] = 0.0;
      upper[i] = 1.0;
    } else {
      lower[i] = v->lower;
      upper[i] = v->upper;
      integral[i] = v->type == kInteger ? 1 : 0;
    }
    if (of(st).cols.size() != n || of(st).epoch != epoch) {
      PyErr_SetString(PyExc_RuntimeError, "the program changed while its columns were read");
      throw PyError{};
    }
  }
}

// The solver's rows, in compressed form, with the bounds of the columns they bound.
struct SolverRows {
  std::vector<std::int64_t> start{0};
  std::vector<std::int32_t> index;
  std::vector<double> value;
  std::vector<double> lower;
  std::vector<double> upper;
};

// A row of one term, with coefficient 1 or -1, on a continuous column is that column's bound:
// the solver is handed the bound in its place (about half the rows of an ABox are such degree
// bounds, and each row costs the solver memory through every copy of the model it keeps). With
// coefficient 1 or -1 the bound is the row's bound exactly, and the solver measures a bound's
// violation with the tolerance it gives a row's. Where a column's bounds would cross, its rows
// stay rows, so that the solver decides that infeasibility as it would have.
void fold_bounds(std::vector<double>& col_lower, std::vector<double>& col_upper,
                 const std::vector<int>& integral, SolverRows& rows) {
  const std::size_t n = rows.lower.size();
  std::vector<double> lower = col_lower;
  std::vector<double> upper = col_upper;
  std::vector<char> bound(n, 0);
  bool any = false;
  for (std::size_t r = 0; r < n; ++r) {
    if (rows.start[r + 1] - rows.start[r] != 1) continue;
    const std::int64_t k = rows.start[r];
    const std::int32_t c = rows.index[k];
    const double v = rows.value[k];
    if (integral[c] != 0 || (v != 1.0 && v != -1.0)) continue;
    const double lo = v > 0 ? rows.lower[r] : -rows.upper[r];
    const double hi = v > 0 ? rows.upper[r] : -rows.lower[r];
    lower[c] = std::max(lower[c], lo);
    upper[c] = std::min(upper[c], hi);
    bound[r] = 1;
    any = true;
  }
  if (!any) return;
  std::size_t kept = 0;
  std::int64_t taken = 0;
  for (std::size_t r = 0; r < n; ++r) {
    const std::int64_t begin = rows.start[r];
    const std::int64_t end = rows.start[r + 1];
    if (bound[r]) {
      const std::int32_t c = rows.index[begin];
      if (lower[c] <= upper[c]) continue;
    }
    for (std::int64_t k = begin; k < end; ++k, ++taken) {
      rows.index[taken] = rows.index[k];
      rows.value[taken] = rows.value[k];
    }
    rows.lower[kept] = rows.lower[r];
    rows.upper[kept] = rows.upper[r];
    rows.start[++kept] = taken;
  }
  rows.start.resize(kept + 1);
  rows.index.resize(static_cast<std::size_t>(taken));
  rows.value.resize(static_cast<std::size_t>(taken));
  rows.lower.resize(kept);
  rows.upper.resize(kept);
  for (std::size_t c = 0; c < col_lower.size(); ++c) {
    if (lower[c] <= upper[c]) {
      col_lower[c] = lower[c];
      col_upper[c] = upper[c];
    }
  }
}

Ref as_bytes(const void* data, std::size_t bytes) {
  return check(
      PyBytes_FromStringAndSize(static_cast<const char*>(data), static_cast<Py_ssize_t>(bytes)));
}
template <class T>
Ref as_bytes(const std::vector<T>& v) {
  return as_bytes(v.data(), v.size() * sizeof(T));
}

// Whether the solver reads `x` as the number it is: it takes one of 1e20 or more for infinite.
bool solvable(double x) {
  return std::isfinite(x) && std::fabs(x) < 1e20;
}

// (names, lower, upper, integral, start, index, value, row_lower, row_upper,
// cancelled_row_violated), the arrays as bytes; None when a row without variables is violated.
// Repeated columns of a row are summed in posting order and zero coefficients dropped. A NaN, an
// infinity or a number the solver takes for infinite in a row raises ValueError; the first row
// without variables that is violated or not finite decides first.
PyObject* arrays(StoreObject* st, PyObject* crisp_concepts, PyObject* crisp_roles,
                 bool binary_degrees) {
  std::vector<double> lower;
  std::vector<double> upper;
  std::vector<int> integral;
  column_arrays(st, crisp_concepts, crisp_roles, binary_degrees, lower, upper, integral);
  const Store& s = of(st);
  enum class Constant { Holds, NotFinite, Violated } constant_rows = Constant::Holds;
  bool finite = true;
  bool repeats = false;
  std::vector<int> seen_in_row(s.cols.size(), 0);
  const std::size_t rows = s.constant.size();
  std::vector<std::size_t> kept;  // rows with terms
  kept.reserve(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    const double constant = s.constant[r];
    if (s.start[r] == s.start[r + 1]) {
      // a row without variables is no row of the model; it only decides feasibility
      if (constant_rows == Constant::Holds) {
        if (!std::isfinite(constant)) {
          constant_rows = Constant::NotFinite;
        } else if (violated(constant, s.kind[r])) {
          constant_rows = Constant::Violated;
        }
      }
      continue;
    }
    finite = finite && solvable(constant);
    const int mark = static_cast<int>(kept.size()) + 1;
    for (std::int64_t k = s.start[r]; k < s.start[r + 1]; ++k) {
      finite = finite && solvable(s.coef[k]);
      repeats = repeats || seen_in_row[s.index[k]] == mark;
      seen_in_row[s.index[k]] = mark;
    }
    kept.push_back(r);
  }
  if (constant_rows == Constant::NotFinite || (constant_rows == Constant::Holds && !finite)) {
    PyErr_SetString(PyExc_ValueError,
                    "a constraint of the program holds a NaN or infinite number, or one of 1e20 or "
                    "more in size, which the solver takes for infinite");
    throw PyError{};
  }
  if (constant_rows == Constant::Violated) Py_RETURN_NONE;

  SolverRows out;
  std::vector<std::int64_t>& start = out.start;
  std::vector<std::int32_t>& index = out.index;
  std::vector<double>& value = out.value;
  std::vector<double>& row_lower = out.lower;
  std::vector<double>& row_upper = out.upper;
  start.reserve(kept.size() + 1);
  index.reserve(s.index.size());
  value.reserve(s.index.size());
  row_lower.reserve(kept.size());
  row_upper.reserve(kept.size());
  std::vector<std::pair<std::int32_t, double>> entries;
  bool cancelled_row_violated = false;
  for (std::size_t r : kept) {
    entries.clear();
    for (std::int64_t k = s.start[r]; k < s.start[r + 1]; ++k) {
      entries.emplace_back(s.index[k], s.coef[k]);
    }
    if (repeats) {
      std::stable_sort(entries.begin(), entries.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    const auto row_begin = static_cast<std::int64_t>(index.size());
    std::size_t i = 0;
    while (i < entries.size()) {
      const std::int32_t c = entries[i].first;
      double sum = entries[i].second;
      for (++i; repeats && i < entries.size() && entries[i].first == c; ++i) {
        sum += entries[i].second;
      }
      if (sum != 0.0) {
        index.push_back(c);
        value.push_back(sum);
      }
    }
    const double rhs = -s.constant[r];
    const int kind = s.kind[r];
    row_lower.push_back(kind == program_api::kLess ? -kInfinity : rhs);
    row_upper.push_back(kind == program_api::kGreater ? kInfinity : rhs);
    // a row whose terms cancelled out is a constant row after all
    if (static_cast<std::int64_t>(index.size()) == row_begin &&
        (row_lower.back() > kTolerance || row_upper.back() < -kTolerance)) {
      cancelled_row_violated = true;
    }
    start.push_back(static_cast<std::int64_t>(index.size()));
  }
  fold_bounds(lower, upper, integral, out);
  Ref names = check(PyList_New(static_cast<Py_ssize_t>(s.cols.size())));
  for (std::size_t i = 0; i < s.cols.size(); ++i) {
    PyList_SET_ITEM(names.get(), static_cast<Py_ssize_t>(i), Py_NewRef(s.cols[i]->name));
  }
  Ref parts[] = {as_bytes(lower), as_bytes(upper), as_bytes(integral),  as_bytes(start),
                 as_bytes(index), as_bytes(value), as_bytes(row_lower), as_bytes(row_upper)};
  return PyTuple_Pack(10, names.get(), parts[0].get(), parts[1].get(), parts[2].get(),
                      parts[3].get(), parts[4].get(), parts[5].get(), parts[6].get(),
                      parts[7].get(), cancelled_row_violated ? Py_True : Py_False);
}

// ---------------------------------------------------------------------------------------------
// The store as a Python object

PyObject* store_new(PyTypeObject* cls, PyObject* args, PyObject* kwds) {
  if (PyTuple_GET_SIZE(args) != 0 || (kwds && PyDict_GET_SIZE(kwds) != 0)) {
    PyErr_SetString(PyExc_TypeError, "a program store takes no arguments");
    return nullptr;
  }
  Ref o = Ref::steal(cls->tp_alloc(cls, 0));
  if (!o) return nullptr;
  return guarded(
      [&]() -> PyObject* {
        auto* st = as_store(o.get());
        st->s = new Store();
        st->s->variables = check(PyDict_New());
        st->s->keys = check(PyDict_New());
        st->s->max_number = check(PyLong_FromLong(-1));
        return o.release();
      },
      nullptr);
}

void release_columns(Store& s) {
  std::vector<VarObject*> cols;
  cols.swap(s.cols);
  for (VarObject* v : cols) {
    v->home = nullptr;
    v->column = -1;
    Py_DECREF(reinterpret_cast<PyObject*>(v));
  }
}

void forget_known_keys(const Store& s) noexcept;

int store_clear(PyObject* self) {
  StoreObject* st = as_store(self);
  if (st->s) {
    forget_known_keys(*st->s);
    // emptied, not dropped: a store that comes back after the collector cleared it is empty
    Store& s = *st->s;
    release_columns(s);
    s.start.assign(1, 0);
    s.index.clear();
    s.coef.clear();
    s.constant.clear();
    s.kind.clear();
    ++s.epoch;
    s.keys_changed();
    if (s.variables) PyDict_Clear(s.variables.get());
    if (s.keys) PyDict_Clear(s.keys.get());
  }
  return 0;
}

int store_traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(Py_TYPE(self));
  StoreObject* st = as_store(self);
  if (!st->s) return 0;
  for (VarObject* v : st->s->cols) Py_VISIT(reinterpret_cast<PyObject*>(v));
  Py_VISIT(st->s->variables.get());
  Py_VISIT(st->s->keys.get());
  Py_VISIT(st->s->max_number.get());
  return 0;
}

void store_dealloc(PyObject* self) {
  PyTypeObject* tp = Py_TYPE(self);
  PyObject_GC_UnTrack(self);
  store_clear(self);
  delete as_store(self)->s;
  as_store(self)->s = nullptr;
  tp->tp_free(self);
  Py_DECREF(tp);
}

VarObject* variable_arg(PyObject* o) {
  if (!is_variable(o)) {
    PyErr_Format(PyExc_TypeError, "expected a program variable, got %R", o);
    throw PyError{};
  }
  return as_var(o);
}

PyObject* str_arg(PyObject* o, const char* what) {
  if (!PyUnicode_Check(o)) {
    PyErr_Format(PyExc_TypeError, "%s must be a str, got %R", what, o);
    throw PyError{};
  }
  return o;
}

PyObject* or_none(VarObject* v) {
  return Py_NewRef(v ? reinterpret_cast<PyObject*>(v) : Py_None);
}

bool nargs_is(Py_ssize_t nargs, Py_ssize_t n, const char* name) {
  if (nargs == n) return true;
  PyErr_Format(PyExc_TypeError, "%s takes %zd arguments, got %zd", name, n, nargs);
  throw PyError{};
}

// make(name, type): a new variable, numbered from the counter.
PyObject* m_make(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  return entry([&] {
    nargs_is(nargs, 2, "make");
    const Type t = type_code(args[1]);
    Ref name = check(PyUnicode_FromObject(str_arg(args[0], "a variable's name")));
    VarObject* v = make(as_store(self), name.get(), t);
    return Py_NewRef(reinterpret_cast<PyObject*>(v));
  });
}

PyObject* m_fresh_name(PyObject* self, PyObject*) {
  return entry([&] { return fresh_name(as_store(self)).release(); });
}

PyObject* m_keyed(PyObject* self, PyObject* key) {
  return entry([&] { return or_none(keyed(as_store(self), key)); });
}

PyObject* m_take_unkeyed(PyObject* self, PyObject* name) {
  return entry([&] { return or_none(take_unkeyed(as_store(self), name)); });
}

// bind(key, variable): the key reaches the variable from now on.
PyObject* m_bind(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  return entry([&]() -> PyObject* {
    nargs_is(nargs, 2, "bind");
    variable_arg(args[1]);
    StoreObject* st = as_store(self);
    Ref table = key_table(st);
    of(st).keys_changed();
    const int bound = PyDict_SetItem(table.get(), args[0], args[1]);
    // and again once bound: the key's hash and comparison are Python code, which may have found
    // (and kept) the variable the key reached, which the binding then let go of
    of(st).keys_changed();
    check_int(bound);
    same_table(st, table, "a key was bound");
    Py_RETURN_NONE;
  });
}

// set_owner(variable, "concept" | "role", text)
PyObject* m_set_owner(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  return entry([&]() -> PyObject* {
    nargs_is(nargs, 3, "set_owner");
    VarObject* v = variable_arg(args[0]);
    const bool is_concept =
        PyUnicode_Check(args[1]) && PyUnicode_CompareWithASCIIString(args[1], "concept") == 0;
    const bool is_role =
        PyUnicode_Check(args[1]) && PyUnicode_CompareWithASCIIString(args[1], "role") == 0;
    if (!is_concept && !is_role) {
      PyErr_Format(PyExc_ValueError, "an owner is a concept or a role, got %R", args[1]);
      throw PyError{};
    }
    set_owner(v, is_concept ? kConceptOwner : kRoleOwner, str_arg(args[2], "an owner's text"));
    (void)self;
    Py_RETURN_NONE;
  });
}

// post(constant, terms, coefficients, type): constant + sum(c * term) <type> 0; a term is the name
// of a variable the program holds, or a variable (one of another program is taken in).
PyObject* m_post(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  return entry([&]() -> PyObject* {
    nargs_is(nargs, 4, "post");
    StoreObject* st = as_store(self);
    const int kind = kind_code(args[3]);
    // tuples of their own, held while numbers are read: a number's __float__ is Python code
    Ref terms = check(PySequence_Tuple(args[1]));
    Ref coefs = check(PySequence_Tuple(args[2]));
    const Py_ssize_t count = PyTuple_GET_SIZE(terms.get());
    if (PyTuple_GET_SIZE(coefs.get()) != count) {
      PyErr_SetString(PyExc_ValueError, "a row has as many coefficients as terms");
      throw PyError{};
    }
    const double constant = PyFloat_AsDouble(args[0]);
    if (constant == -1.0 && PyErr_Occurred()) throw PyError{};
    std::vector<double> values(static_cast<std::size_t>(count));
    for (Py_ssize_t k = 0; k < count; ++k) {
      values[k] = PyFloat_AsDouble(PyTuple_GET_ITEM(coefs.get(), k));
      if (values[k] == -1.0 && PyErr_Occurred()) throw PyError{};
    }
    std::vector<std::int32_t> columns(static_cast<std::size_t>(count));
    // taking in a variable of a class of the caller's copies it, which runs Python code
    const std::uint64_t epoch = of(st).epoch;
    for (Py_ssize_t k = 0; k < count; ++k) {
      PyObject* t = PyTuple_GET_ITEM(terms.get(), k);
      if (PyUnicode_Check(t)) {
        PyObject* found = held(st, t);
        if (!found) {
          PyErr_Format(PyExc_KeyError, "the program holds no variable named %R", t);
          throw PyError{};
        }
        columns[k] = static_cast<std::int32_t>(as_var(found)->column);
      } else {
        columns[k] = own_column(st, variable_arg(t));
      }
    }
    unchanged_since(st, epoch, "a row was read");
    append_row(st, constant, columns, values, kind);
    Py_RETURN_NONE;
  });
}

// take_in(variable): the variable's column here, taking in a copy of a variable of another
// program under its name.
PyObject* m_take_in(PyObject* self, PyObject* var) {
  return entry([&] { return PyLong_FromLong(own_column(as_store(self), variable_arg(var))); });
}

// column(name): the column of the variable of that name, or None.
PyObject* m_column(PyObject* self, PyObject* name) {
  return entry([&]() -> PyObject* {
    PyObject* found = held(as_store(self), name);
    if (!found) Py_RETURN_NONE;
    return PyLong_FromSsize_t(as_var(found)->column);
  });
}

PyObject* m_rows(PyObject* self, PyObject*) {
  return entry([&]() -> PyObject* {
    auto* view = PyObject_GC_New(RowsObject, g().rows_type);
    if (!view) throw PyError{};
    view->store = reinterpret_cast<StoreObject*>(Py_NewRef(self));
    PyObject_GC_Track(view);
    return reinterpret_cast<PyObject*>(view);
  });
}

PyObject* m_clone(PyObject* self, PyObject*) {
  return entry([&]() -> PyObject* {
    StoreObject* st = as_store(self);
    Ref copy = check(PyObject_CallNoArgs(reinterpret_cast<PyObject*>(g().store_type)));
    StoreObject* c = as_store(copy.get());
    // variables first, held: copying a variable of a class of the caller's runs Python code
    std::vector<Ref> vars;
    for (VarObject* v : of(st).cols) vars.push_back(Ref::borrow(reinterpret_cast<PyObject*>(v)));
    const std::uint64_t epoch = of(st).epoch;
    std::vector<Ref> copies;
    copies.reserve(vars.size());
    for (const Ref& v : vars) copies.push_back(copy_variable(as_var(v.get())));
    for (const Ref& v : copies) append_column(c, as_var(v.get()));
    Store& s = of(st);
    Store& t = of(c);
    PyObject* key = nullptr;
    PyObject* var = nullptr;
    Py_ssize_t pos = 0;
    Ref keys = check(PyDict_Copy(s.keys.get()));
    while (PyDict_Next(keys.get(), &pos, &key, &var)) {
      VarObject* v = as_var(var);
      const auto at = static_cast<std::size_t>(v->column);
      const bool column = v->home == st && v->column >= 0 && at < vars.size();
      PyObject* mine = column && vars[at].get() == var
                           ? copies[at].get()
                           : var;  // a variable of no column here, or one made during the copy
      check_int(PyDict_SetItem(t.keys.get(), key, mine));
    }
    // the rows name the columns copied: none may have left or come since
    unchanged_since(st, epoch, "it was cloned");
    if (s.cols.size() != vars.size()) {
      PyErr_SetString(PyExc_RuntimeError, "the program changed while it was cloned");
      throw PyError{};
    }
    t.max_number = s.max_number.copy();
    t.start = s.start;
    t.index = s.index;
    t.coef = s.coef;
    t.constant = s.constant;
    t.kind = s.kind;
    return copy.release();
  });
}

PyObject* m_snapshot(PyObject* self, PyObject*) {
  return entry([&] { return store_snapshot(as_store(self)).release(); });
}

PyObject* m_restore(PyObject* self, PyObject* snapshot) {
  return entry([&]() -> PyObject* {
    store_restore(as_store(self), snapshot);
    Py_RETURN_NONE;
  });
}

// name -> ("concept" | "role", text) for every variable with an owner. Names are plain texts,
// so filling the dict runs no Python code.
Ref owners_of(StoreObject* st) {
  Ref owners = check(PyDict_New());
  for (VarObject* v : of(st).cols) {
    if (v->owner == kNoOwner) continue;
    Ref pair = check(PyTuple_Pack(
        2, v->owner == kConceptOwner ? texts().concept_owner : texts().role_owner, v->owner_text));
    check_int(PyDict_SetItem(owners.get(), v->name, pair.get()));
  }
  return owners;
}

// The names of the variables brought in from another program that no key reaches yet.
Ref unkeyed_of(StoreObject* st) {
  Ref unkeyed = check(PySet_New(nullptr));
  for (VarObject* v : of(st).cols) {
    if (v->unkeyed) check_int(PySet_Add(unkeyed.get(), v->name));
  }
  return unkeyed;
}

PyObject* m_owners(PyObject* self, PyObject*) {
  return entry([&] { return owners_of(as_store(self)).release(); });
}

PyObject* m_unkeyed(PyObject* self, PyObject*) {
  return entry([&] { return unkeyed_of(as_store(self)).release(); });
}

// state() -> (variables, keys, constraints, owners, unkeyed): the tables as the helper has
// always stored them (keys to names, rows as Inequation objects, owners by name).
PyObject* m_state(PyObject* self, PyObject*) {
  return entry([&]() -> PyObject* {
    StoreObject* st = as_store(self);
    Store& s = of(st);
    // what runs no Python code first, from one moment of the program
    const std::uint64_t epoch = s.epoch;
    const std::uint64_t keys_version = s.keys_version;
    const std::size_t columns = s.cols.size();
    Ref variables = check(PyDict_Copy(s.variables.get()));
    Ref owners = owners_of(st);
    Ref unkeyed = unkeyed_of(st);
    // the keys' dict is made from a copy of the table: a key's hash may be Python code, which
    // may change the program
    Ref table = check(PyDict_Copy(s.keys.get()));
    Ref keys = check(PyDict_New());
    PyObject* key = nullptr;
    PyObject* var = nullptr;
    Py_ssize_t pos = 0;
    while (PyDict_Next(table.get(), &pos, &key, &var)) {
      check_int(PyDict_SetItem(keys.get(), key, as_var(var)->name));
    }
    if (s.keys_version != keys_version || s.cols.size() != columns ||
        PyDict_GET_SIZE(s.keys.get()) != PyDict_GET_SIZE(table.get())) {
      PyErr_SetString(PyExc_RuntimeError, "the program changed while its keys were read");
      throw PyError{};
    }
    const auto rows = static_cast<Py_ssize_t>(s.constant.size());
    Ref constraints = check(PyList_New(rows));
    // making a row runs Python code (the row's class)
    for (Py_ssize_t r = 0; r < rows; ++r) {
      unchanged_since(st, epoch, "its rows were read");
      PyList_SET_ITEM(constraints.get(), r, row_object(st, r).release());
    }
    return PyTuple_Pack(5, variables.get(), keys.get(), constraints.get(), owners.get(),
                        unkeyed.get());
  });
}

// load(variables, keys, constraints, owners, unkeyed, max_number): an empty store takes the
// tables as stored. The stored variables become the columns (the objects that the rest of a
// stored knowledge base holds).
PyObject* m_load(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  return entry([&]() -> PyObject* {
    nargs_is(nargs, 6, "load");
    StoreObject* st = as_store(self);
    Store& s = of(st);
    if (!s.cols.empty() || PyDict_GET_SIZE(s.keys.get()) || !s.constant.empty()) {
      PyErr_SetString(PyExc_ValueError, "a program loads into an empty store only");
      throw PyError{};
    }
    s.keys_changed();
    if (!PyDict_Check(args[0]) || !PyDict_Check(args[1]) || !PyDict_Check(args[3])) {
      PyErr_SetString(PyExc_TypeError, "a stored program has dicts of variables, keys and owners");
      throw PyError{};
    }
    Ref variables = check(PyDict_Copy(args[0]));
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    Py_ssize_t pos = 0;
    while (PyDict_Next(variables.get(), &pos, &key, &value)) {
      VarObject* v = variable_arg(value);
      if (!PyUnicode_Check(key) || PyUnicode_Compare(key, v->name) != 0) {
        PyErr_Format(PyExc_ValueError, "the stored variable %R is held under the name %R", value,
                     key);
        throw PyError{};
      }
      Ref mine = v->home ? copy_variable(v) : Ref::borrow(value);
      as_var(mine.get())->owner = kNoOwner;
      Py_CLEAR(as_var(mine.get())->owner_text);
      as_var(mine.get())->unkeyed = false;
      append_column(st, as_var(mine.get()));
    }
    Ref keys = check(PyDict_Copy(args[1]));
    Ref table = key_table(st);
    pos = 0;
    while (PyDict_Next(keys.get(), &pos, &key, &value)) {
      PyObject* found = PyUnicode_Check(value) ? held(st, value) : nullptr;
      if (!found) {
        PyErr_Format(PyExc_ValueError, "the stored key %R names no variable of the program", key);
        throw PyError{};
      }
      check_int(PyDict_SetItem(table.get(), key, found));
      same_table(st, table, "its keys were loaded");
    }
    // a stored key hashes through Python code, which may have asked for a key before it was
    // loaded
    s.keys_changed();
    Ref owners = check(PyDict_Copy(args[3]));
    pos = 0;
    while (PyDict_Next(owners.get(), &pos, &key, &value)) {
      PyObject* found = held(st, key);
      Ref what = PyTuple_Check(value) && PyTuple_GET_SIZE(value) == 2
                     ? Ref::borrow(PyTuple_GET_ITEM(value, 0))
                     : Ref();
      if (!found || !what || !PyUnicode_Check(what.get()) ||
          !PyUnicode_Check(PyTuple_GET_ITEM(value, 1))) {
        PyErr_Format(PyExc_ValueError, "the stored owner %R of %R is no owner of a variable", value,
                     key);
        throw PyError{};
      }
      const bool is_concept = PyUnicode_CompareWithASCIIString(what.get(), "concept") == 0;
      set_owner(as_var(found), is_concept ? kConceptOwner : kRoleOwner, PyTuple_GET_ITEM(value, 1));
    }
    Ref unkeyed = check(PySequence_Tuple(args[4]));
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(unkeyed.get()); ++i) {
      PyObject* found = held(st, PyTuple_GET_ITEM(unkeyed.get(), i));
      if (found) as_var(found)->unkeyed = true;
    }
    s.max_number = Ref::borrow(args[5]);
    Ref rows = check(PySequence_Tuple(args[2]));
    for (Py_ssize_t r = 0; r < PyTuple_GET_SIZE(rows.get()); ++r) {
      PyObject* row = PyTuple_GET_ITEM(rows.get(), r);
      Ref constant = check(PyObject_GetAttrString(row, "constant"));
      Ref names = check(PyObject_GetAttrString(row, "names"));
      Ref coefs = check(PyObject_GetAttrString(row, "coefficients"));
      Ref type = check(PyObject_GetAttrString(row, "type"));
      PyObject* post_args[] = {constant.get(), names.get(), coefs.get(), type.get()};
      check(m_post(self, post_args, 4));
    }
    Py_RETURN_NONE;
  });
}

// arrays(crisp_concepts, crisp_roles, binary_degrees): see `arrays`.
PyObject* m_arrays(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  return entry([&] {
    nargs_is(nargs, 3, "arrays");
    const int binary = check_int(PyObject_IsTrue(args[2]));
    return arrays(as_store(self), args[0], args[1], binary != 0);
  });
}

// Read-only views: the store alone writes its tables (make, bind, ...), which keep the names, the
// columns and the keys in step.
PyObject* get_variables(PyObject* self, void*) {
  return PyDictProxy_New(of(as_store(self)).variables.get());
}
PyObject* get_keys(PyObject* self, void*) {
  return PyDictProxy_New(of(as_store(self)).keys.get());
}
PyObject* get_max_number(PyObject* self, void*) {
  return Py_NewRef(of(as_store(self)).max_number.get());
}
int put_max_number(PyObject* self, PyObject* value, void*) {
  if (!value) {
    PyErr_SetString(PyExc_AttributeError, "the largest variable number cannot be deleted");
    return -1;
  }
  of(as_store(self)).max_number = Ref::borrow(value);
  return 0;
}
PyObject* get_row_count(PyObject* self, void*) {
  return PyLong_FromSize_t(of(as_store(self)).constant.size());
}

PyGetSetDef kStoreGetSet[] = {
    {"variables", get_variables, nullptr, "name -> variable, in column order (read-only)", nullptr},
    {"keys", get_keys, nullptr, "key tuple -> variable (read-only)", nullptr},
    {"max_number", get_max_number, put_max_number, nullptr, nullptr},
    {"row_count", get_row_count, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef kStoreMethods[] = {
    {"make", fast(m_make), METH_FASTCALL, nullptr},
    {"fresh_name", m_fresh_name, METH_NOARGS, nullptr},
    {"keyed", m_keyed, METH_O, nullptr},
    {"take_unkeyed", m_take_unkeyed, METH_O, nullptr},
    {"bind", fast(m_bind), METH_FASTCALL, nullptr},
    {"set_owner", fast(m_set_owner), METH_FASTCALL, nullptr},
    {"post", fast(m_post), METH_FASTCALL, nullptr},
    {"column", m_column, METH_O, nullptr},
    {"take_in", m_take_in, METH_O, nullptr},
    {"rows", m_rows, METH_NOARGS, nullptr},
    {"clone", m_clone, METH_NOARGS, nullptr},
    {"snapshot", m_snapshot, METH_NOARGS, nullptr},
    {"restore", m_restore, METH_O, nullptr},
    {"state", m_state, METH_NOARGS, nullptr},
    {"owners", m_owners, METH_NOARGS, nullptr},
    {"unkeyed", m_unkeyed, METH_NOARGS, nullptr},
    {"load", fast(m_load), METH_FASTCALL, nullptr},
    {"arrays", fast(m_arrays), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot kStoreSlots[] = {
    {Py_tp_new, reinterpret_cast<void*>(store_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(store_dealloc)},
    {Py_tp_traverse, reinterpret_cast<void*>(store_traverse)},
    {Py_tp_clear, reinterpret_cast<void*>(store_clear)},
    {Py_tp_getset, kStoreGetSet},
    {Py_tp_methods, kStoreMethods},
    {Py_tp_doc, const_cast<char*>("The tables of one program: columns, keys and rows.")},
    {0, nullptr},
};

// ---------------------------------------------------------------------------------------------
// The rows as a sequence of Inequation objects, made when asked for.

StoreObject* rows_store(PyObject* self) {
  return reinterpret_cast<RowsObject*>(self)->store;
}

Py_ssize_t rows_len(PyObject* self) {
  return static_cast<Py_ssize_t>(of(rows_store(self)).constant.size());
}

PyObject* rows_item(PyObject* self, Py_ssize_t i) {
  if (i < 0 || i >= rows_len(self)) {
    PyErr_SetString(PyExc_IndexError, "row index out of range");
    return nullptr;
  }
  return entry([&] { return row_object(rows_store(self), i).release(); });
}

PyObject* rows_list(PyObject* self, Py_ssize_t from, Py_ssize_t to) {
  return entry([&] {
    Ref list = check(PyList_New(0));
    for (Py_ssize_t r = from; r < to && r < rows_len(self); ++r) {
      Ref row = row_object(rows_store(self), r);
      check_int(PyList_Append(list.get(), row.get()));
    }
    return list.release();
  });
}

PyObject* rows_subscript(PyObject* self, PyObject* item) {
  if (PySlice_Check(item)) {
    Py_ssize_t start = 0;
    Py_ssize_t stop = 0;
    Py_ssize_t step = 0;
    if (PySlice_Unpack(item, &start, &stop, &step) < 0) return nullptr;
    PySlice_AdjustIndices(rows_len(self), &start, &stop, step);
    if (step == 1) return rows_list(self, start, stop);
    // the rows as made, sliced as a list slices: making them runs Python code
    Ref all = Ref::steal(rows_list(self, 0, rows_len(self)));
    if (!all) return nullptr;
    return PyObject_GetItem(all.get(), item);
  }
  Py_ssize_t i = PyNumber_AsSsize_t(item, PyExc_IndexError);
  if (i == -1 && PyErr_Occurred()) return nullptr;
  if (i < 0) i += rows_len(self);
  return rows_item(self, i);
}

// Rows are removed, never replaced: the program's rows are posted through the helper.
int rows_ass_subscript(PyObject* self, PyObject* item, PyObject* value) {
  if (value) {
    PyErr_SetString(PyExc_TypeError, "rows are posted through the helper, not assigned");
    return -1;
  }
  Py_ssize_t start = 0;
  Py_ssize_t stop = 0;
  if (PySlice_Check(item)) {
    Py_ssize_t step = 0;
    if (PySlice_Unpack(item, &start, &stop, &step) < 0) return -1;
    PySlice_AdjustIndices(rows_len(self), &start, &stop, step);
    if (step != 1) {
      PyErr_SetString(PyExc_ValueError, "rows are removed in one run");
      return -1;
    }
  } else {
    start = PyNumber_AsSsize_t(item, PyExc_IndexError);
    if (start == -1 && PyErr_Occurred()) return -1;
    if (start < 0) start += rows_len(self);
    if (start < 0 || start >= rows_len(self)) {
      PyErr_SetString(PyExc_IndexError, "row index out of range");
      return -1;
    }
    stop = start + 1;
  }
  return guarded(
      [&] {
        delete_rows(rows_store(self), start, stop);
        return 0;
      },
      -1);
}

PyObject* rows_pop(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  Py_ssize_t i = -1;
  if (nargs > 1) {
    PyErr_SetString(PyExc_TypeError, "pop takes at most one index");
    return nullptr;
  }
  if (nargs == 1) {
    i = PyNumber_AsSsize_t(args[0], PyExc_IndexError);
    if (i == -1 && PyErr_Occurred()) return nullptr;
  }
  if (i < 0) i += rows_len(self);
  // the row removed is the one handed out: making it runs Python code
  const std::uint64_t epoch = of(rows_store(self)).epoch;
  Ref row = Ref::steal(rows_item(self, i));
  if (!row) return nullptr;
  if (guarded(
          [&] {
            unchanged_since(rows_store(self), epoch, "a row was taken out");
            delete_rows(rows_store(self), i, i + 1);
            return 0;
          },
          -1) < 0) {
    return nullptr;
  }
  return row.release();
}

PyObject* rows_compare(PyObject* self, PyObject* other, int op) {
  if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
  if (!PyList_Check(other) && Py_TYPE(other) != g().rows_type) Py_RETURN_NOTIMPLEMENTED;
  Ref mine = Ref::steal(rows_list(self, 0, rows_len(self)));
  if (!mine) return nullptr;
  Ref theirs = Ref::steal(PySequence_List(other));
  if (!theirs) return nullptr;
  return PyObject_RichCompare(mine.get(), theirs.get(), op);
}

PyObject* rows_repr(PyObject* self) {
  Ref list = Ref::steal(rows_list(self, 0, rows_len(self)));
  return list ? PyObject_Repr(list.get()) : nullptr;
}

int rows_traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(Py_TYPE(self));
  Py_VISIT(reinterpret_cast<PyObject*>(rows_store(self)));
  return 0;
}

int rows_clear(PyObject* self) {
  auto* view = reinterpret_cast<RowsObject*>(self);
  Py_CLEAR(view->store);
  return 0;
}

void rows_dealloc(PyObject* self) {
  PyTypeObject* tp = Py_TYPE(self);
  PyObject_GC_UnTrack(self);
  rows_clear(self);
  PyObject_GC_Del(self);
  Py_DECREF(tp);
}

PyMethodDef kRowsMethods[] = {
    {"pop", fast(rows_pop), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot kRowsSlots[] = {
    {Py_sq_length, reinterpret_cast<void*>(rows_len)},
    {Py_sq_item, reinterpret_cast<void*>(rows_item)},
    {Py_mp_length, reinterpret_cast<void*>(rows_len)},
    {Py_mp_subscript, reinterpret_cast<void*>(rows_subscript)},
    {Py_mp_ass_subscript, reinterpret_cast<void*>(rows_ass_subscript)},
    {Py_tp_richcompare, reinterpret_cast<void*>(rows_compare)},
    {Py_tp_repr, reinterpret_cast<void*>(rows_repr)},
    {Py_tp_methods, kRowsMethods},
    {Py_tp_traverse, reinterpret_cast<void*>(rows_traverse)},
    {Py_tp_clear, reinterpret_cast<void*>(rows_clear)},
    {Py_tp_dealloc, reinterpret_cast<void*>(rows_dealloc)},
    {Py_tp_hash, reinterpret_cast<void*>(PyObject_HashNotImplemented)},
    {Py_tp_doc, const_cast<char*>("The rows of a program, as Inequation objects.")},
    {0, nullptr},
};

}  // namespace

PyType_Spec store_spec = {
    "quorvant.vellix.milp._program.Store",   sizeof(StoreObject), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC, kStoreSlots,
};

PyType_Spec snapshot_spec = {
    "quorvant.vellix.milp._program.Snapshot",
    sizeof(SnapshotObject),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    kSnapshotSlots,
};

PyType_Spec rows_spec = {
    "quorvant.vellix.milp._program.Rows",
    sizeof(RowsObject),
    0,
    // made by a store only: a view of no store has no rows to read
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_SEQUENCE |
        Py_TPFLAGS_DISALLOW_INSTANTIATION,
    kRowsSlots,
};

// ---------------------------------------------------------------------------------------------
// Entry points shared with the capsule

namespace {

// The key (kind, texts...): a tuple of plain texts, which can hold no other object, is left out of
// the cycle collector from the start, as its first pass would leave it out; a program holds one
// for every variable.
template <class... T>
Ref key_of(PyObject* kind, T*... texts) {
  Ref key = check(PyTuple_Pack(1 + sizeof...(T), kind, texts...));
  if ((PyUnicode_CheckExact(texts) && ...)) PyObject_GC_UnTrack(key.get());
  return key;
}

// Variables lately found under a key, by the very text objects the key was made of: the knowledge
// base asks for the variables of its individuals and concepts by their own texts, the same
// objects each time, several times each, close together. An entry holds its texts, so that
// their addresses keep naming them, and stands while the program's keys version does. A slot is
// taken over by the next key that falls on it.
struct KnownKey {
  const Store* store = nullptr;
  std::uint64_t version = 0;
  PyObject* kind = nullptr;  // interned, alive for the process
  PyObject* texts[3] = {};   // strong; the third null for a degree
  VarObject* v = nullptr;    // borrowed: the program holds it while the version stands
};
constexpr unsigned kKnownKeyBits = 12;
KnownKey known_keys[std::size_t{1} << kKnownKeyBits];

// Longer texts are not kept: a slot then holds at most a few hundred characters of each text.
constexpr Py_ssize_t kKnownTextLength = 256;

KnownKey& known_slot(PyObject* a, PyObject* b, PyObject* c) {
  const std::size_t slot =
      kb::first_slot<kKnownKeyBits>(a, b) ^ (c ? kb::first_slot<kKnownKeyBits>(c) : 0);
  return known_keys[slot];
}

VarObject* known_key(StoreObject* st, PyObject* kind, PyObject* a, PyObject* b, PyObject* c) {
  const KnownKey& k = known_slot(a, b, c);
  const Store& s = of(st);
  return k.store == &s && k.version == s.keys_version && k.kind == kind && k.texts[0] == a &&
                 k.texts[1] == b && k.texts[2] == c
             ? k.v
             : nullptr;
}

// Texts of str itself only: their equality is their content, which no code of a subclass decides.
void keep_key(StoreObject* st, PyObject* kind, PyObject* a, PyObject* b, PyObject* c,
              VarObject* v) {
  if (!PyUnicode_CheckExact(a) || !PyUnicode_CheckExact(b) || (c && !PyUnicode_CheckExact(c))) {
    return;
  }
  if (PyUnicode_GET_LENGTH(a) > kKnownTextLength || PyUnicode_GET_LENGTH(b) > kKnownTextLength ||
      (c && PyUnicode_GET_LENGTH(c) > kKnownTextLength)) {
    return;
  }
  KnownKey& k = known_slot(a, b, c);
  k.store = &of(st);
  k.version = of(st).keys_version;
  k.kind = kind;
  // the texts let go of are plain str: letting go of them runs no Python code
  Py_XSETREF(k.texts[0], Py_NewRef(a));
  Py_XSETREF(k.texts[1], Py_NewRef(b));
  Py_XSETREF(k.texts[2], Py_XNewRef(c));
  k.v = v;
}

// A store cleared or let go of leaves no slot behind: its texts are let go of with it (plain
// str, so that letting go of them runs no Python code).
void forget_known_keys(const Store& s) noexcept {
  for (KnownKey& k : known_keys) {
    if (k.store != &s) continue;
    k.store = nullptr;
    k.v = nullptr;
    for (PyObject*& text : k.texts) Py_CLEAR(text);
  }
}

Ref known_or(StoreObject* st, PyObject* kind, PyObject* a, PyObject* b, PyObject* c, Ref found) {
  keep_key(st, kind, a, b, c, as_var(found.get()));
  return found;
}

}  // namespace

Ref store_degree(StoreObject* st, PyObject* a, PyObject* c, PyObject* crisp) {
  PyObject* kind = texts().deg;
  if (VarObject* v = known_key(st, kind, a, c, nullptr)) {
    return Ref::borrow(reinterpret_cast<PyObject*>(v));
  }
  Ref key = key_of(kind, a, c);
  if (VarObject* v = keyed(st, key.get())) {
    return known_or(st, kind, a, c, nullptr, Ref::borrow(reinterpret_cast<PyObject*>(v)));
  }
  Ref name = joined({a, texts().colon, c});
  return known_or(st, kind, a, c, nullptr,
                  owned(st, key.get(), name.get(), c, crisp, kConceptOwner));
}

Ref store_edge(StoreObject* st, PyObject* a, PyObject* b, PyObject* role, PyObject* crisp) {
  PyObject* kind = texts().edge;
  if (VarObject* v = known_key(st, kind, a, b, role)) {
    return Ref::borrow(reinterpret_cast<PyObject*>(v));
  }
  Ref key = key_of(kind, a, b, role);
  if (VarObject* v = keyed(st, key.get())) {
    return known_or(st, kind, a, b, role, Ref::borrow(reinterpret_cast<PyObject*>(v)));
  }
  Ref name = joined({texts().open_paren, a, texts().comma, b, texts().close_colon, role});
  return known_or(st, kind, a, b, role, owned(st, key.get(), name.get(), role, crisp, kRoleOwner));
}

// No owner: a nominal variable is no concept's and no role's.
Ref store_nominal(StoreObject* st, PyObject* a, PyObject* b) {
  Ref key = key_of(texts().nom, a, b);
  if (VarObject* v = keyed(st, key.get())) return Ref::borrow(reinterpret_cast<PyObject*>(v));
  Ref name = joined({a, texts().colon_brace, b, texts().close_brace});
  return Ref::borrow(reinterpret_cast<PyObject*>(keyed_new(st, key.get(), name.get(), kBinary)));
}

Ref store_new_variable(StoreObject* st, Type t) {
  Ref name = fresh_name(st);  // a name the program does not hold
  return Ref::borrow(reinterpret_cast<PyObject*>(make(st, name.get(), t, true)));
}

void store_post(StoreObject* st, double constant, const double* coefs, PyObject* const* vars,
                Py_ssize_t count, int kind) {
  // most rows have a few terms: their columns stay on the stack
  constexpr Py_ssize_t kInline = 16;
  std::int32_t inline_columns[kInline];
  std::vector<std::int32_t> more;
  std::int32_t* columns = inline_columns;
  if (count > kInline) {
    more.resize(static_cast<std::size_t>(count));
    columns = more.data();
  }
  const std::uint64_t epoch = of(st).epoch;
  for (Py_ssize_t k = 0; k < count; ++k) columns[k] = own_column(st, variable_arg(vars[k]));
  unchanged_since(st, epoch, "a row was read");
  const auto n = static_cast<std::size_t>(count);
  append_row(st, constant, {columns, n}, {coefs, n}, kind);
}

Ref store_snapshot(StoreObject* st) {
  const Store& s = of(st);
  auto snap = std::make_unique<Snapshot>();
  // the keys first: copying a dict may compare keys, which is Python code for a key of a class
  // of the caller's; what follows runs none, so that the rows name only columns taken
  snap->keys = check(PyDict_Copy(s.keys.get()));
  snap->cols.reserve(s.cols.size());
  snap->data.reserve(s.cols.size());
  for (VarObject* v : s.cols) {
    snap->cols.push_back(reinterpret_cast<VarObject*>(Py_NewRef(reinterpret_cast<PyObject*>(v))));
    snap->data.push_back(ColumnData{Py_XNewRef(v->owner_text), v->lower, v->upper, v->type,
                                    v->owner, v->filler, v->unkeyed});
  }
  snap->max_number = s.max_number.copy();
  snap->start = s.start;
  snap->index = s.index;
  snap->coef = s.coef;
  snap->constant = s.constant;
  snap->kind = s.kind;
  auto* o = PyObject_GC_New(SnapshotObject, g().snapshot_type);
  if (!o) throw PyError{};
  o->snap = snap.release();
  PyObject_GC_Track(o);
  return Ref::steal(reinterpret_cast<PyObject*>(o));
}

void store_restore(StoreObject* st, PyObject* capsule) {
  if (!PyObject_TypeCheck(capsule, g().snapshot_type) ||
      !reinterpret_cast<SnapshotObject*>(capsule)->snap) {
    PyErr_Format(PyExc_TypeError, "expected a snapshot of a program, got %R", capsule);
    throw PyError{};
  }
  const Snapshot* snap = reinterpret_cast<SnapshotObject*>(capsule)->snap;
  Store& s = of(st);
  // Everything that can fail comes first, so that a refused snapshot leaves the program as it
  // was. The tables are copied before the columns are looked at: copying a dict may compare
  // keys, which is Python code for a key of a class of the caller's; nothing after runs any.
  Ref keys = check(PyDict_Copy(snap->keys.get()));
  std::vector<std::int64_t> start = snap->start;
  std::vector<std::int32_t> index = snap->index;
  std::vector<double> coef = snap->coef;
  std::vector<double> constant = snap->constant;
  std::vector<std::uint8_t> kind = snap->kind;
  // columns: those made since leave, the others take their data back
  std::size_t same = 0;
  while (same < s.cols.size() && same < snap->cols.size() && s.cols[same] == snap->cols[same]) {
    ++same;
  }
  // The columns that come back must be free to: in no other program, under names that no
  // column kept and no other one coming back takes.
  Ref names = check(PySet_New(nullptr));
  for (std::size_t i = same; i < snap->cols.size(); ++i) {
    VarObject* v = snap->cols[i];
    const bool leaving = v->home == st && v->column >= static_cast<Py_ssize_t>(same);
    if (v->home && !leaving) {
      PyErr_SetString(PyExc_RuntimeError, "a variable of the program went to another one");
      throw PyError{};
    }
    PyObject* kept = held(st, v->name);
    if ((kept && as_var(kept)->column < static_cast<Py_ssize_t>(same)) ||
        check_int(PySet_Contains(names.get(), v->name))) {
      PyErr_Format(PyExc_RuntimeError, "the program holds a variable named %R already", v->name);
      throw PyError{};
    }
    check_int(PySet_Add(names.get(), v->name));
  }
  s.cols.reserve(snap->cols.size());
  // From here on nothing fails (but for memory running out) and no Python code runs until the
  // program is whole.
  // room for the columns that leave and for every owner text let go of, made before anything
  // changes
  std::vector<Ref> dropped;
  dropped.reserve(s.cols.size() - std::min(same, s.cols.size()) + snap->cols.size());
  truncate_columns(st, same, dropped);
  for (std::size_t i = same; i < snap->cols.size(); ++i) append_column(st, snap->cols[i]);
  for (std::size_t i = 0; i < snap->cols.size(); ++i) {
    VarObject* v = snap->cols[i];
    const ColumnData& d = snap->data[i];
    // the owner let go of with the rest, once the program is whole
    dropped.push_back(Ref::steal(std::exchange(v->owner_text, Py_XNewRef(d.owner_text))));
    v->lower = d.lower;
    v->upper = d.upper;
    v->type = d.type;
    v->owner = d.owner;
    v->filler = d.filler;
    v->unkeyed = d.unkeyed;
  }
  ++s.epoch;
  s.keys_changed();
  Ref old_keys = std::exchange(s.keys, std::move(keys));
  Ref old_max_number = std::exchange(s.max_number, snap->max_number.copy());
  s.start.swap(start);
  s.index.swap(index);
  s.coef.swap(coef);
  s.constant.swap(constant);
  s.kind.swap(kind);
  // `dropped`, `old_keys` and `old_max_number` let go of what the program no longer holds, last
}

}  // namespace program
