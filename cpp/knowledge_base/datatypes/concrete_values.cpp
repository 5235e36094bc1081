// Value restrictions collected by the main loop: the positive ones go to the value rules, then
// the negated ones recorded on each individual go, with the feature's filler, to the
// complement rules.
#include <utility>

#include "core/counters.hpp"
#include "datatypes/datatypes.hpp"
#include "interfaces/concepts.hpp"
#include "interfaces/util.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::datatypes {

namespace {

using util::banner;

// A blocked created individual needs no encoding: its blocker stands for it.
bool is_blocked(P kb, P ind) {
  if (!truth(call_method(ind, n::is_blockable).get())) return false;
  Ref test = global_attr(n::CreatedIndividualHandler, n::is_blocked);
  return truth(call(test.get(), ind, kb).get());
}

// Fillers made for features and fuzzy numbers draw on the same count, so it can pass the
// maximum between two tests.
bool individuals_exhausted(P kb) {
  Ref count = getattr(kb, n::num_defined_individuals);
  Ref maximum = global_attr(n::ConfigReader, n::MAX_INDIVIDUALS);
  if (!check(PyObject_RichCompareBool(count.get(), maximum.get(), Py_GE))) return false;
  util::error(util::text("Error: Maximal number of individuals created: %S", count.get()).get());
  return true;
}

// False when the individual is blocked: the assertion waits for the individual to be unblocked
// (a statement made later, say, may take the blocker's place from it), when it is encoded.
bool solve_positive(P kb, P ass) {
  if (util::debug_print()) {
    banner("Processing Positive Datatype Assertion");
    util::debug(str(ass).get());
  }
  Ref ind = call_method(ass, n::get_individual);
  if (is_blocked(kb, ind.get())) return false;
  if (individuals_exhausted(kb)) return true;
  call_method(kb, n::get_correct_version_of_individual, ass);
  core::count_rule(kb, n::RULE_DATATYPE);
  Ref type = call_method(ass, n::get_type);
  const std::pair<P, P> rules[] = {{n::AT_MOST_VALUE, n::apply_at_most_value_rule},
                                   {n::AT_LEAST_VALUE, n::apply_at_least_value_rule},
                                   {n::EXACT_VALUE, n::apply_exact_value_rule}};
  for (const auto& [member, rule] : rules) {
    if (equal(type.get(), concepts::concept_type(member).get())) {
      call(global_attr(n::DatatypeReasoner, rule).get(), ass, kb);
      break;
    }
  }
  if (util::debug_print()) util::debug(global_attr(n::constants, n::SEPARATOR).get());
  return true;
}

// A complement against a feature function compares only once the individual has a filler for
// every feature of the function; until then its rule posts no comparison.
bool waits_for_fillers(P a, P c) {
  Ref atom = call_method(c, n::get_atom);
  PyObject* found = nullptr;
  if (PyObject_GetOptionalAttr(atom.get(), n::value, &found) < 0) throw_error();
  Ref value = Ref::steal(found);
  return value && is_a(value.get(), n::FeatureFunction) && feature_without_filler(a, value.get());
}

// The negated restrictions stay recorded on their individual, and every pass of the value stage
// (each solve of the assertions, and each round of one that fillers feed) walks them all: the
// rows of one, which its degree does not enter, are made once for its individual, concept and
// filler, a mark made last keying them. A complement that waited for the fillers of its function
// is keyed apart, so that it is made once more when they are there.
void solve_negated(P kb, P b, P ass) {
  if (util::debug_print()) {
    banner("Processing Negative Datatype Assertion");
    util::debug(str(ass).get());
  }
  call_method(kb, n::get_correct_version_of_individual, ass);
  Ref c = call_method(ass, n::get_concept);
  Ref m = milp::of(kb);
  Ref kind = new_str("negated value");
  Ref a = call_method(ass, n::get_individual);
  Ref a_name = str(a.get());
  Ref c_name = str(c.get());
  Ref b_name = str(b);
  if (waits_for_fillers(a.get(), c.get())) {
    b_name =
        check(PyUnicode_Concat(b_name.get(), new_str(" without the function's fillers").get()));
  }
  if (milp::has_mark(m.get(), kind, a_name, c_name, b_name)) {
    if (util::debug_print()) util::banner("");
    return;
  }
  core::count_rule(kb, n::RULE_NOT_DATATYPE);
  const std::pair<P, P> rules[] = {
      {n::is_not_at_most_value, n::rule_complemented_at_most_datatype_restriction},
      {n::is_not_at_least_value, n::rule_complemented_at_least_datatype_restriction},
      {n::is_not_exact_value, n::rule_complemented_exact_datatype_restriction}};
  for (const auto& [test, rule] : rules) {
    if (truth(concepts::operator_test(test, c.get()).get())) {
      call_method(kb, rule, b, ass);
      break;
    }
  }
  milp::set_mark(m.get(), kind, a_name, c_name, b_name);
  if (util::debug_print()) util::banner("");
}

// The filler of a feature is the object of the individual's first relation through it; a
// feature without relations has nothing to restrict.
void solve_negated_of(P kb, P ind) {
  Ref restrictions = getattr(ind, n::concrete_role_restrictions);
  // most individuals have none: their relations are not looked at
  if (PyDict_CheckExact(restrictions.get()) && PyDict_GET_SIZE(restrictions.get()) == 0) return;
  Ref relations = getattr(ind, n::role_relations);
  for_each(call_method(restrictions.get(), n::items).get(), [&](P item) {
    Ref ar = get_or_none(relations.get(), item_at(item, 0).get());
    if (is_none(ar)) return;
    Ref b = call_method(item_at(ar.get(), 0).get(), n::get_object_individual);
    for_each(item_at(item, 1).get(), [&](P ass) { solve_negated(kb, b.get(), ass); });
  });
}

}  // namespace

// A queued assertion that cannot be encoded is passed over and the others go on: one of a
// blocked individual stays queued for a later stage, one met with no individuals left is dropped.
// The negated stage walks the registry as it was when the stage began: representatives made
// meanwhile carry no negated restriction.
Ref solve_concrete_value_assertions(P self) {
  Ref queue = getattr(self, n::positive_concrete_value_assertions);
  Ref waiting = new_list();
  for_each(queue.get(), [&](P ass) {
    if (!solve_positive(self, ass)) list_append(waiting.get(), ass);
  });
  call_method(queue.get(), n::clear);
  call_method(queue.get(), n::extend, waiting);
  Ref individuals =
      check(PySequence_List(call_method(getattr(self, n::individuals).get(), n::values).get()));
  for_each(individuals.get(), [&](P ind) { solve_negated_of(self, ind); });
  return {};
}

}  // namespace kb::datatypes
