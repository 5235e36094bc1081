// Expansion of queued existential and has-value assertions, one per call, and the individuals
// that reasoning creates.
#include "individuals/individuals.hpp"
#include "interfaces/concepts.hpp"
#include "reasoning/applied_rules.hpp"
#include "reasoning/driver.hpp"
#include "reasoning/services.hpp"

namespace kb::reasoning::driver {

namespace {

void drop_head(P queue) {
  check(PySequence_DelItem(queue, 0));
}

bool blocked(P self, P subject) {
  if (util::debug_print()) {
    util::debug(util::text("Testing if created individual %S is blocked.", subject).get());
  }
  Ref test = global_attr(n::CreatedIndividualHandler, n::is_blocked);
  return truth(call(test.get(), subject, self).get());
}

// A has-value assertion is applied at a blocked individual too: it makes no individual, only the
// edge to the named filler, which no copy of a blocker's subtree could stand for (a count of the
// individual's fillers, or a functional inverse whose one filler the individual must be). So is
// an existential over a functional role whose one successor the individual's fillers already
// settle (itself through a loop, its creator, a named individual): it makes no individual either,
// and a copy's filler would have to be that successor, which the copy does not hold.
bool parked_while_blocked(P self, P ass, P subject) {
  Ref type = call_method(ass, n::get_type);
  if (equal(type.get(), concepts::concept_type(n::HAS_VALUE).get())) return false;
  if (!equal(type.get(), concepts::concept_type(n::SOME).get())) return true;
  Ref role = getattr(call_method(ass, n::get_concept).get(), n::role);
  if (!has(getattr(self, n::functional_roles).get(), role.get())) return true;
  return !reasoning::functional_filler(self, subject, role.get());
}

// Fillers draw on the same counter as concrete individuals, which are also created outside
// this expansion, so the counter can step over the limit: at or above it nothing is expanded.
bool limit_reached(P self) {
  Ref count = getattr(self, n::num_defined_individuals);
  Ref limit = global_attr(n::ConfigReader, n::MAX_INDIVIDUALS);
  if (!check(PyObject_RichCompareBool(count.get(), limit.get(), Py_GE))) return false;
  util::error(util::text("Error: Maximal number of individuals created: %S", count.get()).get());
  return true;
}

// "i" + a number not below the count of created individuals; names the user already gave are
// skipped, so that a new individual never replaces a registered one.
Ref free_name(P self, P count) {
  Ref individuals = getattr(self, n::individuals);
  Ref number = Ref::borrow(count);
  Ref one = new_int(1);
  while (true) {
    Ref name = util::text("i%S", number.get());
    if (!has(individuals.get(), name.get())) return name;
    number = check(PyNumber_Add(number.get(), one.get()));
    answer_signals();
  }
}

void raise_max_depth(P self, P b) {
  Ref depth = call_method(b, n::get_depth);
  Ref max_depth = getattr(self, n::max_depth);
  if (check(PyObject_RichCompareBool(depth.get(), max_depth.get(), Py_GT))) {
    setattr(self, n::max_depth, call_method(b, n::get_depth));
  }
}

}  // namespace

Ref solve_one_exist_assertion(P self) {
  Ref queue = getattr(self, n::exist_assertions);
  while (size(queue.get()) != 0) {
    Ref ass = item_at(queue.get(), 0);
    if (util::debug_print()) banner("Processing Existential Assertion");
    if (util::debug_print()) util::debug(str(ass.get()).get());
    if (truth(call_method(self, n::is_assertion_processed, ass).get())) {
      if (util::debug_print()) {
        util::debug(
            util::text("Assertion (without the degree): %S already processed.", ass.get()).get());
      }
      drop_head(queue.get());
      continue;
    }
    Ref subject = call_method(ass.get(), n::get_individual);
    if (truth(call_method(subject.get(), n::is_blockable).get()) && blocked(self, subject.get()) &&
        parked_while_blocked(self, ass.get(), subject.get())) {
      Ref name = str(call_method(ass.get(), n::get_individual).get());
      park(getattr(self, n::blocked_exist_assertions).get(), name.get(), ass.get());
      drop_head(queue.get());
      continue;
    }
    if (!limit_reached(self)) {
      if (util::debug_print()) util::debug(new_str("NO blocking").get());
      call_method(self, n::rule_some, ass);
    }
    call_method(self, n::mark_process_assertion, ass);
    drop_head(queue.get());
    return {};
  }
  return {};
}

Ref get_new_individual_1(P self) {
  return call_method(self, n::get_new_individual, Py_None, Py_None);
}

Ref get_new_individual_2(P self, P parent, P f_name) {
  const individuals::BeforeNewIndividual before(self);
  Ref b = call_method(self, n::get_new_individual_common_code, parent, f_name);
  undone_on_failure(
      [&] { call_method(self, n::add_individual, str(b.get()), b); },
      [&] { individuals::take_back_new_individual(self, b.get(), f_name, before, nullptr); });
  return b;
}

Ref get_new_concrete_individual(P self, P parent, P f_name) {
  const individuals::BeforeNewIndividual before(self);
  Ref b = call_method(self, n::get_new_individual_common_code, parent, f_name);
  undone_on_failure(
      [&] {
        call_method(b.get(), n::set_concrete_individual);
        call_method(self, n::add_created_individual, str(b.get()), b);
      },
      [&] { individuals::take_back_new_individual(self, b.get(), f_name, before, nullptr); });
  return b;
}

Ref get_new_individual_common_code(P self, P parent, P f_name) {
  // only the two counters this step moves are read: the rest is the caller's to take back
  const Ref count_before = getattr(self, n::num_defined_individuals);
  const Ref depth_before = getattr(self, n::max_depth);
  Ref ind_name;
  Ref b;
  undone_on_failure(
      [&] {
        Ref one = new_int(1);
        Ref count = check(PyNumber_Add(count_before.get(), one.get()));
        setattr(self, n::num_defined_individuals, count);
        ind_name = free_name(self, count.get());
        b = call(global(n::CreatedIndividual).get(), ind_name, parent, f_name);
        Ref successors = global_attr(n::CreatedIndividualHandler, n::update_role_successors);
        call(successors.get(), ind_name, f_name, self);
        raise_max_depth(self, b.get());
      },
      [&] {
        setattr(self, n::num_defined_individuals, count_before);
        setattr(self, n::max_depth, depth_before);
        if (ind_name) individuals::drop_successor(self, f_name, ind_name.get());
      });
  return b;
}

namespace {

// The text by which the record names the propagation of `restrict` along `rel`.
Ref trans_rule(P rel, P restrict) {
  Ref name = call_method(restrict, n::get_name_without_degree);
  return util::text("%S %S", rel, name.get());
}

}  // namespace

Ref check_trans_role_applied(P self, P rel, P restrict) {
  Ref rule = trans_rule(rel, restrict);
  Ref applied = getattr(self, n::applied_trans_role_rules);
  const bool already_applied = AppliedRules::check_and_add(self, applied.get(), rule.get());
  if (util::debug_print()) {
    util::debug(
        util::text("Checking rule applied %S is %s", rule.get(), already_applied ? "True" : "False")
            .get());
  }
  return py_bool(already_applied);
}

}  // namespace kb::reasoning::driver

namespace kb::reasoning {

void forget_trans_role_applied(P self, P rel, P restrict) {
  Ref rule = driver::trans_rule(rel, restrict);
  Ref applied = getattr(self, n::applied_trans_role_rules);
  // the last entry of the text: the one just made
  for (Py_ssize_t i = size(applied.get()) - 1; i >= 0; --i) {
    if (equal(item_at(applied.get(), i).get(), rule.get())) {
      check(PySequence_DelItem(applied.get(), i));
      return;
    }
  }
}

}  // namespace kb::reasoning
