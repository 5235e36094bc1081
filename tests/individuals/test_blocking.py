"""Indirect blocking and direct simple blocking of created individuals, on small trees below a
named root."""

import pytest
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.util.constants import BlockingDynamicType as B
from quorvant.vellix.util.constants import CreatedIndividualBlockingType as S
from sortedcontainers import SortedSet


@pytest.fixture
def handler(kbm):
    return kbm.CreatedIndividualHandler


@pytest.fixture
def chain(kb):
    """a -> i1 -> i2 -> i3 -> i4 -> i5: i<k> at depth k below the named root a."""
    parent = kb.get_individual("a")
    inds = {}
    for k in range(1, 6):
        ind = CreatedIndividual(f"i{k}", parent, "r")
        kb.add_individual(ind.name, ind)
        kb.add_relation(parent, "r", ind, DegreeNumeric.get_degree(1.0))
        inds[ind.name] = parent = ind
    return kb, inds


@pytest.fixture
def directly_blocked(handler, monkeypatch):
    """The direct test as a recorder: the individuals named in `blocked` are directly blocked."""
    state = {"asked": [], "blocked": set()}

    def is_directly_blocked(ind, kb):
        state["asked"].append(ind.name)
        return ind.name in state["blocked"]

    monkeypatch.setattr(handler, "is_directly_blocked", staticmethod(is_directly_blocked))
    return state


@pytest.fixture
def labels(handler, monkeypatch):
    """Label comparison by the blocking type: a subset under subset blocking, else equality."""
    compared = []

    def match_concept_labels(ind, b, kb):
        compared.append(b.name)
        if kb.blocking_type in (B.SUBSET_BLOCKING, B.ANYWHERE_SUBSET_BLOCKING):
            return ind.concept_list <= b.concept_list
        return ind.concept_list == b.concept_list

    monkeypatch.setattr(handler, "match_concept_labels", staticmethod(match_concept_labels))
    return compared


def set_blocking(kb, type, dynamic):
    kb.blocking_type = type
    kb.blocking_dynamic = dynamic


# ---------------------------------------------------------------------------------------------
# Indirect blocking


@pytest.mark.parametrize(
    "type, dynamic, blocked, asked",
    [
        (B.NO_BLOCKING, True, False, []),
        # every test runs, dynamic or not: nearest first, and the walk stops at the first
        # directly blocked ancestor
        (B.SUBSET_BLOCKING, False, True, ["i4", "i3"]),
        (B.ANYWHERE_SET_BLOCKING, False, True, ["i4", "i3"]),
        (B.SET_BLOCKING, True, True, ["i4", "i3"]),
        (B.ANYWHERE_SUBSET_BLOCKING, True, True, ["i4", "i3"]),
        (B.DOUBLE_BLOCKING, False, True, ["i4", "i3"]),
        (B.ANYWHERE_DOUBLE_BLOCKING, False, True, ["i4", "i3"]),
    ],
)
def test_indirect_blocking_by_type(chain, handler, directly_blocked, type, dynamic, blocked, asked):
    kb, inds = chain
    set_blocking(kb, type, dynamic)
    directly_blocked["blocked"] = {"i3", "i2"}
    i5 = inds["i5"]
    assert handler.is_indirectly_blocked(i5, kb) is blocked
    assert directly_blocked["asked"] == asked
    if blocked:
        assert (i5.indirectly_blocked, i5.blocking_ancestor) == (S.BLOCKED, "i3")
    else:
        assert i5.indirectly_blocked is S.UNCHECKED


def test_walk_stops_below_the_named_root(chain, handler, directly_blocked):
    kb, inds = chain
    set_blocking(kb, B.SUBSET_BLOCKING, True)
    assert handler.is_indirectly_blocked(inds["i5"], kb) is False
    assert directly_blocked["asked"] == ["i4", "i3", "i2", "i1"]
    assert inds["i5"].indirectly_blocked is S.NOT_BLOCKED
    # decided: answered from the cache without a walk
    assert handler.is_indirectly_blocked(inds["i5"], kb) is False
    assert directly_blocked["asked"] == ["i4", "i3", "i2", "i1"]


@pytest.mark.parametrize(
    "type, limit",
    [
        (B.SUBSET_BLOCKING, 4),
        (B.ANYWHERE_SET_BLOCKING, 3),
        (B.DOUBLE_BLOCKING, 5),
        (B.ANYWHERE_DOUBLE_BLOCKING, 4),
    ],
)
def test_depth_limits_and_cache(chain, handler, directly_blocked, type, limit):
    kb, inds = chain
    set_blocking(kb, type, True)
    directly_blocked["blocked"] = {f"i{k}" for k in range(1, 6)}
    shallow, deep = inds[f"i{limit - 1}"], inds[f"i{limit}"]
    # below the limit: not blocked, over a cached block
    shallow.indirectly_blocked = S.BLOCKED
    assert handler.is_indirectly_blocked(shallow, kb) is False
    assert shallow.indirectly_blocked is S.NOT_BLOCKED
    assert handler.is_indirectly_blocked(deep, kb) is True
    assert directly_blocked["asked"] == [f"i{limit - 1}"]
    # a cached block answers without asking any ancestor
    assert handler.is_indirectly_blocked(deep, kb) is True
    assert directly_blocked["asked"] == [f"i{limit - 1}"]


def test_indirect_traces(chain, handler, directly_blocked, traces):
    kb, inds = chain
    set_blocking(kb, B.ANYWHERE_DOUBLE_BLOCKING, False)
    directly_blocked["blocked"] = {"i3"}
    handler.is_indirectly_blocked(inds["i4"], kb)
    handler.is_indirectly_blocked(inds["i4"], kb)
    assert traces == [
        'Testing indirect blocking "i4" at depth 4',
        "Indirect anywhere pairwise blocking: check if directly blocked i3 at depth 3",
        "i4 IS INDIRECTLY anywhere pairwise blocked by i3",
        'Testing indirect blocking "i4" at depth 4',
        "Already checked if indirectly anywhere pairwise blocked, node IS blocked",
    ]


# ---------------------------------------------------------------------------------------------
# Direct blocking


@pytest.mark.parametrize(
    "type, test",
    [
        (B.SUBSET_BLOCKING, "is_directly_simple_blocked"),
        (B.SET_BLOCKING, "is_directly_simple_blocked"),
        (B.ANYWHERE_SUBSET_BLOCKING, "is_directly_anywhere_simple_blocked"),
        (B.ANYWHERE_SET_BLOCKING, "is_directly_anywhere_simple_blocked"),
        (B.DOUBLE_BLOCKING, "is_directly_pairwise_blocked"),
        (B.ANYWHERE_DOUBLE_BLOCKING, "is_directly_anywhere_pairwise_blocked"),
        (B.NO_BLOCKING, None),
    ],
)
def test_direct_test_by_type(chain, handler, monkeypatch, type, test):
    kb, inds = chain
    called = []
    for name in (
        "is_directly_simple_blocked",
        "is_directly_anywhere_simple_blocked",
        "is_directly_pairwise_blocked",
        "is_directly_anywhere_pairwise_blocked",
    ):
        monkeypatch.setattr(
            handler, name, staticmethod(lambda ind, kb, name=name: called.append(name) or "answer")
        )
    set_blocking(kb, type, False)
    assert handler.is_directly_blocked(inds["i3"], kb) == ("answer" if test else False)
    assert called == ([test] if test else [])


@pytest.mark.parametrize(
    "type, blocker, compared",
    [
        # i2's label {1, 2} covers i3's {1}; the nearest match blocks
        (B.SUBSET_BLOCKING, "i2", ["i2"]),
        # only i1's label {1} equals i3's
        (B.SET_BLOCKING, "i1", ["i2", "i1"]),
    ],
)
def test_blocked_by_an_ancestor(chain, handler, labels, type, blocker, compared):
    kb, inds = chain
    set_blocking(kb, type, False)
    inds["i1"].concept_list, inds["i2"].concept_list = {1}, {1, 2}
    i3 = inds["i3"]
    i3.concept_list = {1}
    assert handler.is_directly_blocked(i3, kb) is True
    assert labels == compared
    assert (i3.directly_blocked, i3.blocking_ancestor) == (S.BLOCKED, blocker)
    assert kb.directly_blocked_children == {blocker: ["i3"]}
    # the subtree below i3 is marked indirectly blocked
    assert inds["i4"].indirectly_blocked is S.BLOCKED
    # after a new concept the search runs again; the name stands once in the blocker's list
    i3.directly_blocked = S.UNCHECKED
    assert handler.is_directly_blocked(i3, kb) is True
    assert kb.directly_blocked_children == {blocker: ["i3"]}


def test_simple_limits_and_failure(chain, handler, labels, traces):
    kb, inds = chain
    set_blocking(kb, B.SET_BLOCKING, False)
    i2, i3 = inds["i2"], inds["i3"]
    i2.directly_blocked = S.BLOCKED
    assert handler.is_directly_blocked(i2, kb) is False
    assert i2.directly_blocked is S.NOT_BLOCKED
    i3.concept_list = {7}
    assert handler.is_directly_blocked(i3, kb) is False
    assert handler.is_directly_blocked(i3, kb) is False
    assert labels == ["i2", "i1"] and kb.directly_blocked_children == {}
    assert traces == [
        "Directly Simple blocking status BLOCKED",
        "Depth < 3, node is not blocked",
        "Directly Simple blocking status UNCHECKED",
        "Testing direct blocking: i3",
        "Compare with created individual i2 of depth 2",
        "i3 IS NOT directly blocked by i2",
        "Compare with created individual i1 of depth 1",
        "i3 IS NOT directly blocked by i1",
        "Directly Simple blocking status NOT_BLOCKED",
        "Already checked if directly blocked, node is not blocked",
    ]


@pytest.fixture
def candidates(handler, monkeypatch):
    """The anywhere search as a recorder returning the given candidates as a sorted set."""
    state = {"found": [], "returned": []}

    def matching_individual(ind, kb):
        found = SortedSet(state["found"])
        state["returned"].append(found)
        return found

    monkeypatch.setattr(handler, "matching_individual", staticmethod(matching_individual))
    return state


def test_anywhere_limits(chain, handler, candidates, kb):
    _, inds = chain
    set_blocking(kb, B.ANYWHERE_SUBSET_BLOCKING, True)
    candidates["found"] = [inds["i1"]]
    # id 1 is never blocked, whatever its depth
    inds["i1"].depth = 5
    assert handler.is_directly_blocked(inds["i1"], kb) is False
    # nor is an individual at depth 1
    at_root = CreatedIndividual("i6", kb.get_individual("a"), "r")
    assert handler.is_directly_blocked(at_root, kb) is False
    assert candidates["returned"] == []
    assert inds["i1"].directly_blocked is at_root.directly_blocked is S.NOT_BLOCKED


def test_anywhere_blocker_is_the_latest_candidate(chain, handler, candidates, traces):
    kb, inds = chain
    set_blocking(kb, B.ANYWHERE_SET_BLOCKING, True)
    candidates["found"] = [inds["i2"], inds["i1"], inds["i3"]]
    found = str(SortedSet(candidates["found"]))
    i4 = inds["i4"]
    assert handler.is_directly_blocked(i4, kb) is True
    assert (i4.blocking_ancestor, kb.directly_blocked_children) == ("i3", {"i3": ["i4"]})
    assert list(candidates["returned"][0]) == [inds["i1"], inds["i2"]]
    assert inds["i5"].indirectly_blocked is S.BLOCKED
    assert traces[-3:] == [
        "Testing direct anywhere blocking: i4",
        "Anywhere blocking: Found individuals: " + found,
        "i4 IS DIRECTLY ANYWHERE blocked by i3",
    ]
    traces.clear()
    assert handler.is_directly_blocked(i4, kb) is True
    assert traces == [
        "Directly Anywhere Simple blocking status BLOCKED",
        "Already directly blocked by i3",
    ]


def test_anywhere_without_candidates(chain, handler, candidates, traces):
    kb, inds = chain
    set_blocking(kb, B.ANYWHERE_SUBSET_BLOCKING, False)
    assert handler.is_directly_blocked(inds["i2"], kb) is False
    assert inds["i2"].directly_blocked is S.NOT_BLOCKED
    assert traces == [
        "Directly Anywhere Simple blocking status UNCHECKED",
        "Testing direct anywhere blocking: i2",
        "Anywhere blocking: Found individuals: SortedSet([])",
        "i2 IS NOT directly ANYWHERE blocked",
    ]
