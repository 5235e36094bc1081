"""Modified concepts: the modified degree as a function of the inner degree, under the linear
and the triangular modifier."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concrete.modified_concrete_concept import (
    ModifiedConcreteConcept,
)
from quorvant.vellix.concept.concrete.right_concrete_concept import RightConcreteConcept
from quorvant.vellix.concept.modified.triangularly_modified_concept import (
    TriangularlyModifiedConcept,
)
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.modifier.linear_modifier import LinearModifier
from quorvant.vellix.modifier.triangular_modifier import TriangularModifier

A = AtomicConcept("A")
LIN = LinearModifier("lin", 0.4, 0.6)
TRI = TriangularModifier("tri", 0.2, 0.5, 0.8)


def encode(kb, a, modifier, concept=A):
    if isinstance(modifier, LinearModifier):
        kb.solve_linear_modifier_assertion(a, concept, modifier)
    else:
        kb.solve_triangular_modifier_assertion(a, concept, modifier)


def modified_variable(kb, a, modifier):
    return kb.milp.get_variable(a, TriangularlyModifiedConcept(A, modifier))


@pytest.mark.parametrize(
    ("modifier", "inner", "modified"),
    [
        # through (0, 0), (0.4, 0.6), (1, 1): 1.5 x, then 0.6 + 0.4 (x - 0.4) / 0.6
        *[(LIN, x, d) for x, d in [(0, 0), (0.2, 0.3), (0.4, 0.6), (0.7, 0.8), (1, 1)]],
        # triangle 0.2, 0.5, 0.8: halfway at 0.35 and 0.65
        *[(TRI, x, d) for x, d in [(0, 0), (0.2, 0), (0.35, 0.5), (0.5, 1), (0.65, 0.5), (0.9, 0)]],
    ],
)
def test_modified_degree_at_a_pinned_inner_degree(kb, v, modifier, inner, modified, pin, span):
    encode(kb, v, modifier)
    pin(kb.milp, kb.milp.get_variable(v, A), inner)
    assert span(kb.milp, modified_variable(kb, v, modifier)) == (modified, modified)


@pytest.mark.parametrize(
    ("modifier", "bound", "inner"),
    [
        (LIN, 0.8, (0.7, 1.0)),  # 0.6 + 0.4 (x - 0.4) / 0.6 >= 0.8 from x = 0.7
        (LIN, 0.3, (0.2, 1.0)),  # 1.5 x >= 0.3 from x = 0.2
        (TRI, 0.5, (0.35, 0.65)),  # [a + d (b - a), c - d (c - b)]
        (TRI, 1.0, (0.5, 0.5)),
    ],
)
def test_bound_on_the_modified_degree_confines_the_inner_degree(
    kb, v, modifier, bound, inner, span
):
    encode(kb, v, modifier)
    mod = TriangularlyModifiedConcept(A, modifier)
    kb.milp.add_new_constraint(Assertion(v, mod, DegreeNumeric.get_degree(bound)))
    assert span(kb.milp, kb.milp.get_variable(v, A)) == inner


@pytest.mark.parametrize("modifier", [LIN, TRI], ids=str)
def test_inner_concept_is_queued_with_its_own_variable(kb, v, modifier):
    # a linear modifier moves A its own way; a triangular one is not monotone and bounds A from
    # above as well, through not A
    encode(kb, v, modifier)
    queued = [(str(a.get_concept()), str(a.get_lower_limit())) for a in kb.assertions]
    both = [(str(A), str(kb.milp.get_variable(v, A))), (str(-A), str(kb.milp.get_variable(v, -A)))]
    assert queued == both[: 1 + (modifier is TRI)]


def test_modified_concrete_concept_asserts_its_modified_concept(kb, v, pin, span):
    right = RightConcreteConcept("right", 0, 100, 20, 60)
    mcc = ModifiedConcreteConcept("m", LIN, right)
    kb.solve_linear_modifier_assertion(v, mcc, LIN)
    assert [str(a.get_concept()) for a in kb.assertions] == [str(right)]
    # the modified degree is the variable of the modified concrete concept itself: 1.5 * 0.2
    pin(kb.milp, kb.milp.get_variable(v, right), 0.2)
    assert span(kb.milp, kb.milp.get_variable(v, mcc)) == (0.3, 0.3)


@pytest.mark.parametrize(
    ("inner", "modified"),
    # through (0, 0), (0.4, 0), (1, 1): 0 up to 0.4, then (x - 0.4) / 0.6
    [(0, 0), (0.2, 0), (0.4, 0), (0.7, 0.5), (1, 1)],
)
def test_linear_modifier_with_a_flat_first_segment(kb, v, inner, modified, pin, span):
    flat = LinearModifier("flat", 0.4, 0.0)
    encode(kb, v, flat)
    pin(kb.milp, kb.milp.get_variable(v, A), inner)
    assert span(kb.milp, modified_variable(kb, v, flat)) == (modified, modified)


@pytest.mark.skipif(not __debug__, reason="checked only with assertions on")
@pytest.mark.parametrize("concept", [A, -A], ids=["not an operator", "complement of atomic"])
def test_complement_entry_refuses_other_concepts(kb, v, concept):
    with pytest.raises(AssertionError):
        kb.solve_modifier_complemented_assertion(v, concept, DegreeNumeric.get_degree(0.4))
    assert kb.assertions == []


def test_complement_entry_goes_through_the_modified_concept(kb, v):
    mod = TriangularlyModifiedConcept(A, TRI)
    kb.solve_modifier_complemented_assertion(v, -mod, DegreeNumeric.get_degree(0.4))
    # the modified concept, and not A: the complement holds the inner degree down
    assert [str(a.get_concept()) for a in kb.assertions] == [str(mod), str(-A)]
