// General concept inclusions applied to one individual, through the rule of the inclusion's
// implication type.
#include "core/counters.hpp"
#include "interfaces/concepts.hpp"
#include "interfaces/degrees.hpp"
#include "interfaces/milp.hpp"
#include "interfaces/util.hpp"
#include "reasoning/reasoning.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::reasoning {

namespace {

// A modified concept over a concrete concept.
bool is_modified_concrete(P c) {
  if (!concepts::type_is(c, n::MODIFIED)) return false;
  Ref inner = getattr(c, n::curr_concept);
  return concepts::type_is(inner.get(), n::CONCRETE);
}

void banner(const char* text) {
  if (util::debug_print()) util::banner(text);
}

// The opening banner and the line "D <word> C >= l" (without the degree when none is given).
void trace_subsumption(P d, const char* word, P c, P l) {
  banner("Applying GCI");
  if (!util::debug_print()) return;
  Ref line = l ? util::text("%S %s %S >= %S", d, word, c, l) : util::text("%S %s %S", d, word, c);
  util::debug(line.get());
}

void add_assertion(P self, P ind, P c, P degree) {
  Ref ass = call(global(n::Assertion).get(), ind, c, degree);
  call_method(self, n::add_assertion, ass);
}

// ind : not C and ind : D, each with its own variable as degree; their variables.
std::pair<Ref, Ref> assert_parts(P self, P ind, P not_c, P d) {
  Ref m = milp::of(self);
  Ref x_ind_is_not_c = milp::get_variable(m.get(), ind, not_c);
  Ref x_ind_is_d = milp::get_variable(m.get(), ind, d);
  call_method(self, n::add_assertion, ind, not_c, degrees::of_variable(x_ind_is_not_c));
  call_method(self, n::add_assertion, ind, d, degrees::of_variable(x_ind_is_d));
  return {std::move(x_ind_is_not_c), std::move(x_ind_is_d)};
}

// 1 - x(ind:not C) - x(ind:D) <= 0: D at least C.
void post_full_inclusion(P self, const std::pair<Ref, Ref>& x) {
  Ref e = milp::expression(1.0, milp::term(-1.0, x.first), milp::term(-1.0, x.second));
  milp::le(milp::of(self).get(), e);
}

bool is_numeric_one(P l) {
  if (!degrees::is_numeric(l)) return false;
  return equal(degrees::numerical_value(l).get(), new_float(1.0).get());
}

// Top included in bottom: a program without any solution.
void post_contradiction(P self) {
  Ref e = milp::expression(1.0);
  milp::eq(milp::of(self).get(), e, degrees::numeric(0.0));
}

// What the Lukasiewicz and Goedel rules share; `other_degree` handles C isA D with a degree
// other than numeric one.
template <class F>
void solve_t_norm_gci(P self, P ind, P c, P d, P l, F&& other_degree) {
  if (concepts::type_is(c, n::TOP)) {
    if (concepts::type_is(d, n::BOTTOM)) {
      post_contradiction(self);
    } else {
      add_assertion(self, ind, d, l);
    }
    return;
  }
  Ref not_c = concepts::complement(c);
  if (concepts::type_is(d, n::BOTTOM)) {
    add_assertion(self, ind, not_c.get(), l);
    return;
  }
  const auto x = assert_parts(self, ind, not_c.get(), d);
  if (is_numeric_one(l)) {
    core::raise_counter(self, n::old_01_variables, 1);
    post_full_inclusion(self, x);
  } else {
    other_degree(x);
  }
}

}  // namespace

Ref solve_gci_1(P self, P ind, P gci) {
  if (is_modified_concrete(call_method(gci, n::get_subsumed).get())) return {};
  if (is_modified_concrete(call_method(gci, n::get_subsumer).get())) return {};
  Ref type = call_method(gci, n::get_type);
  struct Rule {
    PyObject* const* logic;
    PyObject* const* method;
  };
  static const Rule kRules[] = {{&n::LUKASIEWICZ, &n::solve_lukasiewicz_gci},
                                {&n::GOEDEL, &n::solve_goedel_gci},
                                {&n::KLEENE_DIENES, &n::solve_kleene_dienes_gci},
                                {&n::ZADEH, &n::solve_zadeh_gci}};
  for (const Rule& rule : kRules) {
    if (equal(type.get(), global_attr(n::LogicOperatorType, *rule.logic).get())) {
      call_method(self, *rule.method, ind, gci);
      break;
    }
  }
  return {};
}

Ref solve_gci_2(P self, P ind) {
  for_each(getattr(self, n::t_G).get(), [&](P gci) { call_method(self, n::solve_gci, ind, gci); });
  return {};
}

Ref solve_lukasiewicz_gci(P self, P ind, P gci) {
  Ref c = call_method(gci, n::get_subsumed);
  Ref d = call_method(gci, n::get_subsumer);
  Ref l = call_method(gci, n::get_degree);
  trace_subsumption(d.get(), "l-subsumes", c.get(), l.get());
  solve_t_norm_gci(self, ind, c.get(), d.get(), l.get(), [&](const std::pair<Ref, Ref>& x) {
    core::raise_counter(self, n::old_01_variables, 2);
    Ref e = milp::expression_of_terms(milp::term(1.0, x.first), milp::term(1.0, x.second));
    milp::ge(milp::of(self).get(), e, l);
  });
  banner("GCI completed");
  return {};
}

Ref solve_goedel_gci(P self, P ind, P gci) {
  Ref c = call_method(gci, n::get_subsumed);
  Ref d = call_method(gci, n::get_subsumer);
  banner("Applying GCI");
  if (util::debug_print()) {
    Ref l = call_method(gci, n::get_degree);
    util::debug(util::text("%S g-subsumes %S >= %S", d.get(), c.get(), l.get()).get());
  }
  Ref l = call_method(gci, n::get_degree);
  auto implication = [&] {
    Ref c_impl_d = call(global_attr(n::ImpliesConcept, n::goedel_implies).get(), c, d);
    add_assertion(self, ind, c_impl_d.get(), l.get());
  };
  // C ->G bottom is 1 where C is 0 and 0 elsewhere: below degree 1 too it asks C = 0, which
  // not C >= l (the t-norm's reading) does not
  if (concepts::type_is(d.get(), n::BOTTOM) && !concepts::type_is(c.get(), n::TOP) &&
      !is_numeric_one(l.get())) {
    implication();
  } else {
    solve_t_norm_gci(self, ind, c.get(), d.get(), l.get(),
                     [&](const std::pair<Ref, Ref>&) { implication(); });
  }
  banner("GCI completed");
  return {};
}

// No variable, constraint or counter: the implication concept carries the inclusion.
Ref solve_kleene_dienes_gci(P self, P ind, P gci) {
  Ref c = call_method(gci, n::get_subsumed);
  Ref d = call_method(gci, n::get_subsumer);
  Ref c_impl_d = call(global_attr(n::ImpliesConcept, n::kleene_dienes_implies).get(), c, d);
  banner("Applying GCI");
  if (util::debug_print()) {
    Ref l = call_method(gci, n::get_degree);
    util::debug(util::text("%S kd-subsumes %S >= %S", d.get(), c.get(), l.get()).get());
  }
  if (concepts::type_is(c.get(), n::TOP)) {
    add_assertion(self, ind, d.get(), call_method(gci, n::get_degree).get());
  } else {
    add_assertion(self, ind, c_impl_d.get(), call_method(gci, n::get_degree).get());
  }
  banner("GCI completed");
  return {};
}

// The degree of the inclusion plays no part.
Ref solve_zadeh_gci(P self, P ind, P gci) {
  Ref c = call_method(gci, n::get_subsumed);
  Ref d = call_method(gci, n::get_subsumer);
  trace_subsumption(d.get(), "z-subsumes", c.get(), nullptr);
  if (concepts::type_is(c.get(), n::TOP)) {
    add_assertion(self, ind, d.get(), degrees::numeric(1.0).get());
  } else {
    core::raise_counter(self, n::old_01_variables, 1);
    Ref not_c = concepts::complement(c.get());
    post_full_inclusion(self, assert_parts(self, ind, not_c.get(), d.get()));
  }
  banner("GCI completed");
  return {};
}

}  // namespace kb::reasoning
