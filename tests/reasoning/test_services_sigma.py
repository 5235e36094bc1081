"""Sigma counts: the fuzzy number of an individual's C-successors through a role, checked through
the least and greatest counts that the program allows."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.sigma_count import SigmaCount
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.constants import FuzzyLogic, VariableType

C = AtomicConcept("C")


def d(x):
    return DegreeNumeric.get_degree(x)


def optimum(kb, coefficient, variable):
    solution = kb.milp.optimize(Expression(Term(coefficient, variable)))
    assert solution.is_consistent_kb()
    return coefficient * solution.get_solution()


@pytest.fixture
def counts(kb):
    """a -r-> b (1.0) and a -r-> c (0.7), b and c in C to at least 0.4, e in C but no
    r-successor of a; b also registered under a second name. Two counts of a's C-successors:
    over the named individuals, and over e alone."""
    a, b, c, e = (kb.get_individual(n) for n in "abce")
    kb.add_relation(a, "r", b, d(1.0))
    kb.add_relation(a, "r", c, d(0.7))
    for ind, degree in ((b, 0.4), (c, 0.4), (e, 1.0)):
        kb.milp.add_new_constraint(Assertion(ind, C, d(degree)))
    kb.individuals["b2"] = b
    named = kb.milp.get_new_variable(VariableType.CONTINUOUS)
    none = kb.milp.get_new_variable(VariableType.CONTINUOUS)
    kb.milp.add_cardinality_list(SigmaCount(named, a, kb.get_named_individuals(), "r", C))
    kb.milp.add_cardinality_list(SigmaCount(none, a, [e], "r", C))
    return kb, named, none


@pytest.mark.parametrize(
    "logic, least, greatest",
    [
        # b: max(0, 0.4 + 1 - 1) = 0.4, c: max(0, 0.4 + 0.7 - 1) = 0.1; at most 1 + 1
        (FuzzyLogic.LUKASIEWICZ, 0.5, 2.0),
        # b: min(0.4, 1) = 0.4, c: min(0.4, 0.7) = 0.4
        (FuzzyLogic.ZADEH, 0.8, 2.0),
        (FuzzyLogic.CLASSICAL, 0.8, 2.0),
    ],
)
def test_count_of_successors(counts, logic, least, greatest):
    # b stands twice among the named individuals but is one successor
    kb, named, none = counts
    kb.set_logic(logic)
    kb.solve_cardinality_list()
    assert optimum(kb, 1.0, named) == pytest.approx(least)
    assert optimum(kb, -1.0, named) == pytest.approx(greatest)
    # no r-successor among the candidates: the count is 0, not left free
    assert optimum(kb, 1.0, none) == pytest.approx(0.0)
    assert optimum(kb, -1.0, none) == pytest.approx(0.0)
