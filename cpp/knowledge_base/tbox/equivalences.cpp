// Equivalences enter as definitions, as inclusions both ways, or as role inclusions both ways;
// nothing is stored here directly.
#include "interfaces/concepts.hpp"
#include "tbox/tbox.hpp"

namespace kb::tbox {

// Neighbours in the list include each other; the ends are related only through the closure.
Ref add_equivalent_roles(P self, P equiv_roles) {
  const Py_ssize_t count = size(equiv_roles);
  if (count < 2) return {};
  Ref r1 = item_at(equiv_roles, 0);
  for (Py_ssize_t i = 1; i < count; ++i) {
    Ref r2 = item_at(equiv_roles, i);
    call_method(self, n::role_implies, r1, r2);
    call_method(self, n::role_implies, r2, r1);
    r1 = std::move(r2);
  }
  return {};
}

// Every later concept is paired with the first.
Ref add_equivalent_concepts(P self, P equiv_concepts) {
  const Py_ssize_t count = size(equiv_concepts);
  if (count < 2) return {};
  Ref c1 = item_at(equiv_concepts, 0);
  for (Py_ssize_t i = 1; i < count; ++i) {
    Ref c2 = item_at(equiv_concepts, i);
    if (concepts::type_is(c1.get(), n::ATOMIC)) {
      call_method(self, n::define_concept, str(c1.get()), c2);
    } else if (concepts::type_is(c2.get(), n::ATOMIC)) {
      call_method(self, n::define_concept, str(c2.get()), c1);
    } else {
      call_method(self, n::define_equivalent_concepts, c1, c2);
    }
  }
  return {};
}

namespace {

// Each inclusion takes a degree of its own.
Ref full_degree() {
  return call(global_attr(n::DegreeNumeric, n::get_one).get());
}

}  // namespace

Ref define_equivalent_concepts(P self, P c1, P c2) {
  call_method(self, n::lukasiewicz_implies, c1, c2, full_degree());
  call_method(self, n::lukasiewicz_implies, c2, c1, full_degree());
  return {};
}

}  // namespace kb::tbox
