"""Goedel and Zadeh implications and their complements: the parts each rule queues, the counters
it raises and the degree its equation gives the implication, under every logic."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.implies_concept import ImpliesConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.constants import (
    FuzzyLogic,
    InequalityType,
    KnowledgeBaseRules,
)

A, B = AtomicConcept("A"), AtomicConcept("B")
GOEDEL = ImpliesConcept.goedel_implies(A, B)
ZADEH = ImpliesConcept.zadeh_implies(A, B)
R = KnowledgeBaseRules


def pin(milp, var, value):
    milp.add_new_constraint(Expression(Term(1.0, var)), InequalityType.EQUAL, value)


def span(milp, var):
    low = milp.optimize(Expression(Term(1.0, var)))
    high = milp.optimize(Expression(Term(-1.0, var)))
    return round(low.get_solution(), 6) + 0.0, round(-high.get_solution(), 6) + 0.0


def apply(kb, a, concept, complemented):
    c = -concept if complemented else concept
    rule = {
        (GOEDEL, False): kb.rule_goedel_implication,
        (ZADEH, False): kb.rule_zadeh_implication,
        (GOEDEL, True): kb.rule_complemented_goedel_implication,
        (ZADEH, True): kb.rule_complemented_zadeh_implication,
    }[concept, complemented]
    rule(Assertion(a, c, DegreeNumeric.get_degree(0.2)))
    return c


@pytest.mark.parametrize("logic", list(FuzzyLogic), ids=str)
@pytest.mark.parametrize(
    ("concept", "x1", "x2", "degree"),
    [
        (GOEDEL, 0.8, 0.3, 0.3),  # x1 > x2: the consequent's degree
        (GOEDEL, 0.3, 0.8, 1.0),  # x1 <= x2: 1
        (GOEDEL, 0.5, 0.5, 1.0),
        (ZADEH, 0.8, 0.3, 0.0),  # x1 > x2: 0
        (ZADEH, 0.3, 0.8, 1.0),
    ],
    ids=["goedel-falls", "goedel-holds", "goedel-equal", "zadeh-falls", "zadeh-holds"],
)
@pytest.mark.parametrize("complemented", [False, True], ids=["positive", "complement"])
def test_degree_of_the_implication(kb, a, logic, concept, x1, x2, degree, complemented):
    kb.set_logic(logic)
    c = apply(kb, a, concept, complemented)
    pin(kb.milp, kb.milp.get_variable(a, A), x1)
    pin(kb.milp, kb.milp.get_variable(a, B), x2)
    # the complement's degree is 1 minus the implication's
    expected = 1.0 - degree if complemented else degree
    assert span(kb.milp, kb.milp.get_variable(a, c)) == (expected, expected)


@pytest.mark.parametrize("concept", [GOEDEL, ZADEH], ids=str)
@pytest.mark.parametrize(
    ("complemented", "parts"),
    [(False, (-A, B)), (True, (A, -B))],
    ids=["positive", "complement"],
)
def test_queues_two_parts_with_their_own_variables(kb, a, added, concept, complemented, parts):
    apply(kb, a, concept, complemented)
    expected = [("a", str(p), str(kb.milp.get_variable(a, p))) for p in parts]
    assert added() == expected


@pytest.mark.parametrize(
    ("concept", "complemented", "rule"),
    [
        (GOEDEL, False, R.RULE_GOEDEL_IMPLIES),
        (ZADEH, False, R.RULE_ZADEH_IMPLIES),
        (GOEDEL, True, R.RULE_NOT_GOEDEL_IMPLIES),
        (ZADEH, True, R.RULE_NOT_ZADEH_IMPLIES),
    ],
)
def test_counters(kb, a, concept, complemented, rule):
    apply(kb, a, concept, complemented)
    assert kb.rules_applied[rule] == 1
    assert sum(kb.rules_applied.values()) == 1
    assert (kb.old_01_variables, kb.old_binary_variables) == (2, 1)


def test_complemented_implication_bounds_the_implication_from_above(kb, a):
    kb.rule_complemented_goedel_implication(Assertion(a, -GOEDEL, DegreeNumeric.get_degree(0.6)))
    kb.milp.add_new_constraint(Assertion(a, -GOEDEL, DegreeNumeric.get_degree(0.6)))
    # x(not I) >= 0.6 and x(not I) = 1 - x(I)
    assert span(kb.milp, kb.milp.get_variable(a, GOEDEL))[1] == 0.4


def test_gap_below_epsilon_has_no_solution(kb, a):
    from quorvant.vellix.util.config_reader import ConfigReader

    kb.rule_goedel_implication(Assertion(a, GOEDEL, DegreeNumeric.get_degree(0.2)))
    pin(kb.milp, kb.milp.get_variable(a, A), 0.5 + ConfigReader.EPSILON / 2)
    pin(kb.milp, kb.milp.get_variable(a, B), 0.5)
    solution = kb.milp.optimize(Expression(Term(1.0, kb.milp.get_variable(a, GOEDEL))))
    assert not solution.is_consistent_kb()
