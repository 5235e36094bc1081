/*
 * Turns a method table into the namespace of a Python class. Each row's parameter text is parsed
 * into names and annotations, made into a function object, wrapped according to its kind and
 * stored under its final key. The rows are handled in table order, which fixes both the line
 * numbers and which of several rows with one name stays in the namespace.
 */
#include "module/classes.hpp"

#include <string_view>

#include "runtime/call.hpp"
#include "runtime/containers.hpp"
#include "runtime/globals.hpp"
#include "runtime/names.hpp"

namespace kb::module {

namespace {

// StaticStub counts here and in is_stub, so such a row gets both the staticmethod and the overload
// wrapping.
bool is_static(Kind k) {
  return k == Kind::Static || k == Kind::StaticStub || k == Kind::StaticDispatcher ||
         k == Kind::StaticPrivate;
}
bool is_stub(Kind k) {
  return k == Kind::Stub || k == Kind::StaticStub;
}

// Names that begin with two underscores and do not end with two are stored class-private.
bool is_class_private(std::string_view name) {
  return name.size() > 2 && name.starts_with("__") && !name.ends_with("__");
}

Ref str(std::string_view s) {
  return check(PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size())));
}
Ref intern(Ref r) {
  // Interning may swap the pointer for an existing equal string, so ownership is given up first
  // and taken back from whatever p then holds.
  PyObject* p = r.release();
  PyUnicode_InternInPlace(&p);
  return Ref::steal(p);
}
Ref interned(std::string_view s) {
  return intern(str(s));
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

struct Signature {
  Ref params = check(PyList_New(0));
  Ref annotations = check(PyDict_New());
  bool varargs = false;
};

// Parses "self; a: Individual; c: Concept" (and "*args") into names and annotation texts.
Signature parse_signature(const Row& row) {
  Signature sig;
  std::string_view rest = row.params;
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    std::string_view item = trim(rest.substr(0, end));
    // On the last item end is npos, and npos + 1 wraps to 0, so without this test rest would never
    // shrink and the loop would not end.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (item.empty()) continue;
    // Only sets the flag; the name args is not added to params.
    if (item == "*args") {
      sig.varargs = true;
      continue;
    }
    const size_t colon = item.find(':');
    Ref name = interned(trim(item.substr(0, colon)));
    list_append(sig.params.get(), name.get());
    if (colon != std::string_view::npos) {
      // For "self; a: Individual", params becomes [self, a] and annotations {a: "Individual"}; the
      // annotation stays text and is not evaluated.
      dict_set(sig.annotations.get(), name.get(), str(trim(item.substr(colon + 1))).get());
    }
  }
  if (row.returns) {
    Ref key = interned("return");
    dict_set(sig.annotations.get(), key.get(), str(row.returns).get());
  }
  return sig;
}

// An overload stub does nothing and returns None.
Ref stub_body(Function&, std::span<PyObject* const>) {
  return {};
}

Ref make_function(const ClassSpec& spec, const Row& row, PyObject* cell, int lineno) {
  Signature sig = parse_signature(row);
  Ref name = interned(row.name);
  Ref qualname = check(PyUnicode_FromFormat("%s.%s", spec.name, row.name));
  Ref module = interned(kModuleName);
  Ref params = check(PyList_AsTuple(sig.params.get()));
  // The fields are borrowed pointers, so the Refs above must outlive this call.
  return new_function({
      .name = name.get(),
      .qualname = qualname.get(),
      .module = module.get(),
      .globals = module_dict(),
      .annotations = sig.annotations.get(),
      .params = params.get(),
      .varargs = sig.varargs,
      .firstlineno = lineno,
      .body = is_stub(row.kind) ? stub_body : row.body,
      .cell = cell,
  });
}

}  // namespace

Ref class_body(const ClassSpec& spec, PyObject* cell, int& lineno) {
  Ref ns = check(PyDict_New());
  check(PyDict_SetItemString(ns.get(), "__module__", str(kModuleName).get()));
  check(PyDict_SetItemString(ns.get(), "__qualname__", str(spec.name).get()));
  for (const Row& row : spec.rows) {
    // The decorator expression is evaluated before the function is made.
    Ref overload = is_stub(row.kind) ? global_attr(n::typing, n::overload) : Ref{};
    Ref value = make_function(spec, row, cell, ++lineno);
    // The static or class wrapper goes on before overload is called, as with @overload written
    // above @staticmethod.
    if (is_static(row.kind)) value = check(PyStaticMethod_New(value.get()));
    if (row.kind == Kind::ClassMethod) value = check(PyClassMethod_New(value.get()));
    if (overload) value = call(overload.get(), value);
    // In KnowledgeBase, __solve_gci_1 is stored as _KnowledgeBase__solve_gci_1, the name the
    // dispatchers call; the function's own name stays unprefixed.
    Ref key = is_class_private(row.name)
                  ? intern(check(PyUnicode_FromFormat("_%s%s", spec.name, row.name)))
                  : interned(row.name);
    dict_set(ns.get(), key.get(), value.get());
  }
  return ns;
}

}  // namespace kb::module
