// Preparation of a filled knowledge base: the role box closed, the TBox preprocessed, and what
// is new to the individuals of a knowledge base prepared before applied to them.
#include "absorption/absorption.hpp"
#include "absorption/checkpoint.hpp"
#include "absorption/reapplication.hpp"
#include "runtime/collector.hpp"
#include "runtime/hot_object.hpp"
#include "runtime/step_memo.hpp"

namespace kb::absorption {

namespace {

void prepare(P self) {
  const Reapplication reapplication(self);
  Ref logic = global_attr(n::constants, n::KNOWLEDGE_BASE_SEMANTICS);
  if (is_none(logic)) call_method(self, n::set_logic, global_attr(n::FuzzyLogic, n::LUKASIEWICZ));
  // Solved again, the knowledge base is prepared as a new one is: unloaded, so that the closure
  // of the role assertions neither merges fillers nor applies domains and ranges on the way.
  setattr(self, n::KB_LOADED, Py_False);
  call_method(self, n::compute_language);
  call_method(self, n::convert_strings_into_integers);
  call_method(self, n::solve_inverse_roles);
  call_method(self, n::solve_role_inclusion_axioms);
  call_method(self, n::solve_reflexive_roles);
  call_method(self, n::solve_functional_roles);
  call_method(self, n::preprocess_tbox);
  propagate_restrictions_again(self);
  if (util::debug_print()) call_method(self, n::print_tbox);
  call_method(self, n::compute_blocking_type);
  setattr(self, n::KB_LOADED, Py_True);
}

}  // namespace

// A preparation cut short leaves the knowledge base as it found it: the axioms it was taking
// apart are back in their maps, and the next call prepares it as a fresh one.
Ref solve_kb(P self) {
  CollectorPause pause;
  HotObject hot(self);
  StepMemo memo;
  Checkpoint checkpoint(self);
  try {
    prepare(self);
  } catch (...) {
    checkpoint.restore();
    throw;
  }
  return {};
}

}  // namespace kb::absorption
