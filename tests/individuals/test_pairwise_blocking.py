"""Pairwise blocking over ancestors and anywhere, label matching and anywhere candidates, on
hand-built trees of created individuals below a named root; and one cyclic knowledge base that
the whole reasoner only finishes thanks to blocking."""

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.primitive_concept_definition import PrimitiveConceptDefinition
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import BlockingDynamicType as B
from quorvant.vellix.util.constants import CreatedIndividualBlockingType as S
from quorvant.vellix.util.constants import FuzzyLogic, LogicOperatorType
from quorvant.vellix.util.util import Util
from sortedcontainers import SortedSet

SIMPLE_SUBSET = (B.SUBSET_BLOCKING, B.ANYWHERE_SUBSET_BLOCKING)
EQUALITY = (B.SET_BLOCKING, B.ANYWHERE_SET_BLOCKING, B.DOUBLE_BLOCKING, B.ANYWHERE_DOUBLE_BLOCKING)


@pytest.fixture
def handler(kbm):
    return kbm.CreatedIndividualHandler


def build_chain(kb, labels, roles=None):
    """a -> i1 -> ... -> in, i<k> at depth k with label labels[k-1], made through roles[k-1]
    (all "r" by default) and recorded as role successors in creation order."""
    parent = kb.get_individual("a")
    inds = {}
    for k, label in enumerate(labels, start=1):
        role = roles[k - 1] if roles else "r"
        ind = CreatedIndividual(f"i{k}", parent, role)
        ind.concept_list = set(label)
        kb.add_individual(ind.name, ind)
        kb.r_successors.setdefault(role, []).append(ind.name)
        inds[ind.name] = parent = ind
    return inds


def bookkeeping(kb):
    return kb.directly_blocked_children, kb.y_prime_individuals, kb.x_prime_individuals


# ---------------------------------------------------------------------------------------------
# Direct pairwise tests


ALIKE = [{1}] * 6
ALTERNATING = [{1}, {2}] * 3


@pytest.mark.parametrize(
    "type, labels, roles, blocked, y, ancestor_fields, maps",
    [
        # every label alike: the nearest ancestor y = x' = i5 (y' = i4) blocks
        (
            B.DOUBLE_BLOCKING,
            ALIKE,
            None,
            "i6",
            "i5",
            ("i5", None, None),
            ({"i5": ["i6"]}, {"i4": ["i5"]}, {"i5": ["i6"]}),
        ),
        # the earliest successor of depth >= 3 blocks: i3 (y' = i2); x' is kept as blocker
        (
            B.ANYWHERE_DOUBLE_BLOCKING,
            ALIKE,
            None,
            "i6",
            "i3",
            ("i5", "i3", "i2"),
            ({"i3": ["i6"]}, {"i2": ["i3"]}, {"i5": ["i6"]}),
        ),
        # x = i6 {2}, x' = i5 {1}: i5 fails, i4 {2} with i3 {1} blocks
        (
            B.DOUBLE_BLOCKING,
            ALTERNATING,
            None,
            "i6",
            "i4",
            ("i4", None, None),
            ({"i4": ["i6"]}, {"i3": ["i4"]}, {"i5": ["i6"]}),
        ),
        # i4 made through another role: the ancestor climb goes on to i2 (y' = i1)
        (
            B.DOUBLE_BLOCKING,
            ALTERNATING,
            list("rrrsrr"),
            "i6",
            "i2",
            ("i2", None, None),
            ({"i2": ["i6"]}, {"i1": ["i2"]}, {"i5": ["i6"]}),
        ),
        # depth 4 is searched: x' = i3 fails, i2 with i1 blocks
        (
            B.DOUBLE_BLOCKING,
            ALTERNATING,
            None,
            "i4",
            "i2",
            ("i2", None, None),
            ({"i2": ["i4"]}, {"i1": ["i2"]}, {"i3": ["i4"]}),
        ),
    ],
)
def test_pairwise_block_is_recorded(
    kb, handler, type, labels, roles, blocked, y, ancestor_fields, maps
):
    kb.blocking_type = type
    inds = build_chain(kb, labels, roles)
    x = inds[blocked]
    test = (
        handler.is_directly_pairwise_blocked
        if type is B.DOUBLE_BLOCKING
        else handler.is_directly_anywhere_pairwise_blocked
    )
    assert test(x, kb) is True
    assert x.directly_blocked is S.BLOCKED
    fields = (
        x.blocking_ancestor,
        getattr(x, "blocking_ancestor_y", None),
        getattr(x, "blocking_ancestor_y_prime", None),
    )
    assert fields == ancestor_fields
    assert bookkeeping(kb) == maps
    # cached: a second call appends nothing
    assert test(x, kb) is True
    assert bookkeeping(kb) == maps


@pytest.mark.parametrize(
    "type, labels, ind, reason",
    [
        # below the depth cut-offs, even with every label alike
        (B.DOUBLE_BLOCKING, ALIKE, "i3", "depth"),
        (B.ANYWHERE_DOUBLE_BLOCKING, ALIKE, "i2", "depth"),
        # depth 3 is searched, but i1 and i2 are too shallow to block
        (B.ANYWHERE_DOUBLE_BLOCKING, ALIKE, "i3", "shallow candidates"),
        # the climb stops below the named root: i1's parent a is not blockable
        (B.DOUBLE_BLOCKING, [{1}, {2}, {3}, {4}, {5}, {6}], "i6", "no match"),
        # anywhere, {2} under {1} is not repeated before i6's position
        (B.ANYWHERE_DOUBLE_BLOCKING, [{1}, {1}, {1}, {1}, {1}, {2}], "i6", "no match"),
    ],
)
def test_pairwise_not_blocked(kb, handler, type, labels, ind, reason):
    kb.blocking_type = type
    x = build_chain(kb, labels)[ind]
    assert handler.is_directly_blocked(x, kb) is False
    assert x.directly_blocked is S.NOT_BLOCKED
    assert bookkeeping(kb) == ({}, {}, {})


def test_failed_search_is_cached_until_unchecked(kb, handler):
    kb.blocking_type = B.DOUBLE_BLOCKING
    inds = build_chain(kb, [{1}, {1}, {1}, {1}, {1}, {2}])
    x = inds["i6"]
    assert handler.is_directly_pairwise_blocked(x, kb) is False
    x.concept_list = {1}  # now x, x' repeat i5, i4, but the flag is decided
    assert handler.is_directly_pairwise_blocked(x, kb) is False
    x.directly_blocked = S.UNCHECKED
    assert handler.is_directly_pairwise_blocked(x, kb) is True
    assert x.blocking_ancestor == "i5"


def test_anywhere_blockers_share_their_records(kb, handler):
    """i5 and i6 both repeat i3 under i2: listed under i3 in blocking order, i3 once under i2."""
    kb.blocking_type = B.ANYWHERE_DOUBLE_BLOCKING
    inds = build_chain(kb, ALIKE)
    assert handler.is_directly_anywhere_pairwise_blocked(inds["i5"], kb) is True
    assert handler.is_directly_anywhere_pairwise_blocked(inds["i6"], kb) is True
    assert bookkeeping(kb) == ({"i3": ["i5", "i6"]}, {"i2": ["i3"]}, {"i4": ["i5"], "i5": ["i6"]})


def test_anywhere_needs_the_individual_among_the_successors(kb, handler):
    kb.blocking_type = B.ANYWHERE_DOUBLE_BLOCKING
    x = build_chain(kb, ALIKE)["i6"]
    kb.r_successors["r"].remove("i6")
    with pytest.raises(ValueError):
        handler.is_directly_anywhere_pairwise_blocked(x, kb)
    # the search that failed decided nothing: the next test searches again
    assert x.directly_blocked is S.UNCHECKED


@pytest.mark.parametrize(
    "type, text",
    [
        (B.DOUBLE_BLOCKING, "BLOCKING: x =i6 is directly blocked with y = i5, x' = i5, y' = i4"),
        (
            B.ANYWHERE_DOUBLE_BLOCKING,
            "BLOCKING: x = i6 is directly blocked with y = i3, x' = i5, y' = i2",
        ),
    ],
)
def test_block_trace(kb, handler, monkeypatch, type, text):
    lines = []
    monkeypatch.setattr(ConfigReader, "DEBUG_PRINT", True)
    monkeypatch.setattr(Util, "debug", staticmethod(lambda line: lines.append(str(line))))
    kb.blocking_type = type
    assert handler.is_directly_blocked(build_chain(kb, ALIKE)["i6"], kb) is True
    assert text in lines


def test_is_blocked_runs_the_direct_test_only_when_not_indirectly_blocked(kb, handler, monkeypatch):
    asked = []
    indirect = {"i6": True, "i5": False}
    monkeypatch.setattr(
        handler,
        "is_indirectly_blocked",
        staticmethod(lambda ind, kb: asked.append(("indirect", ind.name)) or indirect[ind.name]),
    )
    monkeypatch.setattr(
        handler,
        "is_directly_blocked",
        staticmethod(lambda ind, kb: asked.append(("direct", ind.name)) or True),
    )
    inds = build_chain(kb, ALIKE)
    assert handler.is_blocked(inds["i6"], kb) is True
    assert handler.is_blocked(inds["i5"], kb) is True
    assert asked == [("indirect", "i6"), ("indirect", "i5"), ("direct", "i5")]


# ---------------------------------------------------------------------------------------------
# Label matching


@pytest.mark.parametrize("type", list(B))
@pytest.mark.parametrize(
    "mine, theirs, subset, equal",
    [
        ({1, 2}, {1, 2}, True, True),
        ({1, 2}, {1, 2, 3}, True, False),
        ({1, 2, 3}, {1, 2}, False, False),
        (set(), {4}, True, False),
        (set(), set(), True, True),
    ],
)
def test_match_concept_labels(kb, handler, type, mine, theirs, subset, equal):
    kb.blocking_type = type
    x, b = build_chain(kb, [theirs, mine]).values()
    expected = False if type is B.NO_BLOCKING else subset if type in SIMPLE_SUBSET else equal
    assert handler.match_concept_labels(b, x, kb) is expected


def test_label_tests_without_an_individual(kb, handler):
    x = build_chain(kb, [{1}])["i1"]
    assert handler.match_subset_concept_labels(x, None) is False
    assert handler.match_set_concept_labels(x, None) is False


# ---------------------------------------------------------------------------------------------
# Anywhere candidates


@pytest.fixture
def forest(kb):
    """x = i5 with label {1, 2} among individuals created before and after it."""
    labels = [{1, 2, 3}, {1, 2}, {1, 2}, {1, 3}, {1, 2}, {1, 2}]
    inds = build_chain(kb, labels)
    inds["i3"].indirectly_blocked = S.BLOCKED
    inds["i2"].indirectly_blocked = S.NOT_BLOCKED
    for ind in inds.values():
        for number in ind.concept_list:
            kb.concept_individual_list.setdefault(number, SortedSet()).add(ind)
    return inds


@pytest.mark.parametrize(
    "type, expected",
    [
        # i1 covers x; i2 equals it; i3 is blocked; i4 lacks 2; i6 comes after x
        (B.ANYWHERE_SUBSET_BLOCKING, ["i1", "i2"]),
        (B.ANYWHERE_SET_BLOCKING, ["i2"]),
        (B.DOUBLE_BLOCKING, []),
    ],
)
def test_matching_individual(kb, handler, forest, type, expected):
    kb.blocking_type = type
    found = handler.matching_individual(forest["i5"], kb)
    assert isinstance(found, SortedSet)
    assert [ind.name for ind in found] == expected
    # the result is the caller's own: taking from it leaves the index whole
    if found:
        found.pop()
    assert [ind.name for ind in kb.concept_individual_list[1]] == [f"i{k}" for k in range(1, 7)]


@pytest.mark.parametrize("label", [set(), {9}, {1, 2, 7}])
def test_matching_individual_without_candidates(kb, handler, forest, label):
    kb.blocking_type = B.ANYWHERE_SUBSET_BLOCKING
    forest["i5"].concept_list = label
    assert list(handler.matching_individual(forest["i5"], kb)) == []


def test_matching_individual_refuses_named_members(kb, handler, forest):
    kb.blocking_type = B.ANYWHERE_SUBSET_BLOCKING
    kb.concept_individual_list[1] = [kb.get_individual("a")]
    with pytest.raises(AssertionError):
        handler.matching_individual(forest["i5"], kb)


@pytest.mark.parametrize("traced", [False, True])
@pytest.mark.parametrize(
    "type, blocked, blocker",
    [
        # the candidate created last blocks: i2 (i3 is blocked, i4 lacks 2, i6 comes after x)
        (B.ANYWHERE_SUBSET_BLOCKING, set(), "i2"),
        (B.ANYWHERE_SET_BLOCKING, set(), "i2"),
        # with i2 blocked too, i1's label {1, 2, 3} still covers x's; equality finds none
        (B.ANYWHERE_SUBSET_BLOCKING, {"i2"}, "i1"),
        (B.ANYWHERE_SET_BLOCKING, {"i2"}, None),
    ],
)
def test_anywhere_blocker_is_the_last_candidate(
    request, kb, handler, forest, traced, type, blocked, blocker
):
    if traced:
        request.getfixturevalue("traces")
    kb.blocking_type = type
    for name in blocked:
        forest[name].directly_blocked = S.BLOCKED
    x = forest["i5"]
    assert handler.is_directly_anywhere_simple_blocked(x, kb) is (blocker is not None)
    assert x.blocking_ancestor == blocker
    assert x.directly_blocked is (S.BLOCKED if blocker else S.NOT_BLOCKED)


# ---------------------------------------------------------------------------------------------
# Through the whole reasoner


def pairwise_roles(kb):
    """A functional role and an inverse pair, unrelated to r, call for pairwise blocking."""
    kb.role_is_functional("s")
    kb.inverse_roles["s"], kb.inverse_roles["t"] = {"t"}, {"s"}


@pytest.mark.parametrize(
    "settings, roles, type",
    [
        ({}, None, B.ANYWHERE_SUBSET_BLOCKING),
        ({"ANYWHERE_SIMPLE_BLOCKING": False}, None, B.SUBSET_BLOCKING),
        ({"ANYWHERE_DOUBLE_BLOCKING": False}, pairwise_roles, B.DOUBLE_BLOCKING),
        ({"ANYWHERE_DOUBLE_BLOCKING": True}, pairwise_roles, B.ANYWHERE_DOUBLE_BLOCKING),
    ],
)
@pytest.mark.parametrize("logic", [FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH])
def test_cyclic_definition_terminates(kbm, queries, monkeypatch, settings, roles, type, logic):
    """A isA some r A unfolds along an endless r-chain unless blocking cuts it. With a : A >= 1
    and the inclusion of degree 1, a : some r A >= A(a) = 1 in every model."""
    for name, value in settings.items():
        monkeypatch.setattr(ConfigReader, name, value)
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    if roles:
        roles(kb)
    A = AtomicConcept("A")
    some_r_A = AllSomeConcept.some("r", A)
    kb.t_inclusions["A"] = {
        PrimitiveConceptDefinition("A", some_r_A, LogicOperatorType.LUKASIEWICZ, 1.0)
    }
    kb.add_assertion(kb.get_individual("a"), A, DegreeNumeric.get_degree(1.0))
    assert queries.least_degree(kb, "a", some_r_A) == pytest.approx(1.0, abs=1e-6)
    # the questions ran on clones; expanded here, the chain ends at a recorded block
    kb.solve_kb()
    kb.solve_abox()
    assert kb.blocking_type is type
    assert kb.directly_blocked_children
