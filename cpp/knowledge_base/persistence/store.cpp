// The pickle store of a whole knowledge base: written with the highest protocol, read back
// through the allow-list unpickler.
#include <unordered_set>
#include <utility>
#include <vector>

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

Ref attr(P o, const char* name) {
  return check(PyObject_GetAttrString(o, name));
}

// Whether `o` gives its own type as its __class__. One that gives another (a mock made to a
// class's spec, a subclass whose __class__ names its base) is written by its reduction, whose
// common form names the object's own type; pickle checks that against __class__ and refuses it.
bool gives_its_own_class(P o) {
  Ref given = getattr(o, n::dunder_class);
  return given.get() == reinterpret_cast<P>(Py_TYPE(o));
}

// The store writers' reducer_override, bound to the protocol: pickle asks it first of every
// object it is about to reduce. An object that gives another class than its own, and whose
// reduction is the common form, is refused by name; pickle's own refusal of it ("args[0] from
// __newobj__ args has the wrong class") names neither the object nor its classes. Everything
// else is left to pickle.
PyObject* refuse_another_class(PyObject* protocol, PyObject* o) {
  try {
    if (PyType_Check(o) || gives_its_own_class(o)) Py_RETURN_NOTIMPLEMENTED;
    // a reduction registered for the type is pickle's to use
    Ref copyreg = check(PyImport_ImportModule("copyreg"));
    if (has(attr(copyreg.get(), "dispatch_table").get(), reinterpret_cast<P>(Py_TYPE(o)))) {
      Py_RETURN_NOTIMPLEMENTED;
    }
    Ref reduced = check(PyObject_CallMethod(o, "__reduce_ex__", "O", protocol));
    if (!PyTuple_Check(reduced.get()) || PyTuple_GET_SIZE(reduced.get()) < 2) {
      Py_RETURN_NOTIMPLEMENTED;
    }
    PyObject* name = nullptr;
    if (PyObject_GetOptionalAttr(PyTuple_GET_ITEM(reduced.get(), 0), n::dunder_name, &name) < 0) {
      throw_error();
    }
    Ref held = Ref::steal(name);
    const bool common = held && PyUnicode_Check(held.get()) &&
                        (PyUnicode_CompareWithASCIIString(held.get(), "__newobj__") == 0 ||
                         PyUnicode_CompareWithASCIIString(held.get(), "__newobj_ex__") == 0);
    if (!common) Py_RETURN_NOTIMPLEMENTED;
    Ref given = getattr(o, n::dunder_class);
    Ref message =
        check(PyUnicode_FromFormat("%R cannot be stored: it gives %R as its class, but is of %R", o,
                                   given.get(), reinterpret_cast<P>(Py_TYPE(o))));
    PyErr_SetObject(global_attr(n::pickle, n::PicklingError).get(), message.get());
    return nullptr;
  } catch (const PyError&) {
    return nullptr;
  }
}

PyMethodDef g_refuse_another_class = {
    "reducer_override", refuse_another_class, METH_O,
    "reducer_override(obj): refuses an object that gives another class than its own."};

// The check above, for the protocol `protocol`.
Ref class_check(P protocol) {
  return check(PyCFunction_New(&g_refuse_another_class, protocol));
}

// pickle.Pickler with the check as its reducer_override: a function in the class's namespace that
// is no method, so the pickler calls it with the object alone.
Ref checking_pickler(P file, P protocol) {
  Ref base = global_attr(n::pickle, n::Pickler);
  Ref bases = check(PyTuple_Pack(1, base.get()));
  Ref space = check(PyDict_New());
  check(PyDict_SetItemString(space.get(), "reducer_override", class_check(protocol).get()));
  Ref name = new_str("StorePickler");
  Ref cls = call(reinterpret_cast<P>(Py_TYPE(base.get())), name, bases, space);
  return call(cls.get(), file, protocol);
}

void dump(P self, P file) {
  Ref protocol = global_attr(n::pickle, n::HIGHEST_PROTOCOL);
  call_method(checking_pickler(file, protocol.get()).get(), n::dump, self);
}

// The individuals of the registry, and every one that their relations, or the assertions, reach
// in turn: a clone's assertions are its source's, and so hold the source's individuals, whose
// relations lead on to the next one as the registry's do.
Ref individuals_to_write_first(P self) {
  Ref found =
      check(PySequence_List(call_method(getattr(self, n::individuals).get(), n::values).get()));
  std::unordered_set<P> seen;
  auto reach = [&](P o) {
    if (!is_a(o, n::Individual) || !seen.insert(o).second) return;
    check(PyList_Append(found.get(), o));
  };
  for (Py_ssize_t i = 0, count = PyList_GET_SIZE(found.get()); i < count; ++i) {
    seen.insert(PyList_GET_ITEM(found.get(), i));
  }
  for_each(getattr(self, n::assertions).get(),
           [&](P ass) { reach(call_method(ass, n::get_individual).get()); });
  // the list grows as it is walked; it holds every individual it names
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(found.get()); ++i) {
    Ref ind = Ref::borrow(PyList_GET_ITEM(found.get(), i));
    PyObject* relations = nullptr;
    if (PyObject_GetOptionalAttr(ind.get(), n::role_relations, &relations) < 0) throw_error();
    Ref held = Ref::steal(relations);
    if (!held || !PyDict_Check(held.get())) continue;
    for_each(call_method(held.get(), n::values).get(), [&](P list) {
      for_each(list, [&](P relation) {
        for (P end : {n::subject, n::object}) {
          PyObject* found_end = nullptr;
          if (PyObject_GetOptionalAttr(relation, end, &found_end) < 0) throw_error();
          if (Ref e = Ref::steal(found_end)) reach(e.get());
        }
      });
    });
  }
  return found;
}

// The store where the default writer runs out of depth: it writes an individual's attributes
// while it writes the individual, and so the next individual's inside them, one level deeper
// for every relation of a chain or a ring. Here every individual of the registry is written
// first as the bare object its class makes (memoised, its attributes left for later), then each
// one's attributes apply to it at the top level (the object fetched from the memo, its state,
// BUILD, and off the stack again), and the knowledge base last, which finds them all memoised.
// It is a pickle of the same objects as the default one, read back alike by any unpickler.
void dump_individuals_first(P self, P file) {
  Ref pickle = global(n::pickle);
  Ref protocol = getattr(pickle.get(), n::HIGHEST_PROTOCOL);
  const long proto = PyLong_AsLong(protocol.get());
  if (proto == -1 && PyErr_Occurred()) throw_error();
  // the writer written in Python: only it lets opcodes be written between the objects
  Ref pickler = call(attr(pickle.get(), "_Pickler").get(), file, protocol);
  check(
      PyObject_SetAttrString(pickler.get(), "reducer_override", class_check(protocol.get()).get()));
  Ref copyreg = check(PyImport_ImportModule("copyreg"));
  Ref newobj = attr(copyreg.get(), "__newobj__");
  Ref dispatch_table = attr(copyreg.get(), "dispatch_table");
  Ref write = attr(pickler.get(), "write");
  Ref save = attr(pickler.get(), "save");
  Ref save_reduce = attr(pickler.get(), "save_reduce");
  Ref framer = attr(pickler.get(), "framer");
  Ref memo = attr(pickler.get(), "memo");
  Ref pop = attr(pickle.get(), "POP");
  Ref build = attr(pickle.get(), "BUILD");
  Ref proto_opcode = attr(pickle.get(), "PROTO");
  if (!PyBytes_Check(proto_opcode.get()) || PyBytes_GET_SIZE(proto_opcode.get()) != 1) {
    PyErr_SetString(PyExc_TypeError, "pickle.PROTO is no opcode");
    throw_error();
  }
  const char header[2] = {PyBytes_AS_STRING(proto_opcode.get())[0], static_cast<char>(proto)};
  call(write.get(), check(PyBytes_FromStringAndSize(header, 2)));
  call(attr(framer.get(), "start_framing").get());
  Ref individuals = individuals_to_write_first(self);
  Ref obj_keyword = check(Py_BuildValue("(s)", "obj"));
  // the bare objects, each with the state it is given below
  std::vector<std::pair<Ref, Ref>> built;
  for_each(individuals.get(), [&](P ind) {
    Ref key = check(PyLong_FromVoidPtr(ind));
    // written as the default writer writes it: once, and by its class's own reduction
    if (has(memo.get(), key.get()) ||
        has(dispatch_table.get(), reinterpret_cast<P>(Py_TYPE(ind)))) {
      return;
    }
    Ref reduced = check(PyObject_CallMethod(ind, "__reduce_ex__", "O", protocol.get()));
    // only the common form: the class's __new__ given the class alone, and a state
    if (!PyTuple_Check(reduced.get()) || PyTuple_GET_SIZE(reduced.get()) < 3) return;
    P func = PyTuple_GET_ITEM(reduced.get(), 0);
    P args = PyTuple_GET_ITEM(reduced.get(), 1);
    P state = PyTuple_GET_ITEM(reduced.get(), 2);
    for (Py_ssize_t k = 3; k < PyTuple_GET_SIZE(reduced.get()); ++k) {
      if (PyTuple_GET_ITEM(reduced.get(), k) != Py_None) return;
    }
    // pickle holds the class named against the one the object gives (one that gives another
    // is left to the writer in C, whose check refuses it by name)
    if (func != newobj.get() || !PyTuple_Check(args) || PyTuple_GET_SIZE(args) != 1 ||
        PyTuple_GET_ITEM(args, 0) != reinterpret_cast<P>(Py_TYPE(ind)) || state == Py_None ||
        !gives_its_own_class(ind)) {
      return;
    }
    PyObject* call_args[] = {func, args, Py_None, ind};
    check(PyObject_Vectorcall(save_reduce.get(), call_args, 3, obj_keyword.get()));
    call(write.get(), pop);
    built.emplace_back(Ref::borrow(ind), Ref::borrow(state));
  });
  Ref get = attr(pickler.get(), "get");
  for (const auto& [ind, state] : built) {
    Ref key = check(PyLong_FromVoidPtr(ind.get()));
    Ref entry = get_item(memo.get(), key.get());
    call(write.get(), call(get.get(), item_at(entry.get(), 0)));
    call(save.get(), state);
    call(write.get(), build);
    call(write.get(), pop);
  }
  call(attr(framer.get(), "end_framing").get());
  // the knowledge base through the writer in C, which goes on from the memo above: a stream may
  // name its protocol again, and the objects of the memo are fetched by their numbers
  Ref rest = checking_pickler(file, protocol.get());
  check(PyObject_SetAttrString(rest.get(), "memo", memo.get()));
  call_method(rest.get(), n::dump, self);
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

// The store of the knowledge base, as bytes: the default writer's, or, where that runs out of
// depth, the one that writes the individuals first.
Ref stored_bytes(P self) {
  Ref io = check(PyImport_ImportModule("io"));
  Ref buffer = check(PyObject_CallMethod(io.get(), "BytesIO", nullptr));
  try {
    dump(self, buffer.get());
  } catch (const PyError&) {
    if (!PyErr_ExceptionMatches(PyExc_RecursionError)) throw;
    PyErr_Clear();
    buffer = check(PyObject_CallMethod(io.get(), "BytesIO", nullptr));
    dump_individuals_first(self, buffer.get());
  }
  return check(PyObject_CallMethod(buffer.get(), "getvalue", nullptr));
}

// A PicklingError that the knowledge base cannot be stored so that it reads back, for `reason`
// (a text), caused by `cause`: the reader's own error.
[[noreturn]] void refuse_to_store(P reason, Ref cause) {
  Ref message = check(PyUnicode_FromFormat(
      "the knowledge base cannot be stored so that it reads back: %U", reason));
  Ref error = call(global_attr(n::pickle, n::PicklingError).get(), message);
  PyException_SetCause(error.get(), cause.release());
  PyErr_SetRaisedException(error.release());
  throw_error();
}

// What the reader would refuse of the store `data`, refused before it is written: a class that
// its allow-list does not admit (one of a test or of the main script, a subclass made on the
// fly), or an object that it would make by a call and then give attributes (a functools.partial
// kept on a part of the knowledge base). The classes are looked up by the reader's own
// find_class, so that both go by one rule.
void refuse_what_reads_back_refuses(P data) {
  std::vector<StoredClass> named;
  Ref refused;  // the walk's refusal, told after the classes named up to it
  try {
    walk_stored_classes(data, named);
  } catch (const PyError&) {
    if (!PyErr_ExceptionMatches(global_attr(n::pickle, n::UnpicklingError).get())) throw;
    refused = Ref::steal(PyErr_GetRaisedException());
  }
  Ref io = check(PyImport_ImportModule("io"));
  Ref empty = check(PyObject_CallMethod(io.get(), "BytesIO", nullptr));
  Ref unpickler = call(global(n::_RestrictedKBUnpickler).get(), empty);
  for (const StoredClass& c : named) {
    Ref module = check(PyUnicode_DecodeUTF8(
        c.module.data(), static_cast<Py_ssize_t>(c.module.size()), "surrogatepass"));
    Ref name = check(PyUnicode_DecodeUTF8(c.name.data(), static_cast<Py_ssize_t>(c.name.size()),
                                          "surrogatepass"));
    Ref found = Ref::steal(PyObject_CallMethodObjArgs(unpickler.get(), n::find_class, module.get(),
                                                      name.get(), nullptr));
    if (found) continue;
    // an interrupt passes on; any error of the look-up is one the read would meet
    if (!PyErr_ExceptionMatches(PyExc_Exception)) throw_error();
    Ref cause = Ref::steal(PyErr_GetRaisedException());
    Ref reason = check(PyUnicode_FromFormat("it holds %U.%U, a class that the reader refuses",
                                            module.get(), name.get()));
    refuse_to_store(reason.get(), std::move(cause));
  }
  if (refused) {
    Ref reason = str(refused.get());
    refuse_to_store(reason.get(), std::move(refused));
  }
}

}  // namespace

// The store is made and checked in memory before a byte of it is written: one the reader would
// refuse is never written, and the file keeps what it held.
Ref write_object_to_file(P self, P file_path) {
  write_replacing(file_path, [&] {
    Ref data = stored_bytes(self);
    refuse_what_reads_back_refuses(data.get());
    return data;
  });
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
  // a stored program moves the process-wide variable counter past its own numbers as it is
  // read: a store refused after that leaves the counter where it was
  Ref variable = global(n::Variable);
  Ref counter = getattr(variable.get(), n::VARIABLE_NUMBER);
  Ref loaded;
  undone_on_failure(
      [&] {
        loaded = call_method(unpickler.get(), n::load);
        if (!is_instance(loaded.get(), cls)) refuse_root(loaded.get());
        refuse_shadowed_methods(loaded.get());
        check_stored_numbers(loaded.get());
      },
      [&] { setattr(variable.get(), n::VARIABLE_NUMBER, counter); });
  // the class's own method, whatever the stored object holds
  Ref get_logic = getattr(reinterpret_cast<P>(Py_TYPE(loaded.get())), n::get_logic);
  Ref logic = call(get_logic.get(), loaded);
  setattr(global(n::constants).get(), n::KNOWLEDGE_BASE_SEMANTICS, logic);
  return loaded;
}

}  // namespace kb::persistence
