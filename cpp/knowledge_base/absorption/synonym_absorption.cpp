// Synonym absorption: A ⊑ B with its converse B ⊑ A, both in the full degree, makes A and B
// synonyms and drops both inclusions.
#include <utility>

#include "absorption/absorption.hpp"
#include "interfaces/logic.hpp"
#include "runtime/containers.hpp"

namespace kb::absorption {

namespace {

// Degree and type that let an inclusion take part: anything in classical logic, else the full
// degree with an implication other than Kleene-Dienes.
bool full(P degree, P type) {
  if (logic_is(n::CLASSICAL)) return true;
  return is_one(degree) && !logic_type_is(type, n::KLEENE_DIENES);
}

struct Head {
  Ref a;
  Ref b;
};

// The names a and b when pcd1 may be absorbed; a null b otherwise.
Head head(P pcd1) {
  Ref a = call_method(pcd1, n::get_defined_concept);
  Ref conc = call_method(pcd1, n::get_definition);
  Ref implication = call_method(pcd1, n::get_type);
  Ref degree = call_method(pcd1, n::get_degree);
  if (!truth(call_method(conc.get(), n::is_atomic).get())) return {std::move(a), {}};
  Ref b = str(conc.get());
  if (equal(b.get(), a.get())) return {std::move(a), {}};
  if (!full(degree.get(), implication.get())) return {std::move(a), {}};
  return {std::move(a), std::move(b)};
}

// The set stored under b in the map, or a new empty one.
Ref stored(P self, P map, P b) {
  Ref found = get_or_none(getattr(self, map).get(), b);
  if (is_none(found)) return new_set();
  return found;
}

// A member of the set stating B ⊑ A that may take part; null when there is none.
Ref partner(P set, P a) {
  Ref found;
  any_of(set, [&](P pcd) {
    Ref definition = str(call_method(pcd, n::get_definition).get());
    if (!equal(definition.get(), a)) return false;
    Ref degree = call_method(pcd, n::get_degree);
    Ref type = call_method(pcd, n::get_type);
    if (!full(degree.get(), type.get())) return false;
    found = Ref::borrow(pcd);
    return true;
  });
  return found;
}

// A trace behind the separator, which is read only when the trace is written.
void separated_trace(const char* format, P a, P b) {
  if (!util::debug_print()) return;
  Ref separator = global_attr(n::constants, n::SEPARATOR);
  Ref body = util::text(format, a, b);
  util::debug(util::text("%S%S", separator.get(), body.get()).get());
}

void remove_from(P self, P key, P pcd, P map) {
  call_method(self, n::remove_A_is_a_X, key, pcd, getattr(self, map));
}

}  // namespace

Ref synonym_absorption_A_is_a_B(P self, P pcd1) {
  const Head h = head(pcd1);
  if (!h.b) return py_bool(false);
  P a = h.a.get();
  P b = h.b.get();
  Ref hs2 = stored(self, n::axioms_A_is_a_B, b);
  Ref hs3 = stored(self, n::t_inclusions, b);
  if (Ref pcd2 = partner(hs2.get(), a)) {
    call_method(self, n::define_synonyms, a, b);
    call_method(self, n::remove_A_is_a_B, a, pcd1);
    call_method(self, n::remove_A_is_a_B, b, pcd2);
    separated_trace("Synonym absorption from axioms_A_is_a_B: %S = %S", a, b);
    return py_bool(true);
  }
  if (Ref pcd3 = partner(hs3.get(), a)) {
    call_method(self, n::define_synonyms, a, b);
    call_method(self, n::remove_A_is_a_B, a, pcd1);
    call_method(hs3.get(), n::remove, pcd3);
    if (size(hs3.get()) == 0) check(PyObject_DelItem(getattr(self, n::t_inclusions).get(), b));
    separated_trace("Synonym absorption from t_inc: %S = %S", a, b);
    return py_bool(true);
  }
  return py_bool(false);
}

Ref synonym_absorption_to_do_A_is_a_B(P self, P pcd1) {
  const Head h = head(pcd1);
  if (!h.b) return py_bool(false);
  P a = h.a.get();
  P b = h.b.get();
  Ref hs2 = stored(self, n::axioms_A_is_a_B, b);
  Ref hs3 = stored(self, n::t_inclusions, b);
  Ref hs4 = stored(self, n::axioms_to_do_A_is_a_B, b);
  if (Ref pcd2 = partner(hs2.get(), a)) {
    call_method(self, n::define_synonyms, a, b);
    remove_if_still_stored(self, a, pcd1, n::t_inclusions);
    call_method(self, n::remove_A_is_a_B, b, pcd2);
    debug_trace("Synonym absorption from axioms_A_is_a_B: %S = %S", a, b);
    return py_bool(true);
  }
  if (Ref pcd3 = partner(hs3.get(), a)) {
    call_method(self, n::define_synonyms, a, b);
    remove_if_still_stored(self, a, pcd1, n::t_inclusions);
    remove_from(self, b, pcd3.get(), n::t_inclusions);
    debug_trace("Synonym absorption from t_inc: %S = %S", a, b);
    return py_bool(true);
  }
  if (Ref pcd4 = partner(hs4.get(), a)) {
    call_method(self, n::define_synonyms, a, b);
    remove_if_still_stored(self, a, pcd1, n::axioms_to_do_A_is_a_B);
    remove_from(self, b, pcd4.get(), n::axioms_to_do_A_is_a_B);
    debug_trace("Synonym absorption from axioms_to_do_A_is_a_B: %S = %S", a, b);
    return py_bool(true);
  }
  return py_bool(false);
}

}  // namespace kb::absorption
