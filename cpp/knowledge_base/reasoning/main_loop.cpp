// The main loop: pass after pass over the live list of assertions, each visited assertion posting
// its own constraint and going to the rule of its concept type; existential assertions are
// expanded one per pass, after everything else of that pass. A knowledge base's ABox is expanded
// once.
#include "interfaces/milp.hpp"
#include "reasoning/applied_rules.hpp"
#include "reasoning/driver.hpp"
#include "runtime/collector.hpp"
#include "runtime/step_memo.hpp"

namespace kb::reasoning::driver {

namespace {

bool is_zero_degree(P ass) {
  Ref deg = call_method(ass, n::get_lower_limit);
  return truth(call_method(deg.get(), n::is_numeric).get()) &&
         truth(call_method(deg.get(), n::is_number_zero).get());
}

bool is_blockable(P ind) {
  return truth(call_method(ind, n::is_blockable).get());
}

void trace_blocking_status(P ind) {
  Ref direct = getattr(ind, n::directly_blocked);
  util::debug(util::text("Direct Blocking status %S", direct.get()).get());
  Ref indirect = getattr(ind, n::indirectly_blocked);
  util::debug(util::text("Indirect Blocking status %S", indirect.get()).get());
}

// An assertion of an indirectly blocked individual waits, unprocessed, until the individual is
// unblocked and its parked assertions are handed back.
bool park_if_indirectly_blocked(P self, P ass) {
  Ref ind = call_method(ass, n::get_individual);
  if (!is_blockable(ind.get())) return false;
  Ref test = global_attr(n::CreatedIndividualHandler, n::is_indirectly_blocked);
  if (!truth(call(test.get(), ind, self).get())) return false;
  Ref name = str(call_method(ass, n::get_individual).get());
  if (util::debug_print()) {
    util::debug(new_str("Skipping assertion (it has an indirectly blocked individual)").get());
  }
  park(getattr(self, n::blocked_assertions).get(), name.get(), ass);
  return true;
}

// The nominal nodes of the individual receive the concept.
void hand_to_nodes(P self, P ind, P ci) {
  Ref nodes = get_or_none(getattr(self, n::labels_with_nodes).get(), str(ind).get());
  if (is_none(nodes)) return;
  for_each(check(PySequence_List(nodes.get())).get(),
           [&](P node) { call_method(self, n::rule_ass_nom, ind, ci, node); });
}

void add_to_label(P ind, P ci) {
  if (!accessors::add_concept(ind, ci)) call_method(ind, n::add_concept, ci);
}

// A queued existential or has-value joins the nominal nodes and the label, once per concept:
// an individual identified with this one as far as an edge is up, now or later, has it too, so
// that their successors through a functional role meet. The nodes' copies come back here.
void hand_over_queued(P self, P ind, P ci) {
  Ref label = getattr(ind, n::label);
  if (PyDict_Check(label.get()) && has(label.get(), str(ci).get())) return;
  hand_to_nodes(self, ind, ci);
  add_to_label(ind, ci);
}

// The nominal nodes of the individual, the processed mark and the label.
void complete(P self, P ass, P ind, P ci) {
  hand_to_nodes(self, ind, ci);
  call_method(self, n::mark_process_assertion, ass);
  add_to_label(ind, ci);
  if (util::debug_print()) banner("Assertion completed");
}

void visit(P self, P ass) {
  if (util::debug_print()) {
    banner("Processing assertion");
    util::debug(str(ass).get());
  }
  if (is_zero_degree(ass)) {
    call_method(self, n::mark_process_assertion, ass);
    if (util::debug_print()) banner("Assertion completed");
    return;
  }
  call_method(self, n::get_correct_version_of_individual, ass);
  if (util::debug_print()) {
    Ref ind = call_method(ass, n::get_individual);
    if (is_blockable(ind.get())) trace_blocking_status(ind.get());
  }
  if (park_if_indirectly_blocked(self, ass)) return;
  milp::add_new_constraint(milp::of(self).get(), ass);
  if (truth(call_method(self, n::is_assertion_processed, ass).get())) {
    if (util::debug_print()) {
      util::debug(util::text("Assertion (without the degree): %S already processed.", ass).get());
    }
    return;
  }
  Ref ind = call_method(ass, n::get_individual);
  Ref ci = call_method(ass, n::get_concept);
  call_method(self, n::add_negated_equations, ind, ci);
  Ref c_type = call_method(ass, n::get_type);
  if (dispatch(self, ass, ci.get(), c_type.get())) {
    complete(self, ass, ind.get(), ci.get());
  } else {
    hand_over_queued(self, ind.get(), ci.get());
  }
}

// One walk of the live list by index: its length is read again before each step, so that what
// the visits append is visited in the same pass.
void pass(P self) {
  Ref assertions = getattr(self, n::assertions);
  for (Py_ssize_t i = 0; i < size(assertions.get()); ++i) {
    Ref ass = item_at(assertions.get(), i);
    visit(self, ass.get());
  }
  call_method(assertions.get(), n::clear);
}

bool work_left(P self) {
  return size(getattr(self, n::assertions).get()) != 0 ||
         size(getattr(self, n::exist_assertions).get()) != 0;
}

}  // namespace

Ref solve_assertions(P self) {
  if (truth(getattr(self, n::KB_UNSAT).get())) {
    raise(global(n::InconsistentOntologyException).get(), "Unsatisfiable fuzzy KB");
  }
  CollectorPause pause;
  HotObject hot(self);
  StepMemo memo;
  const AppliedRules applied_rules(self);
  auto expand = [&] {
    do {
      pass(self);
      call_method(self, n::solve_one_exist_assertion);
    } while (work_left(self));
  };
  expand();
  call_method(self, n::solve_concrete_value_assertions);
  // The fillers that the value restrictions create receive the universal restrictions stored
  // on their individuals, and the relations to them the domain and range axioms of their
  // features: those assertions are expanded in turn, and a value restriction they bring, or the
  // complement of one, is solved like the others.
  while (work_left(self)) {
    expand();
    call_method(self, n::solve_concrete_value_assertions);
  }
  return {};
}

Ref solve_abox(P self) {
  if (truth(getattr(self, n::ABOX_EXPANDED).get())) return {};
  call_method(self, n::solve_assertions);
  setattr(self, n::ABOX_EXPANDED, Py_True);
  return {};
}

}  // namespace kb::reasoning::driver
