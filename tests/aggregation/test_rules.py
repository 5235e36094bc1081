"""Threshold, weighted and aggregation tableau rules: their encodings and their counters."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.choquet_integral import ChoquetIntegral
from quorvant.vellix.concept.ext_threshold_concept import ExtThresholdConcept
from quorvant.vellix.concept.owa_concept import OwaConcept
from quorvant.vellix.concept.qowa_concept import QowaConcept
from quorvant.vellix.concept.quasi_sugeno_integral import QsugenoIntegral
from quorvant.vellix.concept.sugeno_integral import SugenoIntegral
from quorvant.vellix.concept.threshold_concept import ThresholdConcept
from quorvant.vellix.concept.weighted_concept import WeightedConcept
from quorvant.vellix.concept.weighted_max_concept import WeightedMaxConcept
from quorvant.vellix.concept.weighted_min_concept import WeightedMinConcept
from quorvant.vellix.concept.weighted_sum_concept import WeightedSumConcept
from quorvant.vellix.concept.weighted_sum_zero_concept import WeightedSumZeroConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.constants import InequalityType, KnowledgeBaseRules, VariableType

A = AtomicConcept("A")


class IdentityQuantifier:
    """Q(r) = r: equal weights."""

    def get_membership_degree(self, r):
        return r

    def __str__(self):
        return "Q"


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


def threshold(kb, kind, w):
    """The threshold concept of `kind` at w and its rule; an extended threshold's weight
    variable is fixed at w."""
    if kind in ("pos", "neg"):
        make = ThresholdConcept.pos_threshold if kind == "pos" else ThresholdConcept.neg_threshold
        tc = make(w, A)
    else:
        v = kb.milp.get_new_variable(VariableType.SEMI_CONTINUOUS)
        kb.milp.add_new_constraint(Expression(-w, Term(1.0, v)), InequalityType.EQUAL)
        make = (
            ExtThresholdConcept.ext_pos_threshold
            if kind == "ext_pos"
            else ExtThresholdConcept.ext_neg_threshold
        )
        tc = make(v, A)
    rule = {
        "pos": kb.rule_positive_threshold,
        "neg": kb.rule_negative_threshold,
        "ext_pos": kb.rule_extended_positive_threshold,
        "ext_neg": kb.rule_extended_negative_threshold,
    }[kind]
    return tc, rule


@pytest.mark.parametrize(
    "kind, w, inner, expected",
    [
        # positive threshold: the inner degree once reached, else 0
        ("pos", 0.5, 0.7, (0.7, 0.7)),
        ("pos", 0.5, 0.5, (0.5, 0.5)),
        ("pos", 0.5, 0.3, (0.0, 0.0)),
        ("pos", 0.5, 0.4995, None),  # within epsilon below
        ("pos", 1.0, 0.998, (0.0, 0.0)),  # at least epsilon below 1
        ("pos", 1.0, 1.0, (1.0, 1.0)),
        # every degree reaches a threshold at or below epsilon, 1 included
        ("pos", 0.0, 1.0, (1.0, 1.0)),
        ("pos", 0.0005, 1.0, (1.0, 1.0)),
        ("ext_pos", 0.0, 1.0, (1.0, 1.0)),
        ("ext_pos", 0.001, 1.0, (1.0, 1.0)),
        # negative threshold: the inner degree up to it, else 0
        ("neg", 0.5, 0.3, (0.3, 0.3)),
        ("neg", 0.5, 0.5, (0.5, 0.5)),
        ("neg", 0.5, 0.7, (0.0, 0.0)),
        ("neg", 0.5, 0.5005, None),  # within epsilon above
        ("neg", 0.0, 0.6, (0.0, 0.0)),  # every positive degree lies above 0
        ("neg", 1.0, 0.6, (0.6, 0.6)),  # no degree lies above 1
        # the same with the threshold a program variable fixed at 0.6
        ("ext_pos", 0.6, 0.65, (0.65, 0.65)),
        ("ext_pos", 0.6, 0.55, (0.0, 0.0)),
        ("ext_pos", 0.6, 0.5995, None),
        ("ext_neg", 0.6, 0.55, (0.55, 0.55)),
        ("ext_neg", 0.6, 0.65, (0.0, 0.0)),
        ("ext_neg", 0.6, 0.6005, None),
    ],
)
def test_threshold_degree(kb, kind, w, inner, expected):
    tc, rule = threshold(kb, kind, w)
    rule(assertion(kb, tc))
    result = degree_range(kb, tc, inner)
    if expected is None:
        assert result is None
    else:
        assert result == pytest.approx(expected, abs=1e-6)
    # a positive threshold moves A its own way; a negative one bounds A both ways, through
    # not A as well
    both = kind in ("neg", "ext_neg")
    assert [str(a.get_concept()) for a in kb.assertions] == ["A", "(not A)"][: 1 + both]


@pytest.mark.parametrize(
    "kind, counters",
    [("pos", (0, 1)), ("neg", (1, 0)), ("ext_pos", (1, 0)), ("ext_neg", (0, 1))],
)
def test_threshold_counters(kb, kind, counters):
    tc, rule = threshold(kb, kind, 0.5)
    rule(assertion(kb, tc))
    assert (kb.old_01_variables, kb.old_binary_variables) == counters
    assert kb.rules_applied[KnowledgeBaseRules.RULE_THRESHOLD] == 1


@pytest.mark.parametrize("inner, expected", [(0.7, 0.3), (0.3, 1.0)])
def test_complemented_threshold_degree(kb, inner, expected):
    # 1 - pos(A, 0.5): 1 - 0.7 once reached, 1 - 0 below
    tc = ThresholdConcept.pos_threshold(0.5, A)
    kb.rule_complemented_positive_threshold(assertion(kb, -tc))
    added = kb.assertions[0]
    kb.rule_positive_threshold(added)
    assert degree_range(kb, -tc, inner) == pytest.approx((expected, expected), abs=1e-6)


def test_complemented_threshold_goes_through_the_threshold(kb):
    tc = ThresholdConcept.pos_threshold(0.5, A)
    kb.rule_complemented_positive_threshold(assertion(kb, -tc))
    assert (kb.old_01_variables, kb.old_binary_variables) == (2, 1)
    assert kb.rules_applied[KnowledgeBaseRules.RULE_NOT_THRESHOLD] == 1
    # the threshold concept itself, and not A: the complement holds A down
    assert [a.get_concept() for a in kb.assertions] == [tc, -A]


@pytest.mark.parametrize(
    "w, inner, expected",
    [
        (0.6, 0.5, 0.3),  # 0.6 * 0.5
        (0.5, 0.8, 0.4),  # 0.5 * 0.8
        (0.0, 0.8, 0.0),  # weight 0: always 0
        (1.5, 0.6, 0.9),  # the weight is taken as given: 1.5 * 0.6
        (1.5, 0.8, None),  # 1.5 * 0.8 lies above every degree
    ],
)
@pytest.mark.parametrize("complemented", [False, True])
def test_weighted_concept(kb, complemented, w, inner, expected):
    wc = WeightedConcept(w, A)
    if complemented:
        # the complement's degree is one minus the weighted degree
        kb.rule_complemented_weighted_concept(assertion(kb, -wc))
        result = degree_range(kb, -wc, inner)
        if expected is not None:
            expected = 1 - expected
        assert kb.assertions[0].get_concept() == -A
        assert kb.rules_applied[KnowledgeBaseRules.RULE_NOT_WEIGHTED] == 1
    else:
        kb.rule_weighted_concept(assertion(kb, wc))
        result = degree_range(kb, wc, inner)
        assert kb.assertions[0].get_concept() == A
        assert kb.rules_applied[KnowledgeBaseRules.RULE_WEIGHTED] == 1
    if expected is None:
        assert result is None
    else:
        assert result == pytest.approx((expected, expected), abs=1e-6)


def test_owa_rules_count_per_member(kb):
    owa = OwaConcept([0.4, 0.3, 0.2, 0.1], [AtomicConcept(n) for n in "ABCD"])
    kb.rule_owa(assertion(kb, owa))
    kb.rule_complemented_owa(assertion(kb, -owa))
    assert (kb.old_01_variables, kb.old_binary_variables) == (24, 8)
    assert kb.rules_applied[KnowledgeBaseRules.RULE_OWA] == 1
    assert kb.rules_applied[KnowledgeBaseRules.RULE_NOT_OWA] == 1


THREE = [AtomicConcept(n) for n in "ABC"]


@pytest.mark.parametrize(
    "rule, concept, key, counters",
    [
        # one [0,1] variable per member for the weighted sums
        ("rule_weighted_sum", WeightedSumConcept([0.2, 0.3, 0.5], THREE), "RULE_W_SUM", (3, 0)),
        (
            "rule_complemented_weighted_sum",
            -WeightedSumConcept([0.2, 0.3, 0.5], THREE),
            "RULE_NOT_W_SUM",
            (3, 0),
        ),
        (
            "rule_weighted_sum_zero",
            WeightedSumZeroConcept([0.2, 0.3, 0.5], THREE),
            "RULE_W_SUM_ZERO",
            (3, 0),
        ),
        (
            "rule_complemented_weighted_sum_zero",
            -WeightedSumZeroConcept([0.2, 0.3, 0.5], THREE),
            "RULE_NOT_W_SUM_ZERO",
            (0, 0),
        ),
        ("rule_weighted_max", WeightedMaxConcept([0.2, 0.3, 0.5], THREE), "RULE_W_MAX", (0, 0)),
        (
            "rule_complemented_weighted_min",
            -WeightedMinConcept([0.2, 0.3, 0.5], THREE),
            "RULE_NOT_W_MIN",
            (0, 0),
        ),
        ("rule_sugeno", SugenoIntegral([0.2, 0.3, 0.5], THREE), "RULE_SUGENO_INTEGRAL", (0, 0)),
        (
            "rule_complemented_quasi_sugeno",
            -QsugenoIntegral([0.2, 0.3, 0.5], THREE),
            "RULE_NOT_QUASI_SUGENO_INTEGRAL",
            (0, 0),
        ),
        # the quantified OWA counts under the OWA's key, without old-calculus variables
        ("rule_quantified_owa", QowaConcept(IdentityQuantifier(), THREE), "RULE_OWA", (0, 0)),
    ],
)
def test_aggregation_rule_counters(kb, rule, concept, key, counters):
    getattr(kb, rule)(assertion(kb, concept))
    assert (kb.old_01_variables, kb.old_binary_variables) == counters
    assert {k: v for k, v in kb.rules_applied.items() if v} == {KnowledgeBaseRules[key]: 1}
    # every member, or its complement, handed on to be expanded
    assert len(kb.assertions) == 3


def test_complemented_quantified_owa_goes_through_the_concept(kb):
    qowa = QowaConcept(IdentityQuantifier(), THREE)
    kb.rule_complemented_quantified_owa(assertion(kb, -qowa))
    assert kb.rules_applied[KnowledgeBaseRules.RULE_NOT_OWA] == 1
    # the concept itself, then every member's complement: the complement holds them down
    added, *members = kb.assertions
    assert added.get_concept() == qowa
    assert [m.get_concept() for m in members] == [-c for c in THREE]
    kb.rule_quantified_owa(added)
    assert kb.rules_applied[KnowledgeBaseRules.RULE_OWA] == 1
    assert (kb.old_01_variables, kb.old_binary_variables) == (0, 0)


def test_complemented_rule_checks_before_counting(kb):
    with pytest.raises(AssertionError):
        kb.rule_complemented_choquet(assertion(kb, -SugenoIntegral([1.0], [A])))
    assert kb.rules_applied[KnowledgeBaseRules.RULE_NOT_CHOQUET_INTEGRAL] == 0
    kb.rule_complemented_choquet(assertion(kb, -ChoquetIntegral([1.0], [A])))
    assert kb.rules_applied[KnowledgeBaseRules.RULE_NOT_CHOQUET_INTEGRAL] == 1
    assert kb.assertions[0].get_concept() == -A
