// Sigma counts: the count of i1's C-successors through r is the sum, over the candidates that
// are r-successors of i1, of the conjunction of the edge's degree with the successor's degree
// in C. Encoded once every individual and relation exists.
#include <algorithm>
#include <vector>

#include "individuals/individuals.hpp"
#include "interfaces/degrees.hpp"
#include "interfaces/logic.hpp"
#include "interfaces/milp.hpp"
#include "reasoning/services.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::reasoning {

namespace {

// The solver whose conjunction the logic uses: Lukasiewicz, else the minimum.
P conjunction_solver() {
  return logic_is(n::LUKASIEWICZ) ? n::LukasiewiczSolver : n::ZadehSolver;
}

}  // namespace

Ref solve_cardinality_list(P self) {
  Ref m = milp::of(self);
  Ref individuals = getattr(self, n::individuals);
  for_each(getattr(m.get(), n::cardinalities).get(), [&](P sc) {
    Ref x_sigma = call_method(sc, n::get_variable);
    Ref i1 = individuals::registered(individuals.get(), call_method(sc, n::get_individual).get());
    Ref candidates = new_list();
    for_each(call_method(sc, n::get_individuals).get(), [&](P candidate) {
      list_append(candidates.get(), individuals::registered(individuals.get(), candidate).get());
    });
    Ref r = call_method(sc, n::get_role);
    Ref c = call_method(sc, n::get_concept);
    call_method(self, n::_KnowledgeBase__solve_cardinality, x_sigma, i1, candidates, r, c);
  });
  return {};
}

// An individual that stands in the candidates more than once (as after a merge, under each of
// its names) is one successor and is counted once. An individual that i1 is as far as the edges
// of a functional role are up (a created filler met by a named one through a has-value, say)
// has its edges there too: a candidate counts with the larger of i1's conjunction and each such
// individual's, the latter taken only where x(g is i1) is 1.
Ref solve_cardinality(P self, P x_sigma, P i1, P O, P r, P C) {
  Ref xw_in_Ci = new_list();
  Ref m = milp::of(self);
  const auto partners = identified_with(self, i1);
  // x(from, i2):r conjoined with x(i2:C); empty where from has no such edge
  auto conjunction = [&](P from, P i2) -> Ref {
    if (!truth(call_method(m.get(), n::exists_variable, from, i2, r).get())) return {};
    Ref x_ass = milp::get_variable(m.get(), from, i2, r);
    Ref xw_in_C = milp::get_variable(m.get(), i2, C);
    Ref x_and = milp::get_new_variable(m.get(), n::SEMI_CONTINUOUS);
    call(global_attr(conjunction_solver(), n::and_equation).get(), x_and, xw_in_C, x_ass, m);
    return x_and;
  };
  std::vector<Ref> counted;
  for_each(O, [&](P i2) {
    if (std::ranges::any_of(counted, [&](const Ref& c) { return c.get() == i2; })) return;
    Ref terms = new_list();
    if (Ref own = conjunction(i1, i2)) list_append(terms.get(), own.get());
    for (const auto& [g, z] : partners) {
      Ref theirs = conjunction(g.get(), i2);
      if (!theirs) continue;
      Ref where_one = milp::get_new_variable(m.get(), n::SEMI_CONTINUOUS);
      call(global_attr(n::ZadehSolver, n::and_equation).get(), where_one, theirs, z, m);
      list_append(terms.get(), where_one.get());
    }
    if (size(terms.get()) == 0) return;
    counted.push_back(Ref::borrow(i2));
    if (size(terms.get()) == 1) {
      list_append(xw_in_Ci.get(), item_at(terms.get(), 0).get());
      return;
    }
    Ref x_or = milp::get_new_variable(m.get(), n::SEMI_CONTINUOUS);
    call(global_attr(n::ZadehSolver, n::or_equation).get(), terms, x_or, m);
    list_append(xw_in_Ci.get(), x_or.get());
  });
  call_method(self, n::_KnowledgeBase__add_sigma_count_equation, x_sigma, xw_in_Ci);
  return {};
}

// x_sigma = the sum of the conjunctions; with no successor the empty sum makes it 0.
Ref add_sigma_count_equation(P self, P x_sigma, P xw_in_Ci) {
  Ref terms = new_list();
  for_each(xw_in_Ci, [&](P x) { list_append(terms.get(), milp::term(1.0, x).get()); });
  Ref args = check(PySequence_Tuple(terms.get()));
  Ref sum = check(PyObject_Call(global(n::Expression).get(), args.get(), nullptr));
  milp::eq(milp::of(self).get(), sum, degrees::of_variable(x_sigma));
  return {};
}

}  // namespace kb::reasoning
