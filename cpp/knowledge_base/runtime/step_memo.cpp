#include "runtime/step_memo.hpp"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "runtime/error.hpp"
#include "runtime/globals.hpp"
#include "runtime/slots.hpp"

namespace kb {

namespace {

struct Kept {
  Ref object;  // keeps the key's address its own
  Ref answer;
  PyTypeObject* type = nullptr;  // the object's class then
  std::uint64_t epoch = 0;
};

bool current(const Kept& k, PyObject* o) noexcept {
  return k.object.get() == o && k.type == Py_TYPE(o) && k.epoch == epoch();
}

int g_depth = 0;
// complements: few concepts, each asked many times
std::unordered_map<PyObject*, Kept>* g_complements = nullptr;
// texts: every individual's, asked a few times close together; a slot is taken over by the next
// object that falls on it
constexpr unsigned kTextBits = 12;
using TextTable = std::array<Kept, std::size_t{1} << kTextBits>;
TextTable* g_texts = nullptr;

}  // namespace

StepMemo::StepMemo() noexcept {
  ++g_depth;
}

StepMemo::~StepMemo() {
  if (--g_depth > 0) return;
  // Letting go may run finalisers, which may open a scope and keep new entries: the tables are
  // taken away first, and an exception being raised is kept as it is.
  auto* complements = std::exchange(g_complements, nullptr);
  auto* texts = std::exchange(g_texts, nullptr);
  if (!complements && !texts) return;
  PyObject* raised = PyErr_GetRaisedException();
  delete complements;
  delete texts;
  PyErr_SetRaisedException(raised);
}

Ref complement_of(PyObject* c) {
  if (g_depth == 0) return check(PyNumber_Negative(c));
  if (g_complements) {
    auto it = g_complements->find(c);
    if (it != g_complements->end() && current(it->second, c)) return it->second.answer.copy();
  }
  Ref answer = check(PyNumber_Negative(c));
  // the answer stands until the class changes, which the epoch then tells
  PyTypeObject* type = Py_TYPE(c);
  if (g_depth > 0 && watch_class(type)) {
    if (!g_complements) g_complements = new std::unordered_map<PyObject*, Kept>();
    Kept kept{Ref::borrow(c), answer.copy(), type, epoch()};
    // the entry it replaces is let go of last, when the table is whole again
    auto [it, fresh] = g_complements->try_emplace(c);
    std::swap(it->second, kept);
  }
  return answer;
}

namespace step_memo {

PyObject* text(PyObject* o) noexcept {
  if (!g_texts) return nullptr;
  const Kept& k = (*g_texts)[first_slot<kTextBits>(o)];
  return current(k, o) ? k.answer.get() : nullptr;
}

void keep_text(PyObject* o, PyObject* text) {
  if (g_depth == 0 || !watch_class(Py_TYPE(o))) return;
  if (!g_texts) g_texts = new TextTable();
  Kept kept{Ref::borrow(o), Ref::borrow(text), Py_TYPE(o), epoch()};
  std::swap((*g_texts)[first_slot<kTextBits>(o)], kept);
}

}  // namespace step_memo

}  // namespace kb
