// Tableau rules: what each kind of concept assertion adds to the program and to the ABox.
// Every body takes the knowledge base first and the visited assertion after it.
#pragma once

#include "core/counters.hpp"
#include "interfaces/concepts.hpp"
#include "interfaces/degrees.hpp"
#include "interfaces/logic.hpp"
#include "interfaces/milp.hpp"
#include "interfaces/util.hpp"
#include "runtime/containers.hpp"
#include "runtime/function.hpp"
#include "runtime/ops.hpp"

namespace kb::rules {

using P = PyObject*;

// Atomic concepts and lazy unfolding
Ref rule_atomic(P self, P ass);
Ref rule_lazy_unfolding(P self, P ass);
Ref rule_complemented_atomic(P self, P ass);
Ref rule_complemented_lazy_unfolding(P self, P ass);
// The texts of the entries of each name's lazily unfolded axioms: name -> set of texts.
Ref unfolding_entries(P self);
// Lets go of what the unfolding kept of the synonym map: define_synonym changed it.
void synonyms_changed() noexcept;
// The entries of the axioms of the atomic concept `c` (`negated`: of the one `c` is the
// complement of) that `before` (as unfolding_entries gave it) does not hold, unfolded on `ind`,
// and the exclusions of its disjoint names not posted for `ind` yet (`grown`: the names with new
// entries).
void unfold_added_entries(P self, P ind, P c, bool negated, P before, P grown);

// Conjunction and disjunction
Ref rule_and(P self, P ass);
Ref rule_or(P self, P ass);
Ref rule_goedel_and(P self, P ass);
Ref rule_goedel_or(P self, P ass);
Ref rule_lukasiewicz_and(P self, P ass);
Ref rule_lukasiewicz_or(P self, P ass);

// Top, bottom and self
Ref rule_top(P self, P ass);
Ref rule_bottom(P self, P ass);
Ref rule_self(P self, P ass);
Ref rule_complemented_self(P self, P ass);

// Existential, universal and has-value restrictions
Ref rule_some(P self, P ass);
Ref rule_has_value(P self, P ass);
Ref rule_all(P self, P ass);
Ref rule_complemented_has_value(P self, P ass);

// Nominals
Ref add_labels_with_nodes(P self, P node, P ind_name);
Ref rule_ass_nom(P self, P a, P c, P v);
Ref rule_n2(P self);
Ref rule_n3(P self);

// <Namespace>.<name>, read from the module at every call: LukasiewiczSolver.solve_and, ...
inline Ref static_of(P space, P name) {
  return global_attr(space, name);
}

// x(key...) in the knowledge base's program.
template <class... K>
Ref x(P self, const K&... key) {
  return milp::get_variable(milp::of(self).get(), key...);
}

// self.add_assertion(ind, c, DegreeVariable.get_degree(var))
inline void assert_with_variable(P self, P ind, P c, const Ref& var) {
  call_method(self, n::add_assertion, ind, c, degrees::of_variable(var));
}

}  // namespace kb::rules

namespace kb::rules {

// Implications
Ref rule_goedel_implication(P self, P ass);
Ref rule_zadeh_implication(P self, P ass);
Ref rule_complemented_goedel_implication(P self, P ass);
Ref rule_complemented_zadeh_implication(P self, P ass);

// Concrete, fuzzy-number and modified concepts
Ref compute_variables_old_calculus(P self, P fcc);
Ref rule_concrete(P self, P ass);
Ref rule_complemented_concrete(P self, P ass);
Ref rule_fuzzy_number(P self, P ass);
Ref rule_complemented_fuzzy_number(P self, P ass);
Ref rule_modified(P self, P ass);
Ref rule_complemented_modified(P self, P ass);

// Rough approximations
Ref rule_upper_approximation(P self, P ass);
Ref rule_lower_approximation(P self, P ass);
Ref rule_tight_upper_approximation(P self, P ass);
Ref rule_tight_lower_approximation(P self, P ass);
Ref rule_loose_upper_approximation(P self, P ass);
Ref rule_loose_lower_approximation(P self, P ass);

}  // namespace kb::rules
