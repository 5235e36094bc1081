"""An expansion cut short by an exception at any Python call it makes is taken up again by the
next call of solve_abox: the answers are those of an expansion never cut. Every expected degree is
derived by hand from the semantics of the logic, written beside its case."""

import sys

import pytest
from answer_tables import d, facts
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.self_concept import SelfConcept
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.constants import FuzzyLogic, RestrictionType

B, C, D = AtomicConcept("B"), AtomicConcept("C"), AtomicConcept("D")
GE, EQ = RestrictionType.AT_LEAST_VALUE, RestrictionType.EXACT_VALUE
LUK, ZAD = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH


def has_value_edge(kb):
    """a : all s.C >= 0.8 and a : s value o >= 0.6: the has-value edge (a, o):s >= 0.6 carries
    the restriction on to o."""
    kb.add_assertion(kb.get_individual("a"), AllSomeConcept.all("s", C), d(0.8))
    kb.add_assertion(kb.get_individual("a"), HasValueConcept("s", "o"), d(0.6))
    return [("o", C)]


def transitive_chain(kb):
    """t transitive, a : all t.D >= 0.5, (a, c):t >= 0.9, (c, b):t >= 0.8."""
    kb.role_is_transitive("t")
    facts(
        kb,
        ("a", AllSomeConcept.all("t", D), 0.5),
        relations=[("a", "t", "c", 0.9), ("c", "t", "b", 0.8)],
    )
    return [
        ("b", D),
        ("c", D),
        ("c", AllSomeConcept.all("t", D)),
        ("b", AllSomeConcept.all("t", D)),
    ]


def denied_loop(kb):
    """(a, a):r >= 0.7 and a : not self r >= 0.6, so r(a, a) <= 0.4 too."""
    facts(kb, ("a", -SelfConcept("r"), 0.6), relations=[("a", "r", "a", 0.7)])
    return [("a", C)]


def denied_loop_of_a_nominal(kb):
    """The loop comes from a : r value a >= 0.7."""
    facts(kb, ("a", HasValueConcept("r", "a"), 0.7), ("a", -SelfConcept("r"), 0.6))
    return [("a", C)]


def functional_filler(kb):
    """g functional, a : some g.C >= 0.8 and a : g value b >= 0.7: b is a's one g-successor,
    into which the existential's filler merges."""
    kb.role_is_functional("g")
    facts(kb, ("a", AllSomeConcept.some("g", C), 0.8), ("a", HasValueConcept("g", "b"), 0.7))
    return [("b", C)]


def functional_loop(kb):
    """g functional, a : some g.C >= 0.8 and a : self g >= 0.7: a is its own one g-successor,
    with which the existential's filler is identified as far as both edges are up."""
    kb.role_is_functional("g")
    facts(kb, ("a", AllSomeConcept.some("g", C), 0.8), ("a", SelfConcept("g"), 0.7))
    return [("a", C)]


def denied_value_of_a_filler(kb):
    """(a, b):r >= 1 and a : not (r value b) >= 0.6: b's not {b} is tied to x(b is b)."""
    facts(kb, ("a", -HasValueConcept("r", "b"), 0.6), relations=[("a", "r", "b", 1.0)])
    return [("a", C)]


def value_or_c_beside_an_existential(kb):
    """r functional, x : (r value a) or C >= 1, x : some r.D >= 1, a : not D >= 1: the created
    D-filler is identified with a as far as both edges are up."""
    kb.role_is_functional("r")
    facts(kb, ("x", OperatorConcept.or_(HasValueConcept("r", "a"), C), 1.0))
    facts(kb, ("x", AllSomeConcept.some("r", D), 1.0), ("a", -D, 1.0))
    return [("x", C)]


def merged_filler_keeps_its_universal(kb):
    """f functional, (b, c):s >= 0.8, a : some f.(all s.B) >= 0.9, a : f value b >= 0.8: the
    created f-filler is merged into b."""
    kb.role_is_functional("f")
    facts(kb, relations=[("b", "s", "c", 0.8)])
    facts(kb, ("a", AllSomeConcept.some("f", AllSomeConcept.all("s", B)), 0.9))
    facts(kb, ("a", HasValueConcept("f", "b"), 0.8))
    return [("c", B)]


CASES = [
    # Lukasiewicz: o : C >= 0.8 + 0.6 - 1; Zadeh: max(1 - 0.6, C(o)) >= 0.8 gives 0.8
    (has_value_edge, {LUK: [0.4], ZAD: [0.8]}),
    # Lukasiewicz: c : all t.D >= 0.5 + 0.9 - 1 = 0.4, so c : D >= 0.4 and b : D, b : all t.D
    # >= 0.5 + (0.9 (x) 0.8) - 1 = 0.2 through the transitive edge (a, b):t; Zadeh: each edge is
    # above 0.5, so every restriction and degree is at least 0.5
    (transitive_chain, {LUK: [0.2, 0.4, 0.4, 0.2], ZAD: [0.5, 0.5, 0.5, 0.5]}),
    # r(a, a) >= 0.7 and <= 1 - 0.6: no model, in either logic
    (denied_loop, dict.fromkeys((LUK, ZAD), "inconsistent")),
    (denied_loop_of_a_nominal, dict.fromkeys((LUK, ZAD), "inconsistent")),
    # the edge to b is g's one edge: Lukasiewicz g(a, b) + C(b) - 1 >= 0.8 with g(a, b) <= 1,
    # Zadeh min(g(a, b), C(b)) >= 0.8; C(b) >= 0.8 either way
    (functional_filler, {LUK: [0.8], ZAD: [0.8]}),
    # the same with the loop (a, a):g >= 0.7 as g's one edge: C(a) >= 0.8
    (functional_loop, {LUK: [0.8], ZAD: [0.8]}),
    # (r value b)(a) = r(a, b) = 1, so not (r value b) is 0 < 0.6: no model
    (denied_value_of_a_filler, dict.fromkeys((LUK, ZAD), "inconsistent")),
    # x's one r-successor is a D, so it is not a (not D): r(x, a) = 0, the has-value is 0 and C
    # is 1 (min(1, 0 + C) >= 1; max(0, C) >= 1)
    (value_or_c_beside_an_existential, {LUK: [1.0], ZAD: [1.0]}),
    # b is a's one f-successor, so f(a, b) (x) (all s.B)(b) >= 0.9 gives (all s.B)(b) >= 0.9;
    # then c : B >= 0.9 + 0.8 - 1 (Lukasiewicz), max(1 - 0.8, B(c)) >= 0.9 (Zadeh)
    (merged_filler_keeps_its_universal, {LUK: [0.7], ZAD: [0.9]}),
]


def approx(expected):
    return expected if isinstance(expected, str) else pytest.approx(expected, abs=1e-6)


def least_degrees(kb, questions):
    """The least degree of each question, read from the expanded program: the degree variables
    of the questions are minimised one at a time."""
    answers = []
    for name, concept in questions:
        x = kb.milp.get_variable(kb.get_individual(name), concept)
        solution = kb.optimize(Expression(Term(1.0, x)))
        if not solution.is_consistent_kb():
            return "inconsistent"
        answers.append(round(solution.get_solution(), 6))
    return answers


def prepared(kbm, fill, logic):
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    questions = fill(kb)
    # each question's degree has a variable before the expansion, which only bounds it
    for name, concept in questions:
        q = kb.milp.get_variable(kb.get_individual(name), concept)
        kb.add_assertion(kb.get_individual(name), concept, DegreeVariable(q))
    kb.solve_kb()
    return kb, questions


def cut_at(cut, call):
    """call(), with KeyboardInterrupt raised at the cut-th Python call; whether it was cut."""
    count = 0

    def cutting(frame, event, arg):
        nonlocal count
        if event == "call":
            count += 1
            if count == cut:
                raise KeyboardInterrupt

    sys.setprofile(cutting)
    try:
        call()
    except KeyboardInterrupt:
        return True
    finally:
        sys.setprofile(None)
    return False


def cuts(make, call, again, check):
    """For each cut point in turn, from the first: a fresh knowledge base made by make(), call(kb)
    cut there, again(kb) and check(kb, cut), until call runs uncut; the number of that run."""
    cut = 1
    while True:
        kb = make()
        if not cut_at(cut, lambda: call(kb)):
            return cut
        again(kb)
        check(kb, cut)
        cut += 1


@pytest.mark.parametrize("logic", [LUK, ZAD], ids=["L", "Z"])
@pytest.mark.parametrize("fill, expected", CASES, ids=[c[0].__name__ for c in CASES])
def test_an_expansion_cut_anywhere_is_finished_by_the_next(kbm, fill, expected, logic):
    kb, questions = prepared(kbm, fill, logic)
    kb.solve_abox()
    assert least_degrees(kb, questions) == approx(expected[logic])

    def check(kb, cut):
        assert least_degrees(kb, questions) == approx(expected[logic]), cut

    made = lambda: prepared(kbm, fill, logic)[0]  # noqa: E731
    solve = type(kb).solve_abox
    assert cuts(made, solve, solve, check) > 10  # the cuts reached the rules


@pytest.mark.parametrize("logic", [LUK, ZAD], ids=["L", "Z"])
def test_a_merge_cut_anywhere_after_the_expansion_is_made_by_the_call_made_again(kbm, logic):
    # g functional, a : some g.D >= 0.7 expanded (a's filler takes D), then (a, b):g >= 0.9:
    # b is a's one g-successor and takes D as the filler did: Lukasiewicz g(a, b) + D(b) - 1 >=
    # 0.7 with g(a, b) <= 1, Zadeh min(g(a, b), D(b)) >= 0.7; D(b) >= 0.7 either way
    def expanded():
        kb = kbm.KnowledgeBase()
        kb.set_logic(logic)
        kb.role_is_functional("g")
        facts(kb, ("a", AllSomeConcept.some("g", D), 0.7))
        kb.get_individual("b")
        kb.solve_kb()
        kb.solve_abox()
        return kb

    def add_edge(kb):
        kb.add_relation(kb.get_individual("a"), "g", kb.get_individual("b"), d(0.9))

    def check(kb, cut):
        assert least_degrees(kb, [("b", D)]) == approx([0.7]), cut

    kb = expanded()
    add_edge(kb)
    check(kb, 0)
    assert cuts(expanded, add_edge, add_edge, check) > 5  # the cuts reached the merge


@pytest.mark.parametrize("logic", [LUK, ZAD], ids=["L", "Z"])
def test_an_individual_named_after_preparation_cut_anywhere_is_given_the_tbox_again(kbm, logic):
    # top isA C >= 0.6 holds of every individual, n too. Lukasiewicz: 1 - 1 + C(n) >= 0.6.
    # Zadeh's inclusion is crisp (1 where top(n) <= C(n), else 0), so C(n) >= top(n) = 1.
    from quorvant.vellix.concept.truth_concept import TruthConcept

    def prepared():
        kb = kbm.KnowledgeBase()
        kb.set_logic(logic)
        kb.implies(TruthConcept.get_top(), C, d(0.6))
        kb.get_individual("a")
        kb.solve_kb()
        return kb

    def name_n(kb):
        kb.get_individual("n")

    def check(kb, cut):
        kb.solve_abox()
        assert least_degrees(kb, [("n", C)]) == approx([{LUK: 0.6, ZAD: 1.0}[logic]]), cut

    assert cuts(prepared, name_n, name_n, check) > 3  # the cuts reached the inclusions


@pytest.mark.parametrize("logic", [LUK, ZAD], ids=["L", "Z"])
def test_a_synonym_stated_after_the_expansion_and_cut_anywhere_is_unfolded_when_stated_again(
    kbm, logic
):
    # a : B >= 0.8 expanded, then D stated a synonym of B: D(a) = B(a) >= 0.8 in either logic
    def expanded():
        kb = kbm.KnowledgeBase()
        kb.set_logic(logic)
        facts(kb, ("a", B, 0.8))
        kb.solve_kb()
        kb.solve_abox()
        return kb

    def state(kb):
        kb.define_synonym("B", "D")

    def check(kb, cut):
        assert least_degrees(kb, [("a", D)]) == approx([0.8]), cut

    kb = expanded()
    state(kb)
    rows = len(kb.milp.constraints)
    state(kb)  # stated again whole, it is unfolded once
    assert len(kb.milp.constraints) == rows
    check(kb, 0)
    assert cuts(expanded, state, state, check) > 3  # the cuts reached the unfolding


def fillers_of_a_feature_and_a_role(kb):
    """top isA D >= 1, a : some f.R >= 0.5 (f a real feature, R a right shoulder) and a : some
    r.C >= 0.8: a's f-filler is i1 and its r-filler i2."""
    from quorvant.vellix.concept.concrete.right_concrete_concept import RightConcreteConcept
    from quorvant.vellix.concept.truth_concept import TruthConcept

    kb.lukasiewicz_implies(TruthConcept.get_top(), D, d(1.0))
    kb.define_real_concrete_feature("f", 0.0, 10.0)
    shoulder = RightConcreteConcept("R", 0.0, 10.0, 2.0, 4.0)
    facts(kb, ("a", AllSomeConcept.some("f", shoulder), 0.5))
    facts(kb, ("a", AllSomeConcept.some("r", C), 0.8))
    made = {"a": [("f", "i1"), ("r", "i2")], "i1": [], "i2": []}
    return made, [("i2", C), ("i2", D)]


def concrete_values(kb, *restrictions):
    """h, w in [0, 10], s in [0, 100], f in [0, 100], a : B >= 0.5, and a : (feature kind value)
    >= degree for each restriction, in order; about 30 is the fuzzy number (20, 30, 40)."""
    from quorvant.vellix.concept.concrete.fuzzy_number.triangular_fuzzy_number import (
        TriangularFuzzyNumber,
    )
    from quorvant.vellix.feature_function import FeatureFunction

    for feature, top in (("h", 10.0), ("w", 10.0), ("s", 100.0), ("f", 100.0)):
        kb.define_real_concrete_feature(feature, 0.0, top)
    values = {
        "h + w": FeatureFunction([FeatureFunction("h"), FeatureFunction("w")]),
        "about 30": TriangularFuzzyNumber("n", 20, 30, 40, 0, 100),
    }
    for feature, kind, value, degree in restrictions:
        restriction = kb.add_datatype_restriction(kind, values.get(value, value), feature)
        facts(kb, ("a", restriction, degree))
    facts(kb, ("a", B, 0.5))
    return [("a", B)]


def a_value_beyond_its_range(kb):
    """a : (f = 35) >= 1 and a : (h >= 15) >= 1: a's f-filler i1 and h-filler i2."""
    made = {"a": [("f", "i1"), ("h", "i2")], "i1": [], "i2": []}
    return made, concrete_values(kb, ("f", EQ, 35.0, 1.0), ("h", GE, 15.0, 1.0))


def a_sum_beyond_its_features_ranges(kb):
    """a : (s = h + w) >= 1 and a : (s >= 30) >= 1: a's s-filler i1, h-filler i2, w-filler i3."""
    made = {"a": [("h", "i2"), ("s", "i1"), ("w", "i3")], "i1": [], "i2": [], "i3": []}
    return made, concrete_values(kb, ("s", EQ, "h + w", 1.0), ("s", GE, 30.0, 1.0))


def a_value_and_a_fuzzy_number(kb):
    """a : (f = 35) >= 1 and a : (f >= about 30) >= 0.7: a's f-filler i1, and i2 the
    representative of the number that carries the value meeting it."""
    made = {"a": [("f", "i1")], "i1": [], "i2": []}
    return made, concrete_values(kb, ("f", EQ, 35.0, 1.0), ("f", GE, "about 30", 0.7))


def a_chain_that_blocks(kb, inverse=False):
    """B isA some r.B >= 1 and a : B >= 1: a's r-filler i1 is a B and has the filler i2, whose
    label is i1's, so i2 is blocked and has no filler. With an inverse s of r, each filler has an
    s-edge back."""
    if inverse:
        kb.add_inverse_roles("r", "s")
    kb.lukasiewicz_implies(B, AllSomeConcept.some("r", B), d(1.0))
    facts(kb, ("a", B, 1.0))
    back = lambda parent: [("s", parent)] if inverse else []  # noqa: E731
    made = {"a": [("r", "i1")], "i1": [("r", "i2"), *back("a")], "i2": back("i1")}
    return made, [("i1", B), ("i2", B)]


def a_chain_that_blocks_with_an_inverse(kb):
    return a_chain_that_blocks(kb, inverse=True)


def fillers_under_a_transitive_universal(kb):
    """t transitive, C isA some t.E >= 1, a : all t.D >= 1 and a : some t.C >= 1: a's filler i1
    has the filler i2, and the universal is carried along (a, i1) to i1 and on to i2."""
    kb.role_is_transitive("t")
    kb.lukasiewicz_implies(C, AllSomeConcept.some("t", AtomicConcept("E")), d(1.0))
    facts(kb, ("a", AllSomeConcept.all("t", D), 1.0), ("a", AllSomeConcept.some("t", C), 1.0))
    made = {"a": [("t", "i1")], "i1": [("t", "i2")], "i2": []}
    return made, [("i2", D), ("i2", AllSomeConcept.all("t", D))]


# Each filler is made once and named as in an expansion never cut. The fillers' degrees: with
# r(a, i2) <= 1, Lukasiewicz r(a, i2) (x) C(i2) >= 0.8 and Zadeh min(r(a, i2), C(i2)) >= 0.8 give
# C(i2) >= 0.8, classical degrees are 0 or 1 so C(i2) = 1; D(i2) = 1 in every logic (top is 1 and
# the Lukasiewicz implication has degree 1). A filler's value lies in its feature's range: h
# >= 15 with h <= 10 has no model, nor has s = h + w >= 30 with h, w <= 10, in any logic; with f =
# 35, (f >= about 30) is the sup of about 30 up to 35, 1 >= 0.7, so B(a) >= 0.5 is the least
# degree of B(a) in the fuzzy logics and 1 in the classical one. Along the chain
# B(x) <= (some r.B)(x) with B(a) = 1 gives B = 1 at each filler in every logic. Under t, the existentials of degree 1 give t(a, i1) =
# t(i1, i2) = 1, so t(a, i2) = 1 by transitivity; a : all t.D >= 1 then gives D(i2) = 1, and the
# universal carried on to i2 is 1 there too, in every logic.
MADE_ONCE = [
    (fillers_of_a_feature_and_a_role, {LUK: [0.8, 1.0], ZAD: [0.8, 1.0], "C": [1.0, 1.0]}),
    (a_value_beyond_its_range, dict.fromkeys((LUK, ZAD, "C"), "inconsistent")),
    (a_sum_beyond_its_features_ranges, dict.fromkeys((LUK, ZAD, "C"), "inconsistent")),
    (a_value_and_a_fuzzy_number, {LUK: [0.5], ZAD: [0.5], "C": [1.0]}),
    (a_chain_that_blocks, dict.fromkeys((LUK, ZAD, "C"), [1.0, 1.0])),
    (a_chain_that_blocks_with_an_inverse, dict.fromkeys((LUK, ZAD, "C"), [1.0, 1.0])),
    (fillers_under_a_transitive_universal, dict.fromkeys((LUK, ZAD, "C"), [1.0, 1.0])),
]


@pytest.mark.parametrize("logic", [LUK, ZAD, "C"], ids=["L", "Z", "C"])
@pytest.mark.parametrize("fill, expected", MADE_ONCE, ids=[c[0].__name__ for c in MADE_ONCE])
def test_an_expansion_cut_anywhere_makes_the_individuals_of_one_never_cut(
    kbm, fill, expected, logic
):
    def prepared():
        kb = kbm.KnowledgeBase()
        kb.set_logic(FuzzyLogic.CLASSICAL if logic == "C" else logic)
        prepared.made, prepared.questions = fill(kb)
        kb.solve_kb()
        return kb

    def check(kb, cut):
        edges = {
            name: sorted(
                (r, str(e.get_object_individual()))
                for r, es in ind.role_relations.items()
                for e in es
            )
            for name, ind in kb.individuals.items()
        }
        assert edges == prepared.made, cut
        assert least_degrees(kb, prepared.questions) == approx(expected[logic]), cut

    kb = prepared()
    kb.solve_abox()
    check(kb, 0)
    solve = type(kb).solve_abox
    assert cuts(prepared, solve, solve, check) > 80  # the cuts reached the fillers and blocks
