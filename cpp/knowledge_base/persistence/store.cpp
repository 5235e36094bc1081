// The pickle store of a whole knowledge base: written with the highest protocol, read back
// through the allow-list unpickler.
#include "persistence/persistence.hpp"
#include "runtime/containers.hpp"
#include "runtime/globals.hpp"
#include "runtime/ops.hpp"

namespace kb::persistence {

namespace {

[[noreturn]] void refuse_root(P loaded) {
  Ref type_name = check(PyType_GetName(Py_TYPE(loaded)));
  Ref message = check(PyUnicode_FromFormat("Expected KnowledgeBase, got %U", type_name.get()));
  PyErr_SetObject(global_attr(n::pickle, n::UnpicklingError).get(), message.get());
  throw_error();
}

void dump(P self, P file) {
  Ref pickle = global(n::pickle);
  Ref dump = getattr(pickle.get(), n::dump);
  Ref protocol = getattr(pickle.get(), n::HIGHEST_PROTOCOL);
  Ref keywords = check(PyTuple_Pack(1, n::protocol));
  PyObject* args[] = {nullptr, self, file, protocol.get()};
  check(PyObject_Vectorcall(dump.get(), args + 1, 2 | PY_VECTORCALL_ARGUMENTS_OFFSET,
                            keywords.get()));
}

// A stored attribute under the name of a method of the class would be what every call of that
// method on the knowledge base reaches. (The walk of the stored numbers refuses one on any part
// of it; the knowledge base's own is refused first, by the method's name.)
void refuse_shadowed_methods(P loaded) {
  Ref own = check(PyObject_GenericGetDict(loaded, nullptr));
  if (!PyDict_Check(own.get())) return;
  Ref names = check(PyDict_Keys(own.get()));
  for_each(names.get(), [&](P name) {
    if (!names_a_method(Py_TYPE(loaded), name)) return;
    Ref message = check(PyUnicode_FromFormat(
        "the stored knowledge base holds an attribute named after its method %R", name));
    PyErr_SetObject(global_attr(n::pickle, n::UnpicklingError).get(), message.get());
    throw_error();
  });
}

}  // namespace

Ref write_object_to_file(P self, P file_path) {
  write_replacing(file_path, "wb", [&](P file) { dump(self, file); });
  return {};
}

Ref read_object_from_file(P cls, P file_path) {
  Ref data;
  {
    OpenFile file(file_path, "rb");
    data = check(PyObject_CallMethod(file.get(), "read", nullptr));
    file.close();
  }
  refuse_class_builds(data.get());
  Ref io = check(PyImport_ImportModule("io"));
  Ref stream = check(PyObject_CallMethod(io.get(), "BytesIO", "O", data.get()));
  Ref unpickler = call(global(n::_RestrictedKBUnpickler).get(), stream.get());
  Ref loaded = call_method(unpickler.get(), n::load);
  if (!is_instance(loaded.get(), cls)) refuse_root(loaded.get());
  refuse_shadowed_methods(loaded.get());
  check_stored_numbers(loaded.get());
  // the class's own method, whatever the stored object holds
  Ref get_logic = getattr(reinterpret_cast<P>(Py_TYPE(loaded.get())), n::get_logic);
  Ref logic = call(get_logic.get(), loaded);
  setattr(global(n::constants).get(), n::KNOWLEDGE_BASE_SEMANTICS, logic);
  return loaded;
}

}  // namespace kb::persistence
