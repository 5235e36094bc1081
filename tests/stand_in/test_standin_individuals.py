"""Named and created individuals: depth, creation order, blocking state, representatives,
clone and prune."""

import pickle

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concrete.fuzzy_number.triangular_fuzzy_number import (
    TriangularFuzzyNumber,
)
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.individual.representative_individual import RepresentativeIndividual
from quorvant.vellix.relation import Relation
from quorvant.vellix.restriction.restriction import Restriction
from quorvant.vellix.util.constants import (
    CreatedIndividualBlockingType as Blocking,
)
from quorvant.vellix.util.constants import (
    RepresentativeIndividualType as Rep,
)
from sortedcontainers import SortedSet

A, B = AtomicConcept("A"), AtomicConcept("B")


def d(x: float) -> DegreeNumeric:
    return DegreeNumeric.get_degree(x)


def link(subject: Individual, role: str, obj: Individual) -> Relation:
    """Store the edge the way the knowledge base does: appended under the role."""
    rel = Relation(role, subject, obj, d(1.0))
    subject.role_relations.setdefault(role, []).append(rel)
    return rel


@pytest.fixture
def tree():
    """a (named) -r-> i1 -r-> i2 -r-> i3, plus i1 -r-> o (named)."""
    a = Individual("a")
    i1 = CreatedIndividual("i1", a, "r")
    i2 = CreatedIndividual("i2", i1, "r")
    i3 = CreatedIndividual("i3", i2, "r")
    o = Individual("o")
    link(a, "r", i1)
    link(i1, "r", i2)
    link(i2, "r", i3)
    link(i1, "r", o)
    return a, i1, i2, i3, o


def test_depth_counts_created_ancestors_only(tree):
    a, i1, i2, i3, _ = tree
    # depth 1 below a named individual or without a parent, then one more per created level
    assert [i1.get_depth(), i2.get_depth(), i3.depth] == [1, 2, 3]
    assert CreatedIndividual("i9", None, None).depth == 1
    assert a.depth == 0 and a.get_parent() is None and i2.get_parent() is i1


def test_sorted_sets_follow_creation_numbers():
    inds = [CreatedIndividual(n, None, None) for n in ("i12", "i3", "i7")]
    assert [i.get_integer_id() for i in inds] == [12, 3, 7]
    s = SortedSet(inds)
    # numeric order of the creation numbers, not text order ("i12" < "i3" as text)
    assert [str(i) for i in s] == ["i3", "i7", "i12"]
    # removal must find each object again: order and identity agree
    for ind in inds:
        s.remove(ind)
    assert len(s) == 0


def test_names_without_a_number_get_distinct_stable_ids():
    x, y = CreatedIndividual("x", None, None), CreatedIndividual("y", None, None)
    assert x.get_integer_id() != y.get_integer_id()
    assert x.get_integer_id() == x.get_integer_id()
    assert x.clone().get_integer_id() == x.get_integer_id()
    s = SortedSet([y, x, CreatedIndividual("i5", None, None)])
    s.remove(x)
    assert x not in s and y in s and len(s) == 2


def test_new_created_individual_is_undecided_and_blockable():
    i1 = CreatedIndividual("i1", Individual("a"), "r")
    assert i1.directly_blocked == i1.indirectly_blocked == Blocking.UNCHECKED
    assert i1.blocking_ancestor is None and i1.blocking_ancestor_y is None
    assert i1.blocking_ancestor_y_prime is None
    assert i1.concept_list == set() and i1.representatives == []
    assert not i1.is_concrete()
    assert i1.is_blockable() is True
    assert Individual("a").is_blockable() is False


def test_concrete_created_individual_stays_blockable():
    # The registry lists as named exactly the individuals that are not blockable, so a
    # concrete value must keep answering True or it would be counted as a named one.
    b = CreatedIndividual("i2", None, None)
    b.set_concrete_individual()
    assert b.is_concrete() and b.is_blockable() is True


def test_mark_indirectly_blocked_marks_created_descendants_only(tree):
    a, i1, i2, i3, o = tree
    stranger = CreatedIndividual("i8", a, "r")  # an object of i1 whose parent is a
    link(i1, "s", stranger)
    o_state = dict(vars(o))
    i1.mark_indirectly_blocked()
    for ind in (i2, i3):
        assert ind.indirectly_blocked == Blocking.BLOCKED
        assert ind.blocking_ancestor == "i1"
    for ind in (i1, stranger):
        assert ind.indirectly_blocked == Blocking.UNCHECKED
        assert ind.blocking_ancestor is None
    assert vars(o) == o_state


def test_intersection_is_a_new_set(tree):
    _, i1, i2, i3, _ = tree
    s1, s2 = SortedSet([i1, i2]), SortedSet([i2, i3])
    result = i1.individual_set_intersection_of(s1, s2)
    assert list(result) == [i2]
    result.pop()
    assert list(s1) == [i1, i2] and list(s2) == [i2, i3]


@pytest.mark.parametrize(
    ("kind", "feature", "number_name", "found"),
    [
        (Rep.GREATER_EQUAL, "f", "t", True),  # an equal number, but another object
        (Rep.GREATER_EQUAL, "g", "t", False),
        (Rep.LESS_EQUAL, "f", "t", False),
        (Rep.GREATER_EQUAL, "f", "u", False),  # a fuzzy number's text is its name
    ],
)
def test_representative_lookup(kind, feature, number_name, found):
    i1, i5 = CreatedIndividual("i1", None, None), CreatedIndividual("i5", None, None)
    t = TriangularFuzzyNumber("t", 1.0, 2.0, 3.0)
    i1.representatives.append(RepresentativeIndividual(Rep.GREATER_EQUAL, "f", t, i5))
    asked = TriangularFuzzyNumber(number_name, 1.0, 2.0, 3.0)
    assert i1.get_representative_if_exists(kind, feature, asked) is (i5 if found else None)
    # a named individual found under a created one's name answers the same lookup
    assert Individual("a").get_representative_if_exists(kind, feature, asked) is None


@pytest.mark.parametrize("make", [lambda a: a, lambda a: CreatedIndividual("i2", a, "r")])
def test_clone_shares_elements_but_not_containers(make):
    ind = make(Individual("a"))
    rel = link(ind, "r", Individual("b"))
    ind.role_restrictions["r"] = [Restriction("r", A, d(0.5))]
    ind.add_concrete_restriction("f", "negated value assertion")
    ind.not_self_roles.add("r")
    ind.add_concept(A)
    ind.nominal_list.append("a")
    ind.concept_list.add(3)

    copy = ind.clone()
    assert type(copy) is type(ind) and copy is not ind and copy.name == ind.name
    assert copy.role_relations == ind.role_relations
    assert copy.role_relations is not ind.role_relations
    assert copy.role_relations["r"][0] is rel
    assert copy.depth == ind.depth and copy.get_parent() is ind.get_parent()

    copy.role_relations["r"].append(rel)
    copy.role_restrictions["r"].clear()
    copy.concrete_role_restrictions["f"].clear()
    copy.not_self_roles.clear()
    copy.add_concept(B)
    copy.nominal_list.clear()
    copy.concept_list.clear()
    assert ind.role_relations["r"] == [rel] and len(ind.role_restrictions["r"]) == 1
    assert ind.concrete_role_restrictions["f"] == ["negated value assertion"]
    assert ind.not_self_roles == {"r"} and ind.get_concepts() == [A]
    assert ind.nominal_list == ["a"] and ind.concept_list == {3}


STORED_ORDER = [
    "name",
    "role_relations",
    "role_restrictions",
    "not_self_roles",
    "concrete_role_restrictions",
    "label",
    "nominal_list",
    "representatives",
    "depth",
    "concept_list",
]


@pytest.mark.parametrize(
    "make", [lambda: Individual("a"), lambda: CreatedIndividual("i1", None, None)]
)
def test_containers_made_when_first_read_are_each_individuals_own_and_stored_as_before(make):
    first, second = make(), make()
    first.not_self_roles.add("r")
    first.concrete_role_restrictions.setdefault("f", []).append("x")
    assert second.not_self_roles == set() and second.concrete_role_restrictions == {}
    copy = second.clone()
    copy.nominal_list.append("o")
    copy.concept_list.add(3)
    assert second.nominal_list == [] and second.concept_list == set()

    # never read or not, every attribute is stored, in the order an individual always had
    state = make().__reduce_ex__(4)[2]
    assert list(state)[: len(STORED_ORDER)] == STORED_ORDER
    assert state["not_self_roles"] == set() and state["representatives"] == []
    back = pickle.loads(pickle.dumps(first))
    assert list(vars(back))[: len(STORED_ORDER)] == STORED_ORDER
    assert back.not_self_roles == {"r"} and back.concrete_role_restrictions == {"f": ["x"]}


def test_clone_of_created_individual_keeps_tree_and_blocking_state(tree):
    _, i1, i2, _, _ = tree
    i2.directly_blocked = Blocking.BLOCKED
    i2.blocking_ancestor = "i1"
    copy = i2.clone()
    assert copy.parent is i1 and copy.depth == 2 and copy.role_name == "r"
    assert copy.directly_blocked == Blocking.BLOCKED and copy.blocking_ancestor == "i1"
    assert copy.get_integer_id() == 2


def test_prune_empties_edges_of_the_merged_individual_only():
    b = Individual("b")
    link(b, "r", Individual("c"))
    b.role_restrictions["r"] = [Restriction("r", A, d(0.5))]
    b.add_concrete_restriction("f", "x")
    kept = b.clone()
    b.prune()
    assert b.role_relations == {} and b.role_restrictions == {}
    assert b.concrete_role_restrictions == {"f": ["x"]} and str(b) == "b"
    assert len(kept.role_relations["r"]) == 1 and len(kept.role_restrictions["r"]) == 1


def test_label_and_concrete_restrictions_keep_first_recorded_order():
    a = Individual("a")
    for c in (B, A, AtomicConcept("B")):  # the second B has B's text: no duplicate
        a.add_concept(c)
    assert a.get_concepts() == [B, A] and a.get_concepts()[0] is B
    for f, x in (("g", 1), ("f", 2), ("g", 3)):
        a.add_concrete_restriction(f, x)
    assert list(a.concrete_role_restrictions.items()) == [("g", [1, 3]), ("f", [2])]
    assert a.get_nominal_list() == []
