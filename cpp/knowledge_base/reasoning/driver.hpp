// The reasoning driver: the main loop over the ABox of a prepared knowledge base, the deferred
// expansion of existential assertions into new individuals, and the final solve.
#pragma once

#include <utility>
#include <vector>

#include "interfaces/util.hpp"
#include "runtime/containers.hpp"
#include "runtime/function.hpp"
#include "runtime/ops.hpp"

namespace kb::reasoning::driver {

using P = PyObject*;

// The main loop
Ref solve_abox(P self);
Ref solve_assertions(P self);

// Hands an assertion to what expands it, by the type of its concept. False when the assertion
// was queued for existential expansion, so that its visit ends without being completed.
bool dispatch(P self, P ass, P ci, P c_type);

// Existential expansion and new individuals
Ref solve_one_exist_assertion(P self);
Ref get_new_individual_1(P self);
Ref get_new_individual_2(P self, P parent, P f_name);
Ref get_new_individual_common_code(P self, P parent, P f_name);
Ref get_new_concrete_individual(P self, P parent, P f_name);
Ref check_trans_role_applied(P self, P rel, P restrict);

// Solving
Ref optimize(P self, P e);

// Whether the program `m` has a solution near `solution` (consistent, for the objective `e`) with
// the same values for e's variables in which x <= y for each pair of `ties` (variable names, y
// null for 0):
// looked for by moving one column at a time from the solver's values, which take the values
// found. False where none is found (which says nothing of whether there is one), or where the
// program's rows are not all in its store between solves.
bool supported_nearby(P m, P solution, P e, const std::vector<std::pair<Ref, Ref>>& ties);

using util::banner;

// map[key] = map.get(key, []) + [item], as a new list.
inline void park(P map, P key, P item) {
  Ref stored = get_or_none(map, key);
  Ref parked = is_none(stored) ? new_list() : check(PySequence_List(stored.get()));
  list_append(parked.get(), item);
  set_item(map, key, parked.get());
}

}  // namespace kb::reasoning::driver
