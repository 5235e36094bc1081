#include "runtime/complements.hpp"

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "runtime/error.hpp"
#include "runtime/globals.hpp"

namespace kb {

namespace {

struct Kept {
  Ref concept_held;  // keeps the key's address its own
  Ref complement;
  PyTypeObject* type;  // the concept's class then
  std::uint64_t epoch;
};

int g_depth = 0;
std::unordered_map<PyObject*, Kept>* g_kept = nullptr;

}  // namespace

ComplementMemo::ComplementMemo() noexcept {
  ++g_depth;
}

ComplementMemo::~ComplementMemo() {
  if (--g_depth > 0 || !g_kept) return;
  // Letting go may run finalisers, which may open a scope and keep new entries: the table is
  // taken away first, and an exception being raised is kept as it is.
  std::unordered_map<PyObject*, Kept>* kept = std::exchange(g_kept, nullptr);
  PyObject* raised = PyErr_GetRaisedException();
  delete kept;
  PyErr_SetRaisedException(raised);
}

Ref complement_of(PyObject* c) {
  if (g_depth == 0) return check(PyNumber_Negative(c));
  PyTypeObject* type = Py_TYPE(c);
  if (g_kept) {
    auto it = g_kept->find(c);
    if (it != g_kept->end() && it->second.type == type && it->second.epoch == epoch()) {
      return it->second.complement.copy();
    }
  }
  Ref answer = check(PyNumber_Negative(c));
  // the answer stands until the class changes, which the epoch then tells
  if (g_depth > 0 && watch_class(type)) {
    if (!g_kept) g_kept = new std::unordered_map<PyObject*, Kept>();
    g_kept->insert_or_assign(c, Kept{Ref::borrow(c), answer.copy(), type, epoch()});
  }
  return answer;
}

}  // namespace kb
