// quorvant.vellix.milp._program: the program store. One implementation of the program's tables
// (columns, keys, rows) for the package's MILPHelper, which is its Python face, and for the
// knowledge base module, which reaches it through the capsule `_C_API`.
#include <string>

#include "program/api.hpp"
#include "program/blake2b.hpp"
#include "program/objects.hpp"

namespace program {

Globals& g() {
  static Globals globals;
  return globals;
}

// The 8-byte BLAKE2b digest of "<length>:<individual>:<concept>" (the individual's length in
// characters, the text in UTF-8), read as a big-endian number: fixed by the two texts, the same
// in every process.
namespace {

// Numbers lately computed, by their two texts (held): an assertion's number is asked for when it
// is added, visited and marked, and the digest is the dearest part of the bookkeeping. A slot is
// taken over by the next pair that falls on it; nothing else is ever dropped or cleared.
// The texts' hashes are kept beside them, so that a slot held by another pair is passed over
// without reading its texts.
struct KnownNumber {
  PyObject* a = nullptr;
  PyObject* c = nullptr;
  Py_hash_t ha = 0;
  Py_hash_t hc = 0;
  PyObject* number = nullptr;  // an int
};
// Each number is asked for about three times: when the assertion is added, and when it is visited
// and marked, close together. The table is kept small (320 KB) so that it stays in the cache: a
// larger one kept the first ask too, but each look-up then missed the cache, and so did each
// slot taken over, whose texts are let go of; that cost more than the digests it saved.
constexpr std::size_t kKnownNumbers = 8192;
constexpr Py_ssize_t kKnownTextLength = 256;
KnownNumber known_numbers[kKnownNumbers];

bool same_text(PyObject* held, PyObject* given) {
  return held == given || PyUnicode_Compare(held, given) == 0;
}

unsigned long long digest(PyObject* a, PyObject* c) {
  Py_ssize_t a_size = 0;
  Py_ssize_t c_size = 0;
  const char* a_text = PyUnicode_AsUTF8AndSize(a, &a_size);
  if (!a_text) throw PyError{};
  const char* c_text = PyUnicode_AsUTF8AndSize(c, &c_size);
  if (!c_text) throw PyError{};
  std::string text = std::to_string(PyUnicode_GetLength(a));
  text += ':';
  text.append(a_text, static_cast<std::size_t>(a_size));
  text += ':';
  text.append(c_text, static_cast<std::size_t>(c_size));
  return kb::milp::blake2b_64(text.data(), text.size());
}

}  // namespace

Ref assertion_number(PyObject* a, PyObject* c) {
  if (!PyUnicode_CheckExact(a) || !PyUnicode_CheckExact(c)) {
    return check(PyLong_FromUnsignedLongLong(digest(a, c)));
  }
  // long texts are not kept (a slot holds a few hundred characters of each text at most): the
  // table outlives the knowledge bases whose texts it holds
  if (PyUnicode_GET_LENGTH(a) > kKnownTextLength || PyUnicode_GET_LENGTH(c) > kKnownTextLength) {
    return check(PyLong_FromUnsignedLongLong(digest(a, c)));
  }
  // plain texts hash and compare without running Python code
  const Py_hash_t ha = PyObject_Hash(a);
  const Py_hash_t hc = PyObject_Hash(c);
  if (ha == -1 || hc == -1) throw PyError{};
  const auto slot =
      (static_cast<std::size_t>(ha) * 1000003u ^ static_cast<std::size_t>(hc)) % kKnownNumbers;
  KnownNumber& known = known_numbers[slot];
  if (known.a && known.ha == ha && known.hc == hc && same_text(known.a, a) &&
      same_text(known.c, c)) {
    return Ref::borrow(known.number);
  }
  Ref number = check(PyLong_FromUnsignedLongLong(digest(a, c)));
  Py_XSETREF(known.a, Py_NewRef(a));
  Py_XSETREF(known.c, Py_NewRef(c));
  known.ha = ha;
  known.hc = hc;
  Py_XSETREF(known.number, Py_NewRef(number.get()));
  return number;
}

namespace {

void keep(PyObject*& slot, PyObject* value) {
  Py_XSETREF(slot, Py_NewRef(value));
}

// set_types(VariableType, constants): the members that variable types are, and the module whose
// MAXVAL bounds a concrete value.
PyObject* set_types(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  return entry([&]() -> PyObject* {
    if (nargs != 2) {
      PyErr_SetString(PyExc_TypeError, "set_types expects VariableType and the constants module");
      throw PyError{};
    }
    const char* names[] = {"CONTINUOUS", "SEMI_CONTINUOUS", "INTEGER", "BINARY"};
    for (int t = 0; t < 4; ++t) {
      Ref member = check(PyObject_GetAttrString(args[0], names[t]));
      keep(g().types[t], member.get());
    }
    keep(g().constants, args[1]);
    Py_RETURN_NONE;
  });
}

// setup(helper_module, Variable, Inequation, InequalityType): the helper's module (whose
// Variable new variables are made of, read at each use), the package's own Variable, the class
// of the rows handed out, and the row kinds.
PyObject* setup(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  return entry([&]() -> PyObject* {
    if (nargs != 4) {
      PyErr_SetString(PyExc_TypeError, "setup expects the helper module and three classes");
      throw PyError{};
    }
    if (!PyType_Check(args[1]) || !is_variable_class(args[1])) {
      PyErr_Format(PyExc_TypeError, "%R is no class of program variables", args[1]);
      throw PyError{};
    }
    keep(g().helper_module, args[0]);
    keep(g().own_variable, args[1]);
    keep(g().inequation, args[2]);
    const char* names[] = {"EQUAL", "GREATER_THAN", "LESS_THAN"};
    for (int k = 0; k < 3; ++k) {
      Ref member = check(PyObject_GetAttrString(args[3], names[k]));
      keep(g().kinds[k], member.get());
    }
    Py_RETURN_NONE;
  });
}

// raised(current, requested): the VariableType a variable of type `current` takes on a request
// for `requested`.
PyObject* raised_type(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  return entry([&] {
    if (nargs != 2) {
      PyErr_SetString(PyExc_TypeError, "raised expects the current and the requested type");
      throw PyError{};
    }
    return Py_NewRef(type_member(raised(type_code(args[0]), type_code(args[1]))));
  });
}

PyObject* counter(PyObject*, PyObject*) {
  return Py_NewRef(g().counter);
}

PyObject* set_counter(PyObject*, PyObject* value) {
  keep(g().counter, value);
  Py_RETURN_NONE;
}

PyObject* number(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  return entry([&] {
    if (nargs != 2 || !PyUnicode_Check(args[0]) || !PyUnicode_Check(args[1])) {
      PyErr_SetString(PyExc_TypeError, "assertion_number expects two texts");
      throw PyError{};
    }
    return assertion_number(args[0], args[1]).release();
  });
}

// ---------------------------------------------------------------------------------------------
// The capsule's functions: null (-1) with the error set on failure.

StoreObject* store_arg(PyObject* o) {
  if (!PyObject_TypeCheck(o, g().store_type)) {
    PyErr_Format(PyExc_TypeError, "expected a program store, got %R", o);
    throw PyError{};
  }
  return reinterpret_cast<StoreObject*>(o);
}

PyObject* api_degree(PyObject* st, PyObject* a, PyObject* c, PyObject* crisp) {
  return entry([&] { return store_degree(store_arg(st), a, c, crisp).release(); });
}
PyObject* api_edge(PyObject* st, PyObject* a, PyObject* b, PyObject* role, PyObject* crisp) {
  return entry([&] { return store_edge(store_arg(st), a, b, role, crisp).release(); });
}
PyObject* api_nominal(PyObject* st, PyObject* a, PyObject* b) {
  return entry([&] { return store_nominal(store_arg(st), a, b).release(); });
}
PyObject* api_new_variable(PyObject* st, PyObject* type) {
  return entry([&] { return store_new_variable(store_arg(st), type_code(type)).release(); });
}
int api_post(PyObject* st, double constant, const double* coefs, PyObject* const* vars,
             Py_ssize_t count, int kind) {
  return guarded(
      [&] {
        if (kind < 0 || kind > 2) {
          PyErr_SetString(PyExc_ValueError, "unknown row kind");
          throw PyError{};
        }
        store_post(store_arg(st), constant, coefs, vars, count, kind);
        return 0;
      },
      -1);
}
PyObject* api_number(PyObject* a, PyObject* c) {
  return entry([&] { return assertion_number(a, c).release(); });
}
PyObject* api_snapshot(PyObject* st) {
  return entry([&] { return store_snapshot(store_arg(st)).release(); });
}
int api_restore(PyObject* st, PyObject* snapshot) {
  return guarded(
      [&] {
        store_restore(store_arg(st), snapshot);
        return 0;
      },
      -1);
}

program_api::Api& api() {
  static program_api::Api table{};
  return table;
}

PyMethodDef kMethods[] = {
    {"set_types", fast(set_types), METH_FASTCALL, nullptr},
    {"setup", fast(setup), METH_FASTCALL, nullptr},
    {"raised", fast(raised_type), METH_FASTCALL,
     "raised(current, requested): the type a typed request makes of a variable's type."},
    {"counter", counter, METH_NOARGS, "The process-wide variable counter."},
    {"set_counter", set_counter, METH_O, nullptr},
    {"assertion_number", fast(number), METH_FASTCALL,
     "assertion_number(individual_text, concept_text): the number of an assertion."},
    {nullptr, nullptr, 0, nullptr},
};

int exec_module(PyObject* module) {
  return guarded(
      [&] {
        // The slot below refuses an isolated subinterpreter; a legacy one, which the slot lets
        // through, would share the main interpreter's objects.
        if (PyInterpreterState_Get() != PyInterpreterState_Main()) {
          PyErr_SetString(PyExc_ImportError,
                          "module quorvant.vellix.milp._program does not support loading in "
                          "subinterpreters");
          throw PyError{};
        }
        Globals& gl = g();
        if (!gl.counter) gl.counter = check(PyLong_FromLong(0)).release();
        if (!gl.variable_type) {
          gl.variable_type =
              reinterpret_cast<PyTypeObject*>(check(PyType_FromSpec(&variable_spec)).release());
          gl.store_type =
              reinterpret_cast<PyTypeObject*>(check(PyType_FromSpec(&store_spec)).release());
          gl.rows_type =
              reinterpret_cast<PyTypeObject*>(check(PyType_FromSpec(&rows_spec)).release());
          gl.snapshot_type =
              reinterpret_cast<PyTypeObject*>(check(PyType_FromSpec(&snapshot_spec)).release());
        }
        check_int(
            PyModule_AddObjectRef(module, "Column", reinterpret_cast<PyObject*>(gl.variable_type)));
        check_int(
            PyModule_AddObjectRef(module, "Store", reinterpret_cast<PyObject*>(gl.store_type)));
        check_int(PyModule_AddObjectRef(module, "Rows", reinterpret_cast<PyObject*>(gl.rows_type)));
        Ref watch = check(PyType_FromSpec(&watch_spec));
        check_int(PyModule_AddObjectRef(module, "SolveWatch", watch.get()));
        program_api::Api& table = api();
        table = program_api::Api{program_api::kVersion,
                                 gl.store_type,
                                 gl.variable_type,
                                 api_degree,
                                 api_edge,
                                 api_new_variable,
                                 api_post,
                                 api_number,
                                 api_snapshot,
                                 api_restore,
                                 api_nominal};
        Ref capsule = check(PyCapsule_New(&table, program_api::kCapsule, nullptr));
        check_int(PyModule_AddObjectRef(module, "_C_API", capsule.get()));
        return 0;
      },
      -1);
}

PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
    // the variable counter and the package's classes are the process's
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
    {0, nullptr},
};

PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT,
    "_program",
    "The program store: variables, keys and rows of a mixed-integer program.",
    0,
    kMethods,
    kSlots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

bool is_variable_class(PyObject* cls) {
  return PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(cls), g().variable_type) != 0;
}

}  // namespace program

PyMODINIT_FUNC PyInit__program() {
  return PyModuleDef_Init(&program::kModule);
}
