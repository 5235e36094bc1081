"""Propagation of role assertions to parent roles, checked through the program's optimum."""

import pytest
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.constants import FuzzyLogic, InequalityType, VariableType


def bounds(kb, variable):
    """The least and greatest value the program allows the variable."""
    low = kb.milp.optimize(Expression(0.0, Term(1.0, variable))).get_solution()
    high = -kb.milp.optimize(Expression(0.0, Term(-1.0, variable))).get_solution()
    return low, high


def child_edge(kb, degree):
    a, b = kb.get_individual("a"), kb.get_individual("b")
    return a, kb.add_relation(a, "r", b, degree)


@pytest.fixture
def r_in_s(kb):
    kb.role_implies("r", "s", 0.6)
    kb.create_roles_with_all_parents()
    return kb


@pytest.mark.parametrize(
    "logic, child, parent",
    [
        # Lukasiewicz: max(0, 0.6 + 0.7 - 1) = 0.3; below the inclusion's reach it is 0
        (FuzzyLogic.LUKASIEWICZ, 0.7, 0.3),
        (FuzzyLogic.LUKASIEWICZ, 0.2, 0.0),
        # any other logic copies the child's degree, whatever the inclusion degree
        (FuzzyLogic.ZADEH, 0.7, 0.7),
    ],
)
def test_numeric_degree(r_in_s, edges, logic, child, parent):
    kb = r_in_s
    kb.set_logic(logic)
    a, rel = child_edge(kb, DegreeNumeric.get_degree(child))
    kb.solve_role_inclusion_axioms(a, rel)
    copy = edges[-1]
    assert (
        copy.get_role_name() == "s" and copy.get_object_individual() is rel.get_object_individual()
    )
    assert copy.get_degree().get_numerical_value() == pytest.approx(parent)
    if logic == FuzzyLogic.ZADEH:
        assert copy.get_degree() is rel.get_degree()


@pytest.mark.parametrize("child, parent", [(0.8, 0.4), (0.3, 0.0), (1.0, 0.6)])
def test_variable_degree_under_lukasiewicz(r_in_s, edges, child, parent):
    kb = r_in_s
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    x = kb.milp.get_new_variable(VariableType.SEMI_CONTINUOUS)
    kb.milp.add_new_constraint(Expression(-child, Term(1.0, x)), InequalityType.EQUAL)
    a, rel = child_edge(kb, DegreeVariable.get_degree(x))
    kb.solve_role_inclusion_axioms(a, rel)
    new_l = edges[-1].get_degree().get_variable()
    # max(0, 0.6 + child - 1), exactly
    assert bounds(kb, new_l) == pytest.approx((parent, parent))
    assert (kb.old_01_variables, kb.old_binary_variables) == (2, 1)


def test_negative_composed_degree_does_not_force_child_edges(kb, edges):
    # 0.5 then 0.25 composes to -0.25; stored as such, encoded as 0
    kb.role_implies("r", "s", 0.5)
    kb.role_implies("s", "t", 0.25)
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    x = kb.milp.get_new_variable(VariableType.SEMI_CONTINUOUS)
    a = kb.get_individual("a")
    kb.add_relation(a, "r", kb.get_individual("b"), DegreeVariable.get_degree(x))
    kb.solve_role_inclusion_axioms()
    assert kb.get_inclusion_degree("r", "t") == pytest.approx(-0.25)
    # the child edge may still be anywhere in [0, 1]
    assert bounds(kb, x) == pytest.approx((0.0, 1.0))


def test_whole_abox_propagation(kb, edges):
    kb.role_implies("r", "s")
    kb.role_implies("s", "t")
    kb.set_logic(FuzzyLogic.ZADEH)
    a, b, c = (kb.get_individual(name) for name in "abc")
    kb.add_relation(a, "r", b, DegreeNumeric.get_degree(0.5))
    kb.add_relation(a, "s", c, DegreeNumeric.get_degree(0.5))
    kb.get_individual("d")  # no relations: walks the roles left by a, adds nothing
    edges.clear()
    kb.solve_role_inclusion_axioms()
    # r (to b) goes to both ancestors; then the s list, which now holds the copy to b too,
    # goes to t, so the edge to b reaches t twice
    assert [(r.get_role_name(), str(r.get_object_individual())) for r in edges] == [
        ("s", "b"),
        ("t", "b"),
        ("t", "c"),
        ("t", "b"),
    ]
    assert list(kb.temp_relations_list) == ["r", "s"]
