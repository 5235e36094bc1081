// Sigma-count concepts: a fuzzy count of successors, mapped to a degree by a fuzzy concrete
// concept. The count itself is encoded when the program is solved.
#include "aggregation/aggregation.hpp"
#include "core/core.hpp"
#include "core/counters.hpp"

namespace kb::aggregation {

namespace {

// The count reads x(i2:c) of every candidate i2 that turns out to be a successor, and moves it
// up or down with the degree of the count: c is bounded both ways there. A candidate given by a
// name that no individual holds yet is the individual of that name, as a has-value's value is:
// an edge may reach it later in the expansion (a has-value expanded after this rule), and the
// count then reads its degree in c.
void bound_at_candidates(P self, P inds, P c) {
  for_each(inds, [&](P candidate) {
    Ref i2 = PyUnicode_Check(candidate) ? call_method(self, n::get_individual, candidate)
                                        : Ref::borrow(candidate);
    assert_both_ways(self, i2.get(), c);
  });
}

// A nominal of an assertion still waiting to be expanded names an individual of every model:
// it is registered before a count over the named individuals reads them, so that the count
// meets it also where its has-value is expanded after this rule.
void register_waiting_nominals(P self) {
  Ref assertion_class = global(n::Assertion);
  auto of_queue = [&](P queue) {
    Ref items = check(PySequence_List(queue));
    for_each(items.get(), [&](P ass) {
      if (!is_instance(ass, assertion_class.get())) return;
      core::register_nominals_of(self, call_method(ass, n::get_concept).get());
    });
  };
  for (P name : {n::assertions, n::exist_assertions}) of_queue(getattr(self, name).get());
  for (P name : {n::blocked_assertions, n::blocked_exist_assertions}) {
    Ref queues = check(PySequence_List(call_method(getattr(self, name).get(), n::values).get()));
    for_each(queues.get(), [&](P queue) { of_queue(queue); });
  }
}

}  // namespace

Ref rule_sigma_concept(P self, P ass) {
  core::count_rule(self, n::RULE_SIGMA_COUNT);
  Ref m = milp::of(self);
  Ref x_sigma = milp::get_new_variable(m.get(), n::CONTINUOUS);
  Ref sigma = call_method(ass, n::get_concept);
  Ref i1 = call_method(ass, n::get_individual);
  Ref inds = call_method(sigma.get(), n::get_individuals);
  if (is_none(inds) || !truth(inds.get())) {
    register_waiting_nominals(self);
    inds = call_method(self, n::get_named_individuals);
  }
  Ref c = call_method(sigma.get(), n::get_concept);
  Ref r = call_method(sigma.get(), n::get_role);
  bound_at_candidates(self, inds.get(), c.get());
  Ref record = call(global(n::SigmaCount).get(), x_sigma, i1, inds, r, c);
  call_method(m.get(), n::add_cardinality_list, record);
  Ref x_ass = milp::get_variable(m.get(), ass);
  Ref d = call_method(sigma.get(), n::get_fuzzy_concept);
  call_method(self, n::_KnowledgeBase__add_fuzzy_concrete_concept_equation, d, x_sigma, x_ass);
  return {};
}

Ref rule_complemented_sigma_concept(P self, P ass) {
  core::count_rule(self, n::RULE_NOT_SIGMA_COUNT);
  call_method(self, n::rule_complemented_complex_assertion, ass);
  return {};
}

}  // namespace kb::aggregation
