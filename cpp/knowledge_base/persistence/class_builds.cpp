// A store may not change a class. The pickle's BUILD, applied to what a global names, sets the
// class's attributes for the whole process (a method replaced, a setting switched), and does so
// while the stream is read, before anything read can be looked at. The stream is therefore
// walked first, opcode by opcode, with what each stack entry is: a class (what a global or an
// extension code names, as it is memoised and fetched again), a mark, or anything else.
#include <string>
#include <unordered_map>
#include <vector>

#include "persistence/persistence.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::persistence {

namespace {

enum class Entry : unsigned char { Other, Class, Mark };

enum class Kind : unsigned char { Plain, Global, Get, Put, Memoize, Dup, Build };

// What an opcode does to the stack: the entries it takes (to the topmost mark first, where it
// takes a mark and what lies above it) and the ones it leaves.
struct Effect {
  Kind kind = Kind::Plain;
  bool to_mark = false;
  Py_ssize_t below_mark = 0;  // with to_mark: entries taken under the mark
  Py_ssize_t taken = 0;       // without
  std::vector<Entry> left;
};

[[noreturn]] void refuse(const char* what) {
  Ref message = check(PyUnicode_FromString(what));
  Ref pickle = check(PyImport_ImportModule("pickle"));
  PyErr_SetObject(getattr(pickle.get(), n::UnpicklingError).get(), message.get());
  throw_error();
}

Kind kind_of(const std::string& name) {
  if (name == "GLOBAL" || name == "STACK_GLOBAL" || name == "EXT1" || name == "EXT2" ||
      name == "EXT4") {
    return Kind::Global;
  }
  if (name == "GET" || name == "BINGET" || name == "LONG_BINGET") return Kind::Get;
  if (name == "PUT" || name == "BINPUT" || name == "LONG_BINPUT") return Kind::Put;
  if (name == "MEMOIZE") return Kind::Memoize;
  if (name == "DUP") return Kind::Dup;
  if (name == "BUILD") return Kind::Build;
  return Kind::Plain;
}

Effect effect_of(P op, P mark) {
  Effect e;
  Ref name = check(PyObject_GetAttrString(op, "name"));
  const char* text = PyUnicode_AsUTF8(name.get());
  if (!text) throw_error();
  e.kind = kind_of(text);
  Ref before = check(PySequence_List(check(PyObject_GetAttrString(op, "stack_before")).get()));
  Ref after = check(PySequence_List(check(PyObject_GetAttrString(op, "stack_after")).get()));
  const Py_ssize_t n_before = PyList_GET_SIZE(before.get());
  for (Py_ssize_t i = 0; i < n_before; ++i) {
    if (PyList_GET_ITEM(before.get(), i) == mark) {
      e.to_mark = true;
      e.below_mark = i;
      break;
    }
  }
  if (!e.to_mark) e.taken = n_before;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(after.get()); ++i) {
    e.left.push_back(PyList_GET_ITEM(after.get(), i) == mark ? Entry::Mark : Entry::Other);
  }
  return e;
}

long long memo_key(P arg) {
  const long long key = PyLong_AsLongLong(arg);
  if (key == -1 && PyErr_Occurred()) throw_error();
  return key;
}

class Walk {
 public:
  void step(const Effect& e, P arg) {
    switch (e.kind) {
      case Kind::Get: {
        auto found = memo_.find(memo_key(arg));
        stack_.push_back(found == memo_.end() ? Entry::Other : found->second);
        return;
      }
      case Kind::Put:
        memo_[memo_key(arg)] = top();
        return;
      case Kind::Memoize:
        memo_[static_cast<long long>(memo_.size())] = top();
        return;
      case Kind::Dup:
        stack_.push_back(top());
        return;
      case Kind::Build:
        if (stack_.size() >= 2 && stack_[stack_.size() - 2] == Entry::Class) {
          refuse("the store sets attributes of a class");
        }
        break;
      default:
        break;
    }
    take(e);
    if (e.kind == Kind::Global) {
      stack_.push_back(Entry::Class);
      return;
    }
    stack_.insert(stack_.end(), e.left.begin(), e.left.end());
  }

 private:
  Entry top() const { return stack_.empty() ? Entry::Other : stack_.back(); }

  void take(const Effect& e) {
    Py_ssize_t n = e.taken;
    if (e.to_mark) {
      while (!stack_.empty() && stack_.back() != Entry::Mark) stack_.pop_back();
      if (!stack_.empty()) stack_.pop_back();
      n = e.below_mark;
    }
    for (; n > 0 && !stack_.empty(); --n) stack_.pop_back();
  }

  std::vector<Entry> stack_;
  std::unordered_map<long long, Entry> memo_;
};

}  // namespace

void refuse_class_builds(P data) {
  // nothing to walk: the unpickler tells of an empty store as it always did
  if (PyBytes_Check(data) && PyBytes_GET_SIZE(data) == 0) return;
  Ref pickletools = check(PyImport_ImportModule("pickletools"));
  Ref mark = check(PyObject_GetAttrString(pickletools.get(), "markobject"));
  Ref genops = check(PyObject_GetAttrString(pickletools.get(), "genops"));
  Ref ops = call(genops.get(), data);
  Ref iterator = check(PyObject_GetIter(ops.get()));
  std::unordered_map<P, Effect> effects;  // the opcode descriptions live as long as the module
  Walk walk;
  while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
    if (!PyTuple_Check(item.get()) || PyTuple_GET_SIZE(item.get()) < 2) break;
    P op = PyTuple_GET_ITEM(item.get(), 0);
    auto found = effects.find(op);
    if (found == effects.end()) found = effects.emplace(op, effect_of(op, mark.get())).first;
    walk.step(found->second, PyTuple_GET_ITEM(item.get(), 1));
  }
  if (PyErr_Occurred()) {
    // what the walk cannot read, the unpickler is not given
    Ref raised = Ref::steal(PyErr_GetRaisedException());
    Ref text = check(PyObject_Str(raised.get()));
    Ref message = check(PyUnicode_FromFormat("the store cannot be read: %U", text.get()));
    Ref pickle = check(PyImport_ImportModule("pickle"));
    PyErr_SetObject(getattr(pickle.get(), n::UnpicklingError).get(), message.get());
    throw_error();
  }
}

}  // namespace kb::persistence
