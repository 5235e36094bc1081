"""Membership of a concrete value in the six kinds of fuzzy concrete concept: with the value
pinned, the least and the greatest degree that the program allows must both be the degree of
the membership function."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concrete.crisp_concrete_concept import CrispConcreteConcept
from quorvant.vellix.concept.concrete.left_concrete_concept import LeftConcreteConcept
from quorvant.vellix.concept.concrete.linear_concrete_concept import (
    LinearConcreteConcept,
)
from quorvant.vellix.concept.concrete.modified_concrete_concept import (
    ModifiedConcreteConcept,
)
from quorvant.vellix.concept.concrete.right_concrete_concept import RightConcreteConcept
from quorvant.vellix.concept.concrete.trapezoidal_concrete_concept import (
    TrapezoidalConcreteConcept,
)
from quorvant.vellix.concept.concrete.triangular_concrete_concept import (
    TriangularConcreteConcept,
)
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.modifier.linear_modifier import LinearModifier
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import VariableType

CRISP = CrispConcreteConcept("crisp", 0, 100, 20, 60)
LEFT = LeftConcreteConcept("left", 0, 100, 20, 60)
RIGHT = RightConcreteConcept("right", 0, 100, 20, 60)
LINEAR = LinearConcreteConcept("linear", 0, 100, 40, 0.2)
TRI = TriangularConcreteConcept("tri", 0, 40, 10, 20, 30)
TRAP = TrapezoidalConcreteConcept("trap", 0, 50, 10, 20, 30, 40)

ENTRY = {
    CRISP: "solve_crisp_concrete_concept_assertion",
    LEFT: "solve_left_concrete_concept_assertion",
    RIGHT: "solve_right_concrete_concept_assertion",
    LINEAR: "solve_linear_concrete_concept_assertion",
    TRI: "solve_triangular_concrete_concept_assertion",
    TRAP: "solve_trapezoidal_concrete_concept_assertion",
}

CASES = [
    # crisp [20, 60] in [0, 100]: 1 inside, the ends included, 0 outside
    *[(CRISP, x, d) for x, d in [(40, 1), (20, 1), (60, 1), (10, 0), (80, 0)]],
    # left shoulder: 1 up to 20, (60 - x) / 40 between, 0 from 60
    *[(LEFT, x, d) for x, d in [(10, 1), (20, 1), (40, 0.5), (60, 0), (80, 0)]],
    # right shoulder: 0 up to 20, (x - 20) / 40 between, 1 from 60
    *[(RIGHT, x, d) for x, d in [(10, 0), (20, 0), (40, 0.5), (60, 1), (80, 1)]],
    # linear through (0, 0), (40, 0.2), (100, 1): 0.2 * 20 / 40; 0.2 + 0.8 * 30 / 60
    *[(LINEAR, x, d) for x, d in [(0, 0), (20, 0.1), (40, 0.2), (70, 0.6), (100, 1)]],
    # triangle 10, 20, 30: halfway up at 15, halfway down at 25
    *[(TRI, x, d) for x, d in [(5, 0), (10, 0), (15, 0.5), (20, 1), (25, 0.5), (30, 0), (35, 0)]],
    # trapezoid 10, 20, 30, 40: plateau between 20 and 30
    *[(TRAP, x, d) for x, d in [(5, 0), (15, 0.5), (20, 1), (25, 1), (30, 1), (35, 0.5), (45, 0)]],
]


@pytest.mark.parametrize(
    ("concept", "value", "degree"), CASES, ids=[f"{c}-{x}" for c, x, _ in CASES]
)
def test_degree_at_a_pinned_value(kb, v, concept, value, degree, pin, span):
    getattr(kb, ENTRY[concept])(v, concept)
    pin(kb.milp, kb.milp.get_variable(v), value)
    assert span(kb.milp, kb.milp.get_variable(v, concept)) == (degree, degree)


@pytest.mark.parametrize("concept", list(ENTRY), ids=str)
def test_value_outside_the_range_has_no_solution(kb, v, concept, pin, span):
    getattr(kb, ENTRY[concept])(v, concept)
    pin(kb.milp, kb.milp.get_variable(v), concept.k2 + 5)
    assert span(kb.milp, kb.milp.get_variable(v, concept)) is None


@pytest.mark.parametrize("value", [20 - ConfigReader.EPSILON / 2, 60 + ConfigReader.EPSILON / 2])
def test_crisp_gap_next_to_the_interval_has_no_solution(kb, v, value, pin, span):
    kb.solve_crisp_concrete_concept_assertion(v, CRISP)
    pin(kb.milp, kb.milp.get_variable(v), value)
    assert span(kb.milp, kb.milp.get_variable(v, CRISP)) is None


def test_lower_bound_on_the_degree_confines_the_value(kb, v, span):
    kb.solve_triangular_concrete_concept_assertion(v, TRI)
    kb.milp.add_new_constraint(Assertion(v, TRI, DegreeNumeric.get_degree(0.5)))
    # degree >= 0.5 leaves [10 + 0.5 * 10, 30 - 0.5 * 10]
    assert span(kb.milp, kb.milp.get_variable(v)) == (15.0, 25.0)


# the degrees at these values, from the table above
AT = {
    CRISP: (40, 1),
    LEFT: (40, 0.5),
    RIGHT: (40, 0.5),
    LINEAR: (20, 0.1),
    TRI: (15, 0.5),
    TRAP: (15, 0.5),
}


@pytest.mark.parametrize("concept", list(ENTRY), ids=str)
def test_dispatch_relates_the_variables_it_is_given(kb, concept, pin, span):
    count = kb.milp.get_new_variable(VariableType.CONTINUOUS)
    degree = kb.milp.get_variable("v", concept)
    kb._KnowledgeBase__add_fuzzy_concrete_concept_equation(concept, count, degree)
    value, expected = AT[concept]
    pin(kb.milp, count, value)
    assert span(kb.milp, degree) == (expected, expected)


def test_dispatch_refuses_another_kind_and_posts_nothing(kb):
    other = ModifiedConcreteConcept("m", LinearModifier("lm", 0.4, 0.6), TRI)
    before = len(kb.milp.constraints)
    with pytest.raises(ValueError):
        kb._KnowledgeBase__add_fuzzy_concrete_concept_equation(
            other, kb.milp.get_variable("v"), kb.milp.get_variable("v", other)
        )
    assert len(kb.milp.constraints) == before


def test_complement_goes_through_the_positive_concept(kb, v, pin, span):
    kb.solve_fuzzy_concrete_concept_complement_assertion(v, DegreeNumeric.get_degree(0.25), -TRI)
    # the positive concept is queued with its own variable, and the two degrees add up to 1
    queued = [(str(a.get_concept()), str(a.get_lower_limit())) for a in kb.assertions]
    assert (str(TRI), str(kb.milp.get_variable(v, TRI))) in queued
    kb.solve_triangular_concrete_concept_assertion(v, TRI)
    pin(kb.milp, kb.milp.get_variable(v), 15)
    assert span(kb.milp, kb.milp.get_variable(v, -TRI)) == (0.5, 0.5)


@pytest.mark.skipif(not __debug__, reason="checked only with assertions on")
def test_complement_of_a_non_concrete_concept_is_refused(kb, v):
    with pytest.raises(AssertionError):
        kb.solve_fuzzy_concrete_concept_complement_assertion(
            v, DegreeNumeric.get_degree(0.25), -AtomicConcept("A")
        )
    assert kb.assertions == []
