"""What reaches t_G: the leftovers of absorption in implication form, the whole TBox when
absorption is off, and answers through the whole preparation."""

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.implies_concept import ImpliesConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.general_concept_inclusion import GeneralConceptInclusion
from quorvant.vellix.primitive_concept_definition import PrimitiveConceptDefinition
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import FuzzyLogic, LogicOperatorType

A, B, C, D = (AtomicConcept(n) for n in "ABCD")
LUK, GOE, KD, ZAD = (
    LogicOperatorType.LUKASIEWICZ,
    LogicOperatorType.GOEDEL,
    LogicOperatorType.KLEENE_DIENES,
    LogicOperatorType.ZADEH,
)
TOP = TruthConcept.get_top()
R_C = AllSomeConcept.some("r", C)


def gci(subsumed, subsumer, degree=1.0, kind=LUK):
    return GeneralConceptInclusion(subsumer, subsumed, DegreeNumeric.get_degree(degree), kind)


def entry(g):
    """An entry of t_G as (subsumed, subsumer, degree, type), concepts as text."""
    return (
        str(g.get_subsumed()),
        str(g.get_subsumer()),
        g.get_degree().get_numerical_value(),
        g.get_type(),
    )


@pytest.fixture
def kb(kbm):
    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    return kb


# ---- leftovers in implication form --------------------------------------------------------


@pytest.mark.parametrize(
    "kind, degree, implication, entry_degree",
    [
        (GOE, 0.6, ImpliesConcept.goedel_implies, 0.6),
        (KD, 0.6, ImpliesConcept.kleene_dienes_implies, 0.6),
        (LUK, 0.6, ImpliesConcept.lukasiewicz_implies, 0.6),
        # Zadeh drops the degree: a Łukasiewicz implication in full degree
        (ZAD, 0.4, ImpliesConcept.lukasiewicz_implies, 1.0),
    ],
)
def test_leftover_inclusion_in_implication_form(kb, kind, degree, implication, entry_degree):
    tau = gci(R_C, D, degree, kind)
    kb.axioms_C_is_a_A[str(R_C)] = {tau}
    kb.exit_condition()
    assert [entry(g) for g in kb.t_G] == [(str(TOP), str(implication(R_C, D)), entry_degree, kind)]
    assert kb.axioms_C_is_a_A == {str(R_C): {tau}}


def test_top_subsumed_entered_unchanged(kb):
    tau = gci(TOP, D, 0.4, ZAD)
    kb.exit_condition_C_is_a_X(tau)
    assert kb.t_G[0] is tau


def test_leftovers_in_map_order(kb):
    # A ⊑ ∃r.C (0.8, Łukasiewicz) with A the registered concept, then the general inclusions
    kb.t_G.append(gci(TOP, D))
    kb.axioms_C_is_a_D[str(R_C)] = {gci(R_C, -D, 0.5, GOE)}
    kb.axioms_C_is_a_A[str(R_C)] = {gci(R_C, D, 0.7, KD)}
    kb.axioms_A_is_a_C["A"] = {PrimitiveConceptDefinition("A", R_C, LUK, 0.8)}
    kb.axioms_to_do_A_is_a_C["B"] = {PrimitiveConceptDefinition("B", R_C, LUK, 0.8)}
    kb.exit_condition()
    assert [entry(g) for g in kb.t_G[1:]] == [
        (str(TOP), str(ImpliesConcept.lukasiewicz_implies(A, R_C)), 0.8, LUK),
        (str(TOP), str(ImpliesConcept.kleene_dienes_implies(R_C, D)), 0.7, KD),
        (str(TOP), str(ImpliesConcept.goedel_implies(R_C, -D)), 0.5, GOE),
    ]
    assert "A" in kb.atomic_concepts


# ---- the whole TBox as general concept inclusions -----------------------------------------


def test_whole_tbox_entries_in_order(kb):
    inclusion = gci(R_C, D, 0.4, ZAD)
    kb.t_synonyms.update({"A": {"B"}})
    kb.axioms_A_is_a_B["A"] = {PrimitiveConceptDefinition("A", C, GOE, 0.7)}
    kb.axioms_A_equiv_C["B"] = {R_C}
    kb.axioms_A_is_a_C["C"] = {PrimitiveConceptDefinition("C", R_C, KD, 0.6)}
    kb.axioms_C_is_a_A[str(R_C)] = {inclusion}
    kb.t_disjoints["A"] = {"D"}
    kb.represent_tbox_with_gcis()
    assert [entry(g) for g in kb.t_G] == [
        ("A", "B", 1.0, LUK),
        ("A", "C", 0.7, GOE),
        (str(R_C), "B", 1.0, LUK),
        ("B", str(R_C), 1.0, LUK),
        ("C", str(R_C), 0.6, KD),
        (str(R_C), "D", 0.4, ZAD),
        (str(OperatorConcept.goedel_and(A, D)), str(TruthConcept.get_bottom()), 1.0, LUK),
    ]
    assert kb.t_G[5] is inclusion and kb.t_inclusions == {} and kb.t_definitions == {}


def test_whole_tbox_registers_names_in_entry_order(kb):
    # a synonym entry reads its subsumer b before its subsumed a; a disjointness reads a, then b
    kb.t_synonyms["P2"] = {"Q2"}
    kb.t_disjoints["P1"] = {"Q1"}
    before = set(kb.atomic_concepts)
    kb.represent_tbox_with_gcis()
    assert [name for name in kb.atomic_concepts if name not in before] == ["Q2", "P2", "P1", "Q1"]


# ---- answers through the whole preparation ------------------------------------------------


@pytest.mark.parametrize("optimizations", [1, 0])
def test_inclusion_carries_degree_to_subsumer(kbm, queries, monkeypatch, optimizations):
    # Łukasiewicz: A ⊑ B in degree 1 gives x(a:B) >= x(a:A) >= 0.7, and a model with 0.7 exists.
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.implies(A, B, DegreeNumeric.get_one())
    kb.add_assertion(kb.get_individual("a"), A, DegreeNumeric.get_degree(0.7))
    assert queries.least_degree(kb, "a", B) == pytest.approx(0.7, abs=1e-6)


@pytest.mark.parametrize("optimizations", [1, 0])
def test_general_inclusion_through_preparation(kbm, queries, monkeypatch, optimizations):
    # ∃r.C ⊑ D in degree 1 (Łukasiewicz); a r b with 0.8, b:C >= 0.5: x(a:∃r.C) >= 0.8 ⊗ 0.5
    # = 0.3, so a:D >= 0.3 in every model.
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.implies(R_C, D, DegreeNumeric.get_one())
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.add_relation(a, "r", b, DegreeNumeric.get_degree(0.8))
    kb.add_assertion(b, C, DegreeNumeric.get_degree(0.5))
    assert queries.least_degree(kb, "a", D) == pytest.approx(0.3, abs=1e-6)


@pytest.mark.parametrize("optimizations", [1, 0])
def test_conjunction_inclusion_through_preparation(kbm, queries, monkeypatch, optimizations):
    # Łukasiewicz: A ⊓ B ⊑ C in degree 1 with a:A >= 0.7, a:B >= 0.6 gives
    # x(a:C) >= 0.7 ⊗ 0.6 = 0.3, reached when A, B stay at their bounds.
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.implies(OperatorConcept.and_(A, B), C, DegreeNumeric.get_one())
    a = kb.get_individual("a")
    kb.add_assertion(a, A, DegreeNumeric.get_degree(0.7))
    kb.add_assertion(a, B, DegreeNumeric.get_degree(0.6))
    assert queries.least_degree(kb, "a", C) == pytest.approx(0.3, abs=1e-6)


@pytest.mark.parametrize(
    "logic, expected",
    # A = ∃r.A, c r b with 0.8, b:A >= 0.9: x(c:A) = x(c:∃r.A) >= 0.8 ⊗ 0.9 = 0.7 (Łukasiewicz),
    # min(0.8, 0.9) = 0.8 (Zadeh); classically the edge and b:A hold, so c:A holds
    [(FuzzyLogic.LUKASIEWICZ, 0.7), (FuzzyLogic.ZADEH, 0.8), (FuzzyLogic.CLASSICAL, 1.0)],
)
def test_prepared_again_without_absorption_keeps_what_absorption_entered(
    kbm, queries, monkeypatch, logic, expected
):
    # the cyclic definition is given up for A isA ∃r.A, unfolded lazily, and ∃r.A isA A, held
    # only by the domain of r; a preparation without absorption that follows must keep it for c,
    # named after it
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    kb.add_equivalent_concepts([A, AllSomeConcept.some("r", A)])
    kb.add_assertion(kb.get_individual("b"), A, DegreeNumeric.get_degree(0.9))
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", 1)
    kb.solve_kb()
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", 0)
    kb.solve_kb()
    kb.add_relation(
        kb.get_individual("c"), "r", kb.get_individual("b"), DegreeNumeric.get_degree(0.8)
    )
    assert queries.least_degree(kb, "c", A) == pytest.approx(expected, abs=1e-6)
