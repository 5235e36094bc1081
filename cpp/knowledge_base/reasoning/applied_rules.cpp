#include "reasoning/applied_rules.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::reasoning {

struct AppliedRules::Index {
  Ref kb;
  Ref list;  // the record the set was built from or kept up with; empty: build it again
  Ref set;
  Py_ssize_t size = 0;
  Ref last;  // the record's last entry when last seen

  bool mirrors(PyObject* record) const {
    if (record != list.get() || PyList_GET_SIZE(record) != size) return false;
    return size == 0 || PyList_GET_ITEM(record, size - 1) == last.get();
  }

  // False, with nothing kept, when an entry is not a plain text: a set would not compare it as
  // the list's walk does.
  bool build(PyObject* record) {
    list.reset();
    Ref texts = new_set();
    const Py_ssize_t n = PyList_GET_SIZE(record);
    // plain texts hash and compare without running Python code, so the list holds still
    for (Py_ssize_t i = 0; i < n; ++i) {
      PyObject* entry = PyList_GET_ITEM(record, i);
      if (!PyUnicode_CheckExact(entry)) return false;
      set_add(texts.get(), entry);
    }
    set = std::move(texts);
    kept_up(record);
    return true;
  }

  void kept_up(PyObject* record) {
    list = Ref::borrow(record);
    size = PyList_GET_SIZE(record);
    last = Ref::borrow(size == 0 ? nullptr : PyList_GET_ITEM(record, size - 1));
  }
};

namespace {

// The open scopes of this thread, innermost last. Each index lives on the heap, so that a scope
// suspended with its stack (a coroutine library's switch) leaves the others intact.
thread_local std::vector<std::unique_ptr<AppliedRules::Index>> open_indexes;

AppliedRules::Index* index_of(PyObject* kb) {
  for (auto it = open_indexes.rbegin(); it != open_indexes.rend(); ++it) {
    if ((*it)->kb.get() == kb) return it->get();
  }
  return nullptr;
}

bool walk_and_add(PyObject* record, PyObject* rule) {
  const bool found = has(record, rule);
  if (!found) append(record, rule);
  return found;
}

}  // namespace

AppliedRules::AppliedRules(PyObject* kb) {
  auto index = std::make_unique<Index>();
  index->kb = Ref::borrow(kb);
  index_ = index.get();
  open_indexes.push_back(std::move(index));
}

AppliedRules::~AppliedRules() {
  auto it = std::find_if(open_indexes.begin(), open_indexes.end(),
                         [&](const auto& index) { return index.get() == index_; });
  if (it == open_indexes.end()) return;
  // out of the table before its references go, as releasing them may run Python code
  std::unique_ptr<Index> closing = std::move(*it);
  open_indexes.erase(it);
}

bool AppliedRules::check_and_add(PyObject* kb, PyObject* record, PyObject* rule) {
  Index* index = index_of(kb);
  if (!index || !PyList_CheckExact(record) || !PyUnicode_CheckExact(rule)) {
    return walk_and_add(record, rule);
  }
  if (!index->mirrors(record) && !index->build(record)) return walk_and_add(record, rule);
  if (check(PySet_Contains(index->set.get(), rule))) return true;
  check(PyList_Append(record, rule));
  set_add(index->set.get(), rule);
  index->kept_up(record);
  return false;
}

}  // namespace kb::reasoning
