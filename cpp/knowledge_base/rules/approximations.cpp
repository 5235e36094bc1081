// Rough approximations: rewritten into restrictions over the same role and asserted to the
// approximation's own degree; the restriction rules expand them later.
#include "rules/rules.hpp"

namespace kb::rules {
namespace {

enum class Q { some, all };

Ref restriction(Q q, P con, P inner) {
  Ref role = getattr(con, n::role);
  return call(static_of(n::AllSomeConcept, q == Q::some ? n::some : n::all).get(), role, inner);
}

template <class Build>
void approximate(P self, P ass, Build build) {
  Ref a = call_method(ass, n::get_individual);
  Ref con = call_method(ass, n::get_concept);
  KB_ASSERT(is_a(con.get(), n::ApproximationConcept));
  Ref c = getattr(con.get(), n::curr_concept);
  Ref rewritten = build(con.get(), c.get());
  // the degree is the approximation's own variable, x(a:X) >= x(a:con), not the bound of this
  // assertion: the main loop bounds that variable by this assertion's degree and by that of
  // every later assertion of the same concept on a (which counts as processed and reaches no
  // rule), and a question or a definition raises it, so the restriction must follow it
  Ref new_ass = call(global(n::Assertion).get(), a, rewritten, degrees::of_variable(x(self, ass)));
  call_method(self, n::add_assertion, new_ass);
}

void plain(P self, P ass, Q q) {
  approximate(self, ass, [q](P con, P c) { return restriction(q, con, c); });
}

// The inner restriction is built first and becomes the outer one's concept.
void nested(P self, P ass, Q outer, Q inner) {
  approximate(self, ass, [outer, inner](P con, P c) {
    Ref in = restriction(inner, con, c);
    return restriction(outer, con, in.get());
  });
}

}  // namespace

Ref rule_upper_approximation(P self, P ass) {
  plain(self, ass, Q::some);
  return {};
}

Ref rule_lower_approximation(P self, P ass) {
  plain(self, ass, Q::all);
  return {};
}

Ref rule_tight_upper_approximation(P self, P ass) {
  nested(self, ass, Q::all, Q::some);
  return {};
}

Ref rule_tight_lower_approximation(P self, P ass) {
  nested(self, ass, Q::all, Q::all);
  return {};
}

Ref rule_loose_upper_approximation(P self, P ass) {
  nested(self, ass, Q::some, Q::some);
  return {};
}

Ref rule_loose_lower_approximation(P self, P ass) {
  nested(self, ass, Q::some, Q::all);
  return {};
}

}  // namespace kb::rules
