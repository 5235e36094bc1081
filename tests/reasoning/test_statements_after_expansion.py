"""Statements made once the knowledge base was prepared and its ABox expanded answer as the same
statements made all at once: each knowledge base below is filled in two parts, asked after the
second part came in late (the first one prepared and expanded) and asked fresh, and both answers
are the one derived by hand from the semantics of the logic, written beside each case."""

import pytest
from answer_tables import d, facts
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.self_concept import SelfConcept
from quorvant.vellix.concept.weighted_sum_concept import WeightedSumConcept
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import FuzzyLogic

A, B, C, D, E = (AtomicConcept(n) for n in "ABCDE")
LUK, ZAD, CLA = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH, FuzzyLogic.CLASSICAL
some, all_ = AllSomeConcept.some, AllSomeConcept.all


def transitive_successors(kb):
    kb.role_is_transitive("r")
    facts(kb, ("a", some("r", D), 0.9), ("a", all_("r", some("r", D)), 0.9))


def late_e(kb):
    kb.lukasiewicz_implies(D, E, d(1.0))
    facts(kb, ("a", E, 0.3))


def transitive_loop(kb):
    kb.role_is_transitive("r")
    facts(kb, ("a", all_("r", some("r", D)), 0.9), relations=[("a", "r", "a", 0.8)])


def nominal_in_an_inclusion(kb):
    kb.lukasiewicz_implies(A, HasValueConcept("r", "b"), d(1.0))


def filler_with_an_edge_back(kb):
    back = OperatorConcept.or_(A, HasValueConcept("s", "a"))
    facts(kb, ("a", some("r", OperatorConcept.and_(all_("s", C), back)), 0.8))


def weighted_definition(kb):
    kb.define_equivalent_concepts(E, WeightedSumConcept([0.5, 0.5], [B, A]))
    facts(kb, ("a", B, 0.9))


def definition_beside_an_absorbed_inclusion(kb):
    kb.define_concept("A", OperatorConcept.and_(C, E))
    kb.lukasiewicz_implies(some("r", E), B, d(1.0))
    facts(kb, ("a", C, 0.8), ("a", E, 0.9))


def disjoint_from_an_existential(kb):
    kb.add_concepts_disjoint([E, some("r", C)])
    facts(kb, ("a", B, 0.8))


def filler_with_an_edge_back_to_n(kb):
    """f functional, t the inverse of s: x's f-filler y has n as s-successor, so that n has y as
    t-successor; n is not t-related to itself, or is B."""
    kb.role_is_functional("f")
    kb.add_inverse_roles("t", "s")
    facts(
        kb,
        ("x", some("f", HasValueConcept("s", "n")), 0.8),
        ("n", OperatorConcept.or_(-SelfConcept("t"), B), 0.5),
    )


def filler_with_an_edge_back_to_i(kb):
    """f functional, t the inverse of s: x's f-filler y has n and i as s-successors, so that i
    has y as t-successor; i has not n as t-successor, or is B."""
    kb.role_is_functional("f")
    kb.add_inverse_roles("t", "s")
    to_n_and_i = OperatorConcept.and_(HasValueConcept("s", "n"), HasValueConcept("s", "i"))
    facts(
        kb,
        ("x", some("f", to_n_and_i), 0.8),
        ("i", OperatorConcept.or_(-HasValueConcept("t", "n"), B), 0.5),
    )


def filler_of_a_filler(kb):
    """a's r-filler y has an r-filler z that is not r-related to itself, or is B; a is its own
    r-successor."""
    facts(
        kb,
        ("a", some("r", some("r", OperatorConcept.or_(-SelfConcept("r"), B))), 0.8),
        relations=[("a", "r", "a", 0.6)],
    )


def filler_looping_away_from_n(kb):
    """f functional: x's f-filler y is t-related to itself, and has not n as t-successor, or is
    B."""
    kb.role_is_functional("f")
    not_to_n = OperatorConcept.or_(-HasValueConcept("t", "n"), B)
    facts(kb, ("x", some("f", OperatorConcept.and_(SelfConcept("t"), not_to_n)), 0.8))


def x_f_to_n(degree):
    """The late statement (x, n):f of the degree given."""
    return lambda kb: kb.add_relation(
        kb.get_individual("x"), "f", kb.get_individual("n"), d(degree)
    )


def weak_inclusion_of_b(kb):
    kb.lukasiewicz_implies(B, A, d(0.1))
    facts(kb, ("a", B, 1.0))


def reflexive_s(kb):
    kb.get_individual("a")
    kb.role_is_reflexive("s")


TABLE = [
    # the chain of D-fillers, each holding all r.(some r.D), grows E late (D isA E); a is no
    # r-successor of its own and holds E to 0.3 only (classical: 1)
    (
        transitive_successors,
        late_e,
        ("a", E),
        {LUK: 0.3, ZAD: 0.3, CLA: 1.0},
    ),
    # the domain C of r holds at a to at least r(a, a) = 0.8; under Zadeh the loop takes
    # all r.(some r.D) >= 0.9 on to a, whose D-successor is r-related to at least 0.9
    (
        transitive_loop,
        lambda kb: kb.role_domain("r", C),
        ("a", C),
        {LUK: 0.8, ZAD: 0.9, CLA: 1.0},
    ),
    # b, named in the TBox only, is an individual of every model: r(b, b) = 1
    (
        nominal_in_an_inclusion,
        lambda kb: kb.role_is_reflexive("r"),
        ("b", SelfConcept("r")),
        dict.fromkeys((LUK, ZAD, CLA), 1.0),
    ),
    # s(a, a) = 1 puts s's domain on a, and the D-successor it asks for has an s loop too
    (
        reflexive_s,
        lambda kb: kb.role_domain("s", some("r", D)),
        ("a", some("r", D)),
        dict.fromkeys((LUK, ZAD, CLA), 1.0),
    ),
    # a second definition of E, late: E = 0.5 B + 0.5 A and E = not C both hold, so not C = E >=
    # 0.45 at a (classical: B = 1 makes E = 0.5 + 0.5 A a truth value only with A = 1)
    (
        weighted_definition,
        lambda kb: kb.define_concept("E", -C),
        ("a", -C),
        {LUK: 0.45, ZAD: 0.45, CLA: 1.0},
    ),
    # A = C and E, kept as a definition where the first preparation absorbed the TBox, and A isA D
    # late: D >= A = C and E at a, Luk 0.8 + 0.9 - 1, Zadeh min (classical: 1)
    (
        definition_beside_an_absorbed_inclusion,
        lambda kb: kb.lukasiewicz_implies(A, D, d(1.0)),
        ("a", D),
        {LUK: 0.7, ZAD: 0.8, CLA: 1.0},
    ),
    # E = B or D late, E disjoint with some r.C from the first part: E >= B = 0.8 at a (Luk
    # min(1, B + D), Zadeh max; classical B = 1), so min(E, some r.C) = 0 makes some r.C = 0
    (
        disjoint_from_an_existential,
        lambda kb: kb.define_concept("E", OperatorConcept.or_(B, D)),
        ("a", -some("r", C)),
        dict.fromkeys((LUK, ZAD, CLA), 1.0),
    ),
    # (x, n):f makes n x's one f-filler y: Luk f + s - 1 >= 0.8 (Zadeh min) gives the loop
    # s(n, n) = t(n, n) >= 0.8, so Luk B >= 0.8 - 0.5, Zadeh max(0.2, B) >= 0.5 (classical: 1)
    (
        filler_with_an_edge_back_to_n,
        x_f_to_n(0.6),
        ("n", B),
        {LUK: 0.3, ZAD: 0.5, CLA: 1.0},
    ),
    # the same makes y n, and Luk f + s + s - 2 >= 0.8 (Zadeh min) gives t(i, n) = s(n, i) >= 0.8
    (
        filler_with_an_edge_back_to_i,
        x_f_to_n(0.6),
        ("i", B),
        {LUK: 0.3, ZAD: 0.5, CLA: 1.0},
    ),
    # r functional makes a its own one r-successor, so y and z are a: with v = r(a, a), Luk
    # 2 v + min(1, 1 - v + B) - 2 >= 0.8 gives B >= 0.8; Zadeh min(v, max(1 - v, B)) >= 0.8
    # likewise (classical: 1)
    (
        filler_of_a_filler,
        lambda kb: kb.role_is_functional("r"),
        ("a", B),
        {LUK: 0.8, ZAD: 0.8, CLA: 1.0},
    ),
    # (x, n):f makes y n, and its loop one of n: with t the loop, Luk f + t + o - 2 >= 0.8 for
    # the disjunction o <= 1 - t + B gives B >= 0.8; Zadeh min(f, t, max(1 - t, B)) >= 0.8
    # likewise (classical: 1)
    (
        filler_looping_away_from_n,
        x_f_to_n(1.0),
        ("n", B),
        {LUK: 0.8, ZAD: 0.8, CLA: 1.0},
    ),
    # the inclusion stated again with a larger degree keeps that degree: Luk min(1, 1 - B + A) >=
    # 1 with B = 1 gives A = 1 (Zadeh and classical: A >= B)
    (
        weak_inclusion_of_b,
        lambda kb: kb.lukasiewicz_implies(B, A, d(1.0)),
        ("a", A),
        dict.fromkeys((LUK, ZAD, CLA), 1.0),
    ),
    # a's r-filler y holds an s-edge back to a, of a degree that may be 0; s the inverse of r
    # makes it r(a, y) >= 0.8, and all s.C >= 0.8 at y puts C on a: Luk r + (1 - r + C) - 1 >=
    # 0.8, Zadeh max(1 - r, C) >= 0.8 with 1 - r <= 0.2 (classical: 1)
    (
        filler_with_an_edge_back,
        lambda kb: kb.add_inverse_roles("r", "s"),
        ("a", C),
        {LUK: 0.8, ZAD: 0.8, CLA: 1.0},
    ),
]


@pytest.mark.parametrize("late", [True, False], ids=["late", "fresh"])
@pytest.mark.parametrize("optimizations", [1, 0], ids=["on", "off"])
@pytest.mark.parametrize("logic", [LUK, ZAD, CLA], ids=["L", "Z", "C"])
@pytest.mark.parametrize(
    "first, second, question, expected", TABLE, ids=[row[0].__name__ for row in TABLE]
)
def test_a_statement_made_after_the_expansion_answers_as_one_made_before(
    kbm, queries, monkeypatch, first, second, question, expected, logic, optimizations, late
):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    first(kb)
    if late:
        kb.solve_kb()
        kb.solve_abox()
    second(kb)
    name, concept = question
    assert queries.least_degree(kb, name, concept) == pytest.approx(expected[logic], abs=1e-6)


# ABox statements made once the knowledge base is prepared (and, in the second setting, expanded)
# take effect at once: the question is asked with no new preparation, as the main loop takes it up.
# By hand: an edge of degree 0.7 puts A >= 0.7 on its domain or range end (Luk and Zadeh, the
# inclusion some r.top isA A read on the edge; classical 1); a full existential or edge gives 1.
def late_edge(subject, role, obj, degree):
    return lambda kb: kb.add_relation(
        kb.get_individual(subject), role, kb.get_individual(obj), d(degree)
    )


ASKED_AT_ONCE = [
    # c joins late and meets the general inclusion some s.B isA A of every individual
    (
        lambda kb: kb.implies(some("s", B), A, d(1.0)),
        lambda kb: facts(kb, ("c", some("s", B), 1.0)),
        ("c", A),
        dict.fromkeys((LUK, ZAD, CLA), 1.0),
    ),
    # c joins late and gets its loop through the reflexive r, and through r's parent s
    (
        lambda kb: (kb.role_is_reflexive("r"), kb.role_implies("r", "s")),
        lambda kb: facts(kb, ("c", all_("s", A), 1.0)),
        ("c", A),
        dict.fromkeys((LUK, ZAD, CLA), 1.0),
    ),
    # the domain of s, r below s
    (
        lambda kb: (kb.role_domain("s", A), kb.role_implies("r", "s")),
        late_edge("a", "r", "b", 0.7),
        ("a", A),
        {LUK: 0.7, ZAD: 0.7, CLA: 1.0},
    ),
    # the range of r, for the edge that a has-value assertion makes towards a new individual z
    (
        lambda kb: kb.role_range("r", A),
        lambda kb: facts(kb, ("a", HasValueConcept("r", "z"), 0.7)),
        ("z", A),
        {LUK: 0.7, ZAD: 0.7, CLA: 1.0},
    ),
    # f functional through s = f's inverse: the late (a, b):s is (b, a):f, so b's created
    # f-filler is a, which holds B
    (
        lambda kb: (
            kb.add_inverse_roles("f", "s"),
            kb.role_is_functional("f"),
            facts(kb, ("b", some("f", B), 1.0)),
        ),
        late_edge("a", "s", "b", 1.0),
        ("a", B),
        dict.fromkeys((LUK, ZAD, CLA), 1.0),
    ),
    # a : not Self r >= 0.6 stated before: the late loop of 0.3 fits (1 - r >= 0.6), so a is
    # r-related to itself to 0.3 (classical: no loop of degree above 0 fits, no model)
    (
        lambda kb: facts(kb, ("a", -SelfConcept("r"), 0.6)),
        late_edge("a", "r", "a", 0.3),
        ("a", SelfConcept("r")),
        {LUK: 0.3, ZAD: 0.3, CLA: None},
    ),
]


@pytest.mark.parametrize("expanded", [False, True], ids=["prepared", "expanded"])
@pytest.mark.parametrize("optimizations", [1, 0], ids=["on", "off"])
@pytest.mark.parametrize("logic", [LUK, ZAD, CLA], ids=["L", "Z", "C"])
@pytest.mark.parametrize(
    "first, second, question, expected",
    ASKED_AT_ONCE,
    ids=["late-individual", "reflexive", "domain", "range", "functional", "not-self"],
)
def test_an_abox_statement_made_after_preparation_counts_without_a_new_one(
    kbm,
    monkeypatch,
    least_as_stated,
    first,
    second,
    question,
    expected,
    logic,
    optimizations,
    expanded,
):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    first(kb)
    kb.solve_kb()
    if expanded:
        kb.solve_abox()
    second(kb)
    name, concept = question
    least = least_as_stated(kb, name, concept, expanded)
    if expected[logic] is None:
        assert least is None
    else:
        assert least == pytest.approx(expected[logic], abs=1e-6)
