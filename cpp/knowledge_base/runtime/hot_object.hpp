// The attributes of the knowledge base under reasoning, read from its namespace without the
// generic look-up each time: expansion reads the same few dozen attributes of the knowledge base
// (its program, its lists and tables of assertions) hundreds of thousands of times.
//
// While a `HotObject` scope is open, a read of an attribute of its object that the object's
// class does not define (so that the object's own namespace answers) is remembered, and given
// again until the namespace changes that name, the object's namespace or class is replaced, or
// a watched class changes (the globals' epoch moves). A dictionary watcher tells of every change
// of the namespace before it is made. The methods its class defines, and its namespace does not
// hide, are remembered the same way, so that a call finds its function without a look-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/globals.hpp"
#include "runtime/ref.hpp"
#include "runtime/slots.hpp"

namespace kb {

namespace hot_detail {
// A name's place in a table of names, open-addressed: a name keeps its place until the table is
// emptied (a name forgotten alone keeps it, with no value), so that a probe never stops short of
// it, and names met together never push each other out.
struct Entry {
  PyObject* name = nullptr;   // interned
  PyObject* value = nullptr;  // borrowed from the namespace, which tells before it lets go
};
inline constexpr unsigned kBits = 8;
inline constexpr std::size_t kEntries = std::size_t{1} << kBits;
using Table = std::array<Entry, kEntries>;
// The place of `name`, or the free place where it would go; null when neither is to be had.
inline Entry* place(Table& table, PyObject* name) noexcept {
  const std::size_t start = first_slot<kBits>(name);
  for (std::size_t probe = 0; probe < kEntries; ++probe) {
    Entry& e = table[(start + probe) & (kEntries - 1)];
    if (e.name == name || e.name == nullptr) return &e;
  }
  return nullptr;
}
struct Hot {
  PyObject* owner = nullptr;        // borrowed: the scope's object, alive while the scope is open
  PyThreadState* thread = nullptr;  // the thread whose scope this is
  PyObject* space = nullptr;        // a strong reference: its namespace, watched
  PyTypeObject* type = nullptr;     // a strong reference: its class when the scope opened (watched)
  std::uint64_t epoch = 0;          // the globals' epoch then
  Table entries{};
  // names the class was found not to hold, since the epoch above (the value is the name)
  Table not_in_class{};
  // methods: names the namespace does not hold, with what the class holds for them
  Table methods{};
};
extern Hot g_hot;

// The remembered value of `name` where `o` is the scope's object, still with that namespace and
// class; null otherwise.
PyObject* find(PyObject* o, PyObject* name);
// getattr(o, name), remembered where it may be.
Ref read(PyObject* o, PyObject* name);
// The function that `o.name(...)` calls with `o` first, where `o` is the scope's object and the
// name is a method of its class that its namespace does not hide; null otherwise.
PyObject* method(PyObject* o, PyObject* name);

inline bool may_hold(PyObject* o) noexcept {
  return o == g_hot.owner && Py_TYPE(o) == g_hot.type;
}
}  // namespace hot_detail

// Makes `o` the object whose attributes are remembered, for the life of the scope. At its end
// the innermost scope of the same thread still open takes over again: scopes of one thread can
// end out of order too, where a step's Python code switches stacks (a coroutine library), and
// an open scope's object is alive. Scopes of two threads can interleave (a thread switch inside
// Python code called from a step): the last to open keeps the table, and a scope of another
// thread is never reopened. What the table holds is told by the object's own namespace and
// class, whichever thread reads it.
class HotObject {
 public:
  explicit HotObject(PyObject* o);
  HotObject(const HotObject&) = delete;
  HotObject& operator=(const HotObject&) = delete;
  ~HotObject();

 private:
  PyThreadState* thread_;
  std::uint64_t id_;  // names the scope among the open ones: stacks of greenlets share addresses
};

}  // namespace kb
