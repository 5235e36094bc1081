// Sigma counts: the count of i1's C-successors through r is the sum, over the candidates that
// are r-successors of i1, of the conjunction of the edge's degree with the successor's degree
// in C. Encoded once every individual and relation exists.
#include <algorithm>
#include <vector>

#include "core/core.hpp"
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
    Ref i1 = core::registered(individuals.get(), call_method(sc, n::get_individual).get());
    Ref candidates = new_list();
    for_each(call_method(sc, n::get_individuals).get(), [&](P candidate) {
      list_append(candidates.get(), core::registered(individuals.get(), candidate).get());
    });
    Ref r = call_method(sc, n::get_role);
    Ref c = call_method(sc, n::get_concept);
    call_method(self, n::_KnowledgeBase__solve_cardinality, x_sigma, i1, candidates, r, c);
  });
  return {};
}

// An individual that stands in the candidates more than once (as after a merge, under each of
// its names) is one successor and is counted once. An individual that another one is as far as
// the edges of a functional role are up (a created filler met by a named one through a
// has-value, say) has the other's edges there too, on either side of an edge: a candidate
// counts with the largest conjunction over the edges from i1 or such an individual of i1 to
// the candidate or such an individual of the candidate, each taken only where the
// identifications it goes through hold (x(g is i1) = 1), with the candidate's degree in C.
Ref solve_cardinality(P self, P x_sigma, P i1, P O, P r, P C) {
  Ref xw_in_Ci = new_list();
  Ref m = milp::of(self);
  // an individual with the binary of its identification; none for the individual itself
  using Alias = std::pair<Ref, Ref>;
  auto aliases = [&](P ind) {
    std::vector<Alias> out;
    out.emplace_back(Ref::borrow(ind), Ref());
    for (auto& partner : identified_partners(self, ind)) out.push_back(std::move(partner));
    return out;
  };
  const std::vector<Alias> subjects = aliases(i1);
  std::vector<Ref> counted;
  for_each(O, [&](P i2) {
    if (std::ranges::any_of(counted, [&](const Ref& c) { return c.get() == i2; })) return;
    Ref terms = new_list();
    Ref xw_in_C = milp::get_variable(m.get(), i2, C);
    for (const Alias& to : aliases(i2)) {
      for (const Alias& from : subjects) {
        P f = from.first.get();
        P t = to.first.get();
        if (!truth(call_method(m.get(), n::exists_variable, f, t, r).get())) continue;
        Ref x_ass = milp::get_variable(m.get(), f, t, r);
        Ref x_and = milp::get_new_variable(m.get(), n::SEMI_CONTINUOUS);
        call(global_attr(conjunction_solver(), n::and_equation).get(), x_and, xw_in_C, x_ass, m);
        Ref gates = new_list();
        for (P z : {from.second.get(), to.second.get()}) {
          if (z) list_append(gates.get(), z);
        }
        if (size(gates.get()) > 0) {
          list_append(gates.get(), x_and.get());
          Ref where_held = milp::get_new_variable(m.get(), n::SEMI_CONTINUOUS);
          call(global_attr(n::ZadehSolver, n::and_equation).get(), gates, where_held, m);
          x_and = std::move(where_held);
        }
        list_append(terms.get(), x_and.get());
      }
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
