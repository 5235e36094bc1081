"""General concept inclusions: filing by the subsumer's shape, repeats settled by degree, and
has-value subsumed concepts turned into assertions."""

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import FuzzyLogic, LogicOperatorType

A, B, C = (AtomicConcept(name) for name in "ABC")
CONJ = OperatorConcept.and_(B, C)
SOME = AllSomeConcept.some("r", B)
LUK, GOE = LogicOperatorType.LUKASIEWICZ, LogicOperatorType.GOEDEL
KD = LogicOperatorType.KLEENE_DIENES


def d(value):
    return DegreeNumeric.get_degree(value)


def gcis(kb, where="axioms_C_is_a_A", key=None):
    return list(getattr(kb, where).get(key or str(CONJ), set()))


def test_subsumed_complex_concept_goes_to_gci_maps_by_subsumer_shape(kb):
    kb.lukasiewicz_implies(CONJ, A, d(1.0))
    kb.lukasiewicz_implies(CONJ, SOME, d(0.5))
    (atomic,) = gcis(kb)
    (complex_,) = gcis(kb, "axioms_C_is_a_D")
    assert (atomic.get_subsumer(), atomic.get_subsumed(), atomic.get_type()) == (A, CONJ, LUK)
    assert complex_.get_subsumer() == SOME and complex_.get_degree().get_numerical_value() == 0.5
    assert kb.axioms_A_is_a_B == {} and kb.axioms_A_is_a_C == {}


@pytest.mark.parametrize(
    "first, second, kept, trace",
    [
        (0.5, 0.8, 0.8, "Axiom A subsumes {} has the degree updated."),
        (0.8, 0.5, 0.8, "Axiom A subsumes {} is been already processed hence ignored."),
        (0.8, 0.8, 0.8, "Axiom A subsumes {} is been already processed hence ignored."),
    ],
)
def test_repeated_gci_keeps_the_higher_degree(kb, monkeypatch, capsys, first, second, kept, trace):
    monkeypatch.setattr(ConfigReader, "DEBUG_PRINT", True)
    first_degree, second_degree = d(first), d(second)
    kb.add_gci(A, CONJ, first_degree, GOE)
    capsys.readouterr()
    kb.add_gci(A, CONJ, second_degree, GOE)
    (only,) = gcis(kb)
    assert only.get_degree() is (second_degree if second > first else first_degree)
    assert only.get_degree().get_numerical_value() == kept
    assert capsys.readouterr().out.strip().endswith(trace.format(CONJ))


def test_same_sides_with_other_types_are_two_axioms(kb):
    kb.add_gci(A, CONJ, d(0.5), GOE)
    kb.add_gci(A, CONJ, d(0.5), LUK)
    assert {g.get_type() for g in gcis(kb)} == {GOE, LUK}


def test_full_goedel_gci_is_the_same_axiom_as_lukasiewicz(kb):
    kb.add_gci(A, CONJ, d(1.0), GOE)
    kb.add_gci(A, CONJ, d(1.0), LUK)
    (only,) = gcis(kb)
    assert only.get_type() == LUK


def test_add_axiom_to_C_is_a_A_raises_the_stored_degree_in_place(kb):
    kb.add_axiom_to_C_is_a_A(A, CONJ, d(0.5), GOE)
    (stored,) = gcis(kb)
    kb.add_axiom_to_C_is_a_A(A, CONJ, d(0.9), GOE)
    kb.add_axiom_to_C_is_a_A(A, CONJ, d(0.7), GOE)
    (again,) = gcis(kb)
    assert again is stored and stored.get_degree().get_numerical_value() == 0.9


@pytest.mark.parametrize(
    "logic, kind, absorbed",
    [
        (FuzzyLogic.LUKASIEWICZ, LUK, True),
        (FuzzyLogic.ZADEH, KD, True),
        (FuzzyLogic.CLASSICAL, GOE, True),
        # o : all r-.A reads r(x, o) -> A(x) with the implication of the logic's universal
        # restriction (Lukasiewicz's, Kleene-Dienes under Zadeh): another type is kept as it is
        (FuzzyLogic.LUKASIEWICZ, GOE, False),
        (FuzzyLogic.ZADEH, LUK, False),
        (None, LUK, False),
    ],
)
def test_has_value_subsumed_concept_becomes_an_assertion(kb, logic, kind, absorbed):
    if logic is not None:
        kb.set_logic(logic)
    value = HasValueConcept("r", "o")
    # the intake keeps the inclusion whatever the logic in force: set_logic may still follow
    kb.add_gci(A, value, d(0.6), kind)
    assert list(kb.axioms_C_is_a_A) == [str(value)] and "o" not in kb.individuals
    kb.axioms_C_is_a_A.clear()
    kb.add_axiom_to_C_is_a_A(A, value, d(0.6), kind)
    kb.add_axiom_to_C_is_a_D(SOME, value, d(0.6), kind)
    assert (kb.axioms_C_is_a_A == {} and kb.axioms_C_is_a_D == {}) is absorbed
    assert ("o" in kb.individuals) is absorbed
    kb.gci_transformation_add_axiom_to_C_is_a_X(A, value, d(0.6), GOE)
    kb.gci_transformation_add_axiom_to_C_is_a_X(SOME, CONJ, d(0.6), GOE)
    assert [g.get_subsumed() for g in gcis(kb, "axioms_to_do_tmp_C_is_a_A", str(value))] == [value]
    assert [g.get_subsumer() for g in gcis(kb, "axioms_to_do_tmp_C_is_a_D")] == [SOME]


@pytest.mark.parametrize(
    "operation",
    [
        "add_gci",
        "add_axiom_to_C_is_a_A",
        "add_axiom_to_C_is_a_D",
        "gci_transformation_add_axiom_to_C_is_a_X",
    ],
)
def test_top_subsumer_drops_the_inclusion(kb, operation):
    getattr(kb, operation)(TruthConcept.get_top(), CONJ, d(1.0), LUK)
    for name in (
        "axioms_C_is_a_A",
        "axioms_C_is_a_D",
        "axioms_to_do_tmp_C_is_a_A",
        "axioms_to_do_tmp_C_is_a_D",
    ):
        assert getattr(kb, name) == {}
