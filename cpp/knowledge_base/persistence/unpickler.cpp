// The allow-list unpickler's class lookup. A store may name classes only: a named function (or any
// other callable that is not a class) would let a crafted file run it during the read, and a
// metaclass would let it make classes.
#include <algorithm>
#include <iterator>

#include "persistence/persistence.hpp"
#include "runtime/containers.hpp"
#include "runtime/globals.hpp"
#include "runtime/ops.hpp"

namespace kb::persistence {

namespace {

// A module passes at a name boundary of a prefix: the prefix itself, a dotted continuation of
// it, or, for "quorvant.", anything after its dot. Nothing else is imported.
bool admitted(P module) {
  if (!PyUnicode_Check(module)) return false;
  Ref prefixes = global(n::_PICKLE_ALLOWED_MODULE_PREFIXES);
  Ref dot = new_str(".");
  return any_of(prefixes.get(), [&](P prefix) {
    if (equal(module, prefix)) return true;
    if (truth(call_method(prefix, n::endswith, dot).get())) {
      return truth(call_method(module, n::startswith, prefix).get());
    }
    Ref dotted = check(PyUnicode_Concat(prefix, dot.get()));
    return truth(call_method(module, n::startswith, dotted).get());
  });
}

[[noreturn]] void refuse(P module, P name) {
  Ref message =
      check(PyUnicode_FromFormat("Refusing to unpickle untrusted class %S.%S", module, name));
  PyErr_SetObject(global_attr(n::pickle, n::UnpicklingError).get(), message.get());
  throw_error();
}

// The found class must be the one that its own module defines under this name, so that a
// dotted name cannot reach a class of another module through an imported name.
bool defined_as(P cls, P name) {
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  Ref module = check(PyType_GetModuleName(type));
  Ref qualname = check(PyType_GetQualName(type));
  return admitted(module.get()) && equal(qualname.get(), name);
}

// An enumeration's member by its value: what a store asks of an enumeration (REDUCE with the
// value). The class itself is not handed out: called with more it makes a new enumeration
// class, and NEWOBJ on it gives a member that the whole process shares, for BUILD to change.
PyObject* member_of(PyObject* cls, PyObject* value) {
  return PyObject_CallOneArg(cls, value);
}

PyMethodDef g_member_of = {"member_of", member_of, METH_O,
                           "member_of(value): the enumeration's member with this value."};

bool is_enumeration(P cls) {
  Ref module = check(PyImport_ImportModule("enum"));
  Ref base = check(PyObject_GetAttrString(module.get(), "Enum"));
  return PyType_Check(base.get()) && PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(cls),
                                                      reinterpret_cast<PyTypeObject*>(base.get()));
}

// Whether the class is one of the interpreter's own.
bool from_builtins(P cls) {
  Ref module = check(PyType_GetModuleName(reinterpret_cast<PyTypeObject*>(cls)));
  return PyUnicode_Check(module.get()) &&
         PyUnicode_CompareWithASCIIString(module.get(), "builtins") == 0;
}

// Whether the class is one of the interpreter's own that a store may name: the sets and numbers
// that older protocols spell as calls, compared by identity. Called with what a store gives, the
// others would let a few bytes run for hours or fill the memory: range (a count of any size),
// bytes and bytearray (as many bytes as a number says), str (the text of a list that holds one
// list twice, and that one another twice, ...), the iterators over what they are given (map, zip).
bool stored_builtin(P cls) {
  const PyTypeObject* const stored[] = {&PySet_Type,  &PyFrozenSet_Type, &PyComplex_Type,
                                        &PyLong_Type, &PyFloat_Type,     &PyBool_Type,
                                        &PySlice_Type};
  return std::ranges::find(stored, reinterpret_cast<PyTypeObject*>(cls)) != std::end(stored);
}

}  // namespace

Ref find_class(Function& fn, std::span<PyObject* const> args) {
  P self = args[0];
  P module = args[1];
  P name = args[2];
  if (!admitted(module)) refuse(module, name);
  Ref base = call(reinterpret_cast<P>(&PySuper_Type), function_class(fn), self);
  Ref dot = new_str(".");
  Ref path = call_method(name, n::split, dot);
  Ref found = call_method(base.get(), n::find_class, module, item_at(path.get(), 0));
  // Nested names are walked through classes only.
  for (Py_ssize_t i = 1; i < size(path.get()); ++i) {
    if (!PyType_Check(found.get())) refuse(module, name);
    found = getattr(found.get(), item_at(path.get(), i).get());
  }
  if (!PyType_Check(found.get()) || !defined_as(found.get(), name)) refuse(module, name);
  // a class whose instances are classes (type, a metaclass) would let the file make classes of
  // its own, with any methods that admitted objects can be
  if (PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(found.get()), &PyType_Type)) {
    refuse(module, name);
  }
  if (from_builtins(found.get()) && !stored_builtin(found.get())) refuse(module, name);
  if (is_enumeration(found.get())) return check(PyCFunction_New(&g_member_of, found.get()));
  return found;
}

}  // namespace kb::persistence
