// Role inclusions with degrees: the map of direct role parents.
#include "interfaces/util.hpp"
#include "roles/roles.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::roles {

namespace {

// Records `subsumed` included in `subsumer` with degree n in `target`; whether the pair was
// added or its degree raised. Degrees are stored as floats whatever number the caller gave; a
// NaN, an infinity or an integer too large for a float is refused before anything is recorded.
bool record(P target, P subsumer, P subsumed, P n, const char* trace_prefix) {
  Ref number = util::finite_number(
      n, util::text("the degree of the inclusion of role %S in %S", subsumed, subsumer).get());
  Ref degree = check(PyNumber_Float(number.get()));
  if (equal(subsumer, subsumed)) return false;
  Ref parents = get_or_none(target, subsumed);
  if (is_none(parents)) parents = new_dict();
  if (has(parents.get(), subsumer)) {
    Ref old = get_item(parents.get(), subsumer);
    if (!check(PyObject_RichCompareBool(degree.get(), old.get(), Py_GT))) return false;
    set_item(parents.get(), subsumer, degree.get());
  } else {
    set_item(parents.get(), subsumer, degree.get());
    set_item(target, subsumed, parents.get());
  }
  if (util::debug_print()) {
    util::debug(
        util::text("%s%S ==> %S, %S", trace_prefix, subsumed, subsumer, degree.get()).get());
  }
  return true;
}

}  // namespace

Ref role_implies_1(P self, P subsumed, P subsumer) {
  call_method(self, n::role_subsumes, subsumer, subsumed, new_float(1.0));
  return {};
}

Ref role_implies_2(P self, P subsumed, P subsumer, P n) {
  call_method(self, n::role_subsumes, subsumer, subsumed, n);
  return {};
}

Ref role_subsumes(P self, P subsumer, P subsumed, P n) {
  record(getattr(self, n::roles_with_parents).get(), subsumer, subsumed, n, "Add: ");
  return {};
}

Ref role_subsumes_bool_1(P self, P subsumer, P subsumed, P n) {
  return py_bool(
      record(getattr(self, n::roles_with_parents).get(), subsumer, subsumed, n, "Add: "));
}

Ref role_subsumes_bool_2(P, P subsumer, P subsumed, P n, P p_list) {
  return py_bool(record(p_list, subsumer, subsumed, n, "Add tmp: "));
}

}  // namespace kb::roles
