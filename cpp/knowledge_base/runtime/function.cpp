/*
 * Implements a Python callable whose instances run C++ bodies. new_function fills an object from a
 * spec; a call enters through function_vectorcall, which passes positional arguments straight on
 * and sends keywords through call_with_keywords. Both paths end in invoke, which hands the body
 * one flat span and turns C++ exceptions into Python errors with a traceback entry.
 * ready_function_type must succeed before the first new_function, since objects are allocated from
 * the static type.
 */
#include "runtime/function.hpp"

#include <cstddef>
#include <exception>
#include <new>
#include <vector>

#include "runtime/call.hpp"

namespace kb {

namespace {

Function* as_function(PyObject* self) {
  return reinterpret_cast<Function*>(self);
}

// ---- argument errors (out of line: the hot path stays short) ----

[[gnu::noinline]] PyObject* count_error(const Function& fn, Py_ssize_t given) {
  // With two parameters and three arguments the text reads "f() takes exactly 2 positional
  // arguments (3 given)".
  PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)",
               function_name(fn), fn.varargs ? "at least" : "exactly", fn.nparams,
               fn.nparams == 1 ? "" : "s", given);
  return nullptr;
}

[[gnu::noinline]] PyObject* keyword_error(const Function& fn, const char* format, PyObject* kw) {
  PyErr_Format(PyExc_TypeError, format, function_name(fn), kw);
  return nullptr;
}

[[gnu::noinline]] void raise_not_built(const Function& fn) {
  PyErr_Format(PyExc_NotImplementedError, "%U is not built yet", fn.qualname);
  throw_error();
}

// ---- calls ----

PyObject* invoke(Function& fn, std::span<PyObject* const> args) noexcept {
  // A refused entry returns at once: it must not be matched by Py_LeaveRecursiveCall.
  if (Py_EnterRecursiveCall(" while calling a Python object")) return nullptr;
  PyObject* result = nullptr;
  try {
    // Raised inside the try, so a function without a body fails like any other, traceback entry
    // included.
    if (!fn.body) raise_not_built(fn);
    Ref r = fn.body(fn, args);
    // The caller receives the reference. A throw leaves `result` null; PyError needs no
    // translation because its Python error is already set.
    result = r ? r.release() : Py_NewRef(Py_None);
  } catch (const PyError&) {
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_SystemError, e.what());
  }
  Py_LeaveRecursiveCall();
  if (!result) add_traceback(fn.code);
  return result;
}

// Gives -1 for an undeclared name. Identity is tried first, which spares comparing the text when
// both are the same string object.
Py_ssize_t param_index(const Function& fn, PyObject* kw) {
  for (Py_ssize_t i = 0; i < fn.nparams; ++i) {
    PyObject* p = PyTuple_GET_ITEM(fn.params, i);
    if (p == kw || PyUnicode_Compare(p, kw) == 0) return i;
  }
  return -1;
}

[[gnu::noinline]] PyObject* call_with_keywords(Function& fn, PyObject* const* args,
                                               Py_ssize_t nargs, PyObject* kwnames) {
  if (!fn.varargs && nargs > fn.nparams) return count_error(fn, nargs);
  const Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
  // Vectorcall places keyword values right after the positional ones, in the order of kwnames:
  // f(1, b=2) arrives as {1, 2} with nargs 1.
  PyObject* const* kwvalues = args + nargs;
  const Py_ssize_t npos = nargs < fn.nparams ? nargs : fn.nparams;
  const Py_ssize_t extra = nargs > fn.nparams ? nargs - fn.nparams : 0;
  // Holds borrowed references, which the caller keeps alive during the call; null marks a
  // parameter still without a value.
  std::vector<PyObject*> values(static_cast<size_t>(fn.nparams + extra), nullptr);
  for (Py_ssize_t i = 0; i < npos; ++i) values[i] = args[i];
  for (Py_ssize_t i = npos; i < fn.nparams; ++i) {
    PyObject* p = PyTuple_GET_ITEM(fn.params, i);
    for (Py_ssize_t k = 0; k < nkw && !values[i]; ++k) {
      PyObject* kw = PyTuple_GET_ITEM(kwnames, k);
      if (kw == p || PyUnicode_Compare(kw, p) == 0) values[i] = kwvalues[k];
    }
    // The count covers positional arguments only, and this test precedes the one for unknown
    // names: for f(a, b), the call f(1, c=2) reports 1 given.
    if (!values[i]) return count_error(fn, nargs);
  }
  // A second pass over the keywords, since the loop above notices neither unknown names nor
  // repeats. For f(a, b), the call f(1, b=2, a=3) finds `a` at index 0, below npos 1, and is
  // refused.
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* kw = PyTuple_GET_ITEM(kwnames, k);
    const Py_ssize_t i = param_index(fn, kw);
    if (i < 0) return keyword_error(fn, "%s() got an unexpected keyword argument '%U'", kw);
    if (i < npos)
      return keyword_error(fn, "%s() got multiple values for keyword argument '%U'", kw);
  }
  for (Py_ssize_t i = 0; i < extra; ++i) values[fn.nparams + i] = args[fn.nparams + i];
  return invoke(fn, values);
}

PyObject* function_vectorcall(PyObject* self, PyObject* const* args, size_t nargsf,
                              PyObject* kwnames) noexcept {
  Function& fn = *as_function(self);
  // The raw count may carry the vectorcall offset flag, which has to be masked off first.
  const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  if (kwnames && PyTuple_GET_SIZE(kwnames) > 0) return call_with_keywords(fn, args, nargs, kwnames);
  if (nargs == fn.nparams || (fn.varargs && nargs > fn.nparams)) {
    // The span views the caller's own array, so a purely positional call copies nothing.
    return invoke(fn, {args, static_cast<size_t>(nargs)});
  }
  return count_error(fn, nargs);
}

// ---- type slots ----

PyObject* function_descr_get(PyObject* self, PyObject* obj, PyObject*) {
  // Reading through a class passes no instance and gives the function itself; an instance gives a
  // bound method.
  if (obj == nullptr || obj == Py_None) return Py_NewRef(self);
  return PyMethod_New(self, obj);
}

// Must report the references function_clear drops, or the collector could not free cycles, such as
// a cell's class that holds this function.
int function_traverse(PyObject* self, visitproc visit, void* arg) {
  Function* fn = as_function(self);
  Py_VISIT(Py_TYPE(self));
  Py_VISIT(fn->name);
  Py_VISIT(fn->qualname);
  Py_VISIT(fn->module);
  Py_VISIT(fn->globals);
  Py_VISIT(fn->annotations);
  Py_VISIT(fn->code);
  Py_VISIT(fn->params);
  Py_VISIT(fn->cell);
  return 0;
}

// May run twice, from the collector and then from dealloc; Py_CLEAR nulls each field, so the
// second run does nothing.
int function_clear(PyObject* self) {
  Function* fn = as_function(self);
  Py_CLEAR(fn->name);
  Py_CLEAR(fn->qualname);
  Py_CLEAR(fn->module);
  Py_CLEAR(fn->globals);
  Py_CLEAR(fn->annotations);
  Py_CLEAR(fn->code);
  Py_CLEAR(fn->params);
  Py_CLEAR(fn->cell);
  return 0;
}

void function_dealloc(PyObject* self) {
  // Untracked first, so that a collection started by the releases below cannot visit a
  // half-cleared object.
  PyObject_GC_UnTrack(self);
  function_clear(self);
  PyObject_GC_Del(self);
}

PyObject* function_repr(PyObject* self) {
  return PyUnicode_FromFormat("<function %U at %p>", as_function(self)->qualname, self);
}

PyObject* get_none(PyObject*, void*) {
  Py_RETURN_NONE;
}

// Fits only fields that are never null in a finished function; `cell` may be null and is not
// exposed.
template <PyObject* Function::* Field>
PyObject* get_field(PyObject* self, void*) {
  return Py_NewRef(as_function(self)->*Field);
}

PyGetSetDef function_getset[] = {
    {"__name__", get_field<&Function::name>, nullptr, nullptr, nullptr},
    {"__qualname__", get_field<&Function::qualname>, nullptr, nullptr, nullptr},
    {"__module__", get_field<&Function::module>, nullptr, nullptr, nullptr},
    {"__globals__", get_field<&Function::globals>, nullptr, nullptr, nullptr},
    {"__annotations__", get_field<&Function::annotations>, nullptr, nullptr, nullptr},
    {"__code__", get_field<&Function::code>, nullptr, nullptr, nullptr},
    {"__doc__", get_none, nullptr, nullptr, nullptr},
    {"__defaults__", get_none, nullptr, nullptr, nullptr},
    {"__kwdefaults__", get_none, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The method-descriptor flag lets the interpreter call obj.f(x) with obj as first argument,
// without building a bound method.
PyTypeObject function_type = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name =
        "quorvant.vellix.knowledge_base.function",
    .tp_basicsize = sizeof(Function),
    .tp_dealloc = function_dealloc,
    .tp_vectorcall_offset = offsetof(Function, vectorcall),
    .tp_repr = function_repr,
    .tp_call = PyVectorcall_Call,
    .tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_HAVE_VECTORCALL |
                Py_TPFLAGS_METHOD_DESCRIPTOR | Py_TPFLAGS_IMMUTABLETYPE |
                Py_TPFLAGS_DISALLOW_INSTANTIATION,
    .tp_traverse = function_traverse,
    .tp_clear = function_clear,
    .tp_getset = function_getset,
    .tp_descr_get = function_descr_get,
};

// A code object that carries the function's names, parameters and first line; it is never run.
Ref make_code(const FunctionSpec& spec) {
  // PyCode_NewEmpty accepts no parameters, so its result is only a base for the copy that
  // replace() makes below.
  Ref code = Ref::steal(reinterpret_cast<PyObject*>(
      PyCode_NewEmpty(kSourceName, PyUnicode_AsUTF8(spec.name), spec.firstlineno)));
  if (!code) throw_error();
  const Py_ssize_t nparams = PyTuple_GET_SIZE(spec.params);
  Ref varnames = Ref::borrow(spec.params);
  if (spec.varargs) {
    Ref args_name = check(Py_BuildValue("(s)", "args"));
    varnames = check(PySequence_Concat(spec.params, args_name.get()));
  }
  // *args counts among the locals but not in co_argcount: parameters (self, x) with varargs give
  // argcount 2 and three names. co_nlocals must equal the number of names, or replace() fails.
  const int flags = CO_OPTIMIZED | CO_NEWLOCALS | (spec.varargs ? CO_VARARGS : 0);
  Ref kwargs =
      check(Py_BuildValue("{sOsOsnsnsOsi}", "co_name", spec.name, "co_qualname", spec.qualname,
                          "co_argcount", nparams, "co_nlocals", PyTuple_GET_SIZE(varnames.get()),
                          "co_varnames", varnames.get(), "co_flags", flags));
  Ref replace = check(PyObject_GetAttrString(code.get(), "replace"));
  Ref empty = check(PyTuple_New(0));
  return check(PyObject_Call(replace.get(), empty.get(), kwargs.get()));
}

}  // namespace

bool ready_function_type() noexcept {
  return PyType_Ready(&function_type) == 0;
}

bool is_function(PyObject* o) noexcept {
  // An exact test is enough, as the type does not allow subclasses.
  return Py_IS_TYPE(o, &function_type);
}

Ref new_function(const FunctionSpec& spec) {
  // Made before the allocation because it can throw; nothing after the null check does, so no
  // half-filled object is left behind.
  Ref code = make_code(spec);
  Function* fn = PyObject_GC_New(Function, &function_type);
  if (!fn) throw_error();
  fn->vectorcall = function_vectorcall;
  fn->body = spec.body;
  fn->nparams = PyTuple_GET_SIZE(spec.params);
  fn->varargs = spec.varargs;
  fn->name = Py_NewRef(spec.name);
  fn->qualname = Py_NewRef(spec.qualname);
  fn->module = Py_NewRef(spec.module);
  fn->globals = Py_NewRef(spec.globals);
  fn->annotations = Py_NewRef(spec.annotations);
  fn->code = code.release();
  fn->params = Py_NewRef(spec.params);
  fn->cell = Py_XNewRef(spec.cell);
  // Tracked last, once every field that function_traverse visits is set.
  PyObject_GC_Track(fn);
  return Ref::steal(reinterpret_cast<PyObject*>(fn));
}

Ref function_class(const Function& fn) {
  if (!fn.cell) raise(PyExc_RuntimeError, "super(): __class__ cell not found");
  // Read at each request, so the cell may be filled after the function is made. PyCell_Get returns
  // null without an error for an empty cell, hence the separate message.
  Ref cls = Ref::steal(PyCell_Get(fn.cell));
  if (!cls) {
    if (PyErr_Occurred()) throw_error();
    raise(PyExc_RuntimeError, "super(): empty __class__ cell");
  }
  return cls;
}

}  // namespace kb
