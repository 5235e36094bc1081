#include "runtime/step_memo.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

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
// The outermost scope open now (0: none), from a count of the scopes opened.
std::uint64_t g_serial = 0;
std::uint64_t g_scopes = 0;
// A slot is taken over by the next object that falls on it, so that what a table keeps stays
// bounded: the complements of the TBox's concepts, asked again for every individual, stay; those
// of concepts met once (an assertion's own) give way.
template <unsigned Bits>
using Table = std::array<Kept, std::size_t{1} << Bits>;
constexpr unsigned kComplementBits = 10;
constexpr unsigned kTextBits = 12;
Table<kComplementBits>* g_complements = nullptr;
Table<kTextBits>* g_texts = nullptr;
std::vector<void (*)() noexcept> g_releases;

template <unsigned Bits>
PyObject* kept_for(const Table<Bits>* table, PyObject* o) noexcept {
  if (!table) return nullptr;
  const Kept& k = (*table)[first_slot<Bits>(o)];
  return current(k, o) ? k.answer.get() : nullptr;
}

// Keeps `answer` for `o` while a scope is open and the interpreter will tell of a change of o's
// class; what the slot held is let go of last, when the table is whole again. The answer was
// found by Python code run since `before` (o's class and the epoch then, the class watched): a
// class that code changed, or gave `o`, leaves nothing kept.
template <unsigned Bits>
void keep(Table<Bits>*& table, PyObject* o, PyObject* answer, const step_memo::Before& before) {
  if (g_depth == 0 || !before.watched || Py_TYPE(o) != before.type || epoch() != before.epoch) {
    return;
  }
  if (!table) table = new Table<Bits>();
  Kept kept{Ref::borrow(o), Ref::borrow(answer), before.type, before.epoch};
  std::swap((*table)[first_slot<Bits>(o)], kept);
}

}  // namespace

StepMemo::StepMemo() noexcept {
  if (g_depth++ == 0) g_serial = ++g_scopes;
}

StepMemo::~StepMemo() {
  if (--g_depth > 0) return;
  g_serial = 0;
  // Letting go may run finalisers, which may open a scope and keep new entries: the tables are
  // taken away first, and an exception being raised is kept as it is.
  auto* complements = std::exchange(g_complements, nullptr);
  auto* texts = std::exchange(g_texts, nullptr);
  auto releases = std::exchange(g_releases, {});
  if (!complements && !texts && releases.empty()) return;
  PyObject* raised = PyErr_GetRaisedException();
  for (auto release : releases) release();
  delete complements;
  delete texts;
  PyErr_SetRaisedException(raised);
}

Ref complement_of(PyObject* c) {
  if (PyObject* kept = kept_for<kComplementBits>(g_complements, c)) return Ref::borrow(kept);
  const step_memo::Before before = step_memo::before(c);
  Ref answer = check(PyNumber_Negative(c));
  // the answer stands until the class changes, which the epoch then tells
  keep<kComplementBits>(g_complements, c, answer.get(), before);
  return answer;
}

namespace step_memo {

std::uint64_t serial() noexcept {
  return g_serial;
}

void at_scope_end(void (*release)() noexcept) {
  if (g_depth == 0) return;
  for (auto held : g_releases) {
    if (held == release) return;
  }
  g_releases.push_back(release);
}

PyObject* text(PyObject* o) noexcept {
  return kept_for<kTextBits>(g_texts, o);
}

Before before(PyObject* o) {
  PyTypeObject* type = Py_TYPE(o);
  const bool watched = g_depth > 0 && watch_class(type);
  return {type, epoch(), watched};
}

void keep_text(PyObject* o, PyObject* text, const Before& before) {
  keep<kTextBits>(g_texts, o, text, before);
}

}  // namespace step_memo

}  // namespace kb
