// The complements of the concepts met during one step of reasoning, each asked of its concept
// once.
//
// Expansion asks for the complements of the same few concepts (those of the TBox and their
// parts) for every individual it visits, and each answer is a concept built anew in Python.
// While a `ComplementMemo` scope is open, the first answer for a concept is kept, with the
// concept, and given again while the concept's class, and every class and namespace watched,
// stay as they were (the globals' epoch does not move). Where the interpreter would not tell of
// a change of the class, nothing is kept and every request asks the concept. The scope that
// opened first lets go of what was kept when it ends.
#pragma once

#include "runtime/ref.hpp"

namespace kb {

class ComplementMemo {
 public:
  ComplementMemo() noexcept;
  ComplementMemo(const ComplementMemo&) = delete;
  ComplementMemo& operator=(const ComplementMemo&) = delete;
  ~ComplementMemo();
};

// -c, kept while a scope is open.
Ref complement_of(PyObject* c);

}  // namespace kb
