"""Concept numbers, processed assertions, complement links and the small concept tests."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concrete.crisp_concrete_concept import CrispConcreteConcept
from quorvant.vellix.concept.concrete.fuzzy_number.triangular_fuzzy_number import (
    TriangularFuzzyNumber,
)
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.util.constants import FuzzyLogic

A, B = AtomicConcept("A"), AtomicConcept("B")
o = Individual("o")


def test_concept_numbers(kb):
    assert [kb.get_number_from_concept(t) for t in ("A", "B", "A")] == [0, 1, 0]
    assert kb.number_of_concepts == {"A": 0, "B": 1}
    assert kb.get_concept_from_number(0) == "A"
    assert kb.get_concept_from_number(2) is None and kb.get_concept_from_number(-1) is None


def test_processed_assertions_are_numbered_by_the_program(kb, traces):
    a = Individual("a")
    first = Assertion(a, A, DegreeNumeric.get_degree(0.3))
    same_numbered = Assertion(a, A, DegreeNumeric.get_degree(0.9))
    assert kb.is_assertion_processed(first) is False
    kb.mark_process_assertion(first)
    assert kb.is_assertion_processed(same_numbered) is True
    number = kb.milp.get_number_for_assertion(first)
    assert kb.processed_assertions == {number}
    assert traces == [f"Add assertion to processed_assertions: {number}"]


@pytest.mark.parametrize(
    "concept, linked",
    [
        (AllSomeConcept.some("r", A), True),
        (AllSomeConcept.all("r", A), True),
        (TruthConcept.get_top(), True),
        (TruthConcept.get_bottom(), True),
        (HasValueConcept("r", o), True),
        (-HasValueConcept("r", o), True),
        (A, False),
        (OperatorConcept.and_(A, B), False),
    ],
)
def test_complement_links(kb, concept, linked):
    a = Individual("a")
    kb.add_negated_equations(a, concept)
    assert len(kb.milp.constraints) == int(linked)
    if linked:
        # x(a:C) + x(a:not C) = 1 over the very variables of the two assertions
        x = kb.milp.get_variable(a, concept)
        x_not = kb.milp.get_variable(a, -concept)
        row = kb.milp.constraints[0]
        assert (row.constant, set(row.names), row.coefficients) == (
            1.0,
            {x.name, x_not.name},
            (-1.0, -1.0),
        )
        # the complement met too, and the concept again, link nothing more: one program for one
        # knowledge base, whichever of the two its assertions meet first
        kb.add_negated_equations(a, -concept)
        kb.add_negated_equations(a, concept)
        assert len(kb.milp.constraints) == 1


def test_concrete_type(kb):
    crisp = CrispConcreteConcept("c", 0, 10, 2, 4)
    number = TriangularFuzzyNumber("n", 1.0, 2.0, 3.0)
    for concept in (crisp, number, -crisp, -number):
        assert kb.is_concrete_type(concept)
    assert not kb.is_concrete_type(A) and not kb.is_concrete_type(-A)


def test_crisp_sub_concepts(kb, monkeypatch):
    kb.set_crisp_concept(A)
    kb.set_crisp_concept(B)
    assert kb.has_only_crisp_sub_concepts(OperatorConcept.and_(A, B)) is True
    nested = OperatorConcept.and_(A, OperatorConcept.or_(A, B))
    assert kb.has_only_crisp_sub_concepts(nested) is False
    c = AtomicConcept("C")
    assert kb.has_only_crisp_sub_concepts(OperatorConcept.and_(A, c)) is False
    kb.set_logic(FuzzyLogic.CLASSICAL)
    assert kb.has_only_crisp_sub_concepts(OperatorConcept.and_(A, c)) is True
    with pytest.raises(AssertionError):
        kb.has_only_crisp_sub_concepts(A)


def test_restriction_counts(kb):
    assert kb.get_number_of_domain_restrictions() == 0
    kb.domain_restrictions = {"r": {A, B}, "s": {A}}
    kb.range_restrictions = {"r": {A}}
    assert kb.get_number_of_domain_restrictions() == 3
    assert kb.get_number_of_range_restrictions() == 1


def test_classification_answers_are_fixed(kbm, kb):
    kb.CLASSIFIED = True
    assert kb.is_classified() is False and kb.classify() is None
    assert kb.get_classification_node() is None
    assert kbm.KnowledgeBase.get_subsumption_flags(1, 2) == 0.0
    with pytest.raises(TypeError, match="takes exactly 1 positional argument"):
        kb.get_classification_node("x")
