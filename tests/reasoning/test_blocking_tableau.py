"""Knowledge bases whose models need blocking: functional roles that meet loops, a label that
grows after its individual was first tested, degrees that repeat along a chain only every other
individual, and chains that inverse functional roles tie to a named individual. Each is answered
as a crisp reasoner answers it in classical logic, and as the semantics gives it under
Lukasiewicz and Zadeh, whatever order the rules meet the concepts in. Every expected degree is
derived by hand beside its knowledge base (degrees 1 unless given)."""

import pathlib

import pytest
from answer_tables import BLOCKING_SETTINGS, answered_under, d
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.self_concept import SelfConcept
from quorvant.vellix.util.constants import FuzzyLogic

A, B, C, D, E, F, G, N, P, X = (AtomicConcept(n) for n in "ABCDEFGNPX")
some, all_ = AllSomeConcept.some, AllSomeConcept.all
and_, or_ = OperatorConcept.and_, OperatorConcept.or_
LUK, ZAD, CLA = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH, FuzzyLogic.CLASSICAL


def axioms(kb, *pairs):
    for sub, sup in pairs:
        kb.implies(sub, sup, d(1.0))


def state(kb, name, concept, degree=1.0):
    kb.add_assertion(kb.get_individual(name), concept, d(degree))


# 1. z is functional, and every A has a z-loop: z reflexive (z(x, x) = 1), or A isA self(z)
# (z(x, x) >= A(x)). Where the loop is up, x's one z-filler is x itself, so A isA some(z, C)
# gives C(x) >= A(x): some(z, C)(x) = z(x, x) (x) C(x) <= C(x). A isA or(C, not C) leaves the
# choice open, and nothing else makes an A C. So some(r, some(r, some(r, C)))(g) >=
# some(r, some(r, some(r, A)))(g) >= t (the existentials are monotone in their filler), and the
# chain g, b1, b2, a with every edge 1 and A(a) = C(a) = t (1 in classical logic) gives exactly
# t. The A below g's s-branch blocks the one below its r-branch, whose some(z, C) must still be
# met by itself.
def functional_loop(loop, t):
    def fill(kb):
        kb.role_is_functional("z")
        if loop == "reflexive":
            kb.role_is_reflexive("z")
        else:
            axioms(kb, (A, SelfConcept("z")))
        axioms(kb, (A, some("z", C)), (A, or_(C, -C)))
        state(kb, "g", some("s", some("r", some("r", A))))
        state(kb, "g", some("r", some("r", some("r", A))), t)
        return ("least", "g", some("r", some("r", some("r", C))))

    return fill


# 2. k is functional. g is A, so self(k) gives the loop k(g, g) = 1 and g's one k-filler is g:
# some(k, C)(g) = C(g) >= 1. The least degree of g : C is 1; {g} with r = k = {(g, g)} and
# A = C = {g} is a model. Every r-successor's some(k, C) meets its filler after its some(r, A)
# has made the next one, so the label of each grows by C after its successor was made.
def label_grows_after_its_successor(kb):
    kb.role_is_functional("k")
    axioms(kb, (A, some("r", A)), (A, some("k", C)), (A, SelfConcept("k")))
    state(kb, "g", A)
    return ("least", "g", C)


# 3. r has the inverse ri. The least degree of a : some(s, some(r, and(F, A))) is 0: the
# domain {a, x, y, b, c} with s = {(a, x)}, r = {(x, y), (y, b), (b, c), (c, b)}, B = {b},
# C = D = {y, c} and A = F = {x, b} meets every axiom (c's r-successor b is the B that c needs
# and the A that makes c some(r, A); y is C through b, which makes x A over ri; nothing makes y or
# c A, since neither b nor y is C), and x's one r-successor y is not A. A crisp model is a model
# in every logic. Its C individuals need an alternation of B and A along the chain that the
# nearest blocker does not repeat.
def alternating_chain(kb):
    kb.add_inverse_roles("r", "ri")
    axioms(
        kb,
        (B, some("r", C)),
        (C, and_(D, some("r", B))),
        (C, or_(B, -B)),
        (C, all_("ri", A)),
        (some("r", F), or_(D, B)),
        (A, F),
        (some("r", A), C),
    )
    state(kb, "a", some("s", some("r", some("r", B))))
    return ("least", "a", some("s", some("r", and_(F, A))))


# 4. r is below the transitive t; f is functional with the inverse fi (which makes the blocks
# pairwise). g's r-successor x is some(r, A): x's A-successor a has an A-successor a', which
# a's all(r, D) makes D, every edge and degree 1. t(g, a') >= r(g, x) (x) r(x, a) (x) r(a, a') = 1
# in every logic, so some(t, and(A, D))(g) = 1: the least degree is 1. The E and P concepts make
# the A individuals differ in what they choose.
def transitive_chain_with_choices(kb):
    kb.add_inverse_roles("f", "fi")
    kb.role_is_functional("f")
    kb.role_is_transitive("t")
    kb.role_implies("r", "t")
    axioms(
        kb,
        (A, some("r", A)),
        (A, or_(E, -E)),
        (P, all_("r", E)),
        (A, some("r", P)),
        (P, some("r", A)),
        (A, all_("r", D)),
    )
    state(kb, "g", some("r", and_(some("r", A), all_("r", -E))))
    return ("least", "g", some("t", and_(A, D)))


# 5. r is inverse functional: o has one r-predecessor, so every N is one element n (each has the
# r-edge to o), every A is one element a (each has the r-edge to n), and so on up: g's
# s-successor x reaches a over x r y r a, and n reaches it over n r m r a (N isA some(r,
# some(r, A))), so m is y and n is x. Every edge is up in every model where the degrees are
# above 0, as they are here.
# - With N isA not E and g's assertion at 1, x is E to degree 1 and N to degree 1: inconsistent
#   in every logic.
# - Without it, with g's assertion at t: x's E(x) (x) D(x) >= t, with D = some(r, some(r, A)),
#   and N(x) = N(n) >= A(a) >= D(x) (each step an existential whose edges are at most 1), so
#   and(E, N)(x) >= E(x) (x) D(x) >= t, and the model with E(x) = 1 and every degree on the chain
#   t gives exactly t: the least degree of g : some(s, and(E, N)) is t (1 in classical logic).
def chain_to_a_nominal(not_e, t):
    def fill(kb):
        kb.role_is_inverse_functional("r")
        n_is = [HasValueConcept("r", "o"), some("r", some("r", A))] + ([-E] if not_e else [])
        axioms(kb, (A, some("r", N)), (N, and_(*n_is)))
        state(kb, "g", some("s", and_(E, some("r", some("r", A)))), t)
        return ("consistent",) if not_e else ("least", "g", some("s", and_(E, N)))

    return fill


# 6. r is inverse functional. Each A's r-successor w has the r-edge to o, so every such w is one
# element, and so is every A (w's one r-predecessor), and the two branches of g meet: its
# s-successors, one E and one not E, are one element. Inconsistent in every logic.
def two_branches_to_a_nominal(kb):
    kb.role_is_inverse_functional("r")
    axioms(kb, (A, some("r", HasValueConcept("r", "o"))))
    state(kb, "g", some("s", and_(E, some("r", some("r", A)))))
    state(kb, "g", some("s", and_(-E, some("r", some("r", A)))))
    return ("consistent",)


# 7. u, q and r are inverse functional: every X is o's one q-predecessor, so every E is one
# element (its u-filler's one u-predecessor). Consistent: g's r-successor y reaches e (A and E)
# with u(e, p), X(p) and q(p, o); below e and below g's s-successor x hang infinite r-chains of
# A individuals that are not E, each with one r-predecessor.
def inverse_functional_roles_meet(kb):
    for role in "uqr":
        kb.role_is_inverse_functional(role)
    axioms(
        kb,
        (A, some("r", A)),
        (A, or_(E, -E)),
        (E, some("u", X)),
        (X, HasValueConcept("q", "o")),
    )
    state(kb, "g", some("s", some("r", A)))
    state(kb, "g", some("r", and_(some("r", A), all_("r", E))))
    return ("consistent",)


# 8. r is inverse functional and g r o. Every A has the r-edge to o, so every A is g (o's one
# r-predecessor). Every B's r-predecessor is an A (B isA some(ri, A): the ri-filler is the
# r-predecessor, of which there is one), so every individual with an r-successor that is B is g.
# g's A s-successor is g; its some(r, some(r, B)) makes g's r-successor an individual with a B
# r-successor, so g r g. The other s-successor x is not A, and its r-successor is g: x r g, and g
# has the two r-predecessors g and x, one element that is A and not A. Inconsistent in every
# logic (every degree met here is 1). With blocks anywhere, the B below x matches the B below
# g's first filler, which is itself blocked once that filler meets g: a blocked individual's
# rules wait, so it stands for nothing, and the B below x must make its own A.
def blocker_blocked_later(kb):
    kb.add_inverse_roles("r", "ri")
    kb.role_is_inverse_functional("r")
    axioms(kb, (B, some("ri", A)), (A, HasValueConcept("r", "o")))
    kb.add_relation(kb.get_individual("g"), "r", kb.get_individual("o"), d(1.0))
    state(kb, "g", some("s", and_(A, some("r", some("r", B)))))
    state(kb, "g", some("s", and_(-A, some("r", some("r", B)))))
    return ("consistent",)


# 9. r is functional and inverse functional: every individual has at most one r-successor and
# at most one r-predecessor. Consistent: {g} with r = {(g, g)} and B = {g} is a model. The
# expansion builds g's chain of r-successors and its chain of r-predecessors, each individual's
# other filler merging into its neighbour; a copy of a blocker's subtree may hold the child that
# is the blocker's own parent, which places nothing anew.
def functional_both_ways(kb):
    kb.add_inverse_roles("r", "ri")
    kb.role_is_functional("r")
    kb.role_is_inverse_functional("r")
    axioms(kb, (B, some("r", B)), (B, some("ri", B)))
    state(kb, "g", B)
    return ("consistent",)


# 10. r is inverse functional. Every E's r-successor with the r-edge to o is o's one
# r-predecessor p, so every E is p's one r-predecessor e, and E isA some(r, E) gives e r e. g's
# r-successor x has an E r-successor, which is e: x r e, and e has the one r-predecessor e, so
# x is e, and g r e makes g e as well. x's all(r, E) makes p E, so p is e, and e has the r-edge
# to o; o is E (all(r, E) again), so o has an r-successor w with w r o: w is p, and p's
# r-predecessors are e and o, so o is e, and so is g: two named individuals are two elements.
# Inconsistent in every logic (every degree met is 1). The individuals identified with p below a
# blocked one wait with it: each is blocked by the first of the others that is not.
def identified_below_a_block(kb):
    kb.role_is_inverse_functional("r")
    axioms(kb, (E, some("r", E)), (E, some("r", HasValueConcept("r", "o"))))
    state(kb, "g", some("r", and_(some("r", E), all_("r", E))))
    return ("consistent",)


# 11. r is functional and inverse functional, G isA some(r, all(ri, C)) and C isA some(ri, G),
# g : G. Consistent: {g} with r = {(g, g)} and G = C = {g} (g's one r-successor g has
# all(ri, C), g's one r-predecessor g being C; g is C, with the G r-predecessor g). The expansion
# builds g's chain of r-predecessors, each one's r-filler merging into the one before: an edge
# an identity hands over is the partner's edge to its own parent, which places no individual, so
# the chain is blocked as any chain is.
def handed_edges_place_nothing(kb):
    kb.add_inverse_roles("r", "ri")
    kb.role_is_functional("r")
    kb.role_is_inverse_functional("r")
    axioms(kb, (G, some("r", all_("ri", C))), (C, some("ri", G)))
    state(kb, "g", G)
    return ("consistent",)


ALL = (CLA, LUK, ZAD)
INCONSISTENT, CONSISTENT = "inconsistent", "consistent"
TABLE = [
    ("reflexive functional loop", functional_loop("reflexive", 1.0), {lg: 1.0 for lg in ALL}),
    (
        "reflexive functional loop at 0.7",
        functional_loop("reflexive", 0.7),
        {CLA: 1.0, LUK: 0.7, ZAD: 0.7},
    ),
    ("self functional loop", functional_loop("self", 1.0), {lg: 1.0 for lg in ALL}),
    ("self functional loop at 0.7", functional_loop("self", 0.7), {CLA: 1.0, LUK: 0.7, ZAD: 0.7}),
    ("label grows after its successor", label_grows_after_its_successor, {lg: 1.0 for lg in ALL}),
    ("alternating chain", alternating_chain, {lg: 0.0 for lg in ALL}),
    ("transitive chain with choices", transitive_chain_with_choices, {lg: 1.0 for lg in ALL}),
    ("chain to a nominal", chain_to_a_nominal(True, 1.0), {lg: INCONSISTENT for lg in ALL}),
    ("chain to a nominal, no clash", chain_to_a_nominal(False, 1.0), {lg: 1.0 for lg in ALL}),
    (
        "chain to a nominal at 0.6",
        chain_to_a_nominal(False, 0.6),
        {CLA: 1.0, LUK: 0.6, ZAD: 0.6},
    ),
    ("two branches to a nominal", two_branches_to_a_nominal, {lg: INCONSISTENT for lg in ALL}),
    (
        "inverse functional roles meet",
        inverse_functional_roles_meet,
        {lg: CONSISTENT for lg in ALL},
    ),
    ("blocker blocked later", blocker_blocked_later, {lg: INCONSISTENT for lg in ALL}),
    ("functional both ways", functional_both_ways, {lg: CONSISTENT for lg in ALL}),
    ("identified below a block", identified_below_a_block, {lg: INCONSISTENT for lg in ALL}),
    ("handed edges place nothing", handed_edges_place_nothing, {lg: CONSISTENT for lg in ALL}),
]
SETTINGS = BLOCKING_SETTINGS
# Without optimisations the whole TBox is a set of general inclusions: the conditional merges at
# the nominal nest (each identity hands edges over, which meet the fillers again), and these take
# a minute or more before they answer
OPTIMISED_ONLY = {
    "chain to a nominal",
    "chain to a nominal, no clash",
    "chain to a nominal at 0.6",
    "two branches to a nominal",
    "inverse functional roles meet",
}


@pytest.mark.parametrize(
    "fill, logic, expected, setting",
    [
        pytest.param(fill, logic, expected, setting, id=f"{name}-{logic.name}-{setting}")
        for name, fill, expectations in TABLE
        for logic, expected in expectations.items()
        for setting in SETTINGS
        if setting != "off" or name not in OPTIMISED_ONLY
    ],
)
def test_blocking_answers_as_the_semantics(
    kbm, answer, matches, monkeypatch, fill, logic, expected, setting
):
    got = answered_under(kbm, answer, monkeypatch, logic, setting, fill)
    assert got == (expected if isinstance(expected, str) else matches(expected))


def test_the_answers_do_not_depend_on_the_hash_seed(python, monkeypatch):
    """The order in which the rules meet an individual's concepts, and the merges meet fillers,
    follows the hashes of their texts; the expansion ends with the same answers under every seed
    (rows 2, 5 and 7 above), with blocks anywhere and along the ancestors."""
    tests = pathlib.Path(__file__).resolve().parents[1]
    code = f"""
        import sys
        sys.path[:0] = [{str(tests)!r}, {str(tests.parent / "examples")!r}]
        import queries
        import quorvant.vellix.knowledge_base as kbm
        from answer_tables import consistency
        from quorvant.vellix.util.config_reader import ConfigReader
        from reasoning.test_blocking_tableau import (
            CLA, chain_to_a_nominal, inverse_functional_roles_meet, label_grows_after_its_successor
        )
        for anywhere in (True, False):
            ConfigReader.ANYWHERE_SIMPLE_BLOCKING = anywhere
            ConfigReader.ANYWHERE_DOUBLE_BLOCKING = anywhere
            for fill in (label_grows_after_its_successor, chain_to_a_nominal(True, 1.0),
                         inverse_functional_roles_meet):
                kb = kbm.KnowledgeBase()
                kb.set_logic(CLA)
                question = fill(kb)
                if question == ("consistent",):
                    print(consistency(kb))
                else:
                    print(float(queries.least_degree(kb, question[1], question[2])))
    """
    for seed in range(8):
        monkeypatch.setenv("PYTHONHASHSEED", str(seed))
        assert python(code).split() == ["1.0", "inconsistent", "consistent"] * 2, seed
