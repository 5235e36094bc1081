"""Cyclic knowledge bases that only terminate through blocking, built through the public API and
run through the whole reasoner: the blocking type that preparation chooses, the answers, and a
bound on the individuals created. The individual limit is lowered so that a chain that is never
blocked fails with the limit error instead of running on."""

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.exception.inconsistent_ontology_exception import (
    InconsistentOntologyException,
)
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.solution import Solution
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import BlockingDynamicType as T
from quorvant.vellix.util.constants import CreatedIndividualBlockingType
from quorvant.vellix.util.constants import FuzzyLogic

A, B, C, D, E = (AtomicConcept(n) for n in "ABCDE")
LUK, ZAD, CLA = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH, FuzzyLogic.CLASSICAL
SIMPLE, DOUBLE = "ANYWHERE_SIMPLE_BLOCKING", "ANYWHERE_DOUBLE_BLOCKING"
LIMIT, MOST_CREATED = 50, 20


def some(role, concept):
    return AllSomeConcept.some(role, concept)


def implies(kb, *pairs):
    for sub, sup in pairs:
        kb.implies(sub, sup, DegreeNumeric.get_degree(1.0))


def asserted(kb, concept, degree):
    kb.add_assertion(kb.get_individual("a"), concept, DegreeNumeric.get_degree(degree))


# ---- the knowledge bases -------------------------------------------------------------------


def k0(kb):
    implies(kb, (A, some("r", B)), (B, some("r", C)))
    asserted(kb, A, 1.0)


def k1(kb):
    implies(kb, (A, some("r", A)))
    asserted(kb, A, 1.0)


def k2(transitive, degree):
    def fill(kb):
        if transitive:
            kb.role_is_transitive("r")
        implies(kb, (A, some("r", E)), (E, some("r", B)), (B, some("r", A)))
        asserted(kb, A, degree)
        asserted(kb, AllSomeConcept.all("r", -B), 1.0)

    fill.__name__ = f"k2_{'transitive' if transitive else 'plain'}_{degree}"
    return fill


def k3(kb):
    k4(kb, 0.7)
    kb.role_is_functional("s")


def k4(kb, degree=1.0):
    kb.add_inverse_roles("r", "s")
    implies(kb, (A, some("r", A)), (A, AllSomeConcept.all("s", B)))
    asserted(kb, A, degree)


def k5(kb):
    implies(
        kb,
        (A, OperatorConcept.and_(some("r", B), some("r", C))),
        (B, some("r", D)),
        (C, some("r", D)),
        (D, some("r", D)),
    )
    asserted(kb, A, 1.0)


def k6(kb):
    implies(kb, (TruthConcept.get_top(), some("r", A)))
    asserted(kb, B, 1.0)


def k7a(kb):
    kb.define_concept("A", B)
    implies(kb, (B, some("r", C)), (C, some("r", A)))
    asserted(kb, A, 1.0)


def k7b(kb):
    implies(kb, (A, some("r", B)), (D, some("r", A)))
    kb.add_concepts_disjoint(B, D)
    asserted(kb, A, 1.0)


# Cycles that no inclusion between named concepts shows: the roads of the role box.


def k8(kb):
    """The domain that the inclusion some r (all r B) isA B is absorbed into: every r-edge puts
    not (some r (all r B)) or B on its subject, and so some r (not B) on each r-successor."""
    implies(kb, (some("r", AllSomeConcept.all("r", B)), B))
    asserted(kb, some("r", B), 1.0)


def k9(kb):
    """a : all r B over the transitive r reaches every r-successor, and B isA some r C."""
    kb.role_is_transitive("r")
    implies(kb, (B, some("r", C)))
    asserted(kb, B, 1.0)
    asserted(kb, AllSomeConcept.all("r", B), 1.0)


def k10(kb):
    """s the inverse of r with domain A: each r-successor of an A is an A."""
    kb.add_inverse_roles("r", "s")
    kb.role_domain("s", A)
    implies(kb, (A, some("r", C)))
    asserted(kb, A, 1.0)


def k11(kb):
    """The range of r is some r C: each r-successor has an r-successor."""
    kb.role_range("r", some("r", C))
    asserted(kb, some("r", B), 1.0)


def k12(kb):
    """A chain a, i1, i2, i3, ... whose i3 has a label within i1's: what i3's successor sends
    back over the inverse edge (E to i3's parent i2, by G) clashes at i2, which is not E."""
    kb.add_inverse_roles("r", "s")
    Q, N, G = (AtomicConcept(n) for n in "QNG")
    implies(
        kb,
        (A, some("r", OperatorConcept.and_(Q, G))),
        (Q, some("r", N)),
        (N, -E),
        (N, some("r", OperatorConcept.and_(Q, G))),
        (G, AllSomeConcept.all("r", AllSomeConcept.all("s", AllSomeConcept.all("s", E)))),
    )
    asserted(kb, A, 1.0)


def with_roles(fill, *, transitive=False, inverse=False, pairwise=False):
    """fill, plus declarations on roles t, u that no concept mentions: they only steer the
    choice of blocking type (a transitive role; an inverse pair, with a functional member when
    pairwise)."""

    def extended(kb):
        if transitive:
            kb.role_is_transitive("t")
        if inverse or pairwise:
            kb.add_inverse_roles("t", "u")
        if pairwise:
            kb.role_is_functional("t")
        fill(kb)

    extended.__name__ = (
        fill.__name__
        + ("_t" if transitive else "")
        + ("_i" if inverse else "")
        + ("_tu" if pairwise else "")
    )
    return extended


CONSISTENT, INCONSISTENT = "consistent", "inconsistent"
K5_ANSWERS = [CONSISTENT, ("least", "a", some("r", B), 1.0)]  # A(a) = 1 gives both fillers 1

# row: fill, logic, switches, blocking type, blocking_dynamic, expected answers
CASES = [
    # K0: acyclic and no general inclusion: no blocking; i1 for some r B, i2 for some r C
    pytest.param(k0, LUK, {}, T.NO_BLOCKING, False, [CONSISTENT], id="K0"),
    # K1: A isA some r A is a cycle; a : A >= 1 and the inclusion of degree 1 give
    # (some r A)(a) >= A(a) = 1
    *(
        pytest.param(
            k1,
            LUK,
            switches,
            type,
            False,
            [CONSISTENT, ("least", "a", A, 1.0), ("least", "a", some("r", A), 1.0)],
            id=f"K1-{type.name}",
        )
        for switches, type in [
            ({}, T.SUBSET_BLOCKING),
            ({SIMPLE: True}, T.ANYWHERE_SUBSET_BLOCKING),
        ]
    ),
    # K2, r transitive: p + e >= 1 + d (i1), q + b >= 1 + e (i2) and, by the universal over the
    # transitive edge a -> i2, 1 - b >= p + q - 1; together p + e <= 1, so no model for d > 0
    *(
        pytest.param(
            k2(True, d), LUK, switches, type, False, [INCONSISTENT], id=f"K2-{type.name}-{d}"
        )
        for d in (1.0, 0.3)
        for switches, type in [({}, T.SET_BLOCKING), ({SIMPLE: True}, T.ANYWHERE_SET_BLOCKING)]
    ),
    # K2, r not transitive: the universal reaches i1 only, where B is not needed
    pytest.param(k2(False, 1.0), LUK, {}, T.SUBSET_BLOCKING, False, [CONSISTENT], id="K2-plain"),
    # K3: Luk B(a) >= A(i1) + r(a, i1) - 1 >= 0.7 (r = s^-1); Zadeh max(1 - r, B(a)) >= A(i1)
    # with r, A(i1) >= 0.7; all of A at 0.7 and r = 1 reach 0.7
    *(
        pytest.param(
            k3,
            logic,
            switches,
            type,
            True,
            [CONSISTENT, ("least", "a", B, 0.7)],
            id=f"K3-{type.name}-{logic.name}",
        )
        for logic in (LUK, ZAD)
        for switches, type in [
            ({}, T.DOUBLE_BLOCKING),
            ({DOUBLE: True}, T.ANYWHERE_DOUBLE_BLOCKING),
        ]
    ),
    # K4: r(a, i1) + A(i1) >= 2, so both are 1 and B(a) >= 1 + 1 - 1
    *(
        pytest.param(
            k4,
            LUK,
            switches,
            type,
            True,
            [CONSISTENT, ("least", "a", B, 1.0)],
            id=f"K4-{type.name}",
        )
        for switches, type in [({}, T.SET_BLOCKING), ({SIMPLE: True}, T.ANYWHERE_SET_BLOCKING)]
    ),
    # K12: every element of the chain has an r-successor, and a G's successor makes the G's
    # parent E; i3 is Q and G below i2, which is N and so not E: no model, also classically
    *(
        pytest.param(
            k12, logic, switches, type, True, [INCONSISTENT], id=f"K12-{type.name}-{logic.name}"
        )
        for logic in (LUK, CLA)
        for switches, type in [({}, T.SET_BLOCKING), ({SIMPLE: True}, T.ANYWHERE_SET_BLOCKING)]
    ),
    # K5 under every blocking type a cyclic TBox can get; unrelated roles steer the choice
    pytest.param(k5, LUK, {}, T.SUBSET_BLOCKING, False, K5_ANSWERS, id="K5-SUBSET"),
    pytest.param(
        k5, LUK, {SIMPLE: True}, T.ANYWHERE_SUBSET_BLOCKING, False, K5_ANSWERS, id="K5-ANY_SUBSET"
    ),
    pytest.param(
        with_roles(k5, transitive=True), LUK, {}, T.SET_BLOCKING, False, K5_ANSWERS, id="K5-SET"
    ),
    pytest.param(
        with_roles(k5, transitive=True),
        LUK,
        {SIMPLE: True},
        T.ANYWHERE_SET_BLOCKING,
        False,
        K5_ANSWERS,
        id="K5-ANY_SET",
    ),
    pytest.param(
        with_roles(k5, pairwise=True), LUK, {}, T.DOUBLE_BLOCKING, True, K5_ANSWERS, id="K5-DOUBLE"
    ),
    pytest.param(
        with_roles(k5, pairwise=True),
        LUK,
        {DOUBLE: True},
        T.ANYWHERE_DOUBLE_BLOCKING,
        True,
        K5_ANSWERS,
        id="K5-ANY_DOUBLE",
    ),
    # without optimisations every inclusion stays general and every knowledge base gets pairwise
    # blocking; K1's answers are unchanged
    pytest.param(
        k1,
        LUK,
        {"OPTIMIZATIONS": 0},
        T.DOUBLE_BLOCKING,
        True,
        [CONSISTENT, ("least", "a", some("r", A), 1.0)],
        id="K1-no-optimizations",
    ),
    # K6: top isA some r A stays a general inclusion; B(a) >= 1 > 0 and top(a) = 1 give
    # (some r A)(a) = 1
    pytest.param(
        k6,
        LUK,
        {},
        T.SUBSET_BLOCKING,
        False,
        [CONSISTENT, ("least", "a", some("r", A), 1.0)],
        id="K6",
    ),
    # K7a: A and B are synonyms, so B(a) = A(a) = 1; the synonym closes the cycle A, B, C
    pytest.param(
        k7a, LUK, {}, T.SUBSET_BLOCKING, False, [CONSISTENT, ("least", "a", B, 1.0)], id="K7a"
    ),
    # K7b: the disjointness of B and D closes the cycle A, B, D; r(a, i1) + B(i1) >= 2 makes
    # B(i1) = 1, and then D(i1) can only be 0
    pytest.param(
        k7b,
        LUK,
        {},
        T.SUBSET_BLOCKING,
        False,
        [CONSISTENT, ("greatest", "i1", D, 0.0)],
        id="K7b",
    ),
    # K8 to K11 have no cycle among named concepts, yet expansion never ends without blocking.
    # K8: a's filler i1 is B, and a domain on r makes the choice dynamic; K9: a's r-successor i1
    # is B by the universal, so it has an r-successor in C; K10: a's r-successor i1 is A through
    # the domain of s on (i1, a), so it has one in C; K11: r(a, i1) = 1 gives (some r C)(i1) >= 1
    # through the range
    *(
        pytest.param(
            fill, logic, {}, type, dynamic, [CONSISTENT, ("least", "a", concept, 1.0)], id=name
        )
        for fill, logic, type, dynamic, concept, name in [
            (k8, CLA, T.SUBSET_BLOCKING, True, some("r", B), "K8-domain-from-inclusion"),
            (k9, CLA, T.SET_BLOCKING, False, some("r", some("r", C)), "K9-transitive-universal"),
            (k10, CLA, T.SET_BLOCKING, True, some("r", some("r", C)), "K10-inverse-domain"),
            (k11, LUK, T.SUBSET_BLOCKING, False, some("r", some("r", C)), "K11-range-with-a-role"),
        ]
    ),
]


def expanded_is_consistent(kb):
    """Prepares and expands kb itself; False when it has no model."""
    try:
        kb.solve_abox()
        x = kb.milp.get_variable(kb.individuals["a"], A)
        return kb.optimize(Expression(Term(1.0, x))).is_consistent_kb()
    except InconsistentOntologyException:
        return False


@pytest.mark.parametrize("fill, logic, switches, type, dynamic, answers", CASES)
def test_cyclic_knowledge_base(
    kbm, queries, monkeypatch, fill, logic, switches, type, dynamic, answers
):
    settings = {SIMPLE: False, DOUBLE: False, "MAX_INDIVIDUALS": LIMIT, **switches}
    for name, value in settings.items():
        monkeypatch.setattr(ConfigReader, name, value)
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    fill(kb)
    for answer in answers:
        if answer in (CONSISTENT, INCONSISTENT):
            continue
        kind, ind, concept, expected = answer
        ask = queries.least_degree if kind == "least" else queries.greatest_degree
        got = ask(kb, ind, concept)
        assert not isinstance(got, Solution), "the knowledge base must be consistent"
        assert got == pytest.approx(expected, abs=1e-6), (kind, ind, str(concept))
    # the questions ran on copies: kb itself is still unprepared
    kb.solve_kb()
    assert (kb.blocking_type, kb.blocking_dynamic) == (type, dynamic)
    assert expanded_is_consistent(kb) is (INCONSISTENT not in answers)
    if type is T.NO_BLOCKING:
        assert kb.num_defined_individuals == 2
    else:
        assert 0 < kb.num_defined_individuals <= MOST_CREATED


# ---- questions asked after the expansion ----------------------------------------------------


def two_chains(kb):
    """a's g-filler and b's h-filler each start an r-chain of A's. Anywhere blocking may block an
    individual of one chain by one of the other, which a question about the first never reaches."""
    implies(kb, (A, some("r", A)))
    for name, role in (("a", "g"), ("b", "h")):
        kb.add_assertion(kb.get_individual(name), some(role, A), DegreeNumeric.get_degree(1.0))


def r_chain(depth):
    concept = A
    for _ in range(depth):
        concept = some("r", concept)
    return concept


def in_the_chains(ind):
    """Whether the created individual lies below a's g-filler or b's h-filler."""
    while ind.parent is not None and ind.parent.is_blockable():
        ind = ind.parent
    return ind.role_name in ("g", "h")


# roles of with_roles, switches, the blocking type and blocking_dynamic
AFTER_EXPANSION = [
    pytest.param({}, {}, T.SUBSET_BLOCKING, False, id="SUBSET"),
    pytest.param({}, {SIMPLE: True}, T.ANYWHERE_SUBSET_BLOCKING, False, id="ANY_SUBSET"),
    pytest.param({"transitive": True}, {}, T.SET_BLOCKING, False, id="SET"),
    pytest.param(
        {"transitive": True}, {SIMPLE: True}, T.ANYWHERE_SET_BLOCKING, False, id="ANY_SET"
    ),
    pytest.param({"inverse": True}, {}, T.SET_BLOCKING, True, id="SET-dynamic"),
    pytest.param(
        {"inverse": True}, {SIMPLE: True}, T.ANYWHERE_SET_BLOCKING, True, id="ANY_SET-dynamic"
    ),
    pytest.param({"pairwise": True}, {}, T.DOUBLE_BLOCKING, True, id="DOUBLE"),
    pytest.param(
        {"pairwise": True}, {DOUBLE: True}, T.ANYWHERE_DOUBLE_BLOCKING, True, id="ANY_DOUBLE"
    ),
    pytest.param({}, {"OPTIMIZATIONS": 0}, T.DOUBLE_BLOCKING, True, id="no-optimizations"),
]


@pytest.mark.parametrize("logic", [LUK, ZAD, CLA], ids=lambda logic: logic.name)
@pytest.mark.parametrize("roles, switches, type, dynamic", AFTER_EXPANSION)
def test_a_blocked_individual_that_a_later_question_reaches_is_expanded(
    kbm, queries, monkeypatch, roles, switches, type, dynamic, logic
):
    """The question goes into the label of an individual that the expansion left blocked; the
    block decided on the old label no longer holds, and its existential is expanded. By hand, in
    each logic: a : some g A >= 1 makes a's g-filler an A at 1, and A isA some r A of degree 1
    gives every A at 1 an r-successor that is an A at 1. So every model has an endless r-chain of
    A's below the filler, a : some g (some r ... A) is 1 however deep the chain asked, and so is
    some r (... A) for every individual of the chain, the blocked ones among them."""
    settings = {SIMPLE: False, DOUBLE: False, "MAX_INDIVIDUALS": LIMIT, **switches}
    for name, value in settings.items():
        monkeypatch.setattr(ConfigReader, name, value)
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    with_roles(two_chains, **roles)(kb)
    kb.solve_kb()
    kb.solve_abox()
    assert (kb.blocking_type, kb.blocking_dynamic) == (type, dynamic)
    blocked = [
        ind
        for ind in kb.individuals.values()
        if ind.is_blockable()
        and in_the_chains(ind)
        and ind.directly_blocked == CreatedIndividualBlockingType.BLOCKED
    ]
    assert blocked, "the expansion must have stopped at a blocked individual"
    for name, role in (("a", "g"), ("b", "h")):
        got = queries.least_degree(kb, name, some(role, r_chain(6)))
        assert got == pytest.approx(1.0, abs=1e-6), name
    for ind in blocked:
        assert queries.least_degree(kb, ind.name, r_chain(4)) == pytest.approx(1.0, abs=1e-6), (
            ind.name
        )
