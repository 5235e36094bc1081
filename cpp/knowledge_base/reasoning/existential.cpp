// Expansion of queued existential and has-value assertions, one per call, and the individuals
// that reasoning creates.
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

// Fillers draw on the same counter as concrete individuals, which are also created outside
// this expansion, so the counter can step over the limit: at or above it nothing is expanded.
bool limit_reached(P self) {
  Ref count = getattr(self, n::num_defined_individuals);
  Ref limit = global_attr(n::ConfigReader, n::MAX_INDIVIDUALS);
  if (!check(PyObject_RichCompareBool(count.get(), limit.get(), Py_GE))) return false;
  util::error(util::text("Error: Maximal number of individuals created: %S", count.get()).get());
  return true;
}

// The name last listed among the successors of the role, taken off a new list (a reader that
// took the old one keeps its contents).
void drop_successor(P self, P role, P name) {
  if (role == Py_None) return;
  Ref successors = getattr(self, n::r_successors);
  Ref names = get_or_none(successors.get(), role);
  if (is_none(names) || size(names.get()) == 0) return;
  const Py_ssize_t last = size(names.get()) - 1;
  if (!equal(item_at(names.get(), last).get(), name)) return;
  Ref kept = check(PySequence_GetSlice(names.get(), 0, last));
  set_item(successors.get(), role, check(PySequence_List(kept.get())).get());
}

// The assertions of the list from `from` on that are not about b, in their order.
void drop_assertions_about(P list, Py_ssize_t from, P b) {
  for (Py_ssize_t i = size(list) - 1; i >= from; --i) {
    Ref ass = item_at(list, i);
    if (call_method(ass.get(), n::get_individual).get() == b) check(PySequence_DelItem(list, i));
  }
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
    if (truth(call_method(subject.get(), n::is_blockable).get()) && blocked(self, subject.get())) {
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
  const BeforeNewIndividual before(self);
  Ref b = call_method(self, n::get_new_individual_common_code, parent, f_name);
  undone_on_failure([&] { call_method(self, n::add_individual, str(b.get()), b); },
                    [&] { take_back_new_individual(self, b.get(), f_name, before, nullptr); });
  return b;
}

Ref get_new_concrete_individual(P self, P parent, P f_name) {
  const BeforeNewIndividual before(self);
  Ref b = call_method(self, n::get_new_individual_common_code, parent, f_name);
  undone_on_failure(
      [&] {
        call_method(b.get(), n::set_concrete_individual);
        call_method(self, n::add_created_individual, str(b.get()), b);
      },
      [&] { take_back_new_individual(self, b.get(), f_name, before, nullptr); });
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
        if (ind_name) drop_successor(self, f_name, ind_name.get());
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

BeforeNewIndividual::BeforeNewIndividual(P self)
    : count(getattr(self, n::num_defined_individuals)),
      max_depth(getattr(self, n::max_depth)),
      num_assertions(getattr(self, n::num_assertions)),
      assertions(size(getattr(self, n::assertions).get())),
      trans_role_rules(size(getattr(self, n::applied_trans_role_rules).get())) {}

void take_back_new_individual(P self, P b, P role, const BeforeNewIndividual& before, P subject) {
  Ref name = str(b);
  Ref individuals = getattr(self, n::individuals);
  Ref registered = get_or_none(individuals.get(), name.get());
  if (registered.get() == b) {
    check(PyObject_DelItem(individuals.get(), name.get()));
  } else if (!is_none(registered)) {
    return;  // merged into the one registered under its name
  }
  Ref rules = getattr(self, n::applied_trans_role_rules);
  if (size(rules.get()) > before.trans_role_rules) {
    check(PySequence_DelSlice(rules.get(), before.trans_role_rules, size(rules.get())));
  }
  setattr(self, n::num_defined_individuals, before.count);
  setattr(self, n::max_depth, before.max_depth);
  setattr(self, n::num_assertions, before.num_assertions);
  driver::drop_successor(self, role, name.get());
  driver::drop_assertions_about(getattr(self, n::assertions).get(), before.assertions, b);
  driver::drop_assertions_about(getattr(self, n::exist_assertions).get(), 0, b);
  for_each(call_method(getattr(self, n::concept_individual_list).get(), n::values).get(),
           [&](P members) {
             if (has(members, b)) discard(members, b);
           });
  for (P parked : {n::blocked_assertions, n::blocked_exist_assertions}) {
    Ref held = getattr(self, parked);
    if (has(held.get(), name.get())) check(PyObject_DelItem(held.get(), name.get()));
  }
  if (!subject) return;
  // a role whose only edges led to b goes with them: its key alone says that the subject has a
  // filler of it
  Ref relations = getattr(subject, n::role_relations);
  for_each(check(PySequence_List(relations.get())).get(), [&](P role_name) {
    Ref edges = get_item(relations.get(), role_name);
    bool dropped = false;
    for (Py_ssize_t i = size(edges.get()) - 1; i >= 0; --i) {
      Ref edge = item_at(edges.get(), i);
      if (call_method(edge.get(), n::get_object_individual).get() == b) {
        check(PySequence_DelItem(edges.get(), i));
        dropped = true;
      }
    }
    if (dropped && size(edges.get()) == 0) check(PyObject_DelItem(relations.get(), role_name));
  });
}

}  // namespace kb::reasoning
