"""Release of blocks under dynamic blocking: single individuals, subtrees, and the simple and
pairwise releases of the blocks that rest on one individual. Parked assertions are stood in for
by strings; only their order and place matter here."""

import pytest
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.util import constants
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import BlockingDynamicType as B
from quorvant.vellix.util.constants import CreatedIndividualBlockingType as S
from quorvant.vellix.util.util import Util


@pytest.fixture
def handler(kbm):
    return kbm.CreatedIndividualHandler


def create(kb, name, parent, role="r"):
    ind = CreatedIndividual(name, parent, role)
    kb.add_individual(name, ind)
    kb.add_relation(parent, role, ind, DegreeNumeric.get_degree(1.0))
    return ind


def block(ind, blocker="y"):
    ind.directly_blocked = ind.indirectly_blocked = S.BLOCKED
    ind.blocking_ancestor = blocker


def park(kb, name, exist=(), other=()):
    if exist:
        kb.blocked_exist_assertions[name] = list(exist)
    if other:
        kb.blocked_assertions[name] = list(other)


def released(ind):
    return ind.directly_blocked is S.UNCHECKED and ind.blocking_ancestor is None


# ---------------------------------------------------------------------------------------------
# One individual


@pytest.mark.parametrize(
    "operation, flags, exist, assertions, left",
    [
        # direct release: only the existential assertions return; the other entry stays
        (
            "unblock_directly_blocked",
            (S.UNCHECKED, S.BLOCKED),
            ["w", "e1", "e2"],
            ["v"],
            {"i1": ["o1"]},
        ),
        # indirect release: both return, after what was already waiting, in parking order
        (
            "unblock_indirectly_blocked",
            (S.BLOCKED, S.UNCHECKED),
            ["w", "e1", "e2"],
            ["v", "o1"],
            {},
        ),
    ],
)
def test_release_returns_parked_assertions(kb, handler, operation, flags, exist, assertions, left):
    i1 = create(kb, "i1", kb.get_individual("a"))
    block(i1)
    park(kb, "i1", ["e1", "e2"], ["o1"])
    kb.exist_assertions.append("w")
    kb.assertions.append("v")
    for _ in range(2):  # a second release finds nothing more to move
        assert getattr(handler, operation)(i1, kb) is None
        assert (i1.directly_blocked, i1.indirectly_blocked) == flags
        assert i1.blocking_ancestor is None
        assert kb.exist_assertions == exist
        assert kb.assertions == assertions
        assert kb.blocked_exist_assertions == {}
        assert kb.blocked_assertions == left


def test_release_with_nothing_parked(kb, handler):
    i1 = create(kb, "i1", kb.get_individual("a"))
    block(i1)
    handler.unblock_indirectly_blocked(i1, kb)
    assert (i1.indirectly_blocked, i1.blocking_ancestor) == (S.UNCHECKED, None)
    assert (kb.exist_assertions, kb.assertions) == ([], [])


# ---------------------------------------------------------------------------------------------
# Subtrees


@pytest.fixture
def tree(kb):
    """a -> i1 -> {i2, i3}, i3 -> i4; i4 has an edge back to i3, a loop, and an edge to a."""
    a = kb.get_individual("a")
    i1 = create(kb, "i1", a)
    i2 = create(kb, "i2", i1)
    i3 = create(kb, "i3", i1)
    i4 = create(kb, "i4", i3)
    one = DegreeNumeric.get_degree(1.0)
    kb.add_relation(i4, "back", i3, one)
    kb.add_relation(i4, "loop", i4, one)
    kb.add_relation(i4, "named", a, one)
    inds = {ind.name: ind for ind in (i1, i2, i3, i4)}
    for ind in inds.values():
        block(ind)
    return inds


def test_subtree_is_marked_unchecked(kb, handler, tree):
    park(kb, "i4", ["e4"], ["o4"])
    park(kb, "i1", ["e1"], ["o1"])
    assert handler.mark_indirectly_simple_unchecked(tree["i1"], kb) is None
    # the root keeps its own caches; everything below, loop included, is released indirectly
    assert tree["i1"].indirectly_blocked is S.BLOCKED
    for name in ("i2", "i3", "i4"):
        assert tree[name].indirectly_blocked is S.UNCHECKED
        assert tree[name].directly_blocked is S.BLOCKED
    assert (kb.exist_assertions, kb.assertions) == (["e4"], ["o4"])
    assert kb.blocked_exist_assertions == {"i1": ["e1"]}


def test_walk_of_a_leaf_only_frames_its_trace(kb, handler, tree, monkeypatch):
    lines = []
    monkeypatch.setattr(ConfigReader, "DEBUG_PRINT", True)
    monkeypatch.setattr(Util, "debug", staticmethod(lambda line: lines.append(str(line))))
    handler.mark_indirectly_simple_unchecked(tree["i2"], kb)
    sep = constants.SEPARATOR
    assert lines == [
        f"{sep}MARK UNCHECKED subtree of: i2",
        f"{sep}MARK END UNCHECKED subtree of i2{sep}",
    ]
    assert all(ind.indirectly_blocked is S.BLOCKED for ind in tree.values())


def test_unblock_individual_releases_it_and_its_subtree(kb, tree):
    park(kb, "i3", ["e3"], ["o3"])
    assert kb.unblock_individual("i3") is None
    assert released(tree["i3"]) and tree["i3"].indirectly_blocked is S.BLOCKED
    assert tree["i4"].indirectly_blocked is S.UNCHECKED
    assert tree["i2"].indirectly_blocked is S.BLOCKED
    assert kb.exist_assertions == ["e3"]
    assert kb.blocked_assertions == {"i3": ["o3"]}


# ---------------------------------------------------------------------------------------------
# Entry and simple release


@pytest.fixture
def routes(kbm, handler, monkeypatch):
    taken = []
    monkeypatch.setattr(
        kbm.IndividualHandler,
        "unblock_simple",
        staticmethod(lambda ind, kb: taken.append(("simple", ind.name))),
    )
    monkeypatch.setattr(
        handler,
        "unblock_pairwise",
        staticmethod(lambda ind, kb: taken.append(("pairwise", ind.name))),
    )
    return taken


@pytest.mark.parametrize(
    "type, dynamic, named, route",
    [
        (B.SET_BLOCKING, True, True, []),
        (B.SET_BLOCKING, False, False, []),
        (B.NO_BLOCKING, True, False, []),
        (B.SUBSET_BLOCKING, True, False, ["simple"]),
        (B.SET_BLOCKING, True, False, ["simple"]),
        (B.ANYWHERE_SUBSET_BLOCKING, True, False, ["simple"]),
        (B.ANYWHERE_SET_BLOCKING, True, False, ["simple"]),
        (B.DOUBLE_BLOCKING, True, False, ["pairwise"]),
        (B.ANYWHERE_DOUBLE_BLOCKING, True, False, ["pairwise"]),
    ],
)
def test_unblock_chooses_the_release(kb, handler, routes, type, dynamic, named, route):
    kb.blocking_type, kb.blocking_dynamic = type, dynamic
    ind = kb.get_individual("a")
    if not named:
        ind = create(kb, "i1", ind)
    assert handler.unblock(ind, kb) is None
    assert routes == [(r, ind.name) for r in route]


def test_simple_release_of_the_blocked_children(kb, handler, monkeypatch):
    kb.blocking_type, kb.blocking_dynamic = B.SET_BLOCKING, True
    a = kb.get_individual("a")
    y, x1, x2 = (create(kb, name, a) for name in ("y", "x1", "x2"))
    block(x1), block(x2)
    kb.directly_blocked_children["y"] = ["x1", "x2"]
    park(kb, "x2", ["e2"])
    park(kb, "x1", ["e1"])
    order = []
    original = handler.unblock_directly_blocked

    def unblock_directly_blocked(ind, kb):
        order.append((ind.name, "y" in kb.directly_blocked_children))
        original(ind, kb)

    monkeypatch.setattr(handler, "unblock_directly_blocked", staticmethod(unblock_directly_blocked))
    handler.unblock(y, kb)
    # the key goes before the first release; x1 then x2, their assertions in that order
    assert order == [("x1", False), ("x2", False)]
    assert released(x1) and released(x2)
    assert kb.exist_assertions == ["e1", "e2"]
    handler.unblock(y, kb)
    assert order == [("x1", False), ("x2", False)]
    kb.unblock_children("nobody")


# ---------------------------------------------------------------------------------------------
# Pairwise release, on blocks recorded by the pairwise tests


def chain(kb, labels):
    """a -> i1 -> ... -> in through r, i<k> at depth k with label labels[k-1]."""
    parent = kb.get_individual("a")
    inds = {}
    for k, label in enumerate(labels, start=1):
        ind = create(kb, f"i{k}", parent)
        ind.concept_list = set(label)
        kb.r_successors.setdefault("r", []).append(ind.name)
        inds[ind.name] = parent = ind
    return inds


def maps(kb):
    return kb.directly_blocked_children, kb.y_prime_individuals, kb.x_prime_individuals


@pytest.mark.parametrize(
    "node, left, freed",
    [
        # as y: i5 and i6 lose their block; nothing is left
        ("i3", ({}, {}, {}), ["i5", "i6"]),
        # as y': its y i3 and the x below it go
        ("i2", ({}, {}, {}), ["i5", "i6"]),
        # as x' of i5: i5 leaves i3's list, which keeps i6, so i3 stays under i2
        ("i4", ({"i3": ["i6"]}, {"i2": ["i3"]}, {"i5": ["i6"]}), ["i5"]),
        ("i5", ({"i3": ["i5"]}, {"i2": ["i3"]}, {"i4": ["i5"]}), ["i6"]),
        # plays no part
        ("i1", ({"i3": ["i5", "i6"]}, {"i2": ["i3"]}, {"i4": ["i5"], "i5": ["i6"]}), []),
    ],
)
def test_anywhere_pairwise_release(kb, handler, node, left, freed):
    """Every label alike: i5 and i6 are both blocked by i3 (y' = i2)."""
    kb.blocking_type, kb.blocking_dynamic = B.ANYWHERE_DOUBLE_BLOCKING, True
    inds = chain(kb, [{1}] * 6)
    for name in ("i5", "i6"):
        assert handler.is_directly_blocked(inds[name], kb) is True
    handler.unblock(inds[node], kb)
    assert maps(kb) == left
    assert [name for name in ("i5", "i6") if released(inds[name])] == freed


def test_anywhere_x_prime_release_of_a_sole_blocked_child(kb, handler):
    kb.blocking_type, kb.blocking_dynamic = B.ANYWHERE_DOUBLE_BLOCKING, True
    inds = chain(kb, [{1}] * 5)
    assert handler.is_directly_blocked(inds["i5"], kb) is True
    handler.unblock(inds["i4"], kb)
    assert maps(kb) == ({}, {}, {})
    assert released(inds["i5"])


@pytest.mark.parametrize(
    "labels, node, left",
    [
        # i5 is both y and x' of i6: the y step empties everything, the x' step does not run
        ([{1}] * 6, "i5", ({}, {}, {})),
        # i6 {2} under i5 {1} is blocked by i4 under i3; as x', i5 frees i6 but, with no y
        # recorded on i6, leaves the entries of i4 and i3
        ([{1}, {2}] * 3, "i5", ({"i4": ["i6"]}, {"i3": ["i4"]}, {})),
        ([{1}, {2}] * 3, "i3", ({}, {}, {})),
    ],
)
def test_ancestor_pairwise_release(kb, handler, labels, node, left):
    kb.blocking_type, kb.blocking_dynamic = B.DOUBLE_BLOCKING, True
    inds = chain(kb, labels)
    assert handler.is_directly_blocked(inds["i6"], kb) is True
    handler.unblock(inds[node], kb)
    assert maps(kb) == left
    assert released(inds["i6"])
