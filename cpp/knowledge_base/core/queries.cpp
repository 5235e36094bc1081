// Shared queries and bookkeeping: concept numbers, processed assertions, complement links,
// concept tests, restriction counts and the classification answers that are fixed.
#include "core/core.hpp"
#include "interfaces/concepts.hpp"
#include "interfaces/milp.hpp"
#include "interfaces/util.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::core {

namespace {

// The sum of the sizes of a map's values.
Ref total_size(PyObject* map) {
  Py_ssize_t total = 0;
  Ref values = call_method(map, n::values);
  for_each(values.get(), [&](PyObject* v) { total += size(v); });
  return check(PyLong_FromSsize_t(total));
}

}  // namespace

Ref get_number_of_domain_restrictions(P self) {
  return total_size(getattr(self, n::domain_restrictions).get());
}

Ref get_number_of_range_restrictions(P self) {
  return total_size(getattr(self, n::range_restrictions).get());
}

// Existential, universal, has-value, top and bottom concepts, and complements of has-value
// concepts, get the equation tying their degree to their complement's: once for the individual
// and the pair of concepts, whichever of the two is met first and however often (a mark of its
// own kind, made after the equation), so that the program does not depend on the order in which
// the assertions of the two are taken up.
Ref add_negated_equations(P self, P i, P c) {
  Ref type = getattr(c, n::type);
  bool linked = false;
  for (PyObject* member : {n::SOME, n::ALL, n::TOP, n::BOTTOM, n::HAS_VALUE}) {
    if (equal(type.get(), concepts::concept_type(member).get())) {
      linked = true;
      break;
    }
  }
  if (!linked) linked = truth(concepts::operator_test(n::is_not_has_value, c).get());
  if (!linked) return {};
  Ref m = milp::of(self);
  Ref name = str(i);
  Ref text = str(c);
  Ref other = str(concepts::complement(c).get());
  if (check(PyObject_RichCompareBool(other.get(), text.get(), Py_LT))) std::swap(text, other);
  Ref kind = new_str("complement linked");
  if (milp::has_mark(m.get(), kind, name, text, other)) return {};
  call_method(self, n::rule_complemented, i, c);
  milp::set_mark(m.get(), kind, name, text, other);
  return {};
}

Ref is_concrete_type(P, P c) {
  Ref type = getattr(c, n::type);
  if (equal(type.get(), concepts::concept_type(n::CONCRETE).get()) ||
      equal(type.get(), concepts::concept_type(n::FUZZY_NUMBER).get())) {
    return py_bool(true);
  }
  Ref not_concrete = concepts::operator_test(n::is_not_concrete, c);
  if (truth(not_concrete.get())) return not_concrete;
  return concepts::operator_test(n::is_not_fuzzy_number, c);
}

Ref has_only_crisp_sub_concepts(P self, P c) {
  KB_ASSERT(is_instance(c, global(n::HasConceptsInterface).get()));
  Ref operands = getattr(c, n::concepts);
  return py_bool(!any_of(operands.get(), [&](P operand) {
    return !truth(call_method(self, n::is_atomic_crisp_concept, operand).get());
  }));
}

Ref is_classified(P) {
  return py_bool(false);
}
Ref classify(P) {
  return {};
}
Ref get_classification_node(P) {
  return {};
}
Ref get_subsumption_flags(P, P) {
  return new_float(0.0);
}

Ref get_number_from_concept(P self, P concept_name) {
  Ref numbers = getattr(self, n::number_of_concepts);
  Ref found = get_or_none(numbers.get(), concept_name);
  if (!is_none(found)) return found;
  Ref next = check(PyLong_FromSsize_t(size(numbers.get())));
  set_item(numbers.get(), concept_name, next.get());
  return next;
}

Ref get_concept_from_number(P self, P n) {
  Ref items = call_method(getattr(self, n::number_of_concepts).get(), n::items);
  Ref text;
  any_of(items.get(), [&](P pair) {
    if (!equal(item_at(pair, 1).get(), n)) return false;
    text = item_at(pair, 0);
    return true;
  });
  return text;
}

Ref mark_process_assertion(P self, P ass) {
  Ref number = milp::get_number_for_assertion(milp::of(self).get(), ass);
  if (util::debug_print()) {
    util::debug(util::text("Add assertion to processed_assertions: %S", number.get()).get());
  }
  add(getattr(self, n::processed_assertions).get(), number.get());
  return {};
}

Ref is_assertion_processed(P self, P ass) {
  Ref number = milp::get_number_for_assertion(milp::of(self).get(), ass);
  return py_bool(has(getattr(self, n::processed_assertions).get(), number.get()));
}

}  // namespace kb::core
