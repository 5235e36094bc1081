"""Concrete, fuzzy-number and modified concept rules: the encoder each hands the assertion to,
and the counters, old-calculus statistics included, it raises."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concrete.crisp_concrete_concept import CrispConcreteConcept
from quorvant.vellix.concept.concrete.left_concrete_concept import LeftConcreteConcept
from quorvant.vellix.concept.concrete.linear_concrete_concept import (
    LinearConcreteConcept,
)
from quorvant.vellix.concept.concrete.right_concrete_concept import RightConcreteConcept
from quorvant.vellix.concept.concrete.trapezoidal_concrete_concept import (
    TrapezoidalConcreteConcept,
)
from quorvant.vellix.concept.concrete.triangular_concrete_concept import (
    TriangularConcreteConcept,
)
from quorvant.vellix.concept.modified.linearly_modified_concept import (
    LinearlyModifiedConcept,
)
from quorvant.vellix.concept.modified.triangularly_modified_concept import (
    TriangularlyModifiedConcept,
)
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.modifier.linear_modifier import LinearModifier
from quorvant.vellix.modifier.triangular_modifier import TriangularModifier
from quorvant.vellix.util.constants import KnowledgeBaseRules as R

L = DegreeNumeric.get_degree(0.4)
A = AtomicConcept("A")
LIN = LinearModifier("lin", 0.4, 0.6)
TRI = TriangularModifier("tri", 0.2, 0.5, 0.8)


@pytest.fixture
def recorded(kbm):
    """A knowledge base whose encoders only record how they were called."""
    calls = []

    def recorder(name):
        return lambda self, *args: calls.append((name, *map(str, args)))

    names = [
        "solve_concept_assertion",
        "solve_concept_complemented_assertion",
        "solve_modifier_assertion",
        "solve_modifier_complemented_assertion",
    ]
    kind = type("Recorded", (kbm.KnowledgeBase,), {n: recorder(n) for n in names})
    kb = kind()
    return kb, kb.get_individual("a"), calls


def counters(kb):
    nonzero = {k: v for k, v in kb.rules_applied.items() if v}
    return nonzero, kb.old_01_variables, kb.old_binary_variables


# (concept, old [0,1] variables, old binary variables) of each kind
KINDS = [
    (CrispConcreteConcept("crisp", 0, 100, 20, 60), 0, 1),
    (LeftConcreteConcept("left", 0, 100, 20, 60), 0, 3),
    (RightConcreteConcept("right", 0, 100, 20, 60), 0, 3),
    (TriangularConcreteConcept("tri", 0, 40, 10, 20, 30), 0, 4),
    (TrapezoidalConcreteConcept("trap", 0, 50, 10, 20, 30, 40), 0, 5),
    (LinearConcreteConcept("linear", 0, 100, 40, 0.2), 1, 1),
]


@pytest.mark.parametrize(("fcc", "zero_one", "binary"), KINDS, ids=lambda k: str(k))
def test_concrete(recorded, fcc, zero_one, binary):
    kb, a, calls = recorded
    kb.rule_concrete(Assertion(a, fcc, L))
    assert calls == [("solve_concept_assertion", "a", str(fcc))]
    assert counters(kb) == ({R.RULE_CONCRETE: 1}, zero_one, binary)


@pytest.mark.parametrize(("fcc", "zero_one", "binary"), KINDS, ids=lambda k: str(k))
def test_complemented_concrete_hands_over_the_complement(recorded, fcc, zero_one, binary):
    kb, a, calls = recorded
    kb.rule_complemented_concrete(Assertion(a, -fcc, L))
    assert calls == [("solve_concept_complemented_assertion", "a", str(L), str(-fcc))]
    assert counters(kb) == ({R.RULE_NOT_CONCRETE: 1}, zero_one, binary)


def test_fuzzy_numbers_count_as_concrete_too(recorded):
    kb, a, calls = recorded
    fcc = TriangularConcreteConcept("tri", 0, 40, 10, 20, 30)
    kb.rule_fuzzy_number(Assertion(a, fcc, L))
    kb.rule_complemented_fuzzy_number(Assertion(a, -fcc, L))
    rules = {R.RULE_FUZZY_NUMBER: 1, R.RULE_CONCRETE: 1}
    rules |= {R.RULE_NOT_FUZZY_NUMBER: 1, R.RULE_NOT_CONCRETE: 1}
    assert counters(kb) == (rules, 0, 8)
    assert [c[0] for c in calls] == [
        "solve_concept_assertion",
        "solve_concept_complemented_assertion",
    ]


# the class of the modified concept decides the statistics, not the kind of its modifier
MODIFIED = [
    (TriangularlyModifiedConcept(A, LIN), (2, 0), (1, 1)),
    (LinearlyModifiedConcept(A, TRI), (1, 1), (2, 2)),
]


@pytest.mark.parametrize(("mod", "positive", "negative"), MODIFIED, ids=["triangular", "linear"])
def test_modified(recorded, mod, positive, negative):
    kb, a, calls = recorded
    kb.rule_modified(Assertion(a, mod, L))
    assert calls == [("solve_modifier_assertion", "a", str(A), str(mod.modifier))]
    assert counters(kb) == ({R.RULE_MODIFIED: 1}, *positive)


@pytest.mark.parametrize(("mod", "positive", "negative"), MODIFIED, ids=["triangular", "linear"])
def test_complemented_modified(recorded, mod, positive, negative):
    kb, a, calls = recorded
    kb.rule_complemented_modified(Assertion(a, -mod, L))
    assert calls == [("solve_modifier_complemented_assertion", "a", str(-mod), str(L))]
    assert counters(kb) == ({R.RULE_NOT_MODIFIED: 1}, *negative)


@pytest.mark.skipif(not __debug__, reason="checked only with assertions on")
def test_complement_rules_refuse_a_positive_concept(recorded):
    kb, a, calls = recorded
    fcc = KINDS[0][0]
    with pytest.raises(AssertionError):
        kb.rule_complemented_concrete(Assertion(a, fcc, L))
    # the concrete rule counts first, the modified rule checks first
    with pytest.raises(AssertionError):
        kb.rule_complemented_modified(Assertion(a, TriangularlyModifiedConcept(A, TRI), L))
    assert counters(kb) == ({R.RULE_NOT_CONCRETE: 1}, 0, 0) and calls == []
