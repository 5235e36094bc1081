// The module's one function type. It behaves like a Python function: vectorcall entry, binding
// through the descriptor protocol, the usual metadata, and a real code object carrying the
// parameter names so that inspect.signature and typing.overload work on it.
#pragma once

#include <cstddef>
#include <span>
#include <utility>

#include "runtime/error.hpp"

namespace kb {

struct Function;

// A body receives every positional argument after keyword resolution: exactly the declared
// parameters, or for a function with *args the declared ones followed by the extra items.
// An empty result stands for None.
using Body = Ref (*)(Function& fn, std::span<PyObject* const> args);

struct Function {
  PyObject_HEAD vectorcallfunc vectorcall;
  Body body;  // null: not built yet
  Py_ssize_t nparams;
  bool varargs;
  PyObject* name;
  PyObject* qualname;
  PyObject* module;
  PyObject* globals;
  PyObject* annotations;
  PyObject* code;
  PyObject* params;  // tuple of the declared parameter names (without *args)
  PyObject* cell;    // the __class__ cell for zero-argument super(), or null
};

struct FunctionSpec {
  PyObject* name;
  PyObject* qualname;
  PyObject* module;
  PyObject* globals;
  PyObject* annotations;  // dict of annotation texts
  PyObject* params;       // tuple of parameter names
  bool varargs;
  int firstlineno;
  Body body;
  PyObject* cell;  // may be null
};

bool ready_function_type() noexcept;
// Whether `o` is one of the module's functions (read from a class, each gives itself).
bool is_function(PyObject* o) noexcept;
Ref new_function(const FunctionSpec& spec);

// The class bound into a function through its __class__ cell.
Ref function_class(const Function& fn);

// A body written as a plain function of its parameters: Ref f(PyObject* self, PyObject* x, ...).
// The argument parser has already checked the count, so the span holds exactly these.
template <class... P>
constexpr std::size_t arity(Ref (*)(P...)) {
  return sizeof...(P);
}
template <auto F>
Ref body(Function&, std::span<PyObject* const> args) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return F(args[I]...);
  }(std::make_index_sequence<arity(F)>{});
}

inline Ref py_bool(bool value) {
  return Ref::borrow(value ? Py_True : Py_False);
}

// The text of a function's name, for messages.
inline const char* function_name(const Function& fn) {
  return PyUnicode_AsUTF8(fn.name);
}

}  // namespace kb
