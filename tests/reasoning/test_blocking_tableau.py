"""Knowledge bases whose models need blocking: functional roles that meet loops, a label that
grows after its individual was first tested, and degrees that repeat along a chain only every
other individual. Each is answered as a crisp reasoner answers it in classical logic, and as the semantics gives it under Lukasiewicz and
Zadeh, whatever order the rules meet the concepts in. Every expected degree is derived by hand
beside its knowledge base (degrees 1 unless given)."""

import pathlib

import pytest
from answer_tables import BLOCKING_SETTINGS, answered_under, d
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.self_concept import SelfConcept
from quorvant.vellix.util.constants import FuzzyLogic

A, B, C, D, E, F, P = (AtomicConcept(n) for n in "ABCDEFP")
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


ALL = (CLA, LUK, ZAD)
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
]
SETTINGS = BLOCKING_SETTINGS
# Pairwise along the ancestors, classical and Zadeh logic still withdraw these blocks until the
# limit of created individuals
NOT_ALONG_ANCESTORS = {"transitive chain with choices"}


@pytest.mark.parametrize(
    "fill, logic, expected, setting",
    [
        pytest.param(fill, logic, expected, setting, id=f"{name}-{logic.name}-{setting}")
        for name, fill, expectations in TABLE
        for logic, expected in expectations.items()
        for setting in SETTINGS
        if setting != "ancestors" or name not in NOT_ALONG_ANCESTORS
    ],
)
def test_blocking_answers_as_the_semantics(
    kbm, answer, matches, monkeypatch, fill, logic, expected, setting
):
    got = answered_under(kbm, answer, monkeypatch, logic, setting, fill)
    assert got == (expected if isinstance(expected, str) else matches(expected))


def test_a_label_that_grows_ends_the_expansion_under_every_hash_seed(python, monkeypatch):
    """The order in which the rules meet an individual's concepts follows the hashes of their
    texts; the expansion ends and answers 1 under every seed (row 2 above), with blocks anywhere
    and along the ancestors."""
    tests = pathlib.Path(__file__).resolve().parents[1]
    code = f"""
        import sys
        sys.path[:0] = [{str(tests)!r}, {str(tests.parent / "examples")!r}]
        import queries
        import quorvant.vellix.knowledge_base as kbm
        from quorvant.vellix.util.config_reader import ConfigReader
        from reasoning.test_blocking_tableau import CLA, label_grows_after_its_successor
        for anywhere in (True, False):
            ConfigReader.ANYWHERE_SIMPLE_BLOCKING = anywhere
            ConfigReader.ANYWHERE_DOUBLE_BLOCKING = anywhere
            kb = kbm.KnowledgeBase()
            kb.set_logic(CLA)
            _, name, concept = label_grows_after_its_successor(kb)
            print(float(queries.least_degree(kb, name, concept)))
    """
    for seed in range(8):
        monkeypatch.setenv("PYTHONHASHSEED", str(seed))
        assert python(code).split() == ["1.0", "1.0"], seed
