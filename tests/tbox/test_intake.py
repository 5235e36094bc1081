"""Subsumptions entering the TBox: type normalisation, redundancy, top in bottom, and the filing
of atomic inclusions as primitive concept definitions."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.exception.inconsistent_ontology_exception import (
    InconsistentOntologyException,
)
from quorvant.vellix.util import constants
from quorvant.vellix.util.constants import FuzzyLogic, LogicOperatorType

A, B, C = (AtomicConcept(name) for name in "ABC")
TOP, BOTTOM = TruthConcept.get_top(), TruthConcept.get_bottom()
LUK, GOE, KD, ZAD = (
    LogicOperatorType.LUKASIEWICZ,
    LogicOperatorType.GOEDEL,
    LogicOperatorType.KLEENE_DIENES,
    LogicOperatorType.ZADEH,
)


def d(value):
    return DegreeNumeric.get_degree(value)


def stored(kb, key="A", where="axioms_A_is_a_B"):
    """(definition text, type, degree) of every definition under `key`."""
    return {
        (str(p.get_definition()), p.get_type(), p.get_degree())
        for p in getattr(kb, where).get(key, set())
    }


@pytest.mark.parametrize(
    "state, degree, logic, expected_type, expected_degree",
    [
        ("lukasiewicz_implies", 1.0, None, LUK, 1.0),
        ("goedel_implies", 1.0, None, LUK, 1.0),  # full degree: Lukasiewicz
        ("goedel_implies", 0.7, None, GOE, 0.7),
        ("kleene_dienes_implies", 1.0, None, KD, 1.0),  # never normalised
        ("zadeh_implies", None, None, LUK, 1.0),
        ("implies", 0.4, FuzzyLogic.LUKASIEWICZ, LUK, 0.4),
        ("implies", 0.4, None, LUK, 0.4),  # no logic yet: reasoning will be Lukasiewicz
        ("implies", 0.4, FuzzyLogic.ZADEH, LUK, 1.0),  # degree ignored outside Lukasiewicz
        ("implies", 0.4, FuzzyLogic.CLASSICAL, LUK, 1.0),
    ],
)
def test_entry_points_normalise_the_type(
    kb, monkeypatch, state, degree, logic, expected_type, expected_degree
):
    monkeypatch.setattr(constants, "KNOWLEDGE_BASE_SEMANTICS", logic)
    args = (A, B) if degree is None else (A, B, d(degree))
    getattr(kb, state)(*args)
    assert stored(kb) == {("B", expected_type, expected_degree)}
    assert "A" in kb.atomic_concepts
    assert not kb.axioms_A_is_a_C and not kb.axioms_C_is_a_A and not kb.axioms_C_is_a_D


@pytest.mark.parametrize(
    "C_, D_, implication, expected",
    [
        (TOP, TOP, LUK, True),
        (BOTTOM, BOTTOM, LUK, True),
        (A, TOP, KD, True),
        (BOTTOM, A, KD, True),
        (A, AtomicConcept("A"), LUK, True),  # same printed form, another object
        (A, A, GOE, True),
        (A, A, KD, False),
        (A, OperatorConcept.or_(A, B), ZAD, True),
        (A, OperatorConcept.goedel_or(B, A), LUK, True),
        (A, OperatorConcept.lukasiewicz_or(A, B), GOE, True),
        (A, OperatorConcept.or_(A, B), KD, False),
        (OperatorConcept.and_(A, B), B, LUK, True),
        (OperatorConcept.lukasiewicz_and(A, B), A, LUK, True),
        (OperatorConcept.and_(A, B), A, KD, False),
        (OperatorConcept.or_(A, B), A, LUK, False),  # a disjunction is not in its operand
        (A, OperatorConcept.and_(A, B), LUK, False),
        (A, B, LUK, False),
    ],
)
def test_is_redundant_gci(kb, C_, D_, implication, expected):
    assert kb.is_redundant_gci(C_, D_, implication, 0.5) is expected
    assert kb.KB_UNSAT is False


@pytest.mark.parametrize(
    "conc, implication, expected",
    [
        (A, LUK, True),
        (A, KD, False),
        (TOP, KD, True),
        (OperatorConcept.or_(B, A), LUK, True),
        # Kleene-Dienes: A = 0.5, B = 0 gives max(1 - A, A or B) = 0.5, no tautology
        (OperatorConcept.or_(B, A), KD, False),
        (OperatorConcept.goedel_or(A, B), KD, False),
        (OperatorConcept.and_(A, B), LUK, False),
        (B, LUK, False),
    ],
)
def test_is_redundant_A_is_a_C(kb, conc, implication, expected):
    assert kb.is_redundant_A_is_a_C("A", conc, implication, 1.0) is expected


@pytest.mark.parametrize("implication", [LUK, GOE, KD, ZAD])
@pytest.mark.parametrize("degree", [0.0, 1.0])
def test_top_in_bottom_makes_the_kb_unsatisfiable(kb, implication, degree):
    with pytest.raises(InconsistentOntologyException, match="^Unsatisfiable fuzzy KB$"):
        kb.add_subsumption(BOTTOM, TOP, d(degree), implication)
    assert kb.KB_UNSAT is True
    assert kb.milp.contradiction is True
    assert not kb.axioms_C_is_a_A and not kb.axioms_C_is_a_D


def test_implies_top_in_bottom_raises(kb):
    with pytest.raises(InconsistentOntologyException, match="^Unsatisfiable fuzzy KB$"):
        kb.implies(TOP, BOTTOM, d(0.3))
    assert kb.KB_UNSAT is True


@pytest.mark.parametrize(
    "subsumed, subsumer, entry",
    [
        (A, TOP, "lukasiewicz_implies"),
        (BOTTOM, A, "kleene_dienes_implies"),
        (A, A, "lukasiewicz_implies"),
        (A, OperatorConcept.or_(A, B), "goedel_implies"),
    ],
)
def test_redundant_subsumptions_store_nothing(kb, subsumed, subsumer, entry):
    getattr(kb, entry)(subsumed, subsumer, d(1.0))
    for name in ("axioms_A_is_a_B", "axioms_A_is_a_C", "axioms_C_is_a_A", "axioms_C_is_a_D"):
        assert getattr(kb, name) == {}


def test_kleene_dienes_self_inclusion_is_kept(kb):
    kb.kleene_dienes_implies(A, A, d(1.0))
    assert stored(kb) == {("A", KD, 1.0)}


def test_define_atomic_concept_files_by_shape_of_definition(kb):
    conj = OperatorConcept.and_(B, C)
    kb.define_atomic_concept("A", B, ZAD, 1.0)
    kb.define_atomic_concept("A", conj, GOE, 0.9)
    assert stored(kb) == {("B", LUK, 1.0)}
    assert stored(kb, where="axioms_A_is_a_C") == {(str(conj), GOE, 0.9)}


def test_define_atomic_concept_registers_even_a_redundant_one(kb):
    kb.define_atomic_concept("A", TOP, LUK, 1.0)
    assert "A" in kb.atomic_concepts
    assert kb.axioms_A_is_a_B == {} and kb.axioms_A_is_a_C == {}


def test_transformed_definitions_keep_their_type_and_go_to_the_work_map(kb):
    conj = OperatorConcept.and_(B, C)
    kb.gci_transform_define_atomic_concept("A", B, GOE, 1.0)
    kb.gci_transform_define_atomic_concept("A", conj, GOE, 1.0)
    assert stored(kb) == {("B", GOE, 1.0)}
    assert stored(kb, where="axioms_to_do_tmp_A_is_a_C") == {(str(conj), GOE, 1.0)}
    assert kb.axioms_A_is_a_C == {}
