"""A blocked individual x keeps its own degrees and takes, in place of the successors its parked
rules would have made, a copy of its blocker y's subtree. A label match decides a block, but the
copy serves x only where the solution lets it: x's rules that reach other individuals or values
(has-value, functional fillers, concrete features among them) ask no more than y's did, and
where an inverse role reaches back, what the copy sends back to x is what x holds. Every
expected answer below is derived by hand from the semantics; the names and degrees are those of
the knowledge bases as stated (all degrees 1 unless given)."""

import pytest
from answer_tables import BLOCKING_SETTINGS, answered_under, d
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concrete.crisp_concrete_concept import CrispConcreteConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.self_concept import SelfConcept
from quorvant.vellix.concept.sigma_concept import SigmaConcept
from quorvant.vellix.util.constants import FuzzyLogic, RestrictionType

A, B, C, D, E, G, P = (AtomicConcept(n) for n in "ABCDEGP")
some, all_ = AllSomeConcept.some, AllSomeConcept.all
and_, or_ = OperatorConcept.and_, OperatorConcept.or_
LUK, ZAD, CLA = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH, FuzzyLogic.CLASSICAL
INCONSISTENT = "inconsistent"


def axioms(kb, *pairs):
    for sub, sup in pairs:
        kb.implies(sub, sup, d(1.0))


def state(kb, name, *assertions):
    for concept, degree in assertions:
        kb.add_assertion(kb.get_individual(name), concept, d(degree))


# 1. Every A has an r-successor B, whose all(ri, C) makes the A itself C: C(a) >= A(a) for every
# A-individual a. g's r-successor b is some(r, A) to at least the second assertion's degree t, so
# some(r, some(r, C))(g) >= r(g, b) * r(b, a) * C(a) >= r(g, b) * some(r, A)(b) >= t (the t-norm
# is monotone and associative). A model with every degree t (edges 1) gives exactly t. The
# classical logic reads t = 0.7 as 1. Under anywhere blocking the A below g's s-branch blocks the
# one below its r-branch; the blocker's B-successor, copied, sends C back.
def inverse_two_branches(t, to_b="r"):
    def fill(kb, reverse):
        kb.add_inverse_roles("r", "ri")
        if to_b != "r":
            kb.role_implies(to_b, "r")
        axioms(kb, (A, some(to_b, B)), (B, all_("ri", C)), (A, or_(C, -C)))
        stated = [(some("s", some("r", A)), 1.0), (some("r", some("r", A)), t)]
        state(kb, "g", *(reversed(stated) if reverse else stated))
        return ("least", "g", some("r", some("r", C)))

    return fill


# 2. g's r-successor a1 is A, so it has a P-successor p, whose some(r, A) makes a2, which is
# not C (p's all(r, not C)); a2's B-successor (A isA some(r, B)) makes a2 C through all(ri, C).
# Inconsistent in every logic: not C(a2) = 1 and C(a2) = 1.
def inverse_one_chain(kb, reverse):
    kb.add_inverse_roles("r", "ri")
    axioms(
        kb,
        (A, some("r", P)),
        (P, and_(some("r", A), all_("r", -C))),
        (A, some("r", B)),
        (B, all_("ri", C)),
        (A, or_(C, D)),
        (D, -C),
    )
    state(kb, "g", (some("r", A), 1.0))
    return ("consistent",)


def second_a_not_e(kb, *more):
    """g's r-successor a1 is A, whose P-successor p has an A-successor a2 that p's all(r, not E)
    keeps out of E; `more` says what A is besides. a2's label matches a1's, which may be E."""
    axioms(
        kb,
        *more,
        (A, or_(E, -E)),
        (A, some("r", P)),
        (P, and_(all_("r", -E), some("r", A))),
    )
    state(kb, "g", (some("r", A), 1.0))


# 3. a2 is not E, so or(has-value(r, o), E) gives it the edge to o to degree 1, and its
# all(r, D) makes o D: the least degree of o : D is 1.
def has_value_below(kb, reverse):
    second_a_not_e(kb, (A, or_(HasValueConcept("r", "o"), E)), (A, all_("r", D)))
    return ("least", "o", D)


# 4. g's r-successor b is some(r, A) and all(r, not D), so its A-successor a is not D. a's own
# A-successor a2 has some(ri, D): ri is functional and a2's parent a is an ri-filler of a2, so a
# is that filler and is D. not D(a) = 1 and D(a) = 1: inconsistent in every logic.
def functional_inverse(kb, reverse):
    kb.add_inverse_roles("r", "ri")
    kb.role_is_functional("ri")
    axioms(kb, (A, some("ri", D)), (A, some("r", A)), (A, or_(D, -D)))
    stated = [
        (some("s", some("r", A)), 1.0),
        (some("r", and_(some("r", A), all_("r", -D))), 1.0),
    ]
    state(kb, "g", *(reversed(stated) if reverse else stated))
    return ("consistent",)


# 5. a2 is not E, so it has the f-edge to o; some(f, D) needs an f-filler that is D, and f is
# functional: that filler is o. The least degree of o : D is 1.
def functional_has_value(kb, reverse):
    kb.role_is_functional("f")
    second_a_not_e(kb, (A, or_(HasValueConcept("f", "o"), E)), (A, some("f", D)))
    return ("least", "o", D)


# 6. a2 is not E, so its f is at least 40 (or(E, f >= 40)) and at most 10 (A isA f <= 10).
# Inconsistent.
def concrete_feature(kb, reverse):
    kb.define_integer_concrete_feature("f", 0, 100)
    at_least_40 = kb.add_datatype_restriction(RestrictionType.AT_LEAST_VALUE, 40, "f")
    at_most_10 = kb.add_datatype_restriction(RestrictionType.AT_MOST_VALUE, 10, "f")
    second_a_not_e(kb, (A, or_(E, at_least_40)), (A, at_most_10))
    return ("consistent",)


# 7. a2 is not E, so or(self(r), E) gives it the loop r(a2, a2) = 1, over which its all(r, D)
# makes a2 itself D. The path g, a1, p, a2 (every edge 1, as the existentials at 1 ask) ends at
# a D in every model: the least degree of g : some(r, some(r, some(r, D))) is 1.
def self_loop_below(kb, reverse):
    second_a_not_e(kb, (A, or_(SelfConcept("r"), E)), (A, all_("r", D)))
    return ("least", "g", some("r", some("r", some("r", D))))


# 8. v is functional and p its inverse; D isA or(some(p, G), B); some(p, G) isA D;
# G isA has-value(v, d); D isA some(v, A); G isA some(p, D); h : G. Consistent: the domain
# {h, d, x} with v = {(h, d), (x, h), (d, d)} (so p holds the pairs reversed), G = {h},
# D = {x, d}, B = {x} and A = {h, d} meets every axiom to degree 1, which every logic reads
# alike: h's v-filler is d, x is h's p-successor D (B, its v-filler h being A), and d, a
# p-predecessor of the G h, is D with its own v-filler d being A. Every created D below a G has
# its parent for its v-filler, and most of them take no copy of their blocker's subtree: their
# parked existentials are met by that parent or not asked at all.
def functional_inverse_cycle(kb, reverse):
    kb.add_inverse_roles("v", "p")
    kb.role_is_functional("v")
    axioms(
        kb,
        (D, or_(some("p", G), B)),
        (some("p", G), D),
        (G, HasValueConcept("v", "d")),
        (D, some("v", A)),
        (G, some("p", D)),
    )
    state(kb, "h", (G, 1.0))
    return ("consistent",)


# 9. q is inverse functional: o has one q-predecessor. a2 is not E, so or(has-value(q, o), E)
# gives it the q-edge to o to degree 1, and m has one too: a2 is m, which is A and not A.
# Inconsistent in every logic.
def inverse_functional_nominal(kb, reverse):
    kb.role_is_inverse_functional("q")
    second_a_not_e(kb, (A, or_(HasValueConcept("q", "o"), E)))
    kb.add_relation(kb.get_individual("m"), "q", kb.get_individual("o"), d(1.0))
    state(kb, "m", (-A, 1.0))
    return ("consistent",)


# 10. q and r are inverse functional. h's r-successor a1 is A, with a P-successor p1, whose
# A-successor a2 has a P-successor p2 (every edge and degree 1, as the existentials at 1 ask).
# p1 and p2 are q-predecessors of o, so they are one; then a1 and a2 are its r-predecessors, so
# they are one, and h and p1 are the r-predecessors of a1. h is P in every model: the least
# degree of h : P is 1 (the domain {h, a1, o} with r = {(h, a1), (a1, h)} and q = {(h, o)} is
# such a model).
def inverse_functional_chain(kb, reverse):
    kb.role_is_inverse_functional("q")
    kb.role_is_inverse_functional("r")
    axioms(kb, (A, some("r", P)), (P, and_(some("r", A), HasValueConcept("q", "o"))))
    state(kb, "h", (some("r", A), 1.0))
    return ("least", "h", P)


# 11. As 1 with A's successor B reached over r1, a role below r: r1(a, b) makes r(a, b) and
# ri(b, a) as high, so B's all(ri, C) makes the A itself C again: 1 in every logic.


# 12. r is transitive, ri its inverse. g's r-successor a1 is A, so it has an r-successor B, b1:
# r(g, b1) >= r(g, a1) (x) r(a1, b1) = 1 in every logic, so b1's all(ri, C) makes g itself C:
# the least degree of g : C is 1. Every A has an A-successor, so the chain of A's is blocked.
def transitive_inverse(kb, reverse):
    kb.add_inverse_roles("r", "ri")
    kb.role_is_transitive("r")
    axioms(kb, (A, some("r", A)), (A, some("r", B)), (B, all_("ri", C)))
    state(kb, "g", (some("r", A), 1.0))
    return ("least", "g", C)


# 13. q and s are inverse functional. g's r- and r2-successors a1 and a2 are A, a1 is C (g's
# all(r, C)) and a2 is not C (g's all(r2, not C)); each has an s-successor P, whose has-value
# gives it the q-edge to o. o has one q-predecessor, so the two P's are one; it has one
# s-predecessor, so a1 and a2 are one: C and not C at 1. Inconsistent in every logic. a2's label
# matches a1's (or(C, not C) puts both in each), and a copy of a1's subtree under a2 would give
# o a second q-predecessor.
def nominal_below_the_blocker(inverse_functional_s):
    def fill(kb, reverse):
        kb.role_is_inverse_functional("q")
        if inverse_functional_s:
            kb.role_is_inverse_functional("s")
        axioms(kb, (A, some("s", P)), (P, HasValueConcept("q", "o")), (A, or_(C, -C)))
        stated = [
            (some("r", A), 1.0),
            (some("r2", A), 1.0),
            (all_("r", C), 1.0),
            (all_("r2", -C), 1.0),
        ]
        state(kb, "g", *(reversed(stated) if reverse else stated))
        return ("consistent",)

    return fill


# 14. As 13 with s a plain role: the one P has two s-predecessors, a1 and a2, and the domain
# {g, a1, a2, p, o} is a model. Consistent in every logic.


# 15. Every A has the r-edge to b, a C, so its count of r-fillers among {b} that are C is 1, which
# the crisp interval [1, 10] takes to 1: a2, kept out of E, meets or(E, count) with it. The
# domain {g, b} with the chain of A's and P's below g (each A's r-edge to b at 1) is a model:
# consistent in every logic.
def count_below_a_block(kb, reverse):
    b = kb.get_individual("b")
    kb.add_assertion(b, C, d(1.0))
    counted = SigmaConcept(C, "r", [b], CrispConcreteConcept("K", 0, 10, 1, 10))
    second_a_not_e(kb, (A, or_(E, counted)), (A, HasValueConcept("r", "b")))
    state(kb, "g", (some("r", A), 1.0))
    return ("consistent",)


ALL = (CLA, LUK, ZAD)
TABLE = [
    ("inverse, two branches", inverse_two_branches(1.0), {lg: 1.0 for lg in ALL}),
    ("inverse, two branches at 0.7", inverse_two_branches(0.7), {CLA: 1.0, LUK: 0.7, ZAD: 0.7}),
    ("inverse, one chain", inverse_one_chain, {lg: INCONSISTENT for lg in ALL}),
    ("has-value below a block", has_value_below, {lg: 1.0 for lg in ALL}),
    ("functional inverse", functional_inverse, {lg: INCONSISTENT for lg in ALL}),
    ("functional role with has-value", functional_has_value, {lg: 1.0 for lg in ALL}),
    ("concrete feature", concrete_feature, {lg: INCONSISTENT for lg in ALL}),
    ("self loop", self_loop_below, {lg: 1.0 for lg in ALL}),
    ("functional inverse cycle", functional_inverse_cycle, {lg: "consistent" for lg in ALL}),
    ("inverse functional nominal", inverse_functional_nominal, {lg: INCONSISTENT for lg in ALL}),
    ("inverse functional chain", inverse_functional_chain, {lg: 1.0 for lg in ALL}),
    ("inverse below a sub-role", inverse_two_branches(1.0, "r1"), {lg: 1.0 for lg in ALL}),
    ("transitive inverse", transitive_inverse, {lg: 1.0 for lg in ALL}),
    (
        "nominal below the blocker",
        nominal_below_the_blocker(True),
        {lg: INCONSISTENT for lg in ALL},
    ),
    (
        "nominal below, two fillers",
        nominal_below_the_blocker(False),
        {lg: "consistent" for lg in ALL},
    ),
    ("count below a block", count_below_a_block, {lg: "consistent" for lg in ALL}),
]
SETTINGS = BLOCKING_SETTINGS
# Without optimisations these expand until the limit of created individuals
REACH_THE_LIMIT = {
    "inverse, one chain",
    "functional role with has-value",
    "nominal below the blocker",
    "nominal below, two fillers",
}
# Along the ancestors alone, and without optimisations, this one finds no repetition for a long
# time (over a thousand created individuals before its first solve)
ANYWHERE_ONLY = {"functional inverse cycle"}
# Without optimisations this one answers right, but only after a minute or more: the two roles'
# equalities hold in the program alone, not in the expansion, and the chain of created
# individuals grows long before the program that answers
OPTIMISED_ONLY = {"inverse functional chain"}


CASES = [
    pytest.param(fill, logic, expected, setting, id=f"{name}-{logic.name}-{setting}")
    for name, fill, expectations in TABLE
    for logic, expected in expectations.items()
    for setting in SETTINGS
    if SETTINGS[setting][0] or name not in REACH_THE_LIMIT | OPTIMISED_ONLY
    if setting == "anywhere" or name not in ANYWHERE_ONLY
]


@pytest.mark.parametrize("reverse", [False, True], ids=["stated order", "reversed"])
@pytest.mark.parametrize("fill, logic, expected, setting", CASES)
def test_a_block_stands_where_the_solution_carries_it(
    kbm, answer, matches, monkeypatch, fill, logic, expected, setting, reverse
):
    got = answered_under(kbm, answer, monkeypatch, logic, setting, lambda kb: fill(kb, reverse))
    assert got == (expected if isinstance(expected, str) else matches(expected))
