"""Instance questions: the least and the greatest degree to which an individual belongs to a
concept, given a filled knowledge base.

Each question is asked on a deep copy, so the knowledge base itself stays unsolved and can be
asked again: a `clone` shares its elements (assertions, concepts, axioms) with the source, a deep
copy keeps every link inside the copy. The degree is a fresh program variable q: for the greatest degree, a : C >= q holds and
q is maximised; for the least degree, a : not C >= q holds and the answer is 1 minus the
greatest such q. An inconsistent knowledge base has no degree: the questions then return the
inconsistent solution itself (or let the inconsistency exception through), never a number.

An individual that the knowledge base does not hold yet may be one that reasoning creates (i1,
i2, ...): the question about it is added once the ABox is expanded, and the main loop is run
again for that one assertion.
"""

from __future__ import annotations

import copy

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.solution import Solution
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.constants import VariableType


def _greatest_bound(kb, ind_name: str, concept: Concept) -> float | Solution:
    """The greatest q with ind_name : concept >= q, or the inconsistent solution."""
    # copied together, so that what preparing the copy does to its concepts (a string value
    # ranked, say) reaches the question's concept too
    kb, concept = copy.deepcopy((kb, concept))
    q = DegreeVariable.get_degree(kb.milp.get_new_variable(VariableType.SEMI_CONTINUOUS))
    if ind_name in kb.individuals:
        expanded = kb.ABOX_EXPANDED
        kb.add_assertion(kb.get_individual(ind_name), concept, q)
        kb.solve_kb()
        kb.solve_abox()
        if expanded:
            # an expanded ABox is not expanded again: the question is taken up on its own
            kb.solve_assertions()
    else:
        kb.solve_kb()
        kb.solve_abox()
        kb.add_assertion(kb.get_individual(ind_name), concept, q)
        kb.solve_assertions()
    q = q.get_variable()
    solution = kb.optimize(Expression(Term(-1.0, q)))
    if not solution.is_consistent_kb():
        return solution
    return -solution.get_solution()


def greatest_degree(kb, ind_name: str, concept: Concept) -> float | Solution:
    """The greatest degree to which ind_name may belong to concept."""
    return _greatest_bound(kb, ind_name, concept)


def least_degree(kb, ind_name: str, concept: Concept) -> float | Solution:
    """The degree to which ind_name belongs to concept in every model."""
    bound = _greatest_bound(kb, ind_name, -concept)
    if isinstance(bound, Solution):
        return bound
    return 1.0 - bound
