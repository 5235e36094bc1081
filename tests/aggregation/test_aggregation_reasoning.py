"""Aggregation concepts reasoned about end to end: member degrees pinned by assertions, the
least and greatest degree of the concept and of its complement asked of the whole knowledge
base."""

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.choquet_integral import ChoquetIntegral
from quorvant.vellix.concept.concrete.triangular_concrete_concept import (
    TriangularConcreteConcept,
)
from quorvant.vellix.concept.owa_concept import OwaConcept
from quorvant.vellix.concept.qowa_concept import QowaConcept
from quorvant.vellix.concept.quasi_sugeno_integral import QsugenoIntegral
from quorvant.vellix.concept.sugeno_integral import SugenoIntegral
from quorvant.vellix.concept.threshold_concept import ThresholdConcept
from quorvant.vellix.concept.weighted_max_concept import WeightedMaxConcept
from quorvant.vellix.concept.weighted_min_concept import WeightedMinConcept
from quorvant.vellix.concept.weighted_sum_concept import WeightedSumConcept
from quorvant.vellix.concept.weighted_sum_zero_concept import WeightedSumZeroConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import FuzzyLogic

A, B, C = AtomicConcept("A"), AtomicConcept("B"), AtomicConcept("C")


@pytest.mark.parametrize("logic", [FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH])
@pytest.mark.parametrize(
    "concept, degrees, expected",
    [
        (WeightedSumConcept([0.3, 0.7], [A, B]), (1.0, 0.5), 0.65),  # 0.3 + 0.35
        (WeightedMaxConcept([0.4, 1.0], [A, B]), (1.0, 0.2), 0.4),  # max(0.4, 0.2)
        (WeightedMinConcept([0.6, 0.9], [A, B]), (0.2, 0.7), 0.4),  # min(0.4, 0.7)
        (OwaConcept([0.7, 0.3], [A, B]), (0.2, 0.6), 0.48),  # 0.7 * 0.6 + 0.3 * 0.2
        (ChoquetIntegral([0.3, 1.0], [A, B]), (0.5, 0.9), 0.62),  # 0.3 * 0.9 + 0.7 * 0.5
        (WeightedSumZeroConcept([0.5, 0.5], [A, B]), (0.6, 0.8), 0.7),  # no member at 0
        (WeightedSumZeroConcept([0.5, 0.5], [A, B]), (0.0, 0.8), 0.0),  # one member at 0
        # no member: the sums, the maximum and the integrals are 0, the minimum is 1
        *[(cls([], []), (), 0.0) for cls in (WeightedSumZeroConcept, WeightedMaxConcept)],
        *[(cls([], []), (), 0.0) for cls in (ChoquetIntegral, SugenoIntegral, QsugenoIntegral)],
        (WeightedMinConcept([], []), (), 1.0),
    ],
)
@pytest.mark.parametrize("complemented", [False, True])
def test_degree(kbm, queries, logic, concept, degrees, expected, complemented):
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    a = kb.get_individual("a")
    for member, value in zip((A, B), degrees):
        kb.add_assertion(a, member, DegreeNumeric.get_degree(value))
        kb.add_assertion(a, -member, DegreeNumeric.get_degree(1.0 - value))
    asked = -concept if complemented else concept
    # the complement's degree is one minus the aggregated value
    value = 1.0 - expected if complemented else expected
    assert queries.least_degree(kb, "a", asked) == pytest.approx(value, abs=1e-6)
    assert queries.greatest_degree(kb, "a", asked) == pytest.approx(value, abs=1e-6)


@pytest.mark.parametrize("logic", [FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH, FuzzyLogic.CLASSICAL])
def test_positive_threshold_at_zero_keeps_full_degree(kbm, queries, logic):
    # a : A >= 1 and a : [>= 0] A >= 0.5: A reaches the threshold 0, so the threshold concept
    # has A's degree, 1
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    a = kb.get_individual("a")
    tc = ThresholdConcept.pos_threshold(0.0, A)
    kb.add_assertion(a, A, DegreeNumeric.get_degree(1.0))
    kb.add_assertion(a, tc, DegreeNumeric.get_degree(0.5))
    assert queries.least_degree(kb, "a", tc) == pytest.approx(1.0, abs=1e-6)


def _member_above(kb):
    # some r B >= 0.8 in every model (the edge to b), at most 1; C = 0.8
    _pin(kb, ("b", B, 0.8), ("a", C, 0.8), ("a", -C, 0.2))
    _edge(kb, "a", "b", 1.0)


def _member_below(kb):
    # all r B <= 0.3 in every model (b is an r-successor with B <= 0.3), at least 0; C = 0.8
    _pin(kb, ("b", -B, 0.7), ("a", C, 0.8), ("a", -C, 0.2))
    _edge(kb, "a", "b", 1.0)


def _edge(kb, subject, obj, degree):
    kb.add_relation(
        kb.get_individual(subject), "r", kb.get_individual(obj), DegreeNumeric.get_degree(degree)
    )


def _pin(kb, *facts):
    for name, concept, degree in facts:
        kb.add_assertion(kb.get_individual(name), concept, DegreeNumeric.get_degree(degree))


_SOME, _ALL = AllSomeConcept.some("r", B), AllSomeConcept.all("r", B)
# "about half": rises to 1 at 1/2 and falls back to 0, so the weights of two members are 1, -1
_ABOUT_HALF = TriangularConcreteConcept("about_half", 0, 1, 0, 0.5, 1)


@pytest.mark.parametrize("optimizations", [1, 0])
@pytest.mark.parametrize("logic", [FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH])
@pytest.mark.parametrize(
    "concept, fill, least, greatest",
    [
        # a negative weight turns the aggregation against a member: x = some r B in [0.8, 1]
        # or y = all r B in [0, 0.3], C = 0.8; the answers hold x (y) to its range both ways
        (QowaConcept(_ABOUT_HALF, [_SOME, C]), _member_above, 0.0, 0.2),  # max - min = x - 0.8
        (QowaConcept(_ABOUT_HALF, [_ALL, C]), _member_below, 0.5, 0.8),  # 0.8 - y
        (OwaConcept([1.0, -1.0], [_SOME, C]), _member_above, 0.0, 0.2),
        (ChoquetIntegral([0.8, 0.5], [_SOME, C]), _member_above, 0.4, 0.56),  # 0.8 x - 0.3 * 0.8
        (ChoquetIntegral([0.8, 0.5], [_ALL, C]), _member_below, 0.55, 0.64),  # 0.64 - 0.3 y
        (WeightedSumConcept([1.0, -0.5], [C, _SOME]), _member_above, 0.3, 0.4),  # 0.8 - 0.5 x
        (WeightedSumConcept([1.0, -0.5], [C, _ALL]), _member_below, 0.65, 0.8),  # 0.8 - 0.5 y
        (WeightedSumZeroConcept([1.0, -0.5], [C, _SOME]), _member_above, 0.3, 0.4),  # no member 0
    ],
)
def test_negative_weight_bounds_members_both_ways(
    kbm, queries, monkeypatch, logic, optimizations, concept, fill, least, greatest
):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    answers = []
    for question in (queries.least_degree, queries.greatest_degree):
        kb = kbm.KnowledgeBase()
        kb.set_logic(logic)
        fill(kb)
        answers.append(question(kb, "a", concept))
    assert answers == pytest.approx([least, greatest], abs=1e-6)
