"""Disjointness, disjoint unions, equivalences, synonyms and definitions."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept_equivalence import ConceptEquivalence
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import FuzzyLogic, LogicOperatorType

A, B, C, D, E = (AtomicConcept(name) for name in "ABCDE")
CONJ = OperatorConcept.and_(B, C)
LUK = LogicOperatorType.LUKASIEWICZ


def fresh(i):
    return Concept.DEFAULT_NAME + str(i)


def definitions(kb, where, key):
    return {
        (str(p.get_definition()), p.get_type(), p.get_degree()) for p in getattr(kb, where)[key]
    }


def test_atomic_concepts_disjoint_pairwise_both_ways(kb):
    kb.add_atomic_concepts_disjoint(["A", "B", "C"])
    assert kb.t_disjoints == {"A": {"B", "C"}, "B": {"A", "C"}, "C": {"A", "B"}}
    assert {"A", "B", "C"} <= set(kb.atomic_concepts)


@pytest.mark.parametrize("names", [["A"], []])
def test_atomic_concepts_disjoint_without_pairs(kb, names):
    kb.add_atomic_concepts_disjoint(names)
    assert kb.t_disjoints == {}
    assert set(names) <= set(kb.atomic_concepts)


def test_disjoint_names_and_concepts_both_ways(kb):
    # disjointness is symmetric: two names are recorded under each other, as two concepts are
    kb.add_concepts_disjoint("A", "B")
    assert kb.t_disjoints == {"A": {"B"}, "B": {"A"}}
    kb.add_concepts_disjoint(C, D)
    kb.add_concepts_disjoint([B, C])
    assert kb.t_disjoints == {"A": {"B"}, "B": {"A", "C"}, "C": {"D", "B"}, "D": {"C"}}


def test_disjoint_with_a_complex_concept_goes_through_fresh_concepts(kb):
    kb.add_concepts_disjoint(A, CONJ)
    assert kb.num_defined_concepts == 2
    assert kb.t_disjoints == {fresh(1): {fresh(2)}, fresh(2): {fresh(1)}}
    assert definitions(kb, "axioms_A_is_a_B", "A") == {(fresh(1), LUK, 1.0)}
    (gci,) = kb.axioms_C_is_a_A[str(CONJ)]
    assert (str(gci.get_subsumer()), gci.get_type()) == (fresh(2), LUK)
    assert fresh(1) not in kb.atomic_concepts


# a concept disjoint with itself is empty: the pair is recorded like any other
def test_atomic_concept_disjoint_with_itself_is_recorded(kb):
    kb.add_atomic_concepts_disjoint(["A", "A"])
    kb.add_concepts_disjoint(B, B)
    assert kb.t_disjoints == {"A": {"A"}, "B": {"B"}}


def test_complex_concept_disjoint_with_itself_goes_through_fresh_concepts(kb):
    kb.add_concepts_disjoint(CONJ, OperatorConcept.and_(B, C))
    assert kb.t_disjoints == {fresh(1): {fresh(2)}, fresh(2): {fresh(1)}}


def test_disjoint_name_and_concept_is_a_value_error(kb):
    with pytest.raises(ValueError):
        kb.add_concepts_disjoint("A", B)


def test_new_atomic_concepts_are_numbered_from_one(kb):
    names = [str(kb.get_new_atomic_concept()) for _ in range(2)]
    assert names == [fresh(1), fresh(2)] and kb.num_defined_concepts == 2


@pytest.mark.parametrize("logic", ["LUKASIEWICZ", "ZADEH", "CLASSICAL"])
@pytest.mark.parametrize("optimizations", [1, 0])
def test_copy_without_abox_makes_fresh_names_of_its_own(
    kbm, queries, monkeypatch, logic, optimizations
):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    source = kbm.KnowledgeBase()
    source.set_logic(getattr(FuzzyLogic, logic))
    source.add_concepts_disjoint(A, CONJ)  # fresh(1) for A, fresh(2) for B and C
    copy = source.clone_without_abox()  # its counter starts again from 0
    copy.add_concepts_disjoint(D, OperatorConcept.and_(B, E))
    assert set(copy.t_disjoints) == {fresh(i) for i in range(1, 5)}
    assert copy.num_defined_concepts == 4
    copy.add_assertion(
        copy.get_individual("a"), OperatorConcept.and_(B, E), DegreeNumeric.get_one()
    )
    # a is fully B and E: the new disjointness leaves D no room, while A is disjoint only with
    # B and C, and C is free, so A may still hold fully.
    assert queries.greatest_degree(copy, "a", D) == pytest.approx(0.0, abs=1e-6)
    assert queries.greatest_degree(copy, "a", A) == pytest.approx(1.0, abs=1e-6)


def test_disjoint_union_defines_the_first_name(kb):
    members = ["U", "A", "B", "C"]
    kb.add_disjoint_union_concept(members)
    assert members == ["A", "B", "C"]
    (union,) = kb.axioms_A_equiv_C["U"]
    assert union == OperatorConcept.or_(OperatorConcept.or_(A, B), C)
    assert kb.t_disjoints == {"A": {"B", "C"}, "B": {"A", "C"}, "C": {"A", "B"}}


class Names(list):
    """A list whose printed form is its own."""

    def __str__(self):
        return "names"


def test_disjointness_traces_print_the_list(kb, traces):
    kb.add_disjoint_union_concept(["U", "A", "B"])
    kb.add_atomic_concepts_disjoint(Names(["C"]))
    # the union's trace shows the list already shortened to its members
    assert [t for t in traces if t.startswith("Disjoint")] == [
        "Disjoint axioms: ['A', 'B']",
        "Disjoint axioms: names",
    ]


@pytest.mark.parametrize("names", [["U", "A"], ["U"]])
def test_short_disjoint_unions_record_no_disjointness(kb, names):
    before = list(names)
    kb.add_disjoint_union_concept(names)
    assert names == before and kb.t_disjoints == {}
    if len(names) == 2:  # U = A with optimisations on: synonyms
        assert kb.t_synonyms == {"U": {"A"}, "A": {"U"}}


def test_equivalent_roles_are_chained_neighbours(kb):
    kb.add_equivalent_roles(["R", "S", "T"])
    assert kb.roles_with_parents == {"R": {"S": 1.0}, "S": {"R": 1.0, "T": 1.0}, "T": {"S": 1.0}}
    kb.add_equivalent_roles(["X"])
    assert "X" not in kb.roles_with_parents


@pytest.mark.parametrize("concepts", [[A, CONJ], [CONJ, A]])
def test_equivalence_with_an_atomic_side_is_a_definition(kb, concepts):
    kb.add_equivalent_concepts(concepts)
    assert kb.axioms_A_equiv_C == {"A": {CONJ}}


def test_equivalent_concepts_pair_each_with_the_first(kb):
    kb.add_equivalent_concepts([A, B, C])
    assert kb.t_synonyms == {"A": {"B", "C"}, "B": {"A"}, "C": {"A"}}


def test_complex_equivalence_is_two_full_inclusions(kb):
    other = OperatorConcept.or_(C, D)
    kb.add_equivalent_concepts([CONJ, other])
    (there,) = kb.axioms_C_is_a_D[str(CONJ)]
    (back,) = kb.axioms_C_is_a_D[str(other)]
    assert (there.get_subsumer(), back.get_subsumer()) == (other, CONJ)
    assert {g.get_degree().get_numerical_value() for g in (there, back)} == {1.0}


def test_synonyms(kb):
    kb.define_synonym("A", "B")
    assert kb.t_synonyms == {"A": {"B"}} and "B" not in kb.atomic_concepts
    kb.define_synonyms("B", "C")
    kb.define_synonyms("B", "C")
    assert kb.t_synonyms == {"A": {"B"}, "B": {"C"}, "C": {"B"}}
    assert {"A", "B", "C"} <= set(kb.atomic_concepts)


@pytest.mark.parametrize(
    "optimizations, conc, equivalences, synonyms",
    [
        (1, A, {}, {}),
        (1, B, {}, {"A": {"B"}, "B": {"A"}}),
        (1, CONJ, {"A": {CONJ}}, {}),
        (0, A, {"A": {A}}, {}),
        (0, B, {"A": {B}}, {}),
        # the switch is compared with 0, not taken by its truth: None counts as on
        (None, B, {}, {"A": {"B"}, "B": {"A"}}),
    ],
)
def test_define_concept(kb, monkeypatch, optimizations, conc, equivalences, synonyms):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb.define_concept("A", conc)
    assert "A" in kb.atomic_concepts
    assert kb.axioms_A_equiv_C == equivalences and kb.t_synonyms == synonyms


def test_waiting_equivalences_become_inclusions(kb):
    other = OperatorConcept.or_(C, D)
    kb.add_axiom_to_A_equiv_C("A", CONJ)
    kb.axioms_C_equiv_D.append(ConceptEquivalence(CONJ, other))
    kb.add_axioms_to_tg()
    assert kb.axioms_A_equiv_C == {} and kb.axioms_C_equiv_D == []
    assert definitions(kb, "axioms_A_is_a_C", "A") == {(str(CONJ), LUK, 1.0)}
    assert {str(g.get_subsumer()) for g in kb.axioms_C_is_a_A[str(CONJ)]} == {"A"}
    assert {str(g.get_subsumer()) for g in kb.axioms_C_is_a_D[str(CONJ)]} == {str(other)}
    assert {str(g.get_subsumer()) for g in kb.axioms_C_is_a_D[str(other)]} == {str(CONJ)}
