// A program variable: the data of one column (name, type, bounds, number, owner), held by the
// object itself, so that the object is the column wherever Python holds it. The package's
// Variable class derives from this one.
#include <structmember.h>

#include <cmath>

#include "program/objects.hpp"

namespace program {

namespace {

PyObject* as_float(double v) {
  return PyFloat_FromDouble(v);
}

// Shared by both bound setters. Python passes a null value when the attribute is deleted, and that
// is refused here. The field is written only after the conversion has succeeded, so a failed
// assignment leaves the old bound in place.
bool set_double(double& field, PyObject* value, const char* what) {
  if (!value) {
    PyErr_Format(PyExc_AttributeError, "a variable's %s cannot be deleted", what);
    return false;
  }
  const double v = PyFloat_AsDouble(value);
  // -1.0 is both a legal bound and the error mark of PyFloat_AsDouble. Only a pending exception
  // tells them apart, so assigning -1.0 works.
  if (v == -1.0 && PyErr_Occurred()) return false;
  field = v;
  return true;
}

int var_init(PyObject* self, PyObject* args, PyObject* kwds) {
  static const char* names[] = {"name", "type", "number", nullptr};
  PyObject* name = nullptr;
  PyObject* type = nullptr;
  PyObject* number = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "OO|O:Variable", const_cast<char**>(names), &name,
                                   &type, &number)) {
    return -1;
  }
  VarObject* v = as_var(self);
  // A second __init__ would replace the name under which the program finds the column, so it is
  // refused before any field is touched.
  if (v->home) {
    PyErr_SetString(PyExc_TypeError, "a variable of a program cannot be made again");
    return -1;
  }
  if (!PyUnicode_Check(name)) {
    PyErr_Format(PyExc_TypeError, "a variable's name must be a str, got %R", name);
    return -1;
  }
  return guarded(
      [&] {
        // The steps that can fail come first and the writes after them. An unknown type therefore
        // raises with the old name, number and bounds still whole.
        const Type t = type_code(type);
        Ref own_number = number ? Ref::borrow(number) : check(PyLong_FromLong(0));
        Ref text = check(PyUnicode_FromObject(name));  // a plain str: the program's tables hash it
        Py_SETREF(v->name, text.release());
        Py_SETREF(v->number, own_number.release());
        v->type = t;
        v->filler = false;
        // Has to follow the write of the type, which decides the range: a binary variable gets 0
        // to 1, a continuous one minus to plus infinity.
        default_bounds(v);
        return 0;
      },
      -1);
}

// Leaves every field valid even if __init__ never runs, as when an object is rebuilt from its
// saved state. The getters rely on this, since they take a new reference to name and number
// without a null test.
PyObject* var_new(PyTypeObject* cls, PyObject*, PyObject*) {
  Ref o = Ref::steal(cls->tp_alloc(cls, 0));
  if (!o) return nullptr;
  VarObject* v = as_var(o.get());
  v->name = PyUnicode_FromString("");
  v->number = PyLong_FromLong(0);
  // Dropping the Ref runs var_dealloc on the half-made object. That works because tp_alloc zeroes
  // the memory and Py_CLEAR accepts null.
  if (!v->name || !v->number) return nullptr;
  v->owner_text = nullptr;
  v->type = kContinuous;
  v->owner = kNoOwner;
  v->filler = false;
  v->unkeyed = false;
  v->home = nullptr;
  v->column = -1;
  default_bounds(v);
  return o.release();
}

void var_dealloc(PyObject* self) {
  // The type is read before tp_free, since the object's memory is gone afterwards. An instance of
  // a heap type owns a reference to its type, which is given back last.
  PyTypeObject* tp = Py_TYPE(self);
  VarObject* v = as_var(self);
  Py_CLEAR(v->name);
  Py_CLEAR(v->number);
  Py_CLEAR(v->owner_text);
  tp->tp_free(self);
  Py_DECREF(tp);
}

PyObject* get_name(PyObject* self, void*) {
  return Py_NewRef(as_var(self)->name);
}
int put_name(PyObject* self, PyObject* value, void*) {
  VarObject* v = as_var(self);
  if (!value || !PyUnicode_Check(value)) {
    PyErr_SetString(PyExc_TypeError, "a variable's name must be a str");
    return -1;
  }
  if (v->home) {
    // the program finds its variables by name
    PyErr_SetString(PyExc_AttributeError, "a variable of a program keeps its name");
    return -1;
  }
  // a plain str: the program's tables hash it, and a subclass's hash would be Python code
  PyObject* text = PyUnicode_FromObject(value);
  if (!text) return -1;
  Py_SETREF(v->name, text);
  return 0;
}
PyObject* get_type(PyObject* self, void*) {
  return Py_NewRef(type_member(as_var(self)->type));
}
// Stores the type alone and leaves the bounds as they are, so restoring a state gives the same
// result whether type or bounds come first. The set_type method is the one that also resets the
// range.
int put_type(PyObject* self, PyObject* value, void*) {
  if (!value) {
    PyErr_SetString(PyExc_AttributeError, "a variable's type cannot be deleted");
    return -1;
  }
  return guarded(
      [&] {
        as_var(self)->type = type_code(value);
        return 0;
      },
      -1);
}
PyObject* get_number(PyObject* self, void*) {
  return Py_NewRef(as_var(self)->number);
}
int put_number(PyObject* self, PyObject* value, void*) {
  if (!value || !PyLong_Check(value)) {
    PyErr_Format(PyExc_TypeError, "a variable's number must be an int, got %R", value);
    return -1;
  }
  Py_SETREF(as_var(self)->number, Py_NewRef(value));
  return 0;
}
PyObject* get_lower(PyObject* self, void*) {
  return as_float(as_var(self)->lower);
}
int put_lower(PyObject* self, PyObject* value, void*) {
  return set_double(as_var(self)->lower, value, "lower bound") ? 0 : -1;
}
PyObject* get_upper(PyObject* self, void*) {
  return as_float(as_var(self)->upper);
}
int put_upper(PyObject* self, PyObject* value, void*) {
  return set_double(as_var(self)->upper, value, "upper bound") ? 0 : -1;
}
PyObject* get_filler(PyObject* self, void*) {
  return PyBool_FromLong(as_var(self)->filler);
}
int put_filler(PyObject* self, PyObject* value, void*) {
  // PyObject_IsTrue returns -1 with an exception already set, while a deletion gets -1 with none.
  // Only the deletion therefore needs its own error below.
  const int truth = value ? PyObject_IsTrue(value) : -1;
  if (truth < 0) {
    if (!value) PyErr_SetString(PyExc_AttributeError, "datatype_filler cannot be deleted");
    return -1;
  }
  as_var(self)->filler = truth != 0;
  return 0;
}

PyGetSetDef kGetSet[] = {
    {"name", get_name, put_name, nullptr, nullptr},
    {"type", get_type, put_type, nullptr, nullptr},
    {"number", get_number, put_number, nullptr, nullptr},
    {"lower", get_lower, put_lower, nullptr, nullptr},
    {"upper", get_upper, put_upper, nullptr, nullptr},
    {"datatype_filler", get_filler, put_filler, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyObject* m_get_name(PyObject* self, PyObject*) {
  return get_name(self, nullptr);
}
PyObject* m_get_type(PyObject* self, PyObject*) {
  return get_type(self, nullptr);
}
PyObject* m_set_type(PyObject* self, PyObject* type) {
  return guarded(
      [&]() -> PyObject* {
        set_type(as_var(self), type_code(type));
        Py_RETURN_NONE;
      },
      nullptr);
}
PyObject* m_set_binary(PyObject* self, PyObject*) {
  // Needs no guard, because set_type only writes plain fields. The bounds become 0 to 1 even for a
  // filler variable.
  set_type(as_var(self), kBinary);
  Py_RETURN_NONE;
}
PyObject* m_set_filler(PyObject* self, PyObject*) {
  return guarded(
      [&]() -> PyObject* {
        if (!g().constants) {
          PyErr_SetString(PyExc_RuntimeError, "the variable types are not set up");
          throw PyError{};
        }
        // MAXVAL is fetched and converted before the variable changes, so a failure leaves flag
        // and bounds untouched. On success the range is -MAXVAL to MAXVAL, and the type stays what
        // it was.
        Ref maxval = check(PyObject_GetAttrString(g().constants, "MAXVAL"));
        const double m = PyFloat_AsDouble(maxval.get());
        if (m == -1.0 && PyErr_Occurred()) throw PyError{};
        VarObject* v = as_var(self);
        v->filler = true;
        v->lower = -m;
        v->upper = m;
        Py_RETURN_NONE;
      },
      nullptr);
}

// The attributes as the class's instances have always stored them, then any of their own.
PyObject* m_getstate(PyObject* self, PyObject*) {
  return guarded(
      [&]() -> PyObject* {
        // The keys are the names of the properties, so __setstate__ can put each entry back by
        // plain attribute assignment. The owner fields and the place in a program are not part of
        // the state.
        VarObject* v = as_var(self);
        Ref state = check(PyDict_New());
        Ref lower = check(as_float(v->lower));
        Ref upper = check(as_float(v->upper));
        check_int(PyDict_SetItemString(state.get(), "name", v->name));
        check_int(PyDict_SetItemString(state.get(), "type", type_member(v->type)));
        check_int(PyDict_SetItemString(state.get(), "number", v->number));
        check_int(
            PyDict_SetItemString(state.get(), "datatype_filler", v->filler ? Py_True : Py_False));
        check_int(PyDict_SetItemString(state.get(), "lower", lower.get()));
        check_int(PyDict_SetItemString(state.get(), "upper", upper.get()));
        // Only a class whose instances have a managed dict can hold further attributes. They are
        // merged last, so on an equal key the instance's own entry wins.
        if (Py_TYPE(self)->tp_flags & Py_TPFLAGS_MANAGED_DICT) {
          Ref own = check(PyObject_GenericGetDict(self, nullptr));
          check_int(PyDict_Update(state.get(), own.get()));
        }
        return state.release();
      },
      nullptr);
}

PyObject* m_setstate(PyObject* self, PyObject* state) {
  if (!PyDict_Check(state)) {
    PyErr_Format(PyExc_TypeError, "a variable's state must be a dict, got %R", state);
    return nullptr;
  }
  return guarded(
      [&]() -> PyObject* {
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        Py_ssize_t pos = 0;
        // Setting an attribute can run a subclass's Python code, and PyDict_Next needs a dict that
        // does not change under it. The copy also keeps the borrowed keys and values alive.
        Ref held = check(PyDict_Copy(state));
        while (PyDict_Next(held.get(), &pos, &key, &value)) {
          // Each entry passes through the property setters and their checks. An entry that fails
          // stops the loop, with the earlier ones already applied.
          check_int(PyObject_SetAttr(self, key, value));
        }
        Py_RETURN_NONE;
      },
      nullptr);
}

PyObject* var_str(PyObject* self) {
  return Py_NewRef(as_var(self)->name);
}

PyObject* var_repr(PyObject* self) {
  VarObject* v = as_var(self);
  return PyUnicode_FromFormat("Variable(%R, %S)", v->name, type_member(v->type));
}

// Hashes the name because var_compare goes by the name, and equal variables must hash alike.
// Renaming a variable changes its hash, so one held in a set or as a dict key must keep its name.
Py_hash_t var_hash(PyObject* self) {
  return PyObject_Hash(as_var(self)->name);
}

// Equal by name, as the program identifies its variables.
PyObject* var_compare(PyObject* self, PyObject* other, int op) {
  // Only == and != are answered, and only between variables. Two variables named "x" are equal
  // even if their types or bounds differ.
  if ((op != Py_EQ && op != Py_NE) || !is_variable(other)) Py_RETURN_NOTIMPLEMENTED;
  return PyObject_RichCompare(as_var(self)->name, as_var(other)->name, op);
}

PyMethodDef kMethods[] = {
    {"get_name", m_get_name, METH_NOARGS, nullptr},
    {"get_type", m_get_type, METH_NOARGS, nullptr},
    {"set_type", m_set_type, METH_O, nullptr},
    {"set_binary_variable", m_set_binary, METH_NOARGS, nullptr},
    {"set_datatype_filler_variable", m_set_filler, METH_NOARGS,
     "Mark the variable as the value of a concrete individual."},
    {"__getstate__", m_getstate, METH_NOARGS, nullptr},
    {"__setstate__", m_setstate, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot kSlots[] = {
    {Py_tp_new, reinterpret_cast<void*>(var_new)},
    {Py_tp_init, reinterpret_cast<void*>(var_init)},
    {Py_tp_dealloc, reinterpret_cast<void*>(var_dealloc)},
    {Py_tp_getset, kGetSet},
    {Py_tp_methods, kMethods},
    {Py_tp_str, reinterpret_cast<void*>(var_str)},
    {Py_tp_repr, reinterpret_cast<void*>(var_repr)},
    {Py_tp_hash, reinterpret_cast<void*>(var_hash)},
    {Py_tp_richcompare, reinterpret_cast<void*>(var_compare)},
    {Py_tp_doc, const_cast<char*>("A variable of the mixed-integer program: one column.")},
    {0, nullptr},
};

}  // namespace

PyType_Spec variable_spec = {
    "quorvant.vellix.milp._program.Column",
    sizeof(VarObject),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
    kSlots,
};

// var_init and var_new are local to this file, so other files can get their addresses only through
// these two functions.
void* plain_init() {
  return reinterpret_cast<void*>(var_init);
}
void* plain_new() {
  return reinterpret_cast<void*>(var_new);
}

bool is_variable(PyObject* o) {
  // False for every object until the variable type has been registered. Instances of subclasses
  // count.
  return g().variable_type && PyObject_TypeCheck(o, g().variable_type);
}

// Matches by identity, and the index of the match is the Type value, so g().types must be filled
// in the order of the enum. Failure is thrown, so entry points called from Python wrap this in
// guarded, as put_type does.
Type type_code(PyObject* member) {
  for (std::uint8_t t = 0; t < 4; ++t) {
    // The null test keeps a null member from matching a slot that has not been filled yet.
    if (member == g().types[t] && member) return static_cast<Type>(t);
  }
  PyErr_Format(PyExc_TypeError, "a variable's type must be a VariableType, got %R", member);
  throw PyError{};
}

PyObject* type_member(Type t) {
  // None until the package's variable module hands over its types
  return g().types[t] ? g().types[t] : Py_None;
}

// Overwrites whatever bounds were there and goes by the current type, so callers set the type
// first.
void default_bounds(VarObject* v) {
  const bool unit = v->type == kBinary || v->type == kSemiContinuous;
  v->lower = unit ? 0.0 : -HUGE_VAL;
  v->upper = unit ? 1.0 : HUGE_VAL;
}

void set_type(VarObject* v, Type t) {
  v->type = t;
  // A filler with bounds -MAXVAL to MAXVAL that becomes an integer keeps them, but one that
  // becomes binary falls through and gets 0 to 1.
  if (v->filler && (t == kContinuous || t == kInteger)) return;  // a value keeps its range
  default_bounds(v);
}

// A typed request only ever makes a variable more restricted; an integer in [0, 1] is binary.
Type raised(Type current, Type requested) {
  if (current == kSemiContinuous && requested == kInteger) return kBinary;
  // The larger enum value wins, so the order in which Type declares its members is part of this
  // rule.
  return requested > current ? requested : current;
}

void raise_type(VarObject* v, Type requested) {
  const Type t = raised(v->type, requested);
  // set_type would reset the bounds even for an unchanged type. With this test, a continuous
  // variable bounded to 2 to 5 keeps that range when continuous is requested again.
  if (t != v->type) set_type(v, t);
}

// A variable of `cls` made as the class's own constructor makes it, for a class that adds no
// constructor of its own.
Ref new_plain_variable(PyTypeObject* cls, PyObject* name, Type t, PyObject* number) {
  // Skips var_init and its checks, so the caller must pass a plain str as name. The caller keeps
  // its own references to name and number.
  Ref o = check(var_new(cls, nullptr, nullptr));
  VarObject* v = as_var(o.get());
  Py_SETREF(v->name, Py_NewRef(name));
  Py_SETREF(v->number, Py_NewRef(number));
  v->type = t;
  // var_new set the bounds for a continuous variable, so they are worked out again for t. For
  // kBinary, minus to plus infinity becomes 0 to 1.
  default_bounds(v);
  return o;
}

// An independent copy of a variable, of its class, outside any program.
Ref copy_variable(VarObject* v) {
  PyTypeObject* cls = Py_TYPE(v);
  // Only the exact class takes this direct route, as a subclass may define its own way of copying.
  // home and column are not copied: they keep the null and -1 from var_new, which puts the copy
  // outside any program.
  if (reinterpret_cast<PyObject*>(cls) == g().own_variable) {
    Ref o = check(var_new(cls, nullptr, nullptr));
    VarObject* c = as_var(o.get());
    Py_SETREF(c->name, Py_NewRef(v->name));
    Py_SETREF(c->number, Py_NewRef(v->number));
    c->owner_text = Py_XNewRef(v->owner_text);
    c->lower = v->lower;
    c->upper = v->upper;
    c->type = v->type;
    c->owner = v->owner;
    c->filler = v->filler;
    c->unkeyed = v->unkeyed;
    if (Py_TYPE(o.get())->tp_flags & Py_TPFLAGS_MANAGED_DICT) {
      Ref own = check(PyObject_GenericGetDict(reinterpret_cast<PyObject*>(v), nullptr));
      // The copy is shallow, so both variables share the attribute values. With nothing to copy,
      // the new object's dict is not asked for.
      if (PyDict_GET_SIZE(own.get()) > 0) {
        Ref mine = check(PyObject_GenericGetDict(o.get(), nullptr));
        check_int(PyDict_Update(mine.get(), own.get()));
      }
    }
    return o;
  }
  // a class of the caller's: copied as the copy module copies it
  Ref copy_module = check(PyImport_ImportModule("copy"));
  Ref o = check(PyObject_CallMethod(copy_module.get(), "copy", "O", v));
  if (!is_variable(o.get())) {
    PyErr_Format(PyExc_TypeError, "a copy of a variable must be a variable, got %R", o.get());
    throw PyError{};
  }
  VarObject* c = as_var(o.get());
  // A __copy__ that returns self, or a variable already placed in a program, is caught here.
  if (c == v || c->home) {
    // a column is one program's: the copy must be a variable of its own
    PyErr_Format(PyExc_TypeError, "a copy of %R must be a new variable outside any program",
                 reinterpret_cast<PyObject*>(v));
    throw PyError{};
  }
  // __getstate__ leaves these three fields out, so a copy made through it lacks them and they are
  // carried over by hand. The copy may already hold an owner_text, which Py_XSETREF releases.
  Py_XSETREF(c->owner_text, Py_XNewRef(v->owner_text));
  c->owner = v->owner;
  c->unkeyed = v->unkeyed;
  return o;
}

}  // namespace program
