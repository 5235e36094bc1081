// A store may not change what the whole process shares. The pickle's BUILD, applied to what a
// global names, sets the class's attributes for the whole process (a method replaced, a setting
// switched); applied to what calling a class gave, it may change a shared object, such as an
// enumeration's member. It does so while the stream is read, before anything read can be looked
// at. The stream is therefore walked first, opcode by opcode, with what each stack entry is: a
// class (what a global or an extension code names), what a call gave, a mark, or anything else,
// as entries are memoised and fetched again.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "persistence/persistence.hpp"
#include "runtime/containers.hpp"
#include "runtime/globals.hpp"
#include "runtime/ops.hpp"

namespace kb::persistence {

namespace {

// A class; what calling one gave (REDUCE), which may be an object that others share, such as an
// enumeration's member; a mark; anything else.
enum class Entry : unsigned char { Other, Class, Called, Mark };

enum class Kind : unsigned char {
  Plain,
  Text,
  Global,
  Get,
  Put,
  Memoize,
  Dup,
  Build,
  Reduce,
  Fill,
  Tuple
};

// What an opcode does to the stack: the entries it takes (to the topmost mark first, where it
// takes a mark and what lies above it) and the ones it leaves.
struct Effect {
  Kind kind = Kind::Plain;
  bool to_mark = false;
  Py_ssize_t below_mark = 0;  // with to_mark: entries taken under the mark
  Py_ssize_t taken = 0;       // without
  std::vector<Entry> left;
  bool makes = false;  // it makes a container (or an object) that later opcodes may fill
};

[[noreturn]] void refuse(const char* what) {
  Ref message = check(PyUnicode_FromString(what));
  PyErr_SetObject(global_attr(n::pickle, n::UnpicklingError).get(), message.get());
  throw_error();
}

Kind kind_of(const std::string& name) {
  // a text given by its length, in UTF-8: what a name of a class is written as
  if (name == "SHORT_BINUNICODE" || name == "BINUNICODE" || name == "BINUNICODE8") {
    return Kind::Text;
  }
  if (name == "GLOBAL" || name == "STACK_GLOBAL" || name == "EXT1" || name == "EXT2" ||
      name == "EXT4") {
    return Kind::Global;
  }
  if (name == "GET" || name == "BINGET" || name == "LONG_BINGET") return Kind::Get;
  if (name == "PUT" || name == "BINPUT" || name == "LONG_BINPUT") return Kind::Put;
  if (name == "MEMOIZE") return Kind::Memoize;
  if (name == "DUP") return Kind::Dup;
  if (name == "BUILD") return Kind::Build;
  // each calls a class with what the stack gives
  if (name == "REDUCE" || name == "OBJ" || name == "INST") return Kind::Reduce;
  // into the container below: the container stays where it is, the same object
  if (name == "APPEND" || name == "APPENDS" || name == "SETITEM" || name == "SETITEMS" ||
      name == "ADDITEMS") {
    return Kind::Fill;
  }
  if (name == "TUPLE" || name == "TUPLE1" || name == "TUPLE2" || name == "TUPLE3") {
    return Kind::Tuple;
  }
  return Kind::Plain;
}

Effect effect_of(P op, P mark) {
  Effect e;
  Ref name = check(PyObject_GetAttrString(op, "name"));
  const char* text = PyUnicode_AsUTF8(name.get());
  if (!text) throw_error();
  e.kind = kind_of(text);
  {
    const std::string op_name(text);
    e.makes = op_name == "EMPTY_LIST" || op_name == "EMPTY_DICT" || op_name == "EMPTY_SET" ||
              op_name == "LIST" || op_name == "DICT" || op_name == "FROZENSET" ||
              op_name == "NEWOBJ" || op_name == "NEWOBJ_EX";
  }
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

// An opcode as the walk reads it: how long its argument is (as pickletools describes it:
// a fixed length, a line, two lines, or a length of 1, 4 or 8 bytes that comes first) and what
// it does to the stack.
struct Opcode {
  bool known = false;
  bool stop = false;
  bool two_lines = false;
  int length = 0;  // >= 0 fixed; -1 a line; -2, -3, -4, -5 a length of 1, 4, 4 unsigned, 8 bytes
  Effect effect;
};

std::array<Opcode, 256> opcode_table() {
  Ref pickletools = check(PyImport_ImportModule("pickletools"));
  Ref mark = check(PyObject_GetAttrString(pickletools.get(), "markobject"));
  Ref all =
      check(PySequence_List(check(PyObject_GetAttrString(pickletools.get(), "opcodes")).get()));
  std::array<Opcode, 256> table{};
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(all.get()); ++i) {
    P op = PyList_GET_ITEM(all.get(), i);
    Ref code = check(PyObject_GetAttrString(op, "code"));
    Ref name = check(PyObject_GetAttrString(op, "name"));
    Ref arg = check(PyObject_GetAttrString(op, "arg"));
    const char* name_text = PyUnicode_AsUTF8(name.get());
    if (!name_text) throw_error();
    Py_UCS4 c = PyUnicode_ReadChar(code.get(), 0);
    if (c == static_cast<Py_UCS4>(-1) || c > 255) throw_error();
    Opcode& o = table[c];
    o.known = true;
    o.stop = std::string(name_text) == "STOP";
    o.effect = effect_of(op, mark.get());
    if (arg.get() != Py_None) {
      Ref n = check(PyObject_GetAttrString(arg.get(), "n"));
      o.length = static_cast<int>(PyLong_AsLong(n.get()));
      if (o.length == -1 && PyErr_Occurred()) throw_error();
      Ref arg_name = check(PyObject_GetAttrString(arg.get(), "name"));
      const char* arg_text = PyUnicode_AsUTF8(arg_name.get());
      if (!arg_text) throw_error();
      o.two_lines = std::string(arg_text) == "stringnl_noescape_pair";
    }
  }
  return table;
}

[[noreturn]] void truncated() {
  refuse("the store cannot be read: it ends inside an opcode");
}

std::uint64_t little_endian(const unsigned char* at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | at[i];
  return v;
}

// The position past the argument of `op`, which starts at `pos`.
std::size_t past_argument(const Opcode& op, const unsigned char* bytes, std::size_t size,
                          std::size_t pos) {
  auto need = [&](std::uint64_t n) {
    if (n > size - pos) truncated();
  };
  if (op.length >= 0) {
    need(static_cast<std::uint64_t>(op.length));
    return pos + static_cast<std::size_t>(op.length);
  }
  if (op.length == -1) {
    for (int lines = op.two_lines ? 2 : 1; lines > 0; --lines) {
      const void* end = std::memchr(bytes + pos, '\n', size - pos);
      if (!end) truncated();
      pos = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - bytes) + 1;
    }
    return pos;
  }
  const int prefix = op.length == -2 ? 1 : op.length == -5 ? 8 : 4;
  need(static_cast<std::uint64_t>(prefix));
  std::uint64_t n = little_endian(bytes + pos, prefix);
  if (op.length == -3 && n > 0x7fffffffu) refuse("the store cannot be read: a negative length");
  pos += static_cast<std::size_t>(prefix);
  need(n);
  return pos + static_cast<std::size_t>(n);
}

// The memo position a GET or PUT names: one or four bytes, or a decimal line.
long long memo_key(const Opcode& op, const unsigned char* arg, std::size_t length) {
  if (op.length == 1 || op.length == 4)
    return static_cast<long long>(little_endian(arg, op.length));
  long long key = 0;
  for (std::size_t i = 0; i < length && arg[i] != '\n'; ++i) {
    if (arg[i] < '0' || arg[i] > '9' || key > (1LL << 50)) {
      refuse("the store cannot be read: a memo position is no number");
    }
    key = key * 10 + (arg[i] - '0');
  }
  return key;
}

// A tuple is hashed (as a key, a member) and compared through every tuple in it, as often as
// each occurs: one that holds another twice, which holds another twice, and so on, costs twice as
// much at each level, and a store of a few hundred bytes would take years to read. The tuples a
// knowledge base stores (keys of its program, rows, merges) hold texts and numbers that the store
// spells out. So the entries of all the tuples of a store, counted through the tuples they hold,
// may be at most a few times the store's length.
constexpr std::uint64_t kTupleEntriesPerByte = 8;
constexpr std::uint64_t kTupleEntriesFree = std::uint64_t{1} << 16;

// The argument of an opcode as the walk reads it: the text of a text opcode, the two lines of
// GLOBAL and INST; empty for the others.
struct Argument {
  const unsigned char* at = nullptr;
  std::size_t size = 0;
  bool lines = false;
};

class Walk {
 public:
  // `named`, where given, receives every class that the store names, each once, and a refusal
  // names the class it is about where the store names it.
  Walk(std::size_t bytes, std::vector<StoredClass>* named)
      : most_in_tuples_(kTupleEntriesFree + kTupleEntriesPerByte * bytes), named_(named) {}

  void step(const Effect& e, long long key, const Argument& arg) {
    switch (e.kind) {
      case Kind::Get: {
        auto found = memo_.find(key);
        stack_.push_back(found == memo_.end() ? Slot{} : found->second);
        return;
      }
      case Kind::Put:
        memo_[key] = top();
        return;
      case Kind::Memoize:
        memo_[static_cast<long long>(memo_.size())] = top();
        return;
      case Kind::Dup:
        stack_.push_back(top());
        return;
      case Kind::Build: {
        // a store builds the objects it makes (NEWOBJ): a class, or what a call gave, may be
        // shared by the whole process
        const Slot target = stack_.size() >= 2 ? stack_[stack_.size() - 2] : Slot{};
        if (target.entry == Entry::Class) {
          refuse_about("the store sets attributes of a class", "the store sets attributes of %s",
                       target.label);
        }
        if (target.entry == Entry::Called) {
          refuse_about("the store sets attributes of what a call gave",
                       "the store sets attributes of what a call of %s gave", target.label);
        }
        break;
      }
      case Kind::Fill: {
        // what goes in leaves the stack; the container below stays, the same object
        Effect above = e;
        if (above.to_mark) {
          above.below_mark = 0;
        } else {
          above.taken = e.taken - 1;
        }
        take(above);
        if (top().entry == Entry::Class) {
          refuse_about("the store fills a class", "the store fills %s", top().label);
        }
        if (!stack_.empty()) hold(stack_.back().node);
        return;
      }
      case Kind::Tuple: {
        const std::uint64_t size = std::min(take(e), most_in_tuples_) + 1;
        in_tuples_ = std::min(in_tuples_ + size, most_in_tuples_ + 1);
        if (in_tuples_ > most_in_tuples_) {
          refuse("the store cannot be read: its tuples hold one another too often");
        }
        stack_.push_back(Slot{Entry::Other, size, made()});
        return;
      }
      case Kind::Text:
        stack_.push_back(Slot{Entry::Other, 1, 0, named_ ? text(arg) : 0});
        return;
      default:
        break;
    }
    // the class a global names (in its lines, or in the two texts it takes) or a call calls (one
    // a global named before, or the one INST names)
    std::uint32_t label = 0;
    if (named_ && e.kind == Kind::Global) {
      label = arg.lines ? class_in_lines(arg) : e.taken == 2 ? class_of_texts() : 0;
    } else if (named_ && e.kind == Kind::Reduce) {
      const Slot callable = called(e);
      label = arg.lines ? class_in_lines(arg) : callable.entry == Entry::Class ? callable.label : 0;
    }
    const std::uint64_t taken = take(e);
    if (e.kind == Kind::Global) {
      stack_.push_back(Slot{Entry::Class, 1, 0, label});
      return;
    }
    if (e.kind == Kind::Reduce) {
      // what a call makes is hashed and compared through what it was given, as a tuple is
      // through its entries (a slice of two slices, each of two slices, ...)
      stack_.push_back(Slot{Entry::Called, std::max<std::uint64_t>(taken, 1), made(), label});
      return;
    }
    const std::uint32_t node = e.makes ? made() : 0;
    for (Entry left : e.left) stack_.push_back(Slot{left, 1, node});
  }

  // A list is compared, and a text made of it, through every entry of every container in it, as
  // often as each occurs, as a tuple is hashed: a list that holds one list twice, which holds
  // another twice, and so on, sorted against another such (a sorted list made of the two), or
  // one that a stored object gives its text through (a definition's, as the object is hashed),
  // would keep the read busy for years. The containers may be filled after they were put in
  // others, so each one's size through what it holds is counted once the stream is read.
  void finish() const {
    std::vector<std::uint64_t> size(nodes_.size(), 0);
    std::vector<unsigned char> state(nodes_.size(), 0);  // 0 new, 1 on the path, 2 counted
    std::vector<std::pair<std::uint32_t, std::size_t>> path;
    for (std::uint32_t start = 1; start < nodes_.size(); ++start) {
      if (state[start] != 0) continue;
      path.emplace_back(start, 0);
      state[start] = 1;
      while (!path.empty()) {
        auto& [node, next] = path.back();
        const Node& here = nodes_[node];
        if (next < here.held.size()) {
          const std::uint32_t inner = here.held[next++];
          // a ring of containers: a text of one stops only where it meets one that it is
          // already inside, so each way through the ring counts, and there may be 2 ** n of them
          if (state[inner] == 1) {
            refuse("the store cannot be read: its containers hold one another in a ring");
          }
          if (state[inner] == 0) {
            state[inner] = 1;
            path.emplace_back(inner, 0);
          }
          continue;
        }
        std::uint64_t total = 1 + std::min(here.leaves, most_in_tuples_);
        for (std::uint32_t inner : here.held) {
          total = std::min(total + size[inner], most_in_tuples_ + 1);
        }
        if (total > most_in_tuples_) {
          refuse("the store cannot be read: its containers hold one another too often");
        }
        size[node] = total;
        state[node] = 2;
        path.pop_back();
      }
    }
  }

 private:
  // An entry, and how many entries it stands for as a tuple counts them (1 but for a tuple or
  // what a call made).
  struct Slot {
    Entry entry = Entry::Other;
    std::uint64_t size = 1;
    std::uint32_t node = 0;  // the container it is, among nodes_; 0 for one that holds nothing
    // Where classes are named: a class's (or the class a call called) place in named_, or a
    // text's in texts_, counted from 1; 0 for anything else
    std::uint32_t label = 0;
  };

  // A text of the store: where it starts in the store's bytes, and its length.
  struct Span {
    const unsigned char* at;
    std::size_t size;
  };

  std::uint32_t text(const Argument& arg) {
    if (texts_.size() >= 0xffffffffu) return 0;
    texts_.push_back(Span{arg.at, arg.size});
    return static_cast<std::uint32_t>(texts_.size());
  }

  // The class of `module` and `name`, added to named_ where it is new; its place, from 1.
  std::uint32_t class_named(std::string module, std::string name) {
    auto key = std::make_pair(std::move(module), std::move(name));
    auto [at, added] = places_.try_emplace(key, static_cast<std::uint32_t>(named_->size() + 1));
    if (added) named_->push_back(StoredClass{key.first, key.second});
    return at->second;
  }

  // The class that GLOBAL or INST names: a module and a name, a line each.
  std::uint32_t class_in_lines(const Argument& arg) {
    const auto* end = arg.at + arg.size;
    const auto* first = static_cast<const unsigned char*>(std::memchr(arg.at, '\n', arg.size));
    if (!first) return 0;
    const auto* second = static_cast<const unsigned char*>(
        std::memchr(first + 1, '\n', static_cast<std::size_t>(end - first - 1)));
    if (!second) return 0;
    return class_named(std::string(arg.at, first), std::string(first + 1, second));
  }

  // The class that STACK_GLOBAL names by the two texts on top of the stack.
  std::uint32_t class_of_texts() {
    if (stack_.size() < 2) return 0;
    const Slot& module = stack_[stack_.size() - 2];
    const Slot& name = stack_.back();
    if (module.entry != Entry::Other || name.entry != Entry::Other || module.label == 0 ||
        name.label == 0) {
      return 0;
    }
    const Span& m = texts_[module.label - 1];
    const Span& n = texts_[name.label - 1];
    return class_named(std::string(m.at, m.at + m.size), std::string(n.at, n.at + n.size));
  }

  // What REDUCE or OBJ calls: the entry under REDUCE's argument tuple, or the first one above
  // OBJ's mark.
  Slot called(const Effect& e) const {
    if (!e.to_mark) return stack_.size() >= 2 ? stack_[stack_.size() - 2] : Slot{};
    std::size_t above = stack_.size();
    while (above > 0 && stack_[above - 1].entry != Entry::Mark) --above;
    return above < stack_.size() ? stack_[above] : Slot{};
  }

  // Refuses with `plain`, or, where the store names the class concerned and the walk names
  // classes, with `about` and that class's name in place of its %s.
  [[noreturn]] void refuse_about(const char* plain, const char* about, std::uint32_t label) {
    if (!named_ || label == 0 || label > named_->size()) refuse(plain);
    const StoredClass& c = (*named_)[label - 1];
    const std::string name = c.module + "." + c.name;
    std::string message(about);
    message.replace(message.find("%s"), 2, name);
    refuse(message.c_str());
  }

  // A container (or what a call made): how many entries it holds that hold nothing, and the
  // containers it holds, once for each time.
  struct Node {
    std::uint64_t leaves = 0;
    std::vector<std::uint32_t> held;
  };

  // A new container holding what the opcode took.
  std::uint32_t made() {
    if (nodes_.size() >= 0xffffffffu) refuse("the store cannot be read: it makes too many objects");
    nodes_.emplace_back();
    const auto node = static_cast<std::uint32_t>(nodes_.size() - 1);
    hold(node);
    return node;
  }

  // What the opcode took, put in the container `node`.
  void hold(std::uint32_t node) {
    if (node != 0) {
      Node& into = nodes_[node];
      for (std::uint32_t inner : taken_) {
        if (inner == 0) {
          ++into.leaves;
        } else {
          into.held.push_back(inner);
        }
      }
    }
    taken_.clear();
  }

  Slot top() const { return stack_.empty() ? Slot{} : stack_.back(); }

  // Takes what the opcode takes; the sizes of the entries taken above the mark, or of all of them
  // without one, added up (no further than the store's limit).
  std::uint64_t take(const Effect& e) {
    std::uint64_t sum = 0;
    taken_.clear();
    auto pop = [&] {
      sum = std::min(sum + stack_.back().size, most_in_tuples_);
      taken_.push_back(stack_.back().node);
      stack_.pop_back();
    };
    Py_ssize_t n = e.taken;
    if (e.to_mark) {
      while (!stack_.empty() && stack_.back().entry != Entry::Mark) pop();
      if (!stack_.empty()) stack_.pop_back();
      n = e.below_mark;
    }
    for (; n > 0 && !stack_.empty(); --n) pop();
    return sum;
  }

  std::vector<Slot> stack_;
  std::unordered_map<long long, Slot> memo_;
  std::vector<Node> nodes_ = std::vector<Node>(1);  // nodes_[0] stands for what holds nothing
  std::vector<std::uint32_t> taken_;                // what the last opcode took
  const std::uint64_t most_in_tuples_;
  std::uint64_t in_tuples_ = 0;  // the entries of the tuples made so far
  std::vector<StoredClass>* named_;
  std::vector<Span> texts_;
  std::map<std::pair<std::string, std::string>, std::uint32_t> places_;
};

void walk_store(P data, std::vector<StoredClass>* named) {
  if (!PyBytes_Check(data)) refuse("the store cannot be read: its file gave no bytes");
  // nothing to walk: the unpickler tells of an empty store as it always did
  if (PyBytes_GET_SIZE(data) == 0) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(data));
  const std::size_t size = static_cast<std::size_t>(PyBytes_GET_SIZE(data));
  const std::array<Opcode, 256> opcodes = opcode_table();
  Walk walk(size, named);
  std::size_t pos = 0;
  while (true) {
    if (pos >= size) refuse("the store cannot be read: it ends before its last opcode");
    const Opcode& op = opcodes[bytes[pos++]];
    if (!op.known) refuse("the store cannot be read: it holds an unknown opcode");
    const std::size_t arg = pos;
    pos = past_argument(op, bytes, size, pos);
    if (op.stop) {
      walk.finish();
      return;
    }
    long long key = 0;
    if (op.effect.kind == Kind::Get || op.effect.kind == Kind::Put) {
      key = memo_key(op, bytes + arg, pos - arg);
      // the reader makes its memo as long as the position a PUT names: a store memoises fewer
      // objects than it has bytes, and a position past them would ask for gigabytes
      if (static_cast<unsigned long long>(key) >= size) {
        refuse("the store cannot be read: a memo position lies past its end");
      }
    }
    Argument argument;
    if (op.two_lines) {
      argument = Argument{bytes + arg, pos - arg, true};
    } else if (op.effect.kind == Kind::Text) {
      // the text follows its length
      const std::size_t prefix = op.length == -2 ? 1 : op.length == -5 ? 8 : 4;
      argument = Argument{bytes + arg + prefix, pos - arg - prefix, false};
    }
    walk.step(op.effect, key, argument);
  }
}

}  // namespace

void refuse_class_builds(P data) {
  walk_store(data, nullptr);
}

void walk_stored_classes(P data, std::vector<StoredClass>& named) {
  walk_store(data, &named);
}

}  // namespace kb::persistence
