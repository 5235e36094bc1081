// Created individuals: the successors of each role in creation order, and the representatives
// of a concrete filler.
#include "individuals/individuals.hpp"
#include "interfaces/util.hpp"
#include "reasoning/services.hpp"

namespace kb::individuals {

// A new list replaces the old one, so a list a reader took earlier (or a clone shares) keeps its
// contents. A list only the dict holds can be read by nobody else: it is extended in place, so
// that the successors of a role cost linear time, not quadratic, in the individuals made.
Ref update_role_successors(P name, P role_name, P kb) {
  if (role_name == Py_None) return {};
  if (util::debug_print()) util::debug(util::text("Update list of role-successors").get());
  Ref successors = getattr(kb, n::r_successors);
  Ref names;
  if (PyDict_CheckExact(successors.get())) {
    PyObject* held = PyDict_GetItemWithError(successors.get(), role_name);
    if (!held && PyErr_Occurred()) throw_error();
    if (held && PyList_CheckExact(held) && Py_REFCNT(held) == 1) names = Ref::borrow(held);
  }
  if (names) {
    append(names.get(), name);
  } else {
    names = check(PySequence_List(list_of(successors.get(), role_name).get()));
    append(names.get(), name);
    set_item(successors.get(), role_name, names.get());
  }
  if (util::debug_print()) {
    util::debug(util::text("R-successor list -> %S : %S", role_name, names.get()).get());
  }
  return {};
}

// One representative per (kind, feature, fuzzy number) on an individual, made on first request.
Ref get_representative(P current_individual, P type, P f_name, P f, P kb) {
  Ref found = call_method(current_individual, n::get_representative_if_exists, type, f_name, f);
  if (!is_none(found)) return found;
  // a representative whose record is not made is taken back, so that the next request makes it
  // anew under the same name
  const reasoning::BeforeNewIndividual before(kb);
  Ref ind = call_method(kb, n::get_new_concrete_individual, Py_None, Py_None);
  undone_on_failure(
      [&] {
        Ref record = call(global(n::RepresentativeIndividual).get(), type, f_name, f, ind);
        append(getattr(current_individual, n::representatives).get(), record.get());
      },
      [&] { reasoning::take_back_new_individual(kb, ind.get(), Py_None, before, nullptr); });
  return ind;
}

}  // namespace kb::individuals
