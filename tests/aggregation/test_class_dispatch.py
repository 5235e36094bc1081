"""The encoder chosen for a concept, or for its complement, by the concept's class."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concrete.modified_concrete_concept import ModifiedConcreteConcept
from quorvant.vellix.concept.concrete.right_concrete_concept import RightConcreteConcept
from quorvant.vellix.concept.modified.modified_concept import ModifiedConcept
from quorvant.vellix.concept.qowa_concept import QowaConcept
from quorvant.vellix.concept.quasi_sugeno_integral import QsugenoIntegral
from quorvant.vellix.concept.weighted_sum_zero_concept import WeightedSumZeroConcept
from quorvant.vellix.modifier.linear_modifier import LinearModifier
from quorvant.vellix.modifier.triangular_modifier import TriangularModifier

A = AtomicConcept("A")
ENCODERS = [
    "solve_owa_assertion",
    "solve_sugeno_integral_assertion",
    "solve_w_sum_zero_assertion",
    "solve_right_concrete_concept_assertion",
    "solve_linear_modifier_assertion",
    "solve_triangular_modifier_assertion",
    "solve_owa_complemented_assertion",
    "solve_sugeno_integral_complemented_assertion",
    "solve_w_sum_zero_complemented_assertion",
    "solve_modifier_complemented_assertion",
    "solve_fuzzy_concrete_concept_complement_assertion",
]


class Identity:
    def get_membership_degree(self, r):
        return r

    def __str__(self):
        return "Q"


@pytest.fixture
def recording(kbm):
    calls = []

    def recorder(name):
        return lambda self, *args: calls.append((name, args))

    cls = type("Recording", (kbm.KnowledgeBase,), {n: recorder(n) for n in ENCODERS})
    return cls(), calls


RIGHT = RightConcreteConcept("R", 0, 10, 1, 3)
LINEAR = LinearModifier("l", 0.3, 0.7)
MODIFIED_CONCRETE = ModifiedConcreteConcept("M", LINEAR, RIGHT)
MODIFIED = ModifiedConcept(A, TriangularModifier("t", 0.2, 0.5, 0.8))
QOWA = QowaConcept(Identity(), [A])
QSUGENO = QsugenoIntegral([1.0], [A])
SUM_ZERO = WeightedSumZeroConcept([1.0], [A])


@pytest.mark.parametrize(
    "concept, encoder, args",
    [
        (QOWA, "solve_owa_assertion", ("ind", QOWA)),
        (QSUGENO, "solve_sugeno_integral_assertion", ("ind", QSUGENO)),
        (SUM_ZERO, "solve_w_sum_zero_assertion", ("ind", SUM_ZERO)),
        (RIGHT, "solve_right_concrete_concept_assertion", ("ind", RIGHT)),
        # a modified concrete concept goes whole, with its own modifier; any other modified
        # concept goes as its inner concept, as the rule of modified concepts passes it
        (MODIFIED_CONCRETE, "solve_linear_modifier_assertion", ("ind", MODIFIED_CONCRETE, LINEAR)),
        (MODIFIED, "solve_triangular_modifier_assertion", ("ind", A, MODIFIED.modifier)),
    ],
)
def test_positive(recording, concept, encoder, args):
    kb, calls = recording
    ind = kb.get_individual("a")
    kb.solve_concept_assertion(ind, concept)
    assert calls == [(encoder, tuple(ind if a == "ind" else a for a in args))]


@pytest.mark.parametrize(
    "concept, encoder, args",
    [
        # aggregation complements get the complement itself and no lower limit
        (-QOWA, "solve_owa_complemented_assertion", ("ind", -QOWA)),
        (-QSUGENO, "solve_sugeno_integral_complemented_assertion", ("ind", -QSUGENO)),
        (-SUM_ZERO, "solve_w_sum_zero_complemented_assertion", ("ind", -SUM_ZERO)),
        # a modified concrete concept is also fuzzy concrete: the modified row comes first
        (
            -MODIFIED_CONCRETE,
            "solve_modifier_complemented_assertion",
            ("ind", -MODIFIED_CONCRETE, "limit"),
        ),
        (-MODIFIED, "solve_modifier_complemented_assertion", ("ind", -MODIFIED, "limit")),
        (
            -RIGHT,
            "solve_fuzzy_concrete_concept_complement_assertion",
            ("ind", "limit", -RIGHT),
        ),
    ],
)
def test_complemented(recording, concept, encoder, args):
    kb, calls = recording
    ind = kb.get_individual("a")
    limit = object()
    kb.solve_concept_complemented_assertion(ind, limit, concept)
    expected = tuple(
        {"ind": ind, "limit": limit}.get(a, a) if isinstance(a, str) else a for a in args
    )
    assert calls == [(encoder, expected)]
