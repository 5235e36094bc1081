"""Edges, loops and nominals reach what the role box and the TBox make of them: a reflexive role's
loop reaches the role's parents and its inverse, a filler merged through a functional parent role
keeps the inverse edges of its existential, two named fillers of a functional role exclude each
other only as far as their edges are up (a self loop among them), and a nominal named only in a
negated has-value restriction is an individual the general inclusions apply to. Answers derived
by hand."""

import pytest
from answer_tables import asked, d, facts, rows
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.self_concept import SelfConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.util.constants import FuzzyLogic, RestrictionType

A, B, C, D, E, F, G, H = (AtomicConcept(n) for n in "ABCDEFGH")
and_, or_ = OperatorConcept.and_, OperatorConcept.or_
LUK, ZAD, CLA = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH, FuzzyLogic.CLASSICAL
I = "inconsistent"
some, all_ = AllSomeConcept.some, AllSomeConcept.all
TOP = TruthConcept.get_top()


def every(value):
    return dict.fromkeys((LUK, ZAD, CLA), value)


def reflexive_under_a_parent(kb):
    kb.role_is_reflexive("q")
    kb.role_implies("q", "s")
    facts(kb, ("a", all_("s", B), 1.0))


def reflexive_with_an_inverse(kb):
    kb.role_is_reflexive("q")
    kb.add_inverse_roles("s", "q")
    facts(kb, ("a", all_("s", B), 1.0))


def reflexive_under_a_parent_at_a_created_individual(kb):
    kb.role_is_reflexive("q")
    kb.role_implies("q", "s")
    facts(kb, ("a", some("r", OperatorConcept.and_(all_("s", B), -B)), 1.0))


def functional_parent(kb):
    kb.role_is_functional("r")
    kb.role_implies("s", "r")
    kb.add_inverse_roles("s", "si")


def existential_merged_into_a_named_filler(kb):
    functional_parent(kb)
    facts(kb, ("a", some("s", A), 0.7), ("b", all_("si", D), 1.0))
    facts(kb, relations=[("a", "r", "b", 0.5)])


def existential_merged_into_a_created_filler(kb):
    functional_parent(kb)
    facts(kb, ("a", some("r", all_("si", D)), 1.0), ("a", some("s", A), 0.7))


def one_of_two_named_values(kb):
    kb.role_is_functional("r")
    facts(kb, ("x", or_(HasValueConcept("r", "a"), HasValueConcept("r", "b")), 1.0))
    # a and b have edges of their own elsewhere, which say nothing of x's filler
    facts(kb, relations=[("z", "r", "a", 1.0), ("w", "s", "b", 1.0)])


def named_value_or_c_beside_another_filler(kb):
    kb.role_is_functional("r")
    facts(kb, ("x", or_(HasValueConcept("r", "a"), C), 1.0), relations=[("x", "r", "b", 1.0)])


def value_or_c_beside_an_existential(kb):
    kb.role_is_functional("r")
    facts(kb, ("x", or_(HasValueConcept("r", "a"), C), 1.0), ("x", some("r", D), 1.0))
    facts(kb, ("x", some("r", E), 1.0), ("a", -D, 1.0))


def value_forced_beside_an_existential(kb):
    value_or_c_beside_an_existential(kb)
    facts(kb, ("x", -C, 1.0))


def existential_then_value_or_a(kb):
    kb.role_is_functional("v")
    facts(kb, ("g", some("v", H), 1.0), ("g", or_(HasValueConcept("v", "e"), A), 1.0))


def value_or_a_then_existential(kb):
    kb.role_is_functional("v")
    facts(kb, ("g", or_(HasValueConcept("v", "e"), A), 1.0), ("g", some("v", H), 1.0))


def value_forced_then_existential(kb):
    value_or_a_then_existential(kb)
    facts(kb, ("g", -A, 1.0))


def created_filler_restricts_the_named_one(kb):
    kb.role_is_functional("r")
    facts(kb, ("x", or_(HasValueConcept("r", "a"), C), 1.0), ("x", -C, 1.0))
    facts(kb, ("x", some("r", all_("s", B)), 1.0), relations=[("a", "s", "w", 1.0)])


def weak_parent_copy(degree):
    def fill(kb):
        kb.role_is_functional("r")
        kb.role_implies("s", "r", 0.8)
        facts(kb, ("a", some("s", A), degree), ("b", -A, 1.0), relations=[("a", "r", "b", 1.0)])

    fill.__name__ = f"weak_parent_copy_{degree}"
    return fill


Wine, RedWine, WhiteWine, DryWine, Merlot, Riesling = (
    AtomicConcept(n) for n in ("Wine", "RedWine", "WhiteWine", "DryWine", "Merlot", "Riesling")
)


def wines(kb):
    """Functional properties with has-value definitions of their classes: m is a Merlot, w a wine
    whose colour is White."""
    kb.role_is_functional("hasColor")
    kb.role_is_functional("hasSugar")
    kb.add_equivalent_concepts([RedWine, and_(Wine, HasValueConcept("hasColor", "Red"))])
    kb.add_equivalent_concepts([WhiteWine, and_(Wine, HasValueConcept("hasColor", "White"))])
    kb.add_equivalent_concepts([DryWine, and_(Wine, HasValueConcept("hasSugar", "Dry"))])
    kb.lukasiewicz_implies(Wine, some("hasColor", TOP), d(1.0))
    kb.lukasiewicz_implies(Wine, some("hasSugar", TOP), d(1.0))
    merlot = and_(Wine, HasValueConcept("hasColor", "Red"), HasValueConcept("hasSugar", "Dry"))
    kb.lukasiewicz_implies(Merlot, merlot, d(1.0))
    kb.lukasiewicz_implies(Riesling, and_(Wine, HasValueConcept("hasColor", "White")), d(1.0))
    facts(kb, ("m", Merlot, 1.0), ("w", Wine, 1.0), relations=[("w", "hasColor", "White", 1.0)])


def wine_question(concept, name):
    def fill(kb):
        wines(kb)
        facts(kb, ("x", concept, 1.0))

    fill.__name__ = f"wines_and_{name}"
    return fill


def value_in_an_inclusion_instance(kb):
    kb.role_is_functional("t")
    kb.lukasiewicz_implies(A, HasValueConcept("t", "h"), d(1.0))
    facts(kb, ("h", TOP, 1.0))


def self_loop_beside_a_named_filler(kb):
    kb.role_is_functional("q")
    facts(kb, ("b", SelfConcept("q"), 1.0), relations=[("b", "q", "f", 1.0)])


def self_loop_or_a_beside_a_named_filler(kb):
    kb.role_is_functional("q")
    facts(kb, ("b", or_(SelfConcept("q"), A), 1.0), relations=[("b", "q", "f", 1.0)])


def self_loop_or_a_with_a_symmetric_role(kb):
    kb.role_is_symmetric("q")
    self_loop_or_a_beside_a_named_filler(kb)


def functional_inverse(kb):
    kb.add_inverse_roles("r", "s")
    kb.role_is_functional("s")


def two_values_through_a_functional_inverse(kb):
    functional_inverse(kb)
    facts(kb, ("x1", HasValueConcept("r", "o"), 1.0), ("x2", HasValueConcept("r", "o"), 1.0))


def value_or_a_through_a_functional_inverse(kb):
    functional_inverse(kb)
    facts(kb, ("x1", HasValueConcept("r", "o"), 1.0))
    facts(kb, ("x2", or_(HasValueConcept("r", "o"), A), 1.0))


def negated_value_restriction_of_a_merged_filler(kb):
    kb.define_integer_concrete_feature("f", 0, 100)
    kb.role_is_functional("r")
    at_least_50 = kb.add_datatype_restriction(RestrictionType.AT_LEAST_VALUE, 50, "f")
    exactly_70 = kb.add_datatype_restriction(RestrictionType.EXACT_VALUE, 70, "f")
    facts(kb, ("x", some("r", -at_least_50), 1.0), ("x", HasValueConcept("r", "o"), 1.0))
    facts(kb, ("o", exactly_70, 1.0))


def nominal_only_in_a_negated_has_value(kb):
    kb.lukasiewicz_implies(TOP, -HasValueConcept("s", "o"), d(1.0))
    kb.lukasiewicz_implies(TOP, some("q", TOP), d(1.0))
    kb.add_inverse_roles("s", "q")
    facts(kb, ("a", A, 1.0))


def two_inverses_of_one_role(kb):
    """t1 and t2 are both inverses of r, hence one role: the t1-edge (o, a) is a t2-edge."""
    kb.add_inverse_roles("r", "t1")
    kb.add_inverse_roles("r", "t2")
    facts(kb, ("o", all_("t2", D), 1.0), relations=[("o", "t1", "a", 0.7)])


def two_inverses_at_a_created_individual(kb):
    kb.add_inverse_roles("r", "t1")
    kb.add_inverse_roles("r", "t2")
    facts(kb, ("a", some("t1", A), 0.8), ("a", all_("t2", D), 1.0))


def value_inclusion_before_the_inverse(kb):
    """The has-value inclusion, entered first, makes an inverse of r of its own; the user's t,
    declared afterwards, is a second one."""
    kb.lukasiewicz_implies(HasValueConcept("r", "o"), D, d(0.9))
    kb.add_inverse_roles("r", "t")
    facts(kb, relations=[("o", "t", "a", 0.7)])


def value_in_a_disjunction_over_a_transitive_role(kb):
    """Split in preprocessing, the has-value inclusion makes its inverse of r only then."""
    kb.role_is_transitive("r")
    kb.lukasiewicz_implies(OperatorConcept.goedel_or(HasValueConcept("r", "o"), B), D, d(1.0))
    facts(kb, relations=[("a", "r", "b", 0.9), ("b", "r", "o", 0.8)])


def weightless_inclusion_between_roles_with_inverses(kb):
    kb.role_implies("r", "s", 0.0)
    kb.add_inverse_roles("r", "ri")
    kb.add_inverse_roles("s", "si")
    facts(kb, ("a", all_("s", D), 1.0), relations=[("a", "r", "b", 0.7)])


def symmetric_functional_fillers(kb):
    # every individual may be F, so every individual may be g's v-neighbour: all of them meet
    kb.role_domain("v", B)
    kb.role_range("v", or_(A, F))
    kb.role_is_functional("v")
    kb.role_is_symmetric("v")
    kb.add_inverse_roles("v", "r")
    kb.implies(G, some("v", C), d(1.0))
    kb.implies(F, HasValueConcept("v", "g"), d(1.0))
    kb.implies(C, all_("r", A), d(1.0))
    kb.add_equivalent_concepts([and_(C, A), and_(all_("r", G), all_("v", E))])
    facts(kb, ("a", F, 1.0), ("a", some("v", E), 1.0), ("d", -G, 1.0), ("f", C, 1.0))
    facts(kb, ("h", G, 1.0), ("h", some("v", H), 1.0), relations=[("a", "r", "g", 1.0)])


TABLE = [
    # the loop (a, a) of q is one of s: all s.B puts a in B
    (reflexive_under_a_parent, ("least", "a", B), every(1.0)),
    # the inverse of the loop (a, a) of q is the loop of s
    (reflexive_with_an_inverse, ("least", "a", B), every(1.0)),
    # the r-successor has its own s-loop, so all s.B makes it a B against not B
    (reflexive_under_a_parent_at_a_created_individual, ("least", "a", B), every(I)),
    # the s-filler is b (r is functional above s), and its si-edge back to a is the s-edge's
    # degree 0.7: all si.D gives D(a) >= 0.7 (Lukasiewicz), >= 1 where the edge is above 0
    # (Zadeh's implication, classical)
    (
        existential_merged_into_a_named_filler,
        ("least", "a", D),
        {LUK: 0.7, ZAD: 1.0, CLA: 1.0},
    ),
    # a and b are two individuals: x's functional r reaches one of them, which is consistent
    (one_of_two_named_values, ("least", "x", A), every(0.0)),
    # x's r-filler is b, which is not a: the has-value is 0, so C is 1
    (named_value_or_c_beside_another_filler, ("least", "x", C), every(1.0)),
    # h need not be an A, so h may have its t-edge to a: the least not (b-some t a) is 0
    (value_in_an_inclusion_instance, ("least", "h", -HasValueConcept("t", "a")), every(0.0)),
    # b's loop and its edge to f are two q-fillers, b and f, both up
    (self_loop_beside_a_named_filler, ("least", "b", A), every(I)),
    # so the loop is 0 and b is an A; the same with q symmetric (f's edge back to b)
    (self_loop_or_a_beside_a_named_filler, ("least", "b", A), every(1.0)),
    (self_loop_or_a_with_a_symmetric_role, ("least", "b", A), every(1.0)),
    # o's s-edges back to x1 and x2 make both its s-fillers, where s is functional
    (two_values_through_a_functional_inverse, ("least", "x1", A), every(I)),
    # so x2's has-value is 0 and x2 is an A
    (value_or_a_through_a_functional_inverse, ("least", "x2", A), every(1.0)),
    # x's one r-filler is o, whose f is 70, not below 50
    (negated_value_restriction_of_a_merged_filler, ("least", "x", A), every(I)),
    # o is an individual: it has a q-successor, whose inverse s-edge reaches o, which no
    # individual may have
    (nominal_only_in_a_negated_has_value, ("least", "a", A), every(I)),
    # x's one r-filler is a wherever the has-value is up, and then a is a D: so C is 1
    (value_or_c_beside_an_existential, ("least", "x", C), every(1.0)),
    # with C ruled out the has-value is up, and a is a D against not D
    (value_forced_beside_an_existential, ("least", "x", A), every(I)),
    # A is 1 and the has-value 0: the H-filler need not be e, in either order
    (existential_then_value_or_a, ("least", "e", H), every(0.0)),
    (value_or_a_then_existential, ("least", "e", H), every(0.0)),
    # with A ruled out e is g's one v-filler, so e is an H
    (value_forced_then_existential, ("least", "e", H), every(1.0)),
    # the created filler is a, so its all s.B reaches a's s-edge to w
    (created_filler_restricts_the_named_one, ("least", "w", B), every(1.0)),
    # s below r at 0.8 (Lukasiewicz): an s-edge of 0.1 copies to r at max(0, 0.1 + 0.8 - 1) = 0,
    # so the witness need not be b; an s-edge of at least 0.5 copies to at least 0.3, so the
    # witness is b, an A of at least 0.5 against not A
    (weak_parent_copy(0.1), ("least", "a", B), {LUK: 0.0}),
    (weak_parent_copy(0.5), ("least", "a", B), {LUK: I}),
    # the wines, classically: a Merlot is red and dry by the definitions, and not white, as its
    # one colour is Red; w's one colour is White
    (wines, ("least", "m", RedWine), {CLA: 1.0}),
    (wines, ("least", "m", DryWine), {CLA: 1.0}),
    (wines, ("least", "m", -WhiteWine), {CLA: 1.0}),
    (wines, ("least", "w", -RedWine), {CLA: 1.0}),
    (wines, ("least", "w", WhiteWine), {CLA: 1.0}),
    # a wine has a colour, which need not be Red
    (wine_question(Wine, "a_wine"), ("least", "x", RedWine), {CLA: 0.0}),
    (wine_question(and_(Wine, -RedWine, -WhiteWine), "neither"), ("least", "x", A), {CLA: 0.0}),
    # a Riesling's one colour is White, so it is no red wine; a Merlot is dry
    (wine_question(and_(Riesling, RedWine), "red_riesling"), ("least", "x", A), {CLA: I}),
    (wine_question(and_(Merlot, -DryWine), "sweet_merlot"), ("least", "x", A), {CLA: I}),
    # (o, a) of t1 is (a, o) of r, so (o, a) of t2: all t2.D gives D(a) >= 0.7 (Lukasiewicz),
    # 1 where the edge is above 0 (Zadeh's implication, classical)
    (two_inverses_of_one_role, ("least", "a", D), {LUK: 0.7, ZAD: 1.0, CLA: 1.0}),
    # the t1-witness w is a t2-successor, so D(w) >= the edge e (Lukasiewicz; 1 where e is up
    # under Zadeh's implication and classically): with e + A(w) >= 1.8 the least of
    # some t1.(A and D) is min 2e + A(w) - 2 = 0.6 (e = 0.8, A(w) = 1) under Lukasiewicz,
    # min(e, A(w), 1) = 0.8 under Zadeh
    (
        two_inverses_at_a_created_individual,
        ("least", "a", some("t1", and_(A, D))),
        {LUK: 0.6, ZAD: 0.8, CLA: 1.0},
    ),
    # r(a, o) = t(o, a) = 0.7: D(a) >= 0.7 + 0.9 - 1 = 0.6 (the type is Lukasiewicz's in every
    # logic; classically the edge is 1 and so is D)
    (value_inclusion_before_the_inverse, ("least", "a", D), {LUK: 0.6, ZAD: 0.6, CLA: 1.0}),
    # r(a, o) >= 0.9 (x) 0.8: 0.7 under Lukasiewicz, 0.8 under Zadeh, 1 classically; D(a) is
    # at least that
    (
        value_in_a_disjunction_over_a_transitive_role,
        ("least", "a", D),
        {LUK: 0.7, ZAD: 0.8, CLA: 1.0},
    ),
    # r isA s of degree 0 says nothing under Lukasiewicz (s(a, b) >= max(0, 0.7 + 0 - 1)), with
    # inverses or without; the other logics read every role inclusion in full: D(b) = 1
    (
        weightless_inclusion_between_roles_with_inverses,
        ("least", "b", D),
        {LUK: 0.0, ZAD: 1.0, CLA: 1.0},
    ),
    # the same with the first filler one that the existential over r created
    (
        existential_merged_into_a_created_filler,
        ("least", "a", D),
        {LUK: 0.7, ZAD: 1.0, CLA: 1.0},
    ),
]


@pytest.mark.parametrize("fill, question, logic, expected, optimizations", rows(TABLE))
def test_answer(kbm, answer, matches, monkeypatch, fill, question, logic, expected, optimizations):
    got = asked(kbm, answer, monkeypatch, fill, question, logic, optimizations)
    assert got == matches(expected)


# h's one v-neighbour y (h is G, so y is C) has h as its one r-successor (v is symmetric, r its
# inverse), which C's all r.A makes an A: h is in all v.(all r.A) and in some v.(some r.A).
# Nothing makes h its own neighbour, nor a an A: a's one neighbour is g, which is A (g is not F:
# g's own neighbour would be g beside a), not C and not G, and then a is in neither side of the
# equivalence. Every individual meets every other here, so the program is large: with
# optimisations only.
@pytest.mark.parametrize(
    "question, expected",
    [
        (("least", "h", SelfConcept("v")), 0.0),
        (("least", "h", all_("v", all_("r", A))), 1.0),
        (("least", "h", some("v", some("r", A))), 1.0),
        (("least", "a", A), 0.0),
    ],
)
def test_fillers_of_a_symmetric_functional_role(
    kbm, answer, matches, monkeypatch, question, expected
):
    got = asked(kbm, answer, monkeypatch, symmetric_functional_fillers, question, CLA, 1)
    assert got == matches(expected)


def test_fillers_meeting_everywhere_keep_the_program_small(kbm):
    # every pair of the 19 individuals meets at g and hands its edges over: each pair of edges
    # is tied through a binary per edge, not one per pair, and each universal restriction bounds
    # a filler once however many relations carry its edge
    kb = kbm.KnowledgeBase()
    kb.set_logic(CLA)
    symmetric_functional_fillers(kb)
    kb.solve_kb()
    kb.solve_abox()
    assert len(kb.milp.variables) <= 5000
