"""Edges that roles, nominals and merges must give, answered end to end under the three logics,
and a knowledge base solved again after its roles were declared. Every expected degree is derived
by hand from the semantics of the logic, written beside the case."""

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.self_concept import SelfConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.util.constants import FuzzyLogic, VariableType

A, B, C, D, E = (AtomicConcept(n) for n in "ABCDE")
LUK, ZAD, CLA = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH, FuzzyLogic.CLASSICAL
INCONSISTENT = "inconsistent"
some, all_ = AllSomeConcept.some, AllSomeConcept.all


def d(value):
    return DegreeNumeric.get_degree(value)


def individuals(kb, names):
    return [kb.get_individual(name) for name in names]


# ---- edges of the has-value and self rules reach parent and inverse roles -------------------


def has_value_to_parent(kb):
    """s below r: the has-value edge (a, b):s >= 0.8 is an r-edge."""
    kb.role_implies("s", "r")
    (a,) = individuals(kb, "a")
    kb.add_assertion(a, HasValueConcept("s", "b"), d(0.8))
    kb.add_assertion(a, all_("r", A), d(0.9))


def has_value_to_inverse(kb):
    """s the inverse of r: the has-value edge (a, o):r >= 0.7 is (o, a):s."""
    kb.add_inverse_roles("r", "s")
    (a,) = individuals(kb, "a")
    kb.add_assertion(a, HasValueConcept("r", "o"), d(0.7))
    kb.add_assertion(kb.get_individual("o"), all_("s", A), d(0.9))


def self_to_inverse(kb):
    """s the inverse of r: the loop (a, a):r >= 0.6 is a loop of s."""
    kb.add_inverse_roles("r", "s")
    (a,) = individuals(kb, "a")
    kb.add_assertion(a, SelfConcept("r"), d(0.6))
    kb.add_assertion(a, all_("s", B), d(0.9))


# ---- edges of a role without inverse reach the inverse of its parent -------------------------


def sub_role_edge_to_parent_inverse(kb):
    """r below p with 0.7, pi the inverse of p; r itself has no inverse."""
    kb.add_inverse_roles("p", "pi")
    kb.role_implies("r", "p", 0.7)
    a, b = individuals(kb, "ab")
    kb.add_relation(a, "r", b, d(0.9))
    kb.add_assertion(b, all_("pi", A), d(1.0))


def created_edge_to_parent_inverse(kb):
    """The same road for the edge an existential restriction creates."""
    kb.add_inverse_roles("p", "pi")
    kb.role_implies("r", "p", 0.7)
    (a,) = individuals(kb, "a")
    kb.add_assertion(a, some("r", all_("pi", A)), d(0.9))


# ---- merging through a functional role -------------------------------------------------------


def merged_filler_keeps_its_universal(kb):
    """f functional: a's created f-filler, which holds all s B, is b."""
    kb.role_is_functional("f")
    a, b, c = individuals(kb, "abc")
    kb.add_relation(b, "s", c, d(0.8))
    kb.add_assertion(a, some("f", all_("s", B)), d(0.9))
    kb.add_assertion(a, HasValueConcept("f", "b"), d(0.8))


def merged_filler_keeps_its_denied_loop(kb):
    """f functional: a's created f-filler, which is not s-related to itself, is b, whose loop
    (b, b):s is 0.7."""
    kb.role_is_functional("f")
    a, b = individuals(kb, "ab")
    kb.add_relation(b, "s", b, d(0.7))
    kb.add_assertion(a, some("f", -SelfConcept("s")), d(0.9))
    kb.add_assertion(a, HasValueConcept("f", "b"), d(1.0))


def survivor_restricts_received_edge(kb):
    """f functional with the domain (has value b through f): a's created f-filler gets (i1, c):s
    before the domain tells that it is b, and hands that edge to b, which holds all s B."""
    kb.role_is_functional("f")
    kb.role_domain("f", HasValueConcept("f", "b"))
    a, b = individuals(kb, "ab")
    kb.add_assertion(b, all_("s", B), d(0.9))
    kb.add_assertion(a, some("f", HasValueConcept("s", "c")), d(0.8))


# ---- named individuals stay distinct on every road -------------------------------------------


def functional(fill):
    def with_functional_r(kb):
        kb.role_is_functional("r")
        fill(kb, *individuals(kb, "a"))

    with_functional_r.__name__ = fill.__name__
    return with_functional_r


@functional
def relation_and_nominal(kb, a):
    kb.add_relation(a, "r", kb.get_individual("b"), d(0.3))
    kb.add_assertion(a, HasValueConcept("r", "c"), d(0.4))


@functional
def two_nominals(kb, a):
    kb.add_assertion(a, HasValueConcept("r", "b"), d(0.3))
    kb.add_assertion(a, HasValueConcept("r", "c"), d(0.4))


@functional
def two_relations(kb, a):
    b, c = individuals(kb, "bc")
    kb.add_relation(a, "r", b, d(0.3))
    kb.add_relation(a, "r", c, d(0.4))


@functional
def relation_and_its_own_nominal(kb, a):
    kb.add_relation(a, "r", kb.get_individual("b"), d(0.3))
    kb.add_assertion(a, HasValueConcept("r", "b"), d(0.7))
    kb.add_assertion(a, all_("r", B), d(0.9))


@functional
def own_filler_and_an_existential(kb, a):
    kb.add_assertion(a, OperatorConcept.and_(HasValueConcept("r", "a"), some("r", B)), d(0.3))


@functional
def sub_role_edge_of_degree_zero(kb, a):
    """s below r with 0.8: (a, b):s >= 0.2 gives (a, b):r >= 0.2 + 0.8 - 1 = 0 under Luk."""
    kb.role_implies("s", "r", 0.8)
    kb.add_relation(a, "s", kb.get_individual("b"), d(0.2))
    kb.add_relation(a, "r", kb.get_individual("c"), d(0.3))


@functional
def tiny_edge(kb, a):
    """(a, b):r >= 1e-10 is above 0 however small: b is a filler of r beside c."""
    kb.add_relation(a, "r", kb.get_individual("b"), d(1e-10))
    kb.add_relation(a, "r", kb.get_individual("c"), d(0.3))


def chain_edge_of_degree_zero(kb):
    """s below r below p below q with 0.4, 0.8, 0.8: the chain's degree is 0.4 + 0.8 + 0.8 - 2 = 0
    under Luk, so (a, b):s >= 1 gives (a, b):q >= 0 (floats leave 2.2e-16)."""
    for child, parent, n in (("s", "r", 0.4), ("r", "p", 0.8), ("p", "q", 0.8)):
        kb.role_implies(child, parent, n)
    kb.role_is_functional("q")
    a, b, c = individuals(kb, "abc")
    kb.add_relation(a, "s", b, d(1.0))
    kb.add_relation(a, "q", c, d(0.3))


def unforced_edge_to_the_parent(kb):
    kb.add_inverse_roles("r", "s")
    kb.role_is_functional("r")
    kb.lukasiewicz_implies(TruthConcept.get_top(), some("r", B), d(1.0))
    filler = OperatorConcept.and_(-B, OperatorConcept.or_(some("s", TruthConcept.get_top()), C))
    kb.add_assertion(kb.get_individual("p"), some("t", filler), d(1.0))


def successors_of_a_conditional_filler(kb):
    kb.role_is_functional("r")
    kb.role_is_functional("g")
    a, b = individuals(kb, "ab")
    kb.add_assertion(a, some("r", some("g", B)), d(0.7))
    kb.add_assertion(a, OperatorConcept.or_(HasValueConcept("r", "b"), D), d(0.7))
    kb.add_assertion(b, some("g", -B), d(0.7))


def successors_of_a_sub_role_filler(kb):
    kb.role_is_functional("r")
    kb.role_is_functional("g")
    kb.role_implies("s", "r")
    (a,) = individuals(kb, "a")
    kb.add_assertion(a, some("s", some("g", B)), d(0.7))
    kb.add_assertion(a, some("r", some("g", -B)), d(0.7))


def sub_role_filler_of_two_parents(kb):
    """s below the functional f and h with degree 1: a's s-successor y is its one f- and its one
    h-successor, f(a, y) and h(a, y) being at least s(a, y) in every logic."""
    kb.role_is_functional("f")
    kb.role_is_functional("h")
    kb.role_implies("s", "f")
    kb.role_implies("s", "h")
    a, b, c = individuals(kb, "abc")
    kb.add_assertion(a, some("s", C), d(0.7))
    kb.add_relation(a, "h", c, d(0.5))
    kb.add_relation(a, "f", b, d(0.5))


def fillers_met_through_two_subjects(kb):
    """r and g functional, h the inverse of g. a's r-filler y is C and has value c through h, so
    y is also c's g-filler; o is not C. a's r-edge to o may be 0; c's g-edge to o then decides."""
    kb.role_is_functional("r")
    kb.role_is_functional("g")
    kb.add_inverse_roles("g", "h")
    a, o, c = individuals(kb, "aoc")
    kb.add_assertion(a, some("r", OperatorConcept.and_(C, HasValueConcept("h", "c"))), d(0.6))
    kb.add_assertion(o, -C, d(0.5))
    kb.add_assertion(a, OperatorConcept.or_(HasValueConcept("r", "o"), D), d(0.7))
    kb.add_assertion(c, OperatorConcept.or_(HasValueConcept("g", "o"), B), d(0.7))


def child_back_through_a_disjunct(kb):
    """t the inverse of r and functional: a's t-successor b is not A. a's r-successor y is A
    and has a as its r-successor or is E; its t-edge from a is that edge back, which may be 0."""
    kb.add_inverse_roles("r", "t")
    kb.role_is_functional("t")
    a, b = individuals(kb, "ab")
    kb.add_relation(a, "t", b, d(0.5))
    kb.add_assertion(b, -A, d(0.6))
    kb.add_assertion(
        a,
        some("r", OperatorConcept.and_(A, OperatorConcept.or_(HasValueConcept("r", "a"), E))),
        d(0.8),
    )


def back_to_a_from_two_subjects(kb, or_e=False):
    """r inverse-functional: the r-successors that a and d make both have a as r-successor (d's
    only as far as it is not E)."""
    kb.role_is_inverse_functional("r")
    a, d_ = individuals(kb, "ad")
    back = HasValueConcept("r", "a")
    kb.add_assertion(a, some("r", back), d(0.6))
    kb.add_assertion(d_, some("r", OperatorConcept.or_(back, E) if or_e else back), d(0.6))


def back_to_a_from_d_or_e(kb):
    back_to_a_from_two_subjects(kb, or_e=True)


def edge_stated_both_ways(kb, degree=None):
    """s the inverse of r: (a, b):r >= 0.3 (or a free program variable) and (b, a):s >= 0.8 are
    one edge, at least 0.8."""
    kb.add_inverse_roles("r", "s")
    a, b = individuals(kb, "ab")
    kb.add_relation(a, "r", b, degree or d(0.3))
    kb.add_relation(b, "s", a, d(0.8))
    kb.add_assertion(a, all_("r", C), d(1.0))


def edge_of_free_degree_stated_both_ways(kb):
    free = kb.milp.get_new_variable(VariableType.SEMI_CONTINUOUS)
    edge_stated_both_ways(kb, DegreeVariable.get_degree(free))


def filler_named_like_a_pairing(kb):
    """r functional: a's created r-filler is C, b is not C. A third filler's name reads as the
    pairing of b with a through r, and must not stand for it."""
    kb.role_is_functional("r")
    a, b = individuals(kb, "ab")
    kb.add_assertion(a, some("r", C), d(0.6))
    kb.add_assertion(b, -C, d(0.5))
    kb.add_assertion(a, OperatorConcept.or_(HasValueConcept("r", "b through (a):r"), A), d(0.7))
    kb.add_assertion(a, OperatorConcept.or_(HasValueConcept("r", "b"), D), d(0.7))


def filler_back_to_its_creator(kb, or_b=False):
    """r inverse-functional: a and its t-filler y both have o as r-successor (a's edge only as far
    as a is not B), so y is a as far as both edges are up, and a's edge to y is a loop of a
    there."""
    kb.role_is_inverse_functional("r")
    (a,) = individuals(kb, "a")
    to_o = HasValueConcept("r", "o")
    kb.add_assertion(a, OperatorConcept.or_(to_o, B) if or_b else to_o, d(0.6))
    kb.add_assertion(a, some("t", to_o), d(0.7))


def filler_back_to_a_creator_not_self_related(kb):
    filler_back_to_its_creator(kb, or_b=True)
    kb.add_assertion(kb.get_individual("a"), -SelfConcept("t"), d(0.5))


# A question is ("least" | "greatest", individual, concept).
TABLE = [
    # the r-edge (a, b) >= 0.8: Luk 0.9 + 0.8 - 1; Zadeh max(0.2, A) >= 0.9
    (has_value_to_parent, ("least", "b", A), {LUK: 0.7, ZAD: 0.9, CLA: 1.0}),
    # (o, a):s >= 0.7: Luk 0.9 + 0.7 - 1; Zadeh max(0.3, A) >= 0.9
    (has_value_to_inverse, ("least", "a", A), {LUK: 0.6, ZAD: 0.9, CLA: 1.0}),
    # o has value a through s to the degree of the edge (o, a):s, at least 0.7
    (
        has_value_to_inverse,
        ("least", "o", HasValueConcept("s", "a")),
        {LUK: 0.7, ZAD: 0.7, CLA: 1.0},
    ),
    # the loop of s >= 0.6: Luk 0.9 + 0.6 - 1; Zadeh max(0.4, B) >= 0.9
    (self_to_inverse, ("least", "a", B), {LUK: 0.5, ZAD: 0.9, CLA: 1.0}),
    # (a, b):p >= 0.9 (x) 0.7 = 0.6 under Luk, so (b, a):pi >= 0.6 and A(a) >= 1 + 0.6 - 1;
    # Zadeh: pi(b, a) > 0 with max(1 - pi, A) >= 1 gives A = 1
    (sub_role_edge_to_parent_inverse, ("least", "a", A), {LUK: 0.6, ZAD: 1.0, CLA: 1.0}),
    # Luk: r(a, i1) + (all pi A)(i1) >= 1.9, pi(i1, a) = p(a, i1) >= r(a, i1) + 0.7 - 1, and
    # A(a) >= (all pi A)(i1) + pi(i1, a) - 1 >= 1.9 - 0.3 - 1; Zadeh max(1 - pi, A) >= 0.9
    # with pi > 0.1
    (created_edge_to_parent_inverse, ("least", "a", A), {LUK: 0.6, ZAD: 0.9, CLA: 1.0}),
    # the existential needs f(a, i1) + (all s B)(i1) >= 1.9 under Luk, so i1, which is b, holds
    # all s B >= 0.9; with (b, c):s >= 0.8: Luk 0.9 + 0.8 - 1; Zadeh max(0.2, B) >= 0.9
    (merged_filler_keeps_its_universal, ("least", "c", B), {LUK: 0.7, ZAD: 0.9, CLA: 1.0}),
    # b is not s-related to itself to at least 0.9, but its loop is 0.7 and the two add up to 1
    (
        merged_filler_keeps_its_denied_loop,
        ("greatest", "a", A),
        dict.fromkeys((LUK, ZAD, CLA), INCONSISTENT),
    ),
    # the existential needs f(a, i1) + s(i1, c) >= 1.8 under Luk, so the edge (b, c):s that b
    # receives is >= 0.8; b's all s B >= 0.9: Luk 0.9 + 0.8 - 1; Zadeh max(0.2, B) >= 0.9
    (survivor_restricts_received_edge, ("least", "c", B), {LUK: 0.7, ZAD: 0.9, CLA: 1.0}),
    # two named fillers b, c of the functional r with positive edges: b is b and c is c fully,
    # and the merge allows only one of them, whichever road the second filler takes
    *(
        (fill, ("greatest", "a", A), dict.fromkeys((LUK, ZAD, CLA), INCONSISTENT))
        for fill in (relation_and_nominal, two_nominals, two_relations, tiny_edge)
    ),
    # Luk: r(a, b) may be 0, so c is a's one r-filler, to at least 0.3; Zadeh and classical
    # logic copy s(a, b) >= 0.2 to r, and b and c are two named fillers
    (
        sub_role_edge_of_degree_zero,
        ("least", "a", HasValueConcept("r", "c")),
        {LUK: 0.3, ZAD: INCONSISTENT, CLA: INCONSISTENT},
    ),
    # the same with the zero edge reached through a chain of three inclusions
    (
        chain_edge_of_degree_zero,
        ("least", "a", HasValueConcept("q", "c")),
        {LUK: 0.3, ZAD: INCONSISTENT, CLA: INCONSISTENT},
    ),
    # the nominal is the filler b itself: its edge is >= 0.7; Luk 0.9 + 0.7 - 1; Zadeh
    # max(0.3, B) >= 0.9
    (relation_and_its_own_nominal, ("least", "b", B), {LUK: 0.6, ZAD: 0.9, CLA: 1.0}),
    # a is its own one r-filler to at least 0.3, so the existential's filler is a: Luk
    # r + r + B - 2 >= 0.3 with r <= 1; Zadeh min(r, B) >= 0.3 (each filler identified with a
    # took a's existential over again, and expansion ran to the limit of individuals)
    (own_filler_and_an_existential, ("least", "a", B), {LUK: 0.3, ZAD: 0.3, CLA: 1.0}),
    # p's t-filler w is not B. An s-successor z of w would have r(z, w) > 0, w its one
    # r-successor, and the inclusion would need w in B: so w has none, and w is C. The filler
    # made for w's s-successor is one with w only as far as that edge is up.
    (
        unforced_edge_to_the_parent,
        ("least", "p", some("t", C)),
        dict.fromkeys((LUK, ZAD, CLA), 1.0),
    ),
    # where r(a, b) > 0, b is a's one r-successor, whose one g-successor would be B and not B
    # to 0.7: so r(a, b) = 0 and D(a) >= 0.7 (1 under classical logic)
    (successors_of_a_conditional_filler, ("least", "a", D), {LUK: 0.7, ZAD: 0.7, CLA: 1.0}),
    # y is C to 0.6 and g(c, y) = h(y, c) >= 0.6 under Luk (min >= 0.6 under Zadeh); o is C to
    # at most 0.5, so o is not y: g(c, o) = 0 and B(c) >= 0.7 (1 under classical logic), whatever
    # a's r-edge to o
    (fillers_met_through_two_subjects, ("least", "c", B), {LUK: 0.7, ZAD: 0.7, CLA: 1.0}),
    # r(y, a) > 0 would make y a's one t-successor b, A to 0.8 and to at most 0.4: so
    # r(y, a) = 0 and y is E to 0.8 (1 under classical logic); a's r-edge to y is 0.8, and
    # under Luk r + (A and (.. or E)) - 1 >= 0.8 keeps r + E - 1 >= 0.8
    (
        child_back_through_a_disjunct,
        ("least", "a", some("r", E)),
        {LUK: 0.8, ZAD: 0.8, CLA: 1.0},
    ),
    # r(a, y), r(y, a), r(d, z), r(z, a) >= 0.6 (Luk x + y - 1 >= 0.6, Zadeh min): a has one
    # r-predecessor, so y is z, whose one r-predecessor makes d a
    (back_to_a_from_two_subjects, ("least", "a", D), dict.fromkeys((LUK, ZAD, CLA), INCONSISTENT)),
    # so r(z, a) = 0 and z is E: Luk r(d, z) + (r:a or E)(z) - 1 >= 0.6 with r(z, a) = 0 keeps
    # r + E - 1 >= 0.6; Zadeh min(r, E) >= 0.6
    (back_to_a_from_d_or_e, ("least", "d", some("r", E)), {LUK: 0.6, ZAD: 0.6, CLA: 1.0}),
    # r(a, b) = s(b, a) >= 0.8: Luk C(b) >= 1 + 0.8 - 1; Zadeh max(1 - r, C) >= 1 with r > 0
    (edge_stated_both_ways, ("least", "b", C), {LUK: 0.8, ZAD: 1.0, CLA: 1.0}),
    (edge_of_free_degree_stated_both_ways, ("least", "b", C), {LUK: 0.8, ZAD: 1.0, CLA: 1.0}),
    # r(a, y) >= 0.6 and C(y) >= 0.6 (both, in every logic), C(b) <= 0.5: b is not y, so
    # r(a, b) = 0 and D(a) >= 0.7 (1 under classical logic), whatever the third filler
    (filler_named_like_a_pairing, ("least", "a", D), {LUK: 0.7, ZAD: 0.7, CLA: 1.0}),
    # y is a: Luk t(a, y) + r(y, o) - 1 >= 0.7 (Zadeh min) makes the loop t(a, a) >= 0.7
    (filler_back_to_its_creator, ("least", "a", SelfConcept("t")), {LUK: 0.7, ZAD: 0.7, CLA: 1.0}),
    # a's loop of t is at most 0.5, so y is not a: r(a, o) = 0 and B(a) >= 0.6 (classical: 1)
    (
        filler_back_to_a_creator_not_self_related,
        ("least", "a", B),
        {LUK: 0.6, ZAD: 0.6, CLA: 1.0},
    ),
    # s(a, y) >= 0.7 (Luk s + C - 1 >= 0.7, Zadeh min) makes f(a, y) and h(a, y) at least 0.7:
    # y is b through f and c through h, two named individuals
    (
        sub_role_filler_of_two_parents,
        ("least", "a", B),
        dict.fromkeys((LUK, ZAD, CLA), INCONSISTENT),
    ),
    # s(a, y) >= 0.7 makes r(a, y) >= 0.7: y is a's one r-successor, and its one g-successor
    # would be B and not B to 0.7
    (
        successors_of_a_sub_role_filler,
        ("least", "a", D),
        dict.fromkeys((LUK, ZAD, CLA), INCONSISTENT),
    ),
]

ROWS = [
    pytest.param(fill, question, logic, expected, id=f"{fill.__name__}-{question[0]}-{logic.name}")
    for fill, question, expectations in TABLE
    for logic, expected in expectations.items()
]


@pytest.mark.parametrize("fill, question, logic, expected", ROWS)
def test_degree(kbm, answer, matches, fill, question, logic, expected):
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    assert answer(kb, question, fill) == matches(expected)


# ---- a knowledge base solved again after its roles were declared -----------------------------


def chain(kb):
    """A = B and some r C; i0 r i1 r ... r i10, each but the last one an A."""
    kb.t_definitions["A"] = OperatorConcept.and_(B, some("r", C))
    names = [f"i{k}" for k in range(11)]
    for k in range(10):
        subject = kb.get_individual(names[k])
        kb.add_relation(subject, "r", kb.get_individual(names[k + 1]), d(0.8))
        kb.add_assertion(subject, A, d(0.9))


def declare_roles(kb):
    kb.role_is_symmetric("r")
    kb.role_is_inverse_functional("r")
    kb.add_inverse_roles("r", "s")


def relation_count(kb):
    survivors = {id(ind): ind for ind in kb.individuals.values()}.values()
    return sum(len(rels) for ind in survivors for rels in ind.role_relations.values())


@pytest.mark.parametrize("logic", [LUK, ZAD, CLA])
def test_solving_again_after_roles_are_declared_is_solving_anew(kbm, answer, logic):
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    chain(kb)
    kb.solve_kb()
    declare_roles(kb)
    kb.solve_kb()
    kb.solve_kb()
    fresh = kbm.KnowledgeBase()
    chain(fresh)
    declare_roles(fresh)
    question = ("least", "i1", C)
    # r symmetric and functional makes i1's named fillers i0 and i2 one, which named
    # individuals never are: no model, as for the knowledge base made with its roles at once
    assert answer(fresh, question) == INCONSISTENT
    assert answer(kb, question) == INCONSISTENT
    fresh.solve_kb()
    # the closure of the role assertions is made once, however often the knowledge base is solved
    assert relation_count(kb) == relation_count(fresh)


# ---- a merge while the value restrictions wait for the datatype stage -----------------------


@pytest.mark.parametrize("logic", [LUK, ZAD, CLA])
def test_a_merged_filler_takes_its_queued_value_restriction_along(
    kbm, answer, matches, expansion_cut_at, logic
):
    # r functional, x : some r.(f = 30) >= 1 and a : (f >= 40) >= 1. The expansion is cut at the
    # datatype stage; (x, a):r >= 1 then merges x's created filler into a, so a's one value is
    # both 30 and at least 40: no model, in every logic.
    from quorvant.vellix.util.constants import RestrictionType

    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    kb.define_real_concrete_feature("f", 0, 100)
    kb.role_is_functional("r")
    x, a = individuals(kb, "xa")
    kb.add_assertion(
        x, some("r", kb.add_datatype_restriction(RestrictionType.EXACT_VALUE, 30, "f")), d(1.0)
    )
    kb.add_assertion(
        a, kb.add_datatype_restriction(RestrictionType.AT_LEAST_VALUE, 40, "f"), d(1.0)
    )
    kb.solve_kb()
    expansion_cut_at(kb, "solve_concrete_value_assertions")
    kb.add_relation(x, "r", a, d(1.0))
    assert answer(kb, ("least", "x", A)) == matches(INCONSISTENT)


# ---- what waits on, or is counted at, an individual merged away ------------------------------


def blocked_filler_named_later(kb, inverse_pair=False):
    """r functional, A in some r.A, a : A: a's chain i1, i2 stops at i2, blocked by i1, its
    existential parked. (i1, b):r after the expansion makes i2 b, which holds all r C. Beside an
    inverse pair, which calls for pairwise blocking, the chain stops at i4, blocked with x' = i3,
    and (i3, b):r makes i4 b."""
    if inverse_pair:
        kb.add_inverse_roles("p", "q")
    kb.role_is_functional("r")
    kb.implies(A, some("r", A), d(1.0))
    a, b = individuals(kb, "ab")
    kb.add_assertion(a, A, d(1.0))
    kb.add_assertion(b, all_("r", C), d(1.0))
    kb.solve_kb()
    kb.solve_abox()
    kb.add_relation(kb.individuals["i3" if inverse_pair else "i1"], "r", b, d(1.0))


def blocked_pairwise_filler_named_later(kb):
    blocked_filler_named_later(kb, inverse_pair=True)


def merged_filler_brings_its_existential(kb):
    """r functional, s below r, A in some r.A; c's filler i2 holds A, some r A and all t (not B
    and D). a's p-filler has some r A and some s (some t B): the s-filler is merged into the
    r-filler, which must not look like i2 and be blocked by it."""
    kb.role_is_functional("r")
    kb.role_implies("s", "r")
    kb.implies(A, some("r", A), d(1.0))
    c, a = individuals(kb, "ca")
    no_b = all_("t", OperatorConcept.and_(-B, D))
    kb.add_assertion(c, A, d(1.0))
    kb.add_assertion(c, all_("r", no_b), d(1.0))
    both = OperatorConcept.and_(some("r", A), some("s", some("t", B)))
    kb.add_assertion(a, some("p", both), d(1.0))
    kb.add_assertion(a, all_("p", all_("r", no_b)), d(1.0))


def count_at_a_filler_named_later(kb):
    """f functional; a's f-filler counts its r-successors in C among {b}, one wanted; c has the
    edge (c, b):r, and (a, c):f after the expansion makes the filler c."""
    from quorvant.vellix.concept.concrete.crisp_concrete_concept import CrispConcreteConcept
    from quorvant.vellix.concept.sigma_concept import SigmaConcept

    kb.role_is_functional("f")
    a, b, c = individuals(kb, "abc")
    count = SigmaConcept(C, "r", [b], CrispConcreteConcept("K", 0, 10, 1, 10))
    kb.add_assertion(a, some("f", count), d(1.0))
    kb.add_assertion(b, C, d(1.0))
    kb.add_relation(c, "r", b, d(1.0))
    kb.solve_kb()
    kb.solve_abox()
    kb.add_relation(a, "f", c, d(1.0))


A_AND_C = OperatorConcept.and_(A, C)
MERGED_AWAY = [
    # b is A to 1 (i2's A), so b has an r-successor in A, which all r C makes C: 1 in every logic
    (blocked_filler_named_later, ("least", "b", some("r", OperatorConcept.and_(A, C))), 1.0),
    # asked at the filler's parent, whose label grows with the question: its one r-successor is
    # b, and b's is A and C, to 1 in every logic
    (blocked_filler_named_later, ("least", "i1", some("r", some("r", A_AND_C))), 1.0),
    (blocked_pairwise_filler_named_later, ("least", "i3", some("r", some("r", A_AND_C))), 1.0),
    # the filler y of some s (some t B) is a's p-filler's r-filler, so all r (all t (not B and
    # D)) reaches y's t-successor in B: no model in any logic (with or without r functional)
    (merged_filler_brings_its_existential, ("greatest", "a", C), INCONSISTENT),
    # the filler is c, whose count of r-successors in C is r(c, b) with C(b), 1 in [1, 10]
    (count_at_a_filler_named_later, ("greatest", "a", A), 1.0),
]


@pytest.mark.parametrize("logic", [LUK, ZAD, CLA])
@pytest.mark.parametrize(
    "fill, question, expected",
    MERGED_AWAY,
    ids=[f"{row[0].__name__}-{row[1][1]}" for row in MERGED_AWAY],
)
def test_a_merged_away_individual_leaves_nothing_behind(
    kbm, answer, matches, fill, question, expected, logic
):
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    fill(kb)
    assert answer(kb, question) == matches(expected)


# ---- a merge cut short puts back what it changed ---------------------------------------------


def cut_in_the_index(kb):
    """A created survivor takes the merged filler's concepts into its label and the index; the
    index compares created individuals, and the cut falls in such a comparison. The merged
    filler, i1's s-filler i4, is then taken back by the rule that made it."""
    from quorvant.vellix.individual.created_individual import CreatedIndividual

    kb.role_is_functional("r")
    kb.role_implies("s", "r")
    kb.implies(A, some("r", A), d(1.0))
    (a,) = individuals(kb, "a")
    kb.add_assertion(a, A, d(1.0))
    kb.solve_kb()
    kb.solve_abox()
    kb.add_assertion(kb.individuals["i1"], some("s", B), d(1.0))
    return lambda: (kb.solve_kb(), kb.solve_assertions()), (CreatedIndividual, "__lt__"), ["i4"]


def cut_after_a_named_filler_wins(kb):
    """x's r-fillers: its created parent p, then the named b: p gives way to b, and p's parked
    existential goes to b; the cut falls when p is pruned."""
    from quorvant.vellix.assertion.assertion import Assertion
    from quorvant.vellix.individual.individual import Individual

    kb.role_is_functional("r")
    a, b = individuals(kb, "ab")
    p = kb.get_new_individual(a, "s")
    x = kb.get_new_individual(p, "t")
    kb.add_relation(x, "r", p, d(1.0))
    kb.add_relation(x, "r", b, d(1.0))
    kb.blocked_exist_assertions[str(p)] = [Assertion(p, some("q", A), d(1.0))]
    return lambda: kb.merge_fillers(x, "r"), (Individual, "prune"), []


@pytest.mark.parametrize("setup", [cut_in_the_index, cut_after_a_named_filler_wins])
def test_a_merge_cut_short_leaves_labels_and_parked_assertions_as_they_were(
    kbm, monkeypatch, setup
):
    import sys

    kb = kbm.KnowledgeBase()
    kb.set_logic(ZAD)
    go, (owner, cut), taken_back = setup(kb)

    def state():
        inds = [(n, i) for n, i in kb.individuals.items() if n not in taken_back]
        labels = {n: sorted(i.__dict__.get("concept_list", ())) for n, i in inds}
        blocked = {n: str(getattr(i, "directly_blocked", None)) for n, i in inds}
        parked = {
            n: [(str(s), s.individual) for s in v] for n, v in kb.blocked_exist_assertions.items()
        }
        return labels, blocked, parked, [str(s) for s in kb.exist_assertions]

    def interrupted(*_):
        raise KeyboardInterrupt

    merge, before = kbm.KnowledgeBase.merge, []

    def cut_merge(self, x, y):
        before.append(state())
        with monkeypatch.context() as m:
            m.setattr(owner, cut, interrupted)
            merge(self, x, y)

    monkeypatch.setattr(kbm.KnowledgeBase, "merge", cut_merge)
    unraisable = []
    monkeypatch.setattr(sys, "unraisablehook", unraisable.append)
    with pytest.raises(KeyboardInterrupt):
        go()
    assert [state()] == before and unraisable == []
    assert not set(taken_back) & set(kb.individuals)


# ---- fillers that met once meet again for nothing ----------------------------------------------


def two_named_fillers_in_disjunctions(kb):
    """r functional: a's edges to b and to c may each be 0, so they exclude each other."""
    kb.role_is_functional("r")
    (a,) = individuals(kb, "a")
    kb.add_assertion(a, OperatorConcept.or_(HasValueConcept("r", "b"), D), d(0.7))
    kb.add_assertion(a, OperatorConcept.or_(HasValueConcept("r", "c"), E), d(0.7))


@pytest.mark.parametrize("logic", [LUK, ZAD, CLA])
@pytest.mark.parametrize(
    "fill",
    [
        two_named_fillers_in_disjunctions,
        fillers_met_through_two_subjects,
        successors_of_a_conditional_filler,
        filler_back_to_its_creator,
    ],
)
def test_fillers_that_met_meet_again_for_nothing(kbm, logic, fill):
    # once expanded, every pair of fillers of a functional role has its exclusion or its
    # identity, its edge ties and its handed concepts: making them meet again (as a later edge
    # or a merge's survivor does) adds no variable and no row
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    fill(kb)
    kb.solve_kb()
    kb.solve_abox()
    sizes = len(kb.milp.variables), len(kb.milp.constraints)
    distinct = {id(ind): ind for ind in kb.individuals.values()}
    for ind in distinct.values():
        for role in sorted(kb.functional_roles):
            kb.merge_fillers(ind, role)
    assert (len(kb.milp.variables), len(kb.milp.constraints)) == sizes
