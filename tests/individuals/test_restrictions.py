"""Restrictions stored on an individual: applied to its present edges of the role and, through
add_relation, to its later ones; the not-self restriction."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.restriction.has_value_restriction import HasValueRestriction
from quorvant.vellix.restriction.restriction import Restriction
from quorvant.vellix.util import constants
from quorvant.vellix.util.constants import FuzzyLogic, VariableType

A = AtomicConcept("A")
L = "LukasiewiczSolver"


def d(x):
    return DegreeNumeric.get_degree(x)


@pytest.fixture
def handler(kbm):
    return kbm.IndividualHandler


@pytest.fixture
def world(kb, monkeypatch):
    monkeypatch.setattr(constants, "KNOWLEDGE_BASE_SEMANTICS", FuzzyLogic.LUKASIEWICZ)
    return (kb, *(kb.get_individual(name) for name in "abcd"))


def test_both_forms_are_stored_then_applied_to_present_and_later_edges(
    world, handler, solved, traces
):
    kb, a, b, c, e = world
    handler.add_restriction(a, "T", A, d(1.0), kb)  # no edge of T: stored, nothing applied
    assert [type(r) for r in a.role_restrictions["T"]] == [Restriction] and solved == []
    to_b = handler.add_relation(a, "R", b, d(0.5), kb)
    to_c = handler.add_relation(a, "R", c, d(0.5), kb)
    handler.add_relation(a, "S", b, d(0.5), kb)
    traces.clear()
    handler.add_restriction(a, "R", A, d(0.6), kb)
    taken = a.role_restrictions["R"]
    handler.add_restriction(a, "R", "o", d(0.4), kb)
    universal, has_value = a.role_restrictions["R"]
    assert taken == [universal]  # each addition stores a new list
    assert type(universal) is Restriction
    assert (universal.get_role_name(), universal.get_concept()) == ("R", A)
    assert universal.get_degree().get_numerical_value() == 0.6
    assert type(has_value) is HasValueRestriction and has_value.get_individual() == "o"
    assert solved == [(L, to_b, universal), (L, to_c, universal)] + [
        (L, to_b, has_value),
        (L, to_c, has_value),
    ]
    assert traces == [
        f"Adding universal restriction {r} to relation (a, {o}): R"
        for r in (universal, has_value)
        for o in "bc"
    ]
    solved.clear()
    later = handler.add_relation(a, "R", e, d(0.5), kb)
    assert solved == [(L, later, universal), (L, later, has_value)]


def test_same_restriction_twice_is_applied_twice(world, handler, solved):
    kb, a, b, *_ = world
    rel = handler.add_relation(a, "R", b, d(0.5), kb)
    restrict = Restriction("R", A, d(0.5))
    handler.common_part_add_restriction(a, "R", restrict, kb)
    handler.common_part_add_restriction(ind=a, role_name="R", restrict=restrict, kb=kb)
    assert a.role_restrictions["R"] == [restrict, restrict]
    assert solved == [(L, rel, restrict)] * 2


def test_restriction_is_stored_before_it_is_applied(kbm, world, handler, monkeypatch):
    kb, a, b, *_ = world

    def failing(rel, restrict, kb):
        raise RuntimeError("solver")

    monkeypatch.setattr(kbm.LukasiewiczSolver, "solve_all", staticmethod(failing))
    handler.add_relation(a, "R", b, d(0.5), kb)
    with pytest.raises(RuntimeError, match="solver"):
        handler.add_restriction(a, "R", A, d(0.5), kb)
    assert len(a.role_restrictions["R"]) == 1


def test_not_self_restriction_solves_one_loop_once(world, handler):
    kb, a, b, *_ = world
    handler.add_relation(a, "R", b, d(0.5), kb)
    handler.add_not_self_restriction(a, "R", kb)  # no loop: recorded, no equation
    assert a.not_self_roles == {"R"} and len(kb.milp.constraints) == 2
    for _ in range(2):  # two loops of S (variable degrees are never duplicates)
        v = kb.milp.get_new_variable(VariableType.SEMI_CONTINUOUS)
        handler.add_relation(a, "S", a, DegreeVariable.get_degree(v), kb)
    posted = len(kb.milp.constraints)
    handler.add_not_self_restriction(a, role="S", kb=kb)
    assert len(kb.milp.constraints) == posted + 1
    assert kb.milp.constraints[-1].type.name == "EQUAL"
    handler.add_not_self_restriction(a, "S", kb)  # already recorded: nothing
    assert len(kb.milp.constraints) == posted + 1 and a.not_self_roles == {"R", "S"}
