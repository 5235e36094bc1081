"""Inclusions stated at intake take part in reasoning (Lukasiewicz logic)."""

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import FuzzyLogic, LogicOperatorType, VariableType

A, B, C = (AtomicConcept(name) for name in "ABC")


def d(value):
    return DegreeNumeric.get_degree(value)


@pytest.mark.parametrize(
    "state, expected",
    [
        # B >= A + 1 - 1 with A >= 0.7
        (lambda kb: kb.implies(A, B, d(1.0)), 0.7),
        # min(1, 1 - A + B) >= 0.8, so B >= A - 0.2 >= 0.5
        (lambda kb: kb.lukasiewicz_implies(A, B, d(0.8)), 0.5),
        # B >= A (x) C = 0.7 + 0.9 - 1
        (lambda kb: kb.implies(OperatorConcept.lukasiewicz_and(A, C), B, d(1.0)), 0.6),
        # B a synonym of A, recorded from B's side only (A itself never registered): B = A
        (lambda kb: kb.define_synonym("B", "A"), 0.7),
    ],
    ids=["atomic", "partial-degree", "general-inclusion", "one-sided-synonym"],
)
def test_least_degree_through_an_inclusion(kbm, queries, state, expected):
    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    state(kb)
    a = kb.get_individual("a")
    kb.add_assertion(a, A, d(0.7))
    kb.add_assertion(a, C, d(0.9))
    assert queries.least_degree(kb, "a", B) == pytest.approx(expected, abs=1e-6)


# a:A >= 0.9 and A in B with degree 0.8, through each intake entry; least degree of a:B.
# Each inclusion applies by its own stored type; the logic only decides what implies stores.
@pytest.mark.parametrize(
    "entry, luk, zadeh",
    [
        # B >= A + 0.8 - 1
        ("lukasiewicz_implies", 0.7, 0.7),
        # A ->G B >= 0.8 with A = 0.9: B >= 0.8
        ("goedel_implies", 0.8, 0.8),
        # max(1 - A, B) >= 0.8 with 1 - A <= 0.1: B >= 0.8
        ("kleene_dienes_implies", 0.8, 0.8),
        # Lukasiewicz keeps 0.8 (B >= 0.7); elsewhere the degree becomes 1.0 (B >= A = 0.9)
        ("implies", 0.7, 0.9),
    ],
)
@pytest.mark.parametrize("logic", ["LUKASIEWICZ", "ZADEH", "CLASSICAL", None])
def test_graded_inclusion_by_intake_entry(kbm, queries, entry, luk, zadeh, logic):
    kb = kbm.KnowledgeBase()
    if logic is not None:  # with none set, reasoning runs under Lukasiewicz logic
        kb.set_logic(getattr(FuzzyLogic, logic))
    getattr(kb, entry)(A, B, d(0.8))
    kb.add_assertion(kb.get_individual("a"), A, d(0.9))
    # classical: any positive bound forces 1
    expected = {"LUKASIEWICZ": luk, "ZADEH": zadeh, "CLASSICAL": 1.0, None: luk}[logic]
    assert queries.least_degree(kb, "a", B) == pytest.approx(expected, abs=1e-6)


# An inclusion asked to degree 0 asks nothing under any implication (each holds to at least 0),
# so with a:A >= 0.7, a:E >= 1 and a:some r.E >= 0.7 the least degree of a:B stays 0. A Zadeh
# inclusion reads C <= D in full at every degree above 0, and so does implies outside
# Lukasiewicz logic; at 0 neither may. The rows reach the lazy unfolding of an atomic subsumed
# concept, the absorptions of a conjunction and of an existential, and the general inclusions.
E = AtomicConcept("E")
SOME_R_E = AllSomeConcept.some("r", E)
ZAD = LogicOperatorType.ZADEH


@pytest.mark.parametrize(
    "state",
    [
        lambda kb: kb.add_gci(B, A, d(0.0), ZAD),
        lambda kb: kb.add_gci(B, OperatorConcept.and_(A, E), d(0.0), ZAD),
        lambda kb: kb.add_gci(B, SOME_R_E, d(0.0), ZAD),
        lambda kb: kb.add_gci(B, TruthConcept.get_top(), d(0.0), ZAD),
        lambda kb: kb.define_atomic_concept("A", B, ZAD, 0.0),
        lambda kb: kb.implies(A, B, d(0.0)),
        lambda kb: kb.implies(A, B, d(-0.5)),
        # filed straight into the stores of general inclusions
        lambda kb: kb.add_axiom_to_C_is_a_A(B, OperatorConcept.and_(A, E), d(0.0), ZAD),
        lambda kb: kb.add_axiom_to_C_is_a_D(
            OperatorConcept.and_(B, C), OperatorConcept.and_(A, E), d(0.0), ZAD
        ),
    ],
    ids=[
        "atomic",
        "conjunction",
        "existential",
        "top",
        "definition",
        "implies",
        "implies below 0",
        "store-atomic",
        "store-complex",
    ],
)
@pytest.mark.parametrize("logic", ["LUKASIEWICZ", "ZADEH", "CLASSICAL"])
@pytest.mark.parametrize("optimizations", [1, 0])
def test_inclusion_of_degree_zero_asks_nothing(
    kbm, queries, monkeypatch, state, logic, optimizations
):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb = kbm.KnowledgeBase()
    kb.set_logic(getattr(FuzzyLogic, logic))
    state(kb)
    a = kb.get_individual("a")
    kb.add_assertion(a, A, d(0.7))
    kb.add_assertion(a, E, d(1.0))
    kb.add_assertion(a, SOME_R_E, d(0.7))
    assert queries.least_degree(kb, "a", B) == pytest.approx(0.0, abs=1e-6)


# A degree that is a program variable says nothing of its value when it is stated: outside
# Lukasiewicz logic implies reads it as every degree above 0 reads, C <= D in full, so with
# a:A >= 0.7 the least a:B is 0.7 under Zadeh logic and 1 under classical logic (A is 1 there).
@pytest.mark.parametrize("logic, expected", [("ZADEH", 0.7), ("CLASSICAL", 1.0)])
def test_implies_with_a_variable_degree_holds_in_full(kbm, queries, logic, expected):
    kb = kbm.KnowledgeBase()
    kb.set_logic(getattr(FuzzyLogic, logic))
    variable = kb.milp.get_new_variable(VariableType.SEMI_CONTINUOUS)
    kb.implies(A, B, DegreeVariable.get_degree(variable))
    kb.add_assertion(kb.get_individual("a"), A, d(0.7))
    assert queries.least_degree(kb, "a", B) == pytest.approx(expected, abs=1e-6)


# A isA (A or B) under Kleene-Dienes with degree n, a:A >= 0.5 and a:not B >= 1 (B = 0): every
# disjunction gives A or 0 = A, so max(1 - A, A) >= n, and with A >= 0.5 that is A >= n. The
# inclusion is no tautology and must be kept. Classical: any positive bound forces 1.
@pytest.mark.parametrize(
    "logic, disjunction, degree, expected",
    [
        ("LUKASIEWICZ", OperatorConcept.or_, 1.0, 1.0),
        ("LUKASIEWICZ", OperatorConcept.lukasiewicz_or, 0.8, 0.8),
        ("LUKASIEWICZ", OperatorConcept.goedel_or, 0.8, 0.8),
        ("ZADEH", OperatorConcept.or_, 0.8, 0.8),
        ("ZADEH", OperatorConcept.goedel_or, 1.0, 1.0),
        ("CLASSICAL", OperatorConcept.or_, 1.0, 1.0),
    ],
)
@pytest.mark.parametrize("optimizations", [1, 0])
def test_kleene_dienes_inclusion_in_a_disjunction_of_itself(
    kbm, queries, monkeypatch, logic, disjunction, degree, expected, optimizations
):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb = kbm.KnowledgeBase()
    kb.set_logic(getattr(FuzzyLogic, logic))
    kb.kleene_dienes_implies(A, disjunction(A, B), d(degree))
    a = kb.get_individual("a")
    kb.add_assertion(a, A, d(0.5))
    kb.add_assertion(a, -B, d(1.0))
    assert queries.least_degree(kb, "a", A) == pytest.approx(expected, abs=1e-6)


# a:A >= 1 and two inclusions of A in the same concept X, in either order; least degree of a:X.
# With A = 1 each of Lukasiewicz (X >= A + n - 1), Goedel (X >= A or X >= n) and Kleene-Dienes
# (max(1 - A, X) >= n) gives X >= n, so the stronger one decides, whichever came first.
# Classical: any positive bound forces 1.
@pytest.mark.parametrize(
    "logic, subsumer, first, second, expected",
    [
        ("LUKASIEWICZ", B, ("lukasiewicz_implies", 0.5), ("lukasiewicz_implies", 0.8), 0.8),
        ("LUKASIEWICZ", B, ("lukasiewicz_implies", 0.5), ("goedel_implies", 0.7), 0.7),
        ("LUKASIEWICZ", B, ("goedel_implies", 0.5), ("kleene_dienes_implies", 0.7), 0.7),
        (
            "LUKASIEWICZ",
            OperatorConcept.or_(B, C),
            ("goedel_implies", 0.5),
            ("goedel_implies", 0.8),
            0.8,
        ),
        ("ZADEH", B, ("lukasiewicz_implies", 0.5), ("goedel_implies", 0.7), 0.7),
        ("CLASSICAL", B, ("lukasiewicz_implies", 0.5), ("goedel_implies", 0.7), 1.0),
    ],
)
@pytest.mark.parametrize("reverse", [False, True])
@pytest.mark.parametrize("optimizations", [1, 0])
def test_stronger_of_two_inclusions_is_kept(
    kbm, queries, monkeypatch, logic, subsumer, first, second, expected, reverse, optimizations
):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb = kbm.KnowledgeBase()
    kb.set_logic(getattr(FuzzyLogic, logic))
    for entry, degree in (second, first) if reverse else (first, second):
        getattr(kb, entry)(A, subsumer, d(degree))
    kb.add_assertion(kb.get_individual("a"), A, d(1.0))
    assert queries.least_degree(kb, "a", subsumer) == pytest.approx(expected, abs=1e-6)


def test_has_value_inclusion_read_in_the_logic_set_after_it(kbm, queries):
    """The logic of the process may still be another knowledge base's when the inclusion is
    stated: (a, o):r = 0.7 with some r.{o} in D to 0.9 (Lukasiewicz's implication) gives
    D(a) >= 0.7 + 0.9 - 1 under the Zadeh logic set afterwards, not the 0.9 that o : all r-.D
    would read with Kleene-Dienes."""
    from quorvant.vellix.concept.has_value_concept import HasValueConcept

    kbm.KnowledgeBase().set_logic(FuzzyLogic.LUKASIEWICZ)
    kb = kbm.KnowledgeBase()
    kb.lukasiewicz_implies(HasValueConcept("r", "o"), B, d(0.9))
    kb.add_relation(kb.get_individual("a"), "r", kb.get_individual("o"), d(0.7))
    kb.set_logic(FuzzyLogic.ZADEH)
    assert queries.least_degree(kb, "a", B) == pytest.approx(0.6, abs=1e-6)
