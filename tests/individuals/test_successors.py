"""Created individuals: the successors of each role in creation order, and one representative
per kind, feature and fuzzy number of a filler."""

import pytest
from quorvant.vellix.concept.concrete.fuzzy_number.triangular_fuzzy_number import (
    TriangularFuzzyNumber,
)
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.util.constants import RepresentativeIndividualType

GE = RepresentativeIndividualType.GREATER_EQUAL


@pytest.fixture
def handler(kbm):
    return kbm.CreatedIndividualHandler


def test_role_successors_in_creation_order(kb, handler, traces):
    handler.update_role_successors("i1", None, kb)
    assert kb.r_successors == {} and traces == []
    handler.update_role_successors("i3", "R", kb)
    taken = kb.r_successors["R"]
    handler.update_role_successors(name="i5", role_name="R", kb=kb)
    handler.update_role_successors("i6", "", kb)
    assert kb.r_successors == {"R": ["i3", "i5"], "": ["i6"]}
    assert taken == ["i3"]  # a new list replaces the old one
    assert traces[2:4] == ["Update list of role-successors", "R-successor list -> R : ['i3', 'i5']"]


def test_a_list_shared_with_a_clone_is_never_extended(kb, handler):
    handler.update_role_successors("i1", "R", kb)
    copy = kb.clone()
    for name in ("i2", "i3"):
        handler.update_role_successors(name, "R", copy)
    handler.update_role_successors("i4", "R", kb)
    assert kb.r_successors == {"R": ["i1", "i4"]}
    assert copy.r_successors == {"R": ["i1", "i2", "i3"]}


@pytest.fixture
def recording(kbm):
    """Concrete individuals made as the driver makes them, named i1, i2, ..."""
    made = []

    class Recording(kbm.KnowledgeBase):
        def get_new_concrete_individual(self, parent, f_name):
            made.append((parent, f_name))
            ind = CreatedIndividual(f"i{len(made)}", parent, f_name)
            ind.set_concrete_individual()
            return ind

    return Recording(), made


def test_one_representative_per_kind_feature_and_fuzzy_number(recording, handler):
    kb, made = recording
    b, c = (CreatedIndividual(name, None, "f") for name in ("b", "c"))
    n = TriangularFuzzyNumber("n", 1.0, 2.0, 3.0)
    first = handler.get_representative(b, GE, "f", n, kb)
    again = handler.get_representative(b, GE, "f", TriangularFuzzyNumber("n", 1.0, 2.0, 3.0), kb)
    other = handler.get_representative(current_individual=c, type=GE, f_name="f", f=n, kb=kb)
    wider = handler.get_representative(b, GE, "f", TriangularFuzzyNumber("m", 0.0, 2.0, 4.0), kb)
    assert again is first and len({id(first), id(other), id(wider)}) == 3
    assert made == [(None, None)] * 3  # no parent and no feature: no role successor
    assert [
        (r.get_type(), r.get_feature_name(), r.get_individual()) for r in b.representatives
    ] == [
        (GE, "f", first),
        (GE, "f", wider),
    ]
    assert b.representatives[0].get_fuzzy_number() is n
    assert [r.get_individual() for r in c.representatives] == [other]
