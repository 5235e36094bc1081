// The equivalences waiting since intake become inclusions both ways before absorption.
#include "tbox/tbox.hpp"

namespace kb::tbox {

// Replays two stores of pending equivalences through define_equivalent_concepts, first those filed
// under a concept name, then the general pairs, and clears both stores only after both loops have
// run, so neither is emptied while being walked.
Ref add_axioms_to_tg(P self) {
  Ref named = getattr(self, n::axioms_A_equiv_C);
  for_each(named.get(), [&](P cname) {
    Ref a = call(global(n::AtomicConcept).get(), cname);
    for_each(get_item(named.get(), cname).get(),
             [&](P b) { call_method(self, n::define_equivalent_concepts, a, b); });
  });
  Ref pairs = getattr(self, n::axioms_C_equiv_D);
  for_each(pairs.get(), [&](P ce) {
    Ref c1 = call_method(ce, n::get_c1);
    Ref c2 = call_method(ce, n::get_c2);
    call_method(self, n::define_equivalent_concepts, c1, c2);
  });
  call_method(named.get(), n::clear);
  call_method(pairs.get(), n::clear);
  return {};
}

}  // namespace kb::tbox
