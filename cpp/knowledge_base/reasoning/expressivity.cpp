// The expressivity of the knowledge base as a description-logic name, and the blocking
// strategy chosen from the role box, the TBox left by preprocessing and the switches.
#include "interfaces/milp.hpp"
#include "interfaces/util.hpp"
#include "reasoning/services.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::reasoning {

namespace {

bool non_empty(P self, P container) {
  return size(getattr(self, container).get()) > 0;
}

bool has_nominals(P c) {
  return truth(call_method(c, n::has_nominals).get());
}

// Whether a getter's concept, on some item of `items`, has nominals. Equal concepts answer alike,
// so each is looked into once however many items share it.
bool any_item_has_nominals(P items, P getter) {
  ObjectSet clear;
  return any_of(items, [&](P item) {
    Ref c = call_method(item, getter);
    if (clear.contains(c.get())) return false;
    if (has_nominals(c.get())) return true;
    clear.add(c.get());
    return false;
  });
}

// The same over the items of every value of a dict.
template <class F>
bool any_in_values(P self, P dict, F&& test) {
  Ref values = call_method(getattr(self, dict).get(), n::values);
  return any_of(values.get(), test);
}

bool any_inclusion_has_nominals(P inclusions, bool subsumer_too) {
  return any_of(inclusions, [&](P gci) {
    if (has_nominals(call_method(gci, n::get_subsumed).get())) return true;
    return subsumer_too && has_nominals(call_method(gci, n::get_subsumer).get());
  });
}

void set_blocking(P self, P type, bool dynamic) {
  setattr(self, n::blocking_type, global_attr(n::BlockingDynamicType, type));
  setattr(self, n::blocking_dynamic, py_bool(dynamic));
}

void append_language(P self, const char* letters) {
  Ref so_far = getattr(self, n::language);
  Ref more = new_str(letters);
  setattr(self, n::language, check(PyNumber_Add(so_far.get(), more.get())));
}

void trace(const char* text) {
  if (util::debug_print()) util::debug(util::text("%s", text).get());
}

// Whether a functional or inverse functional role is not a concrete feature, known now (the
// roles met in assertions count as between individuals only once the ABox is read).
bool functional_between_individuals(P self) {
  if (non_empty(self, n::inverse_functional_roles)) return true;
  Ref features = getattr(self, n::concrete_roles);
  return any_of(getattr(self, n::functional_roles).get(),
                [&](P role) { return !has(features.get(), role); });
}

// Without an inverse and functional pair: no blocking for an acyclic TBox without general
// inclusions, else simple blocking, by set equality once a transitive, functional or inverse
// role exists.
// A functional role between individuals rules out going without: a filler identified with
// another takes its concepts, existentials included, so an acyclic TBox no longer keeps the
// expansion finite (a : some r.{a} and some r.B made filler after filler).
void choose_simple_blocking(P self) {
  if (!non_empty(self, n::t_G) && truth(call_method(self, n::is_tbox_acyclic).get()) &&
      !functional_between_individuals(self)) {
    setattr(self, n::blocking_type, global_attr(n::BlockingDynamicType, n::NO_BLOCKING));
    trace("NO_BLOCKING");
    return;
  }
  const bool dynamic = non_empty(self, n::inverse_roles) || non_empty(self, n::domain_restrictions);
  setattr(self, n::blocking_dynamic, py_bool(dynamic));
  trace(dynamic ? "Dynamic Blocking = True" : "Dynamic Blocking = False");
  const bool anywhere = truth(global_attr(n::ConfigReader, n::ANYWHERE_SIMPLE_BLOCKING).get());
  P type = nullptr;
  if (!non_empty(self, n::transitive_roles) && !non_empty(self, n::functional_roles)) {
    // Over an inverse edge, the blocker's successors send back to it what a label that is only
    // a subset of its own may not take: the blocked individual's parent is not the blocker's.
    if (!anywhere) {
      type = non_empty(self, n::inverse_roles) ? n::SET_BLOCKING : n::SUBSET_BLOCKING;
    } else {
      type = dynamic ? n::ANYWHERE_SET_BLOCKING : n::ANYWHERE_SUBSET_BLOCKING;
    }
  } else {
    type = anywhere ? n::ANYWHERE_SET_BLOCKING : n::SET_BLOCKING;
  }
  setattr(self, n::blocking_type, global_attr(n::BlockingDynamicType, type));
  if (util::debug_print()) util::debug(type);
}

}  // namespace

Ref get_language(P self) {
  return getattr(self, n::language);
}

// Each step writes `language` at once, so that what the later tests see (or what a failing
// nominal test leaves) is the name as far as it was built.
Ref compute_language(P self) {
  setattr(self, n::language, new_str(non_empty(self, n::transitive_roles) ? "S" : "ALC"));
  if (non_empty(self, n::roles_with_parents) || non_empty(self, n::symmetric_roles)) {
    append_language(self, "H");
  }
  if (truth(call_method(self, n::has_nominals_in_tbox).get()) ||
      truth(call_method(self, n::has_nominals_in_abox).get())) {
    append_language(self, "B");
  }
  if (non_empty(self, n::inverse_functional_roles) || non_empty(self, n::inverse_roles) ||
      non_empty(self, n::symmetric_roles)) {
    append_language(self, "I");
  }
  if (non_empty(self, n::inverse_functional_roles) || non_empty(self, n::functional_roles)) {
    append_language(self, "F");
  }
  if (truth(getattr(self, n::concrete_fuzzy_concepts).get())) append_language(self, "(D)");
  if (util::debug_print()) {
    util::debug(util::text("Expressivity = %S", getattr(self, n::language).get()).get());
  }
  Ref nominal = new_str("B");
  Ref flag = has(getattr(self, n::language).get(), nominal.get())
                 ? py_bool(true)
                 : call_method(self, n::has_functional_abstract_roles);
  call_method(milp::of(self).get(), n::set_nominal_variables, flag);
  return {};
}

Ref has_functional_abstract_roles(P self) {
  Ref abstract_roles = getattr(self, n::abstract_roles);
  return py_bool(any_of(getattr(self, n::functional_roles).get(),
                        [&](P role) { return has(abstract_roles.get(), role); }));
}

Ref has_nominals_in_abox(P self) {
  return py_bool(any_item_has_nominals(getattr(self, n::assertions).get(), n::get_concept));
}

// The containers in a fixed order; the subsumers of the inclusions C is-a A are not searched.
Ref has_nominals_in_tbox(P self) {
  const bool found =
      any_in_values(self, n::axioms_A_equiv_C,
                    [](P concepts) { return any_of(concepts, has_nominals); }) ||
      any_in_values(self, n::axioms_A_is_a_C,
                    [](P pcds) { return any_item_has_nominals(pcds, n::get_definition); }) ||
      any_of(getattr(self, n::axioms_C_equiv_D).get(),
             [](P eq) {
               return has_nominals(call_method(eq, n::get_c1).get()) ||
                      has_nominals(call_method(eq, n::get_c2).get());
             }) ||
      any_in_values(self, n::axioms_C_is_a_A,
                    [](P gcis) { return any_inclusion_has_nominals(gcis, false); }) ||
      any_in_values(self, n::axioms_C_is_a_D,
                    [](P gcis) { return any_inclusion_has_nominals(gcis, true); }) ||
      any_inclusion_has_nominals(getattr(self, n::t_G).get(), true) ||
      any_in_values(self, n::t_definitions, has_nominals) ||
      any_in_values(self, n::t_inclusions,
                    [](P pcds) { return any_item_has_nominals(pcds, n::get_definition); });
  return py_bool(found);
}

Ref compute_blocking_type(P self) {
  if (util::debug_print()) {
    util::banner("Blocking Type");
  }
  Ref optimizations = global_attr(n::ConfigReader, n::OPTIMIZATIONS);
  Ref zero = new_int(0);
  if (equal(optimizations.get(), zero.get())) {
    set_blocking(self, n::DOUBLE_BLOCKING, true);
    trace("No optimization: DOUBLE_BLOCKING + dynamicblocking");
  } else if (!non_empty(self, n::inverse_roles) || !non_empty(self, n::functional_roles)) {
    choose_simple_blocking(self);
  } else if (!truth(global_attr(n::ConfigReader, n::ANYWHERE_DOUBLE_BLOCKING).get())) {
    set_blocking(self, n::DOUBLE_BLOCKING, true);
    trace("DOUBLE_BLOCKING + dynamicblocking");
  } else {
    set_blocking(self, n::ANYWHERE_DOUBLE_BLOCKING, true);
    trace("ANYWHERE PAIRWISE BLOCKING + dynamicblocking");
  }
  return {};
}

}  // namespace kb::reasoning
