// What one step of reasoning asks of the same objects again and again: the complements of
// concepts, and the texts of concepts and individuals.
//
// Expansion asks for the complements of the same few concepts (those of the TBox and their
// parts) for every individual it visits, each answer a concept built anew in Python; and it
// files every assertion, variable and number under the texts of an individual and a concept,
// several times per assertion. While a `StepMemo` scope is open, the first answer for an object
// is kept, with the object, and given again while the object's class, and every class and
// namespace watched, stay as they were (the globals' epoch does not move). A concept's
// complement and an object's text are taken to stand for the step: reasoning renames nothing.
// Where the interpreter would not tell of a change of the class, nothing is kept. The scope that
// opened first lets go of what was kept when it ends.
#pragma once

#include <cstdint>

#include "runtime/ref.hpp"

namespace kb {

class StepMemo {
 public:
  StepMemo() noexcept;
  StepMemo(const StepMemo&) = delete;
  StepMemo& operator=(const StepMemo&) = delete;
  ~StepMemo();
};

// -c, kept while a scope is open.
Ref complement_of(PyObject* c);

namespace step_memo {
// A number naming the outermost scope open now, never given to another; 0 where none is open.
std::uint64_t serial() noexcept;
// Has `release` run when the outermost scope open now ends, once however often it is asked for:
// what a caller keeps for the step goes with it, not with the next step.
void at_scope_end(void (*release)() noexcept);
// The text kept for `o`, borrowed; null where none is kept or no scope is open.
PyObject* text(PyObject* o) noexcept;
// Taken before Python code finds an answer for `o`: its class (watched from here on, where a
// scope is open) and the epoch then.
struct Before {
  PyTypeObject* type;
  std::uint64_t epoch;
  bool watched;
};
Before before(PyObject* o);
// Keeps `text` as the text of `o` while a scope is open, found since `before`.
void keep_text(PyObject* o, PyObject* text, const Before& before);
}  // namespace step_memo

}  // namespace kb
