"""Domain and range axioms applied to role assertions, checked through the least degrees that the
program allows."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.negated_nominal import NegatedNominal
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.constants import FuzzyLogic

C, D = AtomicConcept("C"), AtomicConcept("D")


def least(kb, variable):
    solution = kb.milp.optimize(variable)
    assert solution.is_consistent_kb()
    return solution.get_solution()


def queued(kb):
    return [(str(a.get_individual()), str(a.get_concept())) for a in kb.assertions]


@pytest.fixture
def edge(kb):
    """(a, b):r of degree 0.8, r included in s with degree 0.6 and in t with degree 0."""
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.add_relation(a, "r", b, DegreeNumeric.get_degree(0.8))
    kb.roles_with_all_parents = {"r": {"s": 0.6, "t": 0.0}}
    return kb, a, b


@pytest.mark.parametrize(
    "logic, role, expected",
    [
        (FuzzyLogic.LUKASIEWICZ, "r", 0.8),  # x(a:C) >= x(a,b:r) >= 0.8
        (FuzzyLogic.LUKASIEWICZ, "s", 0.4),  # >= 0.8 + 0.6 - 1
        (FuzzyLogic.ZADEH, "r", 0.8),  # >= min(0.8, 1)
        (FuzzyLogic.ZADEH, "s", 0.6),  # >= min(0.8, 0.6)
        (FuzzyLogic.CLASSICAL, "s", 0.6),  # the minimum as under Zadeh
    ],
)
def test_domain_and_range_degrees(edge, logic, role, expected):
    kb, a, b = edge
    kb.set_logic(logic)
    kb.domain_restrictions = {role: {C}}
    kb.range_restrictions = {role: {D}}
    kb.solve_domain_and_range_axioms()
    assert queued(kb) == [("a", "C"), ("b", "D")]
    assert kb.assertions[0].get_lower_limit().get_variable() == kb.milp.get_variable(a, C)
    assert least(kb, kb.milp.get_variable(a, C)) == pytest.approx(expected)
    assert least(kb, kb.milp.get_variable(b, D)) == pytest.approx(expected)


@pytest.mark.parametrize("role", ["t", "u"])
def test_roles_that_do_not_include_the_edge(edge, role):
    kb, _, _ = edge
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.domain_restrictions = {role: {C}}
    kb.range_restrictions = {role: {D}}
    posted = len(kb.milp.constraints)
    kb.solve_domain_and_range_axioms()
    assert queued(kb) == [] and len(kb.milp.constraints) == posted


def test_negated_nominal_range(edge):
    kb, _, _ = edge
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.range_restrictions = {"r": {NegatedNominal("o")}}
    kb.solve_domain_and_range_axioms()
    assert queued(kb) == []
    # b's degree in not {o} is at least x(a,b:r) >= 0.8; it is 1 - x(b is o) with x(b is o)
    # 0 or 1, so b cannot be o: the greatest x(b is o) is 0
    b_is_o = kb.milp.get_nominal_variable("b", "o")
    assert least(kb, Expression(Term(-1.0, b_is_o))) == pytest.approx(0.0)


def test_indirectly_blocked_individuals_receive_nothing(kb, kbm, monkeypatch):
    asked = []

    def is_indirectly_blocked(ind, kb):
        asked.append(str(ind))
        return str(ind) == "i1"

    monkeypatch.setattr(
        kbm.CreatedIndividualHandler, "is_indirectly_blocked", staticmethod(is_indirectly_blocked)
    )
    root = kb.get_individual("a")
    i1, i2 = CreatedIndividual("i1", root, "r"), CreatedIndividual("i2", root, "r")
    kb.add_individual("i1", i1)
    rel = kb.add_relation(i1, "r", i2, DegreeNumeric.get_degree(1.0))
    kb.set_logic(FuzzyLogic.ZADEH)
    kb.domain_restrictions = {"r": {C}}
    kb.range_restrictions = {"r": {D}}
    kb.rule_domain_lazy_unfolding("r", rel)
    kb.rule_range_lazy_unfolding("r", rel)
    assert asked == ["i1", "i2"]
    assert queued(kb) == [("i2", "D")]
