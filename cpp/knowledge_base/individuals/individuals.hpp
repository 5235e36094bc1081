// Individuals: role assertions with their program constraints, the restrictions stored on an
// individual, and the bookkeeping of created individuals (role successors, representatives).
// The handlers are static namespaces: every body takes the knowledge base last.
#pragma once

#include <utility>
#include <vector>

#include "interfaces/milp.hpp"
#include "runtime/containers.hpp"
#include "runtime/function.hpp"
#include "runtime/ops.hpp"

namespace kb::individuals {

using P = PyObject*;

// Role assertions
Ref add_relation(P ind, P role_name, P b, P degree, P kb);
Ref solve_not_self_rule(P ind, P role_name, P kb);
Ref solve_relation_restriction(P rel, P restrict, P kb);
// Whether the individuals named a_name and b_name carry each other's name in the knowledge
// base's nodes, as an identification leaves them.
bool identified(P kb, P a_name, P b_name);
// The edge `rel` of ind to an individual identified with it, as a loop denied by ind's
// not-self restriction of the edge's role; deny_loops_to_partners takes every such edge of ind.
void deny_loop_to_partner(P ind, P rel, P kb);
void deny_loops_to_partners(P ind, P role_name, P kb);
// The name of the logic's solver class (LukasiewiczSolver, ZadehSolver, ClassicalSolver), asking
// the logic afresh before each comparison; null for none.
P solver_of_logic(P kb);

// Restrictions
Ref add_restriction_1(P ind, P role_name, P c, P degree, P kb);
Ref add_restriction_2(P ind, P role_name, P ind_name, P degree, P kb);
Ref common_part_add_restriction(P ind, P role_name, P restrict, P kb);
Ref add_not_self_restriction(P ind, P role, P kb);

// Concept assertions, a method of the knowledge base (instance first)
Ref add_assertion_1(P self, P new_ass);

// Created individuals
Ref update_role_successors(P name, P role_name, P kb);
Ref get_representative(P current_individual, P type, P f_name, P f, P kb);
// The name last listed among the successors of the role, taken off a new list (a reader that
// took the old one keeps its contents).
void drop_successor(P self, P role, P name);

// What the knowledge base counts before an individual is created, so that a creation cut short
// by any exception leaves nothing of the individual behind.
struct BeforeNewIndividual {
  explicit BeforeNewIndividual(P self);
  Ref count;
  Ref max_depth;
  Ref num_assertions;
  Py_ssize_t assertions;
  Py_ssize_t trans_role_rules;
};

// Takes back the individual b made since `before` (through `role`, from `subject` when given):
// its registration, the counters, its place among the role's successors, the assertions queued
// about it, its entries in the index of concepts, the edges of `subject` to it and the records of
// propagations along its edges. Its name is free again, so that the rule run again makes the same
// individual under the same name; what the program learnt of that name holds of it again. An
// individual merged into another one meanwhile is left as it is.
void take_back_new_individual(P self, P b, P role, const BeforeNewIndividual& before, P subject);

// Blocks checked against a solution (a Solution of the knowledge base's program). any_block says
// whether a created individual is blocked; blocks_carried says whether the solution carries every
// block as it stands; check_blocks
// gives the blocked individuals the model keeps whose block the solution carries with no blocker
// the blocking type admits (a block carried by another blocker than its own is moved to it),
// and, where any fails, the names of the blocked individuals the model keeps, whose blocks a
// solution is to carry; block_ties gives the pairs of variables (their names, the second null
// for 0) that the blocks of the named individuals (of every blocked individual where `tied` is
// null) hold in order, lower first, in the form `solution` suggests (a blocked individual
// needing a copy of its blocker's subtree or none; one `solution` does not carry as a leaf, or
// with a copy where `copy_failing`), and post_block_ties posts those blocks as
// rows that leave either form to the solver; withdraw_blocks withdraws blocks for good;
// block_withdrawn says whether x's was; identity_declined whether a block of x by the individual
// it is identified with was moved to another blocker, which x then keeps.
struct BlockCheck {
  std::vector<Ref> failing;
  Ref tied;
};
bool any_block(P kb);
bool blocks_carried(P kb, P solution);
BlockCheck check_blocks(P kb, P solution);
std::vector<std::pair<Ref, Ref>> block_ties(P kb, P tied, P solution, bool copy_failing);
void post_block_ties(P kb, P tied, std::vector<std::pair<Ref, Ref>>* given_up = nullptr);
void withdraw_blocks(P kb, const std::vector<Ref>& blocked);
bool block_withdrawn(P x, P kb);
bool identity_declined(P x, P kb);
// The kind of the mark (g, w, role) on an edge of g that an identity handed over to g
// (reasoning/merge.cpp, hand_over_edges): a partner's edge to its own creator w.
Ref handed_edge_mark();

// The list stored under `role` in one of an individual's maps, or a new empty list.
inline Ref list_of(P map, P role) {
  Ref found = get_or_none(map, role);
  return is_none(found) ? new_list() : std::move(found);
}

// IndividualHandler.<name>, read from the module at every call.
template <class... A>
Ref call_handler(P name, const A&... a) {
  return call(global_attr(n::IndividualHandler, name).get(), a...);
}

}  // namespace kb::individuals
