// The record of propagations along transitive roles (`applied_trans_role_rules`) is a list of
// texts that a large ABox makes long, and each propagation asks whether its text is in it. While
// the main loop runs, a set of the same texts answers instead of a walk of the list.
#pragma once

#include "runtime/ref.hpp"

namespace kb::reasoning {

// Registers, for the scope, a set beside the record of `kb` on this thread. The set is built
// from the list at its first use and is taken only while it still mirrors the list: the same
// list object, as long as when last seen, ending in the entry last seen. Anything else (the
// attribute replaced, a checkpoint put back, entries added or removed by Python code run from
// the loop) makes it be built again from the list, which stays the only thing stored. An entry
// other than the last overwritten in place, the length kept, goes unseen; nothing writes the
// record but the check below, and the taking back of a propagation that failed
// (`forget_trans_role_applied`), which shortens it and so has the set built again.
class AppliedRules {
 public:
  explicit AppliedRules(PyObject* kb);
  AppliedRules(const AppliedRules&) = delete;
  AppliedRules& operator=(const AppliedRules&) = delete;
  ~AppliedRules();

  // Whether `rule` is in `record`, the list of `kb`; appended when it is not. Through the set
  // while a scope for `kb` is open on this thread, else by a walk of the list.
  static bool check_and_add(PyObject* kb, PyObject* record, PyObject* rule);

  struct Index;

 private:
  Index* index_;  // owned by the thread's table of open scopes, which it leaves at its end
};

}  // namespace kb::reasoning
