// Taking an axiom out of the map it is filed in; a key whose set becomes empty is deleted, so
// that a key is present only with a non-empty set.
#include "tbox/tbox.hpp"

namespace kb::tbox {

namespace {

void remove_from(P map, P key, P axiom) {
  call_method(get_item(map, key).get(), n::remove, axiom);
  if (size(get_item(map, key).get()) == 0) check(PyObject_DelItem(map, key));
}

void remove_from_attr(P self, PyObject* map_name, P key, P axiom) {
  remove_from(getattr(self, map_name).get(), key, axiom);
}

}  // namespace

Ref remove_A_is_a_X_1(P, P key, P pcd, P pcd_dict) {
  remove_from(pcd_dict, key, pcd);
  return {};
}

Ref remove_A_is_a_X_2(P self, P key, P pcd, P atomic) {
  call_method(self, truth(atomic) ? n::remove_A_is_a_B : n::remove_A_is_a_C, key, pcd);
  return {};
}

Ref remove_A_is_a_B(P self, P key, P pcd) {
  remove_from_attr(self, n::axioms_A_is_a_B, key, pcd);
  return {};
}

Ref remove_A_is_a_C(P self, P key, P pcd) {
  remove_from_attr(self, n::axioms_A_is_a_C, key, pcd);
  return {};
}

Ref remove_C_is_a_A(P self, P key, P gci) {
  remove_from_attr(self, n::axioms_C_is_a_A, key, gci);
  return {};
}

Ref remove_C_is_a_D(P self, P key, P gci) {
  remove_from_attr(self, n::axioms_C_is_a_D, key, gci);
  return {};
}

Ref remove_C_is_a_X(P self, P key, P gci, P atomic) {
  call_method(self, truth(atomic) ? n::remove_C_is_a_A : n::remove_C_is_a_D, key, gci);
  return {};
}

}  // namespace kb::tbox
