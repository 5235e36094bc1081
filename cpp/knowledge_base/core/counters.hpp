// The knowledge base's statistics counters and rule counters.
#pragma once

#include "runtime/call.hpp"
#include "runtime/globals.hpp"
#include "runtime/names.hpp"
#include "runtime/ops.hpp"

namespace kb::core {

// kb.<counter> += step
inline void raise_counter(PyObject* kb, PyObject* counter, long step) {
  Ref value = getattr(kb, counter);
  Ref by = check(PyLong_FromLong(step));
  // The sum is a new object, since Python integers are immutable, so it must be stored back: a
  // counter at 3 with step 2 becomes 5.
  setattr(kb, counter, check(PyNumber_InPlaceAdd(value.get(), by.get())));
}

// kb.rules_applied[KnowledgeBaseRules.<rule>] += 1
inline void count_rule(PyObject* kb, PyObject* rule) {
  Ref counts = getattr(kb, n::rules_applied);
  Ref key = global_attr(n::KnowledgeBaseRules, rule);
  // The rule's entry has to exist already; new_rule_counters puts one there at 0.
  Ref value = get_item(counts.get(), key.get());
  Ref one = check(PyLong_FromLong(1));
  set_item(counts.get(), key.get(), check(PyNumber_InPlaceAdd(value.get(), one.get())).get());
}

}  // namespace kb::core
