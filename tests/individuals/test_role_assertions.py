"""Role assertions: storage and duplicates, the bounds of the edge variable, the role axioms of a
loaded knowledge base, and the restrictions and not-self rule that reach a new edge."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.self_concept import SelfConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.relation import Relation
from quorvant.vellix.restriction.has_value_restriction import HasValueRestriction
from quorvant.vellix.restriction.restriction import Restriction
from quorvant.vellix.util import constants
from quorvant.vellix.util.constants import FuzzyLogic, VariableType

A = AtomicConcept("A")


def d(x):
    return DegreeNumeric.get_degree(x)


def rows(kb):
    """The posted constraints as (constant, variable names, coefficients, relation)."""
    return [(c.constant, c.names, c.coefficients, c.type.name) for c in kb.milp.constraints]


def minimum(kb, objective):
    solution = kb.milp.optimize(objective)
    assert solution.is_consistent_kb()
    return solution.get_solution()


@pytest.fixture
def handler(kbm):
    return kbm.IndividualHandler


@pytest.fixture
def world(kb):
    return (kb, *(kb.get_individual(name) for name in "abc"))


def test_new_edge_is_stored_counted_and_bounded(world, handler, traces):
    kb, a, b, _ = world
    rel = handler.add_relation(a, "R", b, d(0.5), kb)
    assert a.role_relations == {"R": [rel]} and kb.num_relations == 1
    assert (rel.get_role_name(), rel.get_subject_individual(), rel.get_object_individual()) == (
        "R",
        a,
        b,
    )
    x = kb.milp.get_variable(a, b, "R")
    b_is_b = kb.milp.get_nominal_variable("b")
    assert rows(kb) == [
        (-0.5, (x.name,), (1.0,), "GREATER_THAN"),
        (0.0, (b_is_b.name, x.name), (1.0, -1.0), "GREATER_THAN"),
    ]
    assert traces == ["Adding (a, b): R"]
    # x >= 0.5 and x <= x(b is b), nothing else on x: its least value is 0.5
    assert minimum(kb, x) == pytest.approx(0.5)


@pytest.mark.parametrize(
    "second, replaced, least",
    [
        (0.5, False, 0.5),  # equal: ignored
        (0.3, False, 0.5),  # lower: ignored, the bound 0.5 stays
        (0.8, True, 0.8),  # higher: takes the old one's place, and x >= 0.8 now holds
    ],
)
def test_numeric_duplicate(world, handler, traces, second, replaced, least):
    kb, a, b, c = world
    to_c = handler.add_relation(a, "R", c, d(0.9), kb)
    first = handler.add_relation(a, "R", b, d(0.5), kb)
    posted = len(kb.milp.constraints)
    traces.clear()
    again = handler.add_relation(a, "R", b, d(second), kb)
    assert again is not first and again.get_degree().get_numerical_value() == second
    assert a.role_relations["R"] == [to_c, again if replaced else first]
    assert kb.num_relations == 2
    assert traces == ["Relation a, b through role R has already been processed hence ignored"]
    assert len(kb.milp.constraints) == posted + replaced
    assert minimum(kb, kb.milp.get_variable(a, b, "R")) == pytest.approx(least)


def test_variable_degrees_are_never_duplicates(world, handler):
    kb, a, b, _ = world
    v = kb.milp.get_new_variable(VariableType.SEMI_CONTINUOUS)
    first = handler.add_relation(a, "R", b, DegreeVariable.get_degree(v), kb)
    second = handler.add_relation(a, "R", b, DegreeVariable.get_degree(v), kb)
    # the numeric ones skip the stored variable degrees: 0.4 is new, 0.3 its lower duplicate,
    # 0.6 its higher one, which takes its place
    handler.add_relation(a, "R", b, d(0.4), kb)
    handler.add_relation(a, "R", b, d(0.3), kb)
    higher = handler.add_relation(a, "R", b, d(0.6), kb)
    assert a.role_relations["R"] == [first, second, higher]
    assert kb.num_relations == 3 and len(kb.milp.constraints) == 3 * 2 + 1
    # x >= v (v free in [0, 1]), x >= 0.4 and x >= 0.6: the least x is 0.6
    assert minimum(kb, kb.milp.get_variable(a, b, "R")) == pytest.approx(0.6)


def test_degree_that_is_the_edge_variable_bounds_nothing_by_itself(world, handler):
    kb, a, b, _ = world
    x = kb.milp.get_variable(a, b, "R")
    handler.add_relation(a, "R", b, DegreeVariable.get_degree(x), kb)
    b_is_b = kb.milp.get_nominal_variable("b")
    assert rows(kb) == [(0.0, (b_is_b.name, x.name), (1.0, -1.0), "GREATER_THAN")]


def test_role_axioms_once_loaded(kbm, handler):
    calls = []

    class Recording(kbm.KnowledgeBase):
        def rule_domain_lazy_unfolding(self, domain_role, rel):
            calls.append(("domain", domain_role, rel))

        def rule_range_lazy_unfolding(self, range_role, rel):
            calls.append(("range", range_role, rel))

    kb = Recording()
    a, b, c = (kb.get_individual(name) for name in "abc")
    kb.domain_restrictions = {"S": {A}, "R": {A}}
    kb.range_restrictions = {"T": {A}}
    kb.inverse_roles = {"R": ["Ri", "Rj"]}
    handler.add_relation(a, "R", b, d(0.7), kb)
    assert calls == [] and len(kb.milp.constraints) == 2
    kb.KB_LOADED = True
    rel = handler.add_relation(a, "R", c, d(0.7), kb)
    assert calls == [("domain", "S", rel), ("domain", "R", rel), ("range", "T", rel)]
    x, xi, xj = (kb.milp.get_variable(*key) for key in [(a, c, "R"), (c, a, "Ri"), (c, a, "Rj")])
    assert rows(kb)[4:] == [
        (0.0, (x.name, xi.name), (1.0, -1.0), "EQUAL"),
        (0.0, (x.name, xj.name), (1.0, -1.0), "EQUAL"),
    ]
    # x(a,c:R) >= 0.7 and each inverse edge equals it
    assert minimum(kb, xj) == pytest.approx(0.7)


def test_stored_restrictions_reach_a_new_edge(world, handler, solved, monkeypatch):
    kb, a, b, _ = world
    monkeypatch.setattr(constants, "KNOWLEDGE_BASE_SEMANTICS", FuzzyLogic.ZADEH)
    universal, has_value = Restriction("R", A, d(0.5)), HasValueRestriction("R", "o", d(0.5))
    a.role_restrictions = {"R": [universal, has_value], "S": [Restriction("S", A, d(1.0))]}
    rel = handler.add_relation(a, "R", b, d(0.5), kb)
    assert solved == [("ZadehSolver", rel, universal), ("ZadehSolver", rel, has_value)]


@pytest.mark.parametrize(
    "logic, solver",
    [
        (FuzzyLogic.LUKASIEWICZ, "LukasiewiczSolver"),
        (FuzzyLogic.ZADEH, "ZadehSolver"),
        (FuzzyLogic.CLASSICAL, "ClassicalSolver"),
        (None, None),
    ],
)
def test_restriction_goes_to_the_solver_of_the_logic(
    world, handler, solved, monkeypatch, logic, solver
):
    kb, a, b, _ = world
    monkeypatch.setattr(constants, "KNOWLEDGE_BASE_SEMANTICS", logic)
    rel, restrict = Relation("R", a, b, d(1.0)), Restriction("R", A, d(0.5))
    handler.solve_relation_restriction(rel, restrict, kb)
    solving = [(solver, rel, restrict)] if solver else []
    assert solved == solving
    solved.clear()
    kb.blocking_dynamic = True  # the filler is unblocked whatever the logic
    handler.solve_relation_restriction(rel=rel, restrict=restrict, kb=kb)
    assert solved == [*solving, ("unblock", b)]


def test_self_loop_of_a_not_self_role(world, handler):
    kb, a, b, _ = world
    a.not_self_roles.add("R")
    handler.add_relation(a, "S", a, d(0.7), kb)  # another role
    handler.add_relation(a, "R", b, d(0.7), kb)  # no loop
    assert len(kb.milp.constraints) == 4
    handler.add_relation(a, "R", a, d(0.7), kb)
    x, y = kb.milp.get_variable(a, a, "R"), kb.milp.get_variable(a, -SelfConcept("R"))
    assert len(kb.milp.constraints) == 7
    assert rows(kb)[-1] == (1.0, (x.name, y.name), (-1.0, -1.0), "EQUAL")
    # x(a,a:R) >= 0.7 and x + y = 1: a is not R-related to itself to at most 0.3
    assert -minimum(kb, Expression(Term(-1.0, y))) == pytest.approx(0.3)
