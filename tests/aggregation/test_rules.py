"""Threshold, weighted and aggregation tableau rules: their encodings and their counters."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.choquet_integral import ChoquetIntegral
from quorvant.vellix.concept.owa_concept import OwaConcept
from quorvant.vellix.concept.sugeno_integral import SugenoIntegral
from quorvant.vellix.concept.threshold_concept import ThresholdConcept
from quorvant.vellix.concept.weighted_concept import WeightedConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.constants import InequalityType, KnowledgeBaseRules

A = AtomicConcept("A")


def assertion(kb, concept, value=0.0):
    return Assertion(kb.get_individual("a"), concept, DegreeNumeric.get_degree(value))


def degree_range(kb, concept, inner_degree):
    """(smallest, largest) x(a:concept) with x(a:A) fixed; None when no value is possible."""
    a = kb.get_individual("a")
    x_inner = kb.milp.get_variable(a, A)
    kb.milp.add_new_constraint(Expression(-inner_degree, Term(1.0, x_inner)), InequalityType.EQUAL)
    x = kb.milp.get_variable(a, concept)
    low = kb.milp.optimize(Expression(0.0, Term(1.0, x)))
    high = kb.milp.optimize(Expression(0.0, Term(-1.0, x)))
    if not low.is_consistent_kb():
        return None
    return low.get_solution(), -high.get_solution()


@pytest.mark.parametrize(
    "make, inner, expected",
    [
        # positive threshold 0.5: the inner degree once reached, else 0
        (ThresholdConcept.pos_threshold, 0.7, (0.7, 0.7)),
        (ThresholdConcept.pos_threshold, 0.5, (0.5, 0.5)),
        (ThresholdConcept.pos_threshold, 0.3, (0.0, 0.0)),
        (ThresholdConcept.pos_threshold, 0.4995, None),  # within epsilon below
        # negative threshold 0.5: the inner degree up to it, else 0
        (ThresholdConcept.neg_threshold, 0.3, (0.3, 0.3)),
        (ThresholdConcept.neg_threshold, 0.5, (0.5, 0.5)),
        (ThresholdConcept.neg_threshold, 0.7, (0.0, 0.0)),
        (ThresholdConcept.neg_threshold, 0.5005, None),  # within epsilon above
    ],
)
def test_threshold_degree(kb, make, inner, expected):
    tc = make(0.5, A)
    rule = {
        ThresholdConcept.pos_threshold: kb.rule_positive_threshold,
        ThresholdConcept.neg_threshold: kb.rule_negative_threshold,
    }[make]
    rule(assertion(kb, tc))
    result = degree_range(kb, tc, inner)
    if expected is None:
        assert result is None
    else:
        assert result == pytest.approx(expected, abs=1e-6)
    (inner_assertion,) = kb.assertions
    assert inner_assertion.get_concept() == A


def test_complemented_threshold_goes_through_the_threshold(kb):
    tc = ThresholdConcept.pos_threshold(0.5, A)
    kb.rule_complemented_positive_threshold(assertion(kb, -tc))
    assert (kb.old_01_variables, kb.old_binary_variables) == (2, 1)
    assert kb.rules_applied[KnowledgeBaseRules.RULE_NOT_THRESHOLD] == 1
    (added,) = kb.assertions
    assert added.get_concept() == tc


@pytest.mark.parametrize("complemented", [False, True])
def test_weighted_concept(kb, complemented):
    wc = WeightedConcept(0.6, A)
    if complemented:
        kb.rule_complemented_weighted_concept(assertion(kb, -wc))
        # 1 - 0.6 * 0.5
        assert degree_range(kb, -wc, 0.5) == pytest.approx((0.7, 0.7), abs=1e-6)
        assert kb.assertions[0].get_concept() == -A
    else:
        kb.rule_weighted_concept(assertion(kb, wc))
        # 0.6 * 0.5
        assert degree_range(kb, wc, 0.5) == pytest.approx((0.3, 0.3), abs=1e-6)
        assert kb.assertions[0].get_concept() == A


def test_owa_rules_count_per_member(kb):
    owa = OwaConcept([0.4, 0.3, 0.2, 0.1], [AtomicConcept(n) for n in "ABCD"])
    kb.rule_owa(assertion(kb, owa))
    kb.rule_complemented_owa(assertion(kb, -owa))
    assert (kb.old_01_variables, kb.old_binary_variables) == (24, 8)
    assert kb.rules_applied[KnowledgeBaseRules.RULE_OWA] == 1
    assert kb.rules_applied[KnowledgeBaseRules.RULE_NOT_OWA] == 1


def test_complemented_rule_checks_before_counting(kb):
    with pytest.raises(AssertionError):
        kb.rule_complemented_choquet(assertion(kb, -SugenoIntegral([1.0], [A])))
    assert kb.rules_applied[KnowledgeBaseRules.RULE_NOT_CHOQUET_INTEGRAL] == 0
    kb.rule_complemented_choquet(assertion(kb, -ChoquetIntegral([1.0], [A])))
    assert kb.rules_applied[KnowledgeBaseRules.RULE_NOT_CHOQUET_INTEGRAL] == 1
    assert kb.assertions[0].get_concept() == -A
