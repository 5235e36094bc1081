"""Aggregation concepts encoded into the program: the degree of the assertion's own variable,
with the member degrees fixed, is read off the optimum (largest and smallest value)."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.choquet_integral import ChoquetIntegral
from quorvant.vellix.concept.modified.linearly_modified_concept import LinearlyModifiedConcept
from quorvant.vellix.concept.modified.modified_concept import ModifiedConcept
from quorvant.vellix.concept.modified.triangularly_modified_concept import (
    TriangularlyModifiedConcept,
)
from quorvant.vellix.concept.owa_concept import OwaConcept
from quorvant.vellix.concept.qowa_concept import QowaConcept
from quorvant.vellix.concept.quasi_sugeno_integral import QsugenoIntegral
from quorvant.vellix.concept.sugeno_integral import SugenoIntegral
from quorvant.vellix.concept.weighted_max_concept import WeightedMaxConcept
from quorvant.vellix.concept.weighted_min_concept import WeightedMinConcept
from quorvant.vellix.concept.weighted_sum_concept import WeightedSumConcept
from quorvant.vellix.concept.weighted_sum_zero_concept import WeightedSumZeroConcept
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.modifier.linear_modifier import LinearModifier
from quorvant.vellix.modifier.triangular_modifier import TriangularModifier
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import InequalityType

A, B, C, D = (AtomicConcept(n) for n in "ABCD")


class Quantifier:
    """A quantifier for quantified OWA concepts: only its membership function is read."""

    def __init__(self, q):
        self.get_membership_degree = q

    def __str__(self):
        return "Q"


def fix(kb, a, degrees):
    for concept, value in zip((A, B, C, D), degrees):
        x = kb.milp.get_variable(a, concept)
        kb.milp.add_new_constraint(Expression(-value, Term(1.0, x)), InequalityType.EQUAL)


def extremes(kb, a, concept):
    """(smallest, largest) value that x(a:concept) can take."""
    x = kb.milp.get_variable(a, concept)
    low = kb.milp.optimize(Expression(0.0, Term(1.0, x))).get_solution()
    high = -kb.milp.optimize(Expression(0.0, Term(-1.0, x))).get_solution()
    return low, high


# (concept, member degrees, degree of the concept, exact under the pairwise-minimum encoding)
EXACT = [
    # 0.3 * 1.0 + 0.7 * 0.5
    (WeightedSumConcept([0.3, 0.7], [A, B]), (1.0, 0.5), 0.65, True),
    # 0.18 + 0.12 + 0.30
    (WeightedSumConcept([0.2, 0.3, 0.5], [A, B, C]), (0.9, 0.4, 0.6), 0.6, True),
    # max(min(1.0, 0.4), min(0.2, 1.0))
    (WeightedMaxConcept([0.4, 1.0], [A, B]), (1.0, 0.2), 0.4, True),
    # max(min(0.9, 0.5), min(0.6, 0.8), min(1.0, 0.3)): the largest weight does not win
    (WeightedMaxConcept([0.5, 0.8, 0.3], [A, B, C]), (0.9, 0.6, 1.0), 0.6, True),
    # min(max(1.0, 0.6), max(0.2, 0.0))
    (WeightedMinConcept([0.4, 1.0], [A, B]), (1.0, 0.2), 0.2, True),
    # min(max(0.2, 0.4), max(0.7, 0.1))
    (WeightedMinConcept([0.6, 0.9], [A, B]), (0.2, 0.7), 0.4, True),
    # min(max(0.1, 1.0), max(0.7, 0.0)): a weight-0 member never lowers the result
    (WeightedMinConcept([0.0, 1.0], [A, B]), (0.1, 0.7), 0.7, True),
    # sorted (0.9, 0.5): 0.3 * 0.9 + (1.0 - 0.3) * 0.5
    (ChoquetIntegral([0.3, 1.0], [A, B]), (0.5, 0.9), 0.62, True),
    # sorted (0.8, 0.6, 0.4): 0.2 * 0.8 + 0.3 * 0.6 + 0.5 * 0.4
    (ChoquetIntegral([0.2, 0.5, 1.0], [A, B, C]), (0.4, 0.8, 0.6), 0.54, True),
    # a full measure from the first position: the largest member
    (ChoquetIntegral([1, 1, 1], [A, B, C]), (0.4, 0.8, 0.6), 0.8, True),
    # measure 0 until all members: the smallest member
    (ChoquetIntegral([0, 0, 1], [A, B, C]), (0.4, 0.8, 0.6), 0.4, True),
    # sorted (0.6, 0.2): 0.7 * 0.6 + 0.3 * 0.2
    (OwaConcept([0.7, 0.3], [A, B]), (0.2, 0.6), 0.48, True),
    # equal steps summing to 1, sorted (0.9, 0.6, 0.3): 0.45 + 0.2 + 0.05
    (OwaConcept([1 / 2, 1 / 3, 1 / 6], [A, B, C]), (0.3, 0.9, 0.6), 0.7, True),
    # sorted (0.9, 0.6, 0.2): 0.45 + 0.18 + 0.04
    (OwaConcept([0.5, 0.3, 0.2], [A, B, C]), (0.2, 0.9, 0.6), 0.67, False),
    # weights (1, 0, 0) take the largest member
    (OwaConcept([1, 0, 0], [A, B, C]), (0.2, 0.9, 0.6), 0.9, False),
    (OwaConcept([1, 0, 0], [A, B, C]), (1.0, 1.0, 0.0), 1.0, False),
    # weights (0, 0, 1) take the smallest member
    (OwaConcept([0, 0, 1], [A, B, C]), (1.0, 0.0, 0.0), 0.0, False),
    # one member listed twice fills both sorted positions with 0.6
    (OwaConcept([0.5, 0.5], [A, A]), (0.6,), 0.6, True),
    # Q(r) = r^2 gives weights 1/9, 3/9, 5/9; sorted (0.9, 0.6, 0.3): (0.9 + 1.8 + 1.5) / 9
    (QowaConcept(Quantifier(lambda r: r * r), [A, B, C]), (0.9, 0.6, 0.3), 4.2 / 9, True),
    # Q(r) = r gives the arithmetic mean of (0.9, 0.6, 0.3, 0.2)
    (QowaConcept(Quantifier(lambda r: r), [A, B, C, D]), (0.9, 0.6, 0.3, 0.2), 0.5, True),
    # every member positive: 0.5 * 0.4 + 0.5 * 0.8, and 0.5 * 0.6 + 0.5 * 0.8
    (WeightedSumZeroConcept([0.5, 0.5], [A, B]), (0.4, 0.8), 0.6, True),
    (WeightedSumZeroConcept([0.5, 0.5], [A, B]), (0.6, 0.8), 0.7, True),
    # one member at 0
    (WeightedSumZeroConcept([0.5, 0.5], [A, B]), (0.0, 0.8), 0.0, True),
]

# every degree holds whatever the optimisation switch: the pairwise minima stand in for the
# sorting only where they give the same degree
POSITIVE = [
    (optimizations, concept, degrees, expected)
    for concept, degrees, expected, _ in EXACT
    for optimizations in (0, 1)
]


@pytest.mark.parametrize("optimizations, concept, degrees, expected", POSITIVE)
def test_positive_degree(kb, monkeypatch, optimizations, concept, degrees, expected):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    a = kb.get_individual("a")
    kb.solve_concept_assertion(a, concept)
    fix(kb, a, degrees)
    assert extremes(kb, a, concept) == pytest.approx((expected, expected), abs=1e-6)
    # every member asserted with its own variable
    assert [ass.get_concept() for ass in kb.assertions] == list(concept.concepts)


@pytest.mark.parametrize(
    "weights, degrees, expected",
    [
        # sorted (0.9, 0.7, 0.2): 0.5 * 0.9 + 0.5 * 0.2, not the plain mean 0.6 that the pairwise
        # minima (a = 1/3, b = 0) would give
        ([0.5, 0.0, 0.5], (0.2, 0.9, 0.7), 0.55),
        # weights (1, 0, 0): the largest member, not 5/6 * 1.7 - 1/2 * 1.0
        ([1.0, 0.0, 0.0], (0.2, 0.9, 0.6), 0.9),
        # sorted (0.9, 0.6, 0.1): 0.6 * 0.9 + 0.4 * 0.6
        ([0.6, 0.4, 0.0], (0.9, 0.6, 0.1), 0.78),
        # one member: 0.7 * 0.6
        ([0.7], (0.6,), 0.42),
    ],
)
def test_owa_optimised_is_the_ordered_average(kb, monkeypatch, weights, degrees, expected):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", 1)
    owa = OwaConcept(weights, [A, B, C][: len(weights)])
    a = kb.get_individual("a")
    kb.solve_owa_assertion(a, owa)
    fix(kb, a, degrees)
    assert extremes(kb, a, owa) == pytest.approx((expected, expected), abs=1e-6)


@pytest.mark.parametrize("concept, degrees, expected, pairwise", EXACT)
def test_complement_degree(kb, concept, degrees, expected, pairwise):
    a = kb.get_individual("a")
    kb.solve_concept_complemented_assertion(a, None, -concept)
    fix(kb, a, degrees)
    # one minus the aggregated value, and the concept itself tied to it
    assert extremes(kb, a, -concept) == pytest.approx((1 - expected,) * 2, abs=1e-6)
    assert extremes(kb, a, concept) == pytest.approx((expected, expected), abs=1e-6)
    assert [ass.get_concept() for ass in kb.assertions] == [-c for c in concept.concepts]


@pytest.mark.parametrize(
    "weights, degrees, sugeno, quasi",
    [
        # sorted (0.9, 0.4), weights carried (0.3, 0.6), measure (0.3, 0.9):
        # max(min(0.9, 0.3), min(0.4, 0.9)) = 0.4; max(0.9 + 0.3 - 1, 0.4 + 0.9 - 1) = 0.3
        ([0.3, 0.6], (0.9, 0.4), 0.4, 0.3),
        # sorted members 2, 0, 1 at (0.9, 0.8, 0.3), measure (0.4, 0.6, 1.0):
        # max(0.4, 0.6, 0.3) = 0.6; max(0.3, 0.4, 0.3) = 0.4
        ([0.2, 0.5, 0.4], (0.8, 0.3, 0.9), 0.6, 0.4),
        # one member: min(0.9, 0.7); 0.9 + 0.7 - 1
        ([0.7], (0.9,), 0.7, 0.6),
        # measure (0.6, 1.0) saturates: min(1.0, 1.0) = 1; 1.0 + 1.0 - 1 = 1
        ([0.6, 0.7], (1.0, 1.0), 1.0, 1.0),
    ],
)
@pytest.mark.parametrize("cls", [SugenoIntegral, QsugenoIntegral])
def test_sugeno_bounds(kb, cls, weights, degrees, sugeno, quasi):
    bound = quasi if cls is QsugenoIntegral else sugeno
    members = [A, B, C][: len(weights)]
    integral = cls(weights, members)
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.solve_concept_assertion(a, integral)
    fix(kb, a, degrees)
    # only bounded from above, by the integral's value
    assert extremes(kb, a, integral) == pytest.approx((0.0, bound), abs=1e-6)
    # the complement can reach at most one minus the integral's value
    kb.solve_concept_complemented_assertion(b, None, -integral)
    fix(kb, b, degrees)
    assert extremes(kb, b, -integral)[1] == pytest.approx(1 - bound, abs=1e-6)
    assert [ass.get_concept() for ass in kb.assertions] == members + [-c for c in members]


@pytest.mark.parametrize(
    "concept, expected",
    [
        # B has no weight: neither asserted nor summed; 0.3 * 1.0
        (WeightedSumConcept([0.3], [A, B]), 0.3),
        # max(min(1.0, 0.4)), B ignored
        (WeightedMaxConcept([0.4], [A, B]), 0.4),
        # the third weight has no member: 0.5 * 1.0 + 0.5 * 0.6
        (WeightedSumZeroConcept([0.5, 0.5, 0.9], [A, B]), 0.8),
    ],
)
def test_members_and_weights_pair_up_to_the_shorter_list(kb, concept, expected):
    a = kb.get_individual("a")
    kb.solve_concept_assertion(a, concept)
    fix(kb, a, (1.0, 0.6))
    assert extremes(kb, a, concept) == pytest.approx((expected, expected), abs=1e-6)
    paired = min(len(concept.concepts), len(concept.weights))
    assert [ass.get_concept() for ass in kb.assertions] == concept.concepts[:paired]


@pytest.mark.parametrize(
    "modifier, inner, expected",
    [
        # through (0, 0), (0.4, 0.6), (1, 1): 0.6 * 0.2 / 0.4; 0.6 + 0.4 * 0.3 / 0.6
        (LinearModifier("l", 0.4, 0.6), 0.2, 0.3),
        (LinearModifier("l", 0.4, 0.6), 0.7, 0.8),
        # rising from 0.2 to the peak at 0.5, falling to 0.8: (0.35 - 0.2) / 0.3; the peak; past 0.8
        (TriangularModifier("t", 0.2, 0.5, 0.8), 0.35, 0.5),
        (TriangularModifier("t", 0.2, 0.5, 0.8), 0.5, 1.0),
        (TriangularModifier("t", 0.2, 0.5, 0.8), 0.9, 0.0),
    ],
)
@pytest.mark.parametrize(
    "cls", [ModifiedConcept, LinearlyModifiedConcept, TriangularlyModifiedConcept]
)
def test_modified_concept_is_the_modifier_of_its_inner_concept(kb, cls, modifier, inner, expected):
    modified = cls(A, modifier)
    a = kb.get_individual("a")
    kb.solve_concept_assertion(a, modified)
    fix(kb, a, (inner,))
    assert extremes(kb, a, modified) == pytest.approx((expected, expected), abs=1e-6)
    # the inner concept is what is asserted, not the modified concept again
    assert {str(ass.get_concept()) for ass in kb.assertions} <= {"A", str(-A)}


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
