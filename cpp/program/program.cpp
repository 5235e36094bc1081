// quorvant.vellix.milp._program: the hot part of building a solver model, the rows. The program
// keeps its rows as Inequation objects (names, coefficients, constant, type); this turns them
// into compressed-row arrays in one pass: columns looked up by name, repeated columns of a row
// summed in posting order, zero coefficients dropped, bounds from the type. Python's build_model
// keeps everything else (columns, objective).
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "runtime/ref.hpp"

namespace {

using kb::Ref;

constexpr double kTolerance = 1e-9;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A row's attribute; null with the error set when missing.
Ref attr(PyObject* row, PyObject* name) {
  return Ref::steal(PyObject_GetAttr(row, name));
}

struct Arrays {
  std::vector<long long> start{0};
  std::vector<int> index;
  std::vector<double> value;
  std::vector<double> lower;
  std::vector<double> upper;
};

enum class Kind { Equal, Greater, Less };

bool violated(double constant, Kind kind) {
  if (kind == Kind::Equal) return std::fabs(constant) > kTolerance;
  if (kind == Kind::Greater) return constant < -kTolerance;
  return constant > kTolerance;
}

Ref as_bytes(const void* data, std::size_t bytes) {
  return Ref::steal(
      PyBytes_FromStringAndSize(static_cast<const char*>(data), static_cast<Py_ssize_t>(bytes)));
}

template <class T>
Ref as_bytes(const std::vector<T>& v) {
  return as_bytes(v.data(), v.size() * sizeof(T));
}

// rows(constraints, column, equal, greater, less) -> (start, index, value, lower, upper,
// cancelled_row_violated): the arrays as bytes of int64, int32 and float64 values, and whether
// a row whose terms cancelled out is violated; None when a row without variables is violated.
// `column` maps a variable name to its column number. A NaN or an infinity in a row raises
// ValueError; the first row without variables that is violated or not finite decides first.
PyObject* rows_of(PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 5) {
    PyErr_SetString(PyExc_TypeError, "rows expects constraints, column and the three types");
    return nullptr;
  }
  PyObject* column = args[1];
  if (!PyList_Check(args[0]) || !PyDict_Check(column)) {
    PyErr_SetString(PyExc_TypeError, "rows expects a list of rows and a dict of columns");
    return nullptr;
  }
  // The rows as they are now, each held: reading a row's numbers runs Python code (a
  // coefficient's __float__), which may change the list or the rows.
  Ref constraints = Ref::steal(PySequence_Tuple(args[0]));
  if (!constraints) return nullptr;
  const Py_ssize_t columns = PyDict_GET_SIZE(column);
  Ref names_attr = Ref::steal(PyUnicode_InternFromString("names"));
  Ref coefs_attr = Ref::steal(PyUnicode_InternFromString("coefficients"));
  Ref constant_attr = Ref::steal(PyUnicode_InternFromString("constant"));
  Ref type_attr = Ref::steal(PyUnicode_InternFromString("type"));
  if (!names_attr || !coefs_attr || !constant_attr || !type_attr) return nullptr;

  // First pass: the terms as posted, and whether any row names a column twice.
  std::vector<long long> posted_start{0};
  std::vector<int> posted_index;
  std::vector<double> posted_value;
  std::vector<int> seen_in_row;  // per column: 1 + the last row that named it
  bool repeats = false;
  enum class Constant { Holds, NotFinite, Violated } constant_rows = Constant::Holds;
  bool finite = true;
  Arrays out;
  const Py_ssize_t count = PyTuple_GET_SIZE(constraints.get());
  for (Py_ssize_t r = 0; r < count; ++r) {
    PyObject* row = PyTuple_GET_ITEM(constraints.get(), r);
    Ref names = attr(row, names_attr.get());
    Ref coefs = names ? attr(row, coefs_attr.get()) : Ref();
    Ref constant_obj = coefs ? attr(row, constant_attr.get()) : Ref();
    Ref type = constant_obj ? attr(row, type_attr.get()) : Ref();
    if (!type) return nullptr;
    const double constant = PyFloat_AsDouble(constant_obj.get());
    if (constant == -1.0 && PyErr_Occurred()) return nullptr;
    Kind kind = Kind::Less;
    if (type.get() == args[2]) {
      kind = Kind::Equal;
    } else if (type.get() == args[3]) {
      kind = Kind::Greater;
    } else if (type.get() != args[4]) {
      PyErr_Format(PyExc_ValueError, "a row of the program has the unknown type %R", type.get());
      return nullptr;
    }
    // tuples of their own: the names and coefficients stay held while numbers are read
    Ref name_seq = Ref::steal(PySequence_Tuple(names.get()));
    Ref coef_seq = name_seq ? Ref::steal(PySequence_Tuple(coefs.get())) : Ref();
    if (!coef_seq) return nullptr;
    const Py_ssize_t terms = PyTuple_GET_SIZE(name_seq.get());
    if (terms == 0) {
      // a row without variables is no row of the model; it only decides feasibility
      if (constant_rows == Constant::Holds) {
        if (!std::isfinite(constant)) {
          constant_rows = Constant::NotFinite;
        } else if (violated(constant, kind)) {
          constant_rows = Constant::Violated;
        }
      }
      continue;
    }
    finite = finite && std::isfinite(constant);
    if (PyTuple_GET_SIZE(coef_seq.get()) != terms) {
      PyErr_SetString(PyExc_ValueError, "a row has as many coefficients as names");
      return nullptr;
    }
    const int row_mark = static_cast<int>(out.lower.size()) + 1;
    for (Py_ssize_t k = 0; k < terms; ++k) {
      PyObject* name = PyTuple_GET_ITEM(name_seq.get(), k);
      PyObject* found = nullptr;
      const int got = PyDict_GetItemRef(column, name, &found);
      if (got <= 0) {
        if (got == 0) PyErr_SetObject(PyExc_KeyError, name);
        return nullptr;
      }
      Ref position = Ref::steal(found);
      const long c = PyLong_AsLong(position.get());
      if (c == -1 && PyErr_Occurred()) return nullptr;
      if (c < 0 || c >= columns) {
        PyErr_Format(PyExc_ValueError, "the column %ld of %R lies outside the program's %zd", c,
                     name, columns);
        return nullptr;
      }
      const double v = PyFloat_AsDouble(PyTuple_GET_ITEM(coef_seq.get(), k));
      if (v == -1.0 && PyErr_Occurred()) return nullptr;
      finite = finite && std::isfinite(v);
      if (static_cast<std::size_t>(c) >= seen_in_row.size()) {
        seen_in_row.resize(static_cast<std::size_t>(c) + 1, 0);
      }
      repeats = repeats || seen_in_row[c] == row_mark;
      seen_in_row[c] = row_mark;
      posted_index.push_back(static_cast<int>(c));
      posted_value.push_back(v);
    }
    posted_start.push_back(static_cast<long long>(posted_index.size()));
    const double rhs = -constant;
    out.lower.push_back(kind == Kind::Less ? -kInfinity : rhs);
    out.upper.push_back(kind == Kind::Greater ? kInfinity : rhs);
  }

  if (constant_rows == Constant::NotFinite || (constant_rows == Constant::Holds && !finite)) {
    PyErr_SetString(PyExc_ValueError, "a constraint of the program holds a NaN or infinite number");
    return nullptr;
  }
  if (constant_rows == Constant::Violated) Py_RETURN_NONE;

  // Second pass: with repeats anywhere, every row's columns come ascending and repeats are
  // summed in posting order; zero coefficients go in any case.
  std::vector<std::pair<int, double>> entries;
  bool cancelled_row_violated = false;
  for (std::size_t r = 0; r < out.lower.size(); ++r) {
    entries.clear();
    for (long long k = posted_start[r]; k < posted_start[r + 1]; ++k) {
      entries.emplace_back(posted_index[k], posted_value[k]);
    }
    if (repeats) {
      std::stable_sort(entries.begin(), entries.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    const long long row_begin = static_cast<long long>(out.index.size());
    std::size_t i = 0;
    while (i < entries.size()) {
      const int c = entries[i].first;
      double sum = entries[i].second;
      for (++i; repeats && i < entries.size() && entries[i].first == c; ++i) {
        sum += entries[i].second;
      }
      if (sum != 0.0) {
        out.index.push_back(c);
        out.value.push_back(sum);
      }
    }
    // a row whose terms cancelled out is a constant row after all
    if (static_cast<long long>(out.index.size()) == row_begin &&
        (out.lower[r] > kTolerance || out.upper[r] < -kTolerance)) {
      cancelled_row_violated = true;
    }
    out.start.push_back(static_cast<long long>(out.index.size()));
  }
  Ref start = as_bytes(out.start);
  Ref index = start ? as_bytes(out.index) : Ref();
  Ref value = index ? as_bytes(out.value) : Ref();
  Ref lower = value ? as_bytes(out.lower) : Ref();
  Ref upper = lower ? as_bytes(out.upper) : Ref();
  if (!upper) return nullptr;
  return PyTuple_Pack(6, start.get(), index.get(), value.get(), lower.get(), upper.get(),
                      cancelled_row_violated ? Py_True : Py_False);
}

// columns(variables, owners, crisp_concepts, crisp_roles, binary_degrees, binary, semi, integer)
// -> (lower, upper, integral): the bounds and integrality of the columns as bytearrays of
// float64, float64 and int32 values. A variable whose owner (concept or role, from `owners`) is
// declared crisp is binary; with `binary_degrees` so is every semi-continuous one that has an
// owner (a membership or edge degree); binary and semi-continuous variables lie in [0, 1], any
// other keeps its own bounds.
PyObject* columns_of(PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 8) {
    PyErr_SetString(PyExc_TypeError,
                    "columns expects variables, owners, the crisp sets, the degree flag and "
                    "three types");
    return nullptr;
  }
  PyObject* owners = args[1];
  if (!PyList_Check(args[0]) || !PyDict_Check(owners)) {
    PyErr_SetString(PyExc_TypeError, "columns expects a list of variables and a dict of owners");
    return nullptr;
  }
  const int binary_degrees = PyObject_IsTrue(args[4]);
  if (binary_degrees < 0) return nullptr;
  PyObject* binary = args[5];
  PyObject* semi = args[6];
  PyObject* integer = args[7];
  Ref name_attr = Ref::steal(PyUnicode_InternFromString("name"));
  Ref type_attr = Ref::steal(PyUnicode_InternFromString("type"));
  Ref lower_attr = Ref::steal(PyUnicode_InternFromString("lower"));
  Ref upper_attr = Ref::steal(PyUnicode_InternFromString("upper"));
  Ref concept_kind = Ref::steal(PyUnicode_InternFromString("concept"));
  if (!name_attr || !type_attr || !lower_attr || !upper_attr || !concept_kind) return nullptr;

  // the variables as they are now, each held while their attributes are read
  Ref variables = Ref::steal(PySequence_Tuple(args[0]));
  if (!variables) return nullptr;
  const Py_ssize_t count = PyTuple_GET_SIZE(variables.get());
  std::vector<double> lower(static_cast<std::size_t>(count));
  std::vector<double> upper(static_cast<std::size_t>(count));
  std::vector<int> integral(static_cast<std::size_t>(count), 0);
  const bool owned = PyDict_GET_SIZE(owners) > 0;
  for (Py_ssize_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    PyObject* var = PyTuple_GET_ITEM(variables.get(), i);
    Ref kind = attr(var, type_attr.get());
    if (!kind) return nullptr;
    bool crisp = false;
    bool has_owner = false;
    if (owned) {
      Ref name = attr(var, name_attr.get());
      if (!name) return nullptr;
      PyObject* found = nullptr;
      if (PyDict_GetItemRef(owners, name.get(), &found) < 0) return nullptr;
      Ref owner = Ref::steal(found);
      if (owner) {
        has_owner = true;
        Ref what = Ref::steal(PySequence_GetItem(owner.get(), 0));
        Ref text = what ? Ref::steal(PySequence_GetItem(owner.get(), 1)) : Ref();
        if (!text) return nullptr;
        const int is_concept = PyObject_RichCompareBool(what.get(), concept_kind.get(), Py_EQ);
        if (is_concept < 0) return nullptr;
        const int found = PySequence_Contains(is_concept ? args[2] : args[3], text.get());
        if (found < 0) return nullptr;
        crisp = found;
      }
    }
    // Under classical semantics the degrees of memberships and edges are 0 or 1; the values the
    // encodings make beside them (a weighted member, a threshold's share) keep their range.
    if (crisp || kind.get() == binary || (kind.get() == semi && binary_degrees && has_owner)) {
      lower[at] = 0.0;
      upper[at] = 1.0;
      integral[at] = 1;
    } else if (kind.get() == semi) {
      lower[at] = 0.0;
      upper[at] = 1.0;
    } else {
      Ref low = attr(var, lower_attr.get());
      Ref high = low ? attr(var, upper_attr.get()) : Ref();
      if (!high) return nullptr;
      lower[at] = PyFloat_AsDouble(low.get());
      upper[at] = PyFloat_AsDouble(high.get());
      if (PyErr_Occurred()) return nullptr;
      integral[at] = kind.get() == integer ? 1 : 0;
    }
  }
  auto as_bytearray = [](const auto& v) {
    return Ref::steal(PyByteArray_FromStringAndSize(
        reinterpret_cast<const char*>(v.data()), static_cast<Py_ssize_t>(v.size() * sizeof(v[0]))));
  };
  Ref low = as_bytearray(lower);
  Ref high = low ? as_bytearray(upper) : Ref();
  Ref whole = high ? as_bytearray(integral) : Ref();
  if (!whole) return nullptr;
  return PyTuple_Pack(3, low.get(), high.get(), whole.get());
}

// An entry point: a C++ exception becomes the Python error it stands for.
template <PyObject* (*Body)(PyObject* const*, Py_ssize_t)>
PyObject* entry(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  try {
    return Body(args, nargs);
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_SystemError, e.what());
    return nullptr;
  }
}

PyMethodDef kMethods[] = {
    {"columns", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(entry<columns_of>)),
     METH_FASTCALL,
     "columns(variables, owners, crisp_concepts, crisp_roles, binary_degrees, binary, semi, "
     "integer): the bounds and integrality of a program's columns."},
    {"rows", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(entry<rows_of>)),
     METH_FASTCALL,
     "rows(constraints, column, equal, greater, less): the compressed rows of a program."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef_Slot kSlots[] = {
    {Py_mod_multiple_interpreters, Py_MOD_PER_INTERPRETER_GIL_SUPPORTED},
    {0, nullptr},
};

PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT,
    "_program",
    "Compressed rows of a program, built in one pass.",
    0,
    kMethods,
    kSlots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__program() {
  return PyModuleDef_Init(&kModule);
}
