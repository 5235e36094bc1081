"""Concrete features answer by the semantics of their restrictions: a universal restriction reaches
the filler that a value restriction creates, a value restriction binds the filler's value only as
far as its own degree is up, and a negated fuzzy-number restriction is at most 1 minus the
greatest membership of a value its filler admits. Answers derived by hand."""

from decimal import Decimal
from fractions import Fraction

import numpy as np
import pytest
from answer_tables import asked, facts, rows
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concrete.crisp_concrete_concept import CrispConcreteConcept
from quorvant.vellix.concept.concrete.fuzzy_number.triangular_fuzzy_number import (
    TriangularFuzzyNumber,
)
from quorvant.vellix.concept.concrete.linear_concrete_concept import LinearConcreteConcept
from quorvant.vellix.concept.concrete.modified_concrete_concept import ModifiedConcreteConcept
from quorvant.vellix.concept.concrete.right_concrete_concept import RightConcreteConcept
from quorvant.vellix.concept.concrete.trapezoidal_concrete_concept import (
    TrapezoidalConcreteConcept,
)
from quorvant.vellix.concept.concrete.triangular_concrete_concept import (
    TriangularConcreteConcept,
)
from quorvant.vellix.concept.implies_concept import ImpliesConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.value_concept import ValueConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.feature_function import FeatureFunction
from quorvant.vellix.modifier.linear_modifier import LinearModifier
from quorvant.vellix.util.constants import FuzzyLogic
from quorvant.vellix.util.constants import RestrictionType as R

A, B = AtomicConcept("A"), AtomicConcept("B")
and_, or_ = OperatorConcept.and_, OperatorConcept.or_
some, all_ = AllSomeConcept.some, AllSomeConcept.all
GE, LE, EQ = R.AT_LEAST_VALUE, R.AT_MOST_VALUE, R.EXACT_VALUE
LUK, ZAD, CLA = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH, FuzzyLogic.CLASSICAL
I = "inconsistent"


def every(value):
    return dict.fromkeys((LUK, ZAD, CLA), value)


def fuzzy(value):
    return dict.fromkeys((LUK, ZAD), value)


# ---- universal restrictions reach the filler a value restriction creates -----------------------

CRISP_20_60 = CrispConcreteConcept("c", 0, 100, 20, 60)
# 0.2 / 40 x up to 40, then 0.2 + 0.8 (x - 40) / 60: 0.6 at 70
LINEAR = LinearConcreteConcept("l", 0, 100, 40, 0.2)
# 1 on [40, 60], falling to 0 at 80: 0.5 at 70
TRAPEZOID = TrapezoidalConcreteConcept("t", 0, 100, 20, 40, 60, 80)
# the modifier through (0.5, 0.2) takes the trapezoid's 0.5 at 70 to 0.2
MODIFIED = ModifiedConcreteConcept("m", LinearModifier("lm", 0.5, 0.2), TRAPEZOID)
TRIANGLE_20_60 = TriangularConcreteConcept("tr2", 0, 100, 20, 40, 60)
RIGHT_20_60 = RightConcreteConcept("r2", 0, 100, 20, 60)
# above 0 only strictly between 10 and 11
TRIANGLE_10_11 = TriangularConcreteConcept("tr", 0, 100, 10, 10.5, 11)


def valued(kind, value, restriction, feature="real"):
    def fill(kb):
        if feature == "real":
            kb.define_real_concrete_feature("f", 0, 100)
        else:
            kb.define_integer_concrete_feature("f", 0, 100)
        facts(kb, ("a", kb.add_datatype_restriction(kind, value, "f"), 1.0))
        if restriction is not None:
            facts(kb, ("a", restriction, 1.0))

    fill.__name__ = f"f_{kind.name}_{value}_{feature}_{getattr(restriction, 'name', None)}"
    return fill


# ---- a value restriction binds only as far as its own degree is up -----------------------------


def age_30_or_at_least_40(kb):
    kb.define_integer_concrete_feature("age", 0, 150)
    facts(kb, ("a", kb.add_datatype_restriction(EQ, 30, "age"), 1.0), ("a", B, 1.0))
    facts(kb, ("a", or_(kb.add_datatype_restriction(GE, 40, "age"), B), 1.0))


def real_30_or_at_most_20(kb):
    kb.define_real_concrete_feature("h", 0.0, 100.0)
    facts(kb, ("a", kb.add_datatype_restriction(EQ, 30.0, "h"), 1.0), ("a", B, 1.0))
    facts(kb, ("a", or_(kb.add_datatype_restriction(LE, 20.0, "h"), B), 1.0))


def other_string_or_b(kb):
    kb.define_string_concrete_feature("name")
    facts(kb, ("a", kb.add_datatype_restriction(EQ, "ann", "name"), 1.0), ("a", B, 1.0))
    facts(kb, ("a", or_(kb.add_datatype_restriction(EQ, "bob", "name"), B), 1.0))


def other_truth_value_or_b(kb):
    kb.define_boolean_concrete_feature("married")
    facts(kb, ("a", kb.add_datatype_restriction(EQ, True, "married"), 1.0), ("a", B, 1.0))
    facts(kb, ("a", or_(kb.add_datatype_restriction(EQ, False, "married"), B), 1.0))


def age_30(kb):
    kb.define_integer_concrete_feature("age", 0, 150)
    facts(kb, ("a", kb.add_datatype_restriction(EQ, 30, "age"), 1.0), ("a", B, 1.0))


def not_both_absent(kb):
    age_30(kb)
    at_least_40 = kb.add_datatype_restriction(GE, 40, "age")
    facts(kb, ("a", -and_(-B, -at_least_40), 1.0))


def implied_by_an_absent_a(kb):
    age_30(kb)
    facts(
        kb, ("a", ImpliesConcept.goedel_implies(A, kb.add_datatype_restriction(GE, 40, "age")), 1.0)
    )


def inclusion_instance(kb):
    age_30(kb)
    kb.lukasiewicz_implies(
        A, kb.add_datatype_restriction(GE, 40, "age"), DegreeNumeric.get_degree(1.0)
    )


def function_of_g_or_b(kb):
    kb.define_real_concrete_feature("f", 0, 100)
    kb.define_real_concrete_feature("g", 0, 100)
    facts(kb, ("a", kb.add_datatype_restriction(EQ, 30.0, "f"), 1.0))
    facts(kb, ("a", kb.add_datatype_restriction(EQ, 10.0, "g"), 1.0), ("a", B, 1.0))
    g_plus_25 = FeatureFunction([FeatureFunction("g"), FeatureFunction(25.0)])
    facts(kb, ("a", or_(kb.add_datatype_restriction(GE, g_plus_25, "f"), B), 1.0))


def function_over_an_absent_feature(kb):
    """f = 50 and a has no g-value (all g c and all g (not c) with c crisp); B or (f <= g + 15)
    and B or not (f <= g + 15) both hold."""
    kb.define_real_concrete_feature("f", 0, 100)
    kb.define_real_concrete_feature("g", 0, 100)
    at_most = kb.add_datatype_restriction(LE, g_plus(15.0), "f")
    facts(
        kb,
        ("a", kb.add_datatype_restriction(EQ, 50.0, "f"), 1.0),
        ("a", all_("g", CRISP_20_60), 1.0),
        ("a", all_("g", -CRISP_20_60), 1.0),
        ("a", or_(B, at_most), 1.0),
        ("a", or_(B, -at_most), 1.0),
    )


def value_either_side_or_b(kb):
    """a : B or some g [30, 40] and a : B or all g [10, 20], both at 1."""
    kb.define_real_concrete_feature("g", 0, 100)
    facts(
        kb,
        ("a", or_(B, some("g", CrispConcreteConcept("c1", 0, 100, 30, 40))), 1.0),
        ("a", or_(B, all_("g", CrispConcreteConcept("c2", 0, 100, 10, 20))), 1.0),
    )


def g_plus(number):
    return FeatureFunction([FeatureFunction("g"), FeatureFunction(number)])


def existential_filler(concept, degree, feature="real"):
    """a : some f concept >= degree, f ranging over [0, 100]: the filler the existential makes
    holds a value of f."""

    def fill(kb):
        if feature == "real":
            kb.define_real_concrete_feature("f", 0, 100)
        else:
            kb.define_integer_concrete_feature("f", 0, 100)
        if degree is not None:
            facts(kb, ("a", some("f", concept), degree))
        facts(kb, ("a", B, 1.0))

    fill.__name__ = f"some_f_{concept.name}_{degree}_{feature}"
    return fill


def beyond_the_bound(value, kind, negated=False):
    """f, g in [0, 100000], g = 100000, f = 5, and a : (f <kind> g + value) or its negation: the
    function reaches past the bound of feature values, the features do not."""

    def fill(kb):
        kb.define_real_concrete_feature("f", 0, 100000)
        kb.define_real_concrete_feature("g", 0, 100000)
        facts(kb, ("a", kb.add_datatype_restriction(EQ, 100000.0, "g"), 1.0))
        facts(kb, ("a", kb.add_datatype_restriction(EQ, 5.0, "f"), 1.0))
        g_plus = FeatureFunction([FeatureFunction("g"), FeatureFunction(value)])
        restriction = kb.add_datatype_restriction(kind, g_plus, "f")
        facts(kb, ("a", -restriction if negated else restriction, 1.0))

    fill.__name__ = f"f_{'not_' if negated else ''}{kind.name}_g_plus_{value}"
    return fill


def function_filler_after_a_solve(kind, g_value):
    """f = 50 and a : not (f <kind> g + 10) >= 1, solved and expanded; then g = g_value."""

    def fill(kb):
        kb.define_real_concrete_feature("f", 0, 100)
        kb.define_real_concrete_feature("g", 0, 100)
        facts(kb, ("a", kb.add_datatype_restriction(EQ, 50.0, "f"), 1.0))
        g_plus_10 = FeatureFunction([FeatureFunction("g"), FeatureFunction(10.0)])
        facts(kb, ("a", -kb.add_datatype_restriction(kind, g_plus_10, "f"), 1.0))
        kb.solve_kb()
        kb.solve_abox()
        facts(kb, ("a", kb.add_datatype_restriction(EQ, g_value, "g"), 1.0))

    fill.__name__ = f"f_50_not_{kind.name}_g_plus_10_then_g_{g_value}"
    return fill


def blocked_filler_after_a_solve(depth):
    """A <= some r A and A <= (f >= 40), a : A, solved and expanded; then a : all r ... all r
    (f <= 30), depth universals deep."""

    def fill(kb):
        kb.define_real_concrete_feature("f", 0, 100)
        kb.lukasiewicz_implies(A, some("r", A), DegreeNumeric.get_degree(1.0))
        kb.lukasiewicz_implies(
            A, kb.add_datatype_restriction(GE, 40, "f"), DegreeNumeric.get_degree(1.0)
        )
        facts(kb, ("a", A, 1.0))
        kb.solve_kb()
        kb.solve_abox()
        concept = kb.add_datatype_restriction(LE, 30, "f")
        for _ in range(depth):
            concept = all_("r", concept)
        facts(kb, ("a", concept, 1.0))

    fill.__name__ = f"chain_of_a_then_all_r_{depth}_f_at_most_30"
    return fill


def included_in_a_universal(kind, concept, value):
    """(f <kind> 50) is included in all f concept, and c : (f = value)."""

    def fill(kb):
        kb.define_real_concrete_feature("f", 0, 100)
        kb.lukasiewicz_implies(
            kb.add_datatype_restriction(kind, 50, "f"),
            all_("f", concept),
            DegreeNumeric.get_degree(1.0),
        )
        facts(kb, ("c", kb.add_datatype_restriction(EQ, value, "f"), 1.0))

    fill.__name__ = f"f_{kind.name}_50_in_all_f_{concept.name}_at_{value}"
    return fill


def beyond_the_number(kind):
    """f in [0, 1000] is 500, and a : B or (f <kind> about 30 over [0, 100]) >= 1."""

    def fill(kb):
        kb.define_real_concrete_feature("f", 0, 1000)
        facts(kb, ("a", kb.add_datatype_restriction(EQ, 500.0, "f"), 1.0))
        facts(kb, ("a", or_(B, kb.add_datatype_restriction(kind, about_30(), "f")), 1.0))

    fill.__name__ = f"f_500_b_or_{kind.name}_about_30"
    return fill


# ---- negated fuzzy-number restrictions ---------------------------------------------------------


def about_30():
    return TriangularFuzzyNumber("n", 20, 30, 40, 0, 100)


def numbered(value, *restrictions):
    """f = value and, for each (kind, degree[, negated]), a : (f <kind> about 30) >= degree, or
    its negation >= degree."""

    def fill(kb):
        kb.define_real_concrete_feature("f", 0, 100)
        facts(kb, ("a", kb.add_datatype_restriction(EQ, value, "f"), 1.0))
        for kind, degree, *negated in restrictions:
            restriction = kb.add_datatype_restriction(kind, about_30(), "f")
            facts(kb, ("a", -restriction if negated else restriction, degree))

    parts = [f"{'not_' if r[2:] else ''}{r[0].name}_{r[1]}" for r in restrictions]
    fill.__name__ = "_".join([f"f_{value}", *parts])
    return fill


def negated_number(value, kind, degree):
    """f = value and a : not (f <kind> about 30) >= degree (none where degree is None)."""
    return numbered(value, *([] if degree is None else [(kind, degree, True)]))


def about_30_restriction(kind):
    return {GE: ValueConcept.at_least_value, LE: ValueConcept.at_most_value}[kind]("f", about_30())


TABLE = [
    # a's one f-value is 70, outside [20, 60]: all f.c, and not (some f (not c)), fail
    (valued(EQ, 70.0, all_("f", CRISP_20_60)), ("least", "a", B), every(I)),
    (valued(GE, 70.0, all_("f", CRISP_20_60)), ("least", "a", B), every(I)),
    (valued(EQ, 70.0, -some("f", -CRISP_20_60)), ("least", "a", B), every(I)),
    (valued(EQ, 70.0, all_("f", -CRISP_20_60)), ("least", "a", B), every(0.0)),
    # the universal's degree is the concept's degree at 70
    (valued(EQ, 70, None, "integer"), ("greatest", "a", all_("f", LINEAR)), fuzzy(0.6)),
    # a number of another class is the value it stands for
    (valued(EQ, np.int64(70), None, "integer"), ("greatest", "a", all_("f", LINEAR)), fuzzy(0.6)),
    (valued(EQ, np.float32(70), all_("f", -CRISP_20_60)), ("least", "a", B), every(0.0)),
    (valued(EQ, Fraction(70), all_("f", -CRISP_20_60)), ("least", "a", B), every(0.0)),
    (valued(EQ, Decimal(70), all_("f", -CRISP_20_60)), ("least", "a", B), every(0.0)),
    # every f-value lies within [0, 100]: f <= 1e19 holds at a's 70, f >= 1e19 nowhere, and a
    # value beyond the bound of feature values differs from every one
    (valued(LE, 1e19, all_("f", -CRISP_20_60)), ("least", "a", B), every(0.0)),
    (valued(GE, 1e19, None), ("least", "a", B), every(I)),
    (valued(EQ, 70.0, -ValueConcept.exact_value("f", 3e5)), ("least", "a", B), every(0.0)),
    (
        valued(EQ, 70.0, or_(-ValueConcept.at_least_value("f", -3e5), B)),
        ("least", "a", B),
        every(1.0),
    ),
    (valued(EQ, 70.0, None), ("greatest", "a", all_("f", TRAPEZOID)), fuzzy(0.5)),
    (valued(EQ, 70.0, None), ("greatest", "a", all_("f", MODIFIED)), fuzzy(0.2)),
    (valued(EQ, 70.0, all_("f", TRAPEZOID)), ("least", "a", B), fuzzy(I)),
    # age is 30, so age >= 40 is 0 and B carries the disjunction
    (age_30_or_at_least_40, ("least", "a", B), every(1.0)),
    (age_30_or_at_least_40, ("greatest", "a", ValueConcept.at_least_value("age", 40)), every(0.0)),
    (real_30_or_at_most_20, ("least", "a", B), every(1.0)),
    (other_string_or_b, ("least", "a", B), every(1.0)),
    (other_truth_value_or_b, ("least", "a", B), every(1.0)),
    (not_both_absent, ("least", "a", B), every(1.0)),
    # A is free to be 0, and with it the restriction
    (implied_by_an_absent_a, ("least", "a", A), every(0.0)),
    (inclusion_instance, ("least", "a", A), every(0.0)),
    # f = 30 is below g + 25 = 35
    (function_of_g_or_b, ("least", "a", B), every(1.0)),
    # a has a value of g or has none: with B below 1 the value lies in [30, 40] and in [10, 20],
    # so B is 1 (the existential's edge to the value is no degree in between)
    (value_either_side_or_b, ("least", "a", B), every(1.0)),
    # without a g-value no comparison with g - 10 holds, whatever value the complement of
    # f <= g + 15 would give g: not (f >= g - 10) is 1
    (
        function_over_an_absent_feature,
        ("greatest", "a", -ValueConcept.at_least_value("f", g_plus(-10.0))),
        every(1.0),
    ),
    (
        function_over_an_absent_feature,
        ("least", "a", -ValueConcept.at_least_value("f", g_plus(-10.0))),
        every(1.0),
    ),
    # 5 <= g + 1 = 100001 and not (5 >= 100001): true although the function passes 100000;
    # 5 >= 100001 and not (5 <= 100001) fail
    (beyond_the_bound(1.0, LE), ("least", "a", A), every(0.0)),
    (beyond_the_bound(1.0, GE, negated=True), ("least", "a", A), every(0.0)),
    (beyond_the_bound(-200001.0, GE), ("least", "a", A), every(0.0)),
    (beyond_the_bound(1.0, GE), ("least", "a", A), every(I)),
    (beyond_the_bound(1.0, LE, negated=True), ("least", "a", A), every(I)),
    # g's value comes after the complement was first met: 50 >= 30 + 10, 50 <= 45 + 10 and
    # 50 = 40 + 10 all hold, so their complements fail
    (function_filler_after_a_solve(GE, 30.0), ("least", "a", B), every(I)),
    (function_filler_after_a_solve(LE, 45.0), ("least", "a", B), every(I)),
    (function_filler_after_a_solve(EQ, 40.0), ("least", "a", B), every(I)),
    (function_filler_after_a_solve(EQ, 41.0), ("least", "a", B), every(0.0)),
    # every individual of the r-chain from a is an A with f >= 40, also the ones that were
    # blocked when the later universal reached them
    (blocked_filler_after_a_solve(2), ("least", "a", B), every(I)),
    (blocked_filler_after_a_solve(4), ("least", "a", B), every(I)),
    # c's f is 70 (at least 50), where the triangle over (20, 40, 60) is 0; and 50, where the
    # right shoulder over (20, 60) is 0.75
    (included_in_a_universal(GE, TRIANGLE_20_60, 70), ("least", "c", B), every(I)),
    (included_in_a_universal(EQ, RIGHT_20_60, 50), ("least", "c", B), fuzzy(I)),
    # a value of f >= 0.5 in right(100, 200) is 150 or more, beyond f's range [0, 100]
    (
        existential_filler(RightConcreteConcept("r", 0, 200, 100, 200), 0.5),
        ("least", "a", B),
        every(I),
    ),
    (
        existential_filler(RightConcreteConcept("r", 0, 200, 0, 200), None),
        ("greatest", "a", some("f", RightConcreteConcept("r", 0, 200, 0, 200))),
        fuzzy(0.5),
    ),
    # an integer f has no value in [10.2, 10.8], and none above 0 in the triangle over (10, 11)
    (
        existential_filler(CrispConcreteConcept("c", 0, 100, 10.2, 10.8), 1.0, "integer"),
        ("least", "a", B),
        every(I),
    ),
    (
        existential_filler(TRIANGLE_10_11, None, "integer"),
        ("greatest", "a", some("f", TRIANGLE_10_11)),
        every(0.0),
    ),
    # at f = 35 a value v <= 35 reaches membership 1 (v = 30): not (f >= n) is 0
    (negated_number(35.0, GE, 1.0), ("least", "a", B), every(I)),
    # n(30) = 1: not (f = n) is 0
    (negated_number(30.0, EQ, 0.5), ("least", "a", B), every(I)),
    # n(35) = 0.5: not (f = n) is at most 0.5, and so is not (f <= n) (v >= 35 reaches 0.5 at most)
    (negated_number(35.0, EQ, 0.5), ("least", "a", B), fuzzy(0.0)),
    (negated_number(35.0, EQ, 0.6), ("least", "a", B), fuzzy(I)),
    (negated_number(35.0, LE, 0.6), ("least", "a", B), fuzzy(I)),
    # no v >= 500 (or v = 500) lies in about 30's range [0, 100]: f <= n and f = n are 0 there,
    # so B holds; v = 30 <= 500 gives f >= n the degree 1
    (beyond_the_number(LE), ("least", "a", B), fuzzy(1.0)),
    (beyond_the_number(EQ), ("least", "a", B), fuzzy(1.0)),
    (beyond_the_number(GE), ("least", "a", B), fuzzy(0.0)),
    (beyond_the_number(LE), ("greatest", "a", about_30_restriction(LE)), fuzzy(0.0)),
    # at f = 10 no admitted value v <= 10 is in n: not (f >= n) is 1
    (negated_number(10.0, GE, 1.0), ("least", "a", B), every(0.0)),
    # at f = 25 the greatest membership of a v <= 25 is n(25) = 0.5
    (
        negated_number(25.0, GE, None),
        ("greatest", "a", -ValueConcept.at_least_value("f", about_30())),
        fuzzy(0.5),
    ),
    # restrictions of several kinds on one filler each take their own value v: at f = 35,
    # f >= n reaches n(30) = 1 and f <= n only n(35) = 0.5; at f = 25 the other way round
    (numbered(35.0, (LE, 0.5)), ("greatest", "a", about_30_restriction(GE)), fuzzy(1.0)),
    (numbered(35.0, (EQ, 0.5)), ("greatest", "a", about_30_restriction(GE)), fuzzy(1.0)),
    (numbered(35.0, (GE, 1.0)), ("greatest", "a", about_30_restriction(LE)), fuzzy(0.5)),
    (numbered(25.0, (GE, 0.5)), ("greatest", "a", about_30_restriction(LE)), fuzzy(1.0)),
    (numbered(25.0, (EQ, 0.5), (LE, 1.0)), ("greatest", "a", about_30_restriction(GE)), fuzzy(0.5)),
    # not (f >= n) is 1 - 0.5 beside f <= n at 1
    (numbered(25.0, (LE, 1.0)), ("greatest", "a", -about_30_restriction(GE)), fuzzy(0.5)),
]


@pytest.mark.parametrize("fill, question, logic, expected, optimizations", rows(TABLE))
def test_answer(kbm, answer, matches, monkeypatch, fill, question, logic, expected, optimizations):
    got = asked(kbm, answer, monkeypatch, fill, question, logic, optimizations)
    assert got == matches(expected)


@pytest.mark.parametrize("logic", [LUK, ZAD, CLA])
@pytest.mark.parametrize(
    "given, question, expected",
    [
        # name(a) = "bob": not "ann", and at most "carl" in code-point order
        ([(EQ, "bob")], ("greatest", EQ, "ann"), 0.0),
        ([(EQ, "bob")], ("least", LE, "carl"), 1.0),
        # at least and at most "bob" leave "bob" alone
        ([(GE, "bob"), (LE, "bob")], ("least", EQ, "bob"), 1.0),
    ],
)
def test_a_question_about_a_string_value(kbm, answer, matches, logic, given, question, expected):
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    kb.define_string_concrete_feature("name")
    for kind, text in given:
        facts(kb, ("a", kb.add_datatype_restriction(kind, text, "name"), 1.0))
    which, kind, text = question
    concept = kb.add_datatype_restriction(kind, text, "name")
    assert answer(kb, (which, "a", concept)) == matches(expected)
