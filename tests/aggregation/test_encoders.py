"""Aggregation concepts encoded into the program: the degree of the assertion's own variable,
with the member degrees fixed, is read off the optimum (largest and smallest value)."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.choquet_integral import ChoquetIntegral
from quorvant.vellix.concept.owa_concept import OwaConcept
from quorvant.vellix.concept.quasi_sugeno_integral import QsugenoIntegral
from quorvant.vellix.concept.sugeno_integral import SugenoIntegral
from quorvant.vellix.concept.weighted_max_concept import WeightedMaxConcept
from quorvant.vellix.concept.weighted_min_concept import WeightedMinConcept
from quorvant.vellix.concept.weighted_sum_concept import WeightedSumConcept
from quorvant.vellix.concept.weighted_sum_zero_concept import WeightedSumZeroConcept
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import InequalityType

A, B, C = (AtomicConcept(n) for n in "ABC")


def fix(kb, a, degrees):
    for concept, value in zip((A, B, C), degrees):
        x = kb.milp.get_variable(a, concept)
        kb.milp.add_new_constraint(Expression(-value, Term(1.0, x)), InequalityType.EQUAL)


def extremes(kb, a, concept):
    """(smallest, largest) value that x(a:concept) can take."""
    x = kb.milp.get_variable(a, concept)
    low = kb.milp.optimize(Expression(0.0, Term(1.0, x))).get_solution()
    high = -kb.milp.optimize(Expression(0.0, Term(-1.0, x))).get_solution()
    return low, high


EXACT = [
    # 0.3 * 1.0 + 0.7 * 0.5
    (WeightedSumConcept([0.3, 0.7], [A, B]), (1.0, 0.5), 0.65),
    # max(min(1.0, 0.4), min(0.2, 1.0))
    (WeightedMaxConcept([0.4, 1.0], [A, B]), (1.0, 0.2), 0.4),
    # min(max(1.0, 0.6), max(0.2, 0.0))
    (WeightedMinConcept([0.4, 1.0], [A, B]), (1.0, 0.2), 0.2),
    # sorted (0.9, 0.5): 0.3 * 0.9 + (1.0 - 0.3) * 0.5
    (ChoquetIntegral([0.3, 1.0], [A, B]), (0.5, 0.9), 0.62),
    # sorted (0.6, 0.2): 0.7 * 0.6 + 0.3 * 0.2
    (OwaConcept([0.7, 0.3], [A, B]), (0.2, 0.6), 0.48),
    # equal steps summing to 1, sorted (0.9, 0.6, 0.3): 0.45 + 0.2 + 0.05
    (OwaConcept([1 / 2, 1 / 3, 1 / 6], [A, B, C]), (0.3, 0.9, 0.6), 0.7),
    # every member positive: 0.5 * 0.4 + 0.5 * 0.8
    (WeightedSumZeroConcept([0.5, 0.5], [A, B]), (0.4, 0.8), 0.6),
    # one member at 0
    (WeightedSumZeroConcept([0.5, 0.5], [A, B]), (0.0, 0.8), 0.0),
]


@pytest.mark.parametrize("optimizations", [0, 1])
@pytest.mark.parametrize("concept, degrees, expected", EXACT)
def test_positive_degree(kb, monkeypatch, optimizations, concept, degrees, expected):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    a = kb.get_individual("a")
    kb.solve_concept_assertion(a, concept)
    fix(kb, a, degrees)
    assert extremes(kb, a, concept) == pytest.approx((expected, expected), abs=1e-6)
    # every member asserted with its own variable
    assert [ass.get_concept() for ass in kb.assertions] == list(concept.concepts)


@pytest.mark.parametrize("concept, degrees, expected", EXACT)
def test_complement_degree(kb, concept, degrees, expected):
    a = kb.get_individual("a")
    kb.solve_concept_complemented_assertion(a, None, -concept)
    fix(kb, a, degrees)
    # one minus the aggregated value, and the concept itself tied to it
    assert extremes(kb, a, -concept) == pytest.approx((1 - expected,) * 2, abs=1e-6)
    assert extremes(kb, a, concept) == pytest.approx((expected, expected), abs=1e-6)
    assert [ass.get_concept() for ass in kb.assertions] == [-c for c in concept.concepts]


@pytest.mark.parametrize(
    "cls, bound",
    [
        # sorted (0.9, 0.4), weights carried (0.3, 0.6), measure (0.3, 0.9):
        # max(min(0.9, 0.3), min(0.4, 0.9)) = 0.4
        (SugenoIntegral, 0.4),
        # max(0.9 + 0.3 - 1, 0.4 + 0.9 - 1) = 0.3
        (QsugenoIntegral, 0.3),
    ],
)
def test_sugeno_bounds(kb, cls, bound):
    integral = cls([0.3, 0.6], [A, B])
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.solve_concept_assertion(a, integral)
    fix(kb, a, (0.9, 0.4))
    assert extremes(kb, a, integral)[1] == pytest.approx(bound, abs=1e-6)
    # the complement can reach at most one minus the integral's value
    kb.solve_concept_complemented_assertion(b, None, -integral)
    fix(kb, b, (0.9, 0.4))
    assert extremes(kb, b, -integral)[1] == pytest.approx(1 - bound, abs=1e-6)


def test_unmatched_classes_raise_value_error(kb):
    a = kb.get_individual("a")
    with pytest.raises(ValueError):
        kb.solve_concept_assertion(a, A)
    with pytest.raises(ValueError):
        kb.solve_concept_complemented_assertion(a, None, -A)
    with pytest.raises(ValueError):
        kb.solve_modifier_assertion(a, A, object())
    assert not kb.milp.constraints


def test_complemented_encoder_checks_its_operand(kb):
    a = kb.get_individual("a")
    with pytest.raises(AssertionError):
        kb.solve_choquet_integral_complemented_assertion(a, -SugenoIntegral([1.0], [A]))
    assert not kb.milp.constraints and not kb.assertions
