#include <vector>

#include "runtime/call.hpp"
#include "runtime/names.hpp"

namespace kb {

namespace {

// The code of `def __str__(self): return self.name`, compiled once.
PyObject* name_text_code() {
  static PyObject* code = nullptr;  // held for the process
  if (code) return code;
  Ref module = check(
      Py_CompileString("def __str__(self):\n    return self.name\n", "<name text>", Py_file_input));
  Ref consts = getattr(module.get(), n::co_consts);
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(consts.get()); ++i) {
    PyObject* item = PyTuple_GET_ITEM(consts.get(), i);
    if (PyCode_Check(item)) code = Ref::borrow(item).release();
  }
  if (!code) {
    PyErr_SetString(PyExc_SystemError, "no code compiled for a name's text");
    throw_error();
  }
  return code;
}

// Whether the function `f` is, instruction for instruction, `return self.name`. The functions
// seen are kept with the answer, so each is read once.
bool returns_name(PyObject* f) {
  struct Seen {
    PyObject* function;  // a strong reference, kept for the process
    bool returns_name;
  };
  static std::vector<Seen> seen;
  for (const Seen& s : seen) {
    if (s.function == f) return s.returns_name;
  }
  bool answer = false;
  if (PyFunction_Check(f)) {
    PyObject* code = PyFunction_GET_CODE(f);
    PyObject* reference = name_text_code();
    Ref bytes = getattr(code, n::co_code);
    Ref reference_bytes = getattr(reference, n::co_code);
    Ref names = getattr(code, n::co_names);
    Ref reference_names = getattr(reference, n::co_names);
    Ref count = getattr(code, n::co_argcount);
    answer = check(PyObject_RichCompareBool(bytes.get(), reference_bytes.get(), Py_EQ)) &&
             check(PyObject_RichCompareBool(names.get(), reference_names.get(), Py_EQ)) &&
             PyLong_AsLong(count.get()) == 1;
  }
  seen.push_back({Ref::borrow(f).release(), answer});
  return answer;
}

}  // namespace

Ref text_of(PyObject* o) {
  if (PyUnicode_CheckExact(o)) return Ref::borrow(o);
  // An individual's or a concept's text is its name: read the attribute rather than run the
  // class's __str__, when that __str__ does nothing else.
  PyObject* method = _PyType_Lookup(Py_TYPE(o), n::dunder_str);
  if (method && returns_name(method)) {
    Ref name = check(PyObject_GetAttr(o, n::name));
    if (PyUnicode_CheckExact(name.get())) return name;
  }
  return check(PyObject_Str(o));
}

}  // namespace kb
