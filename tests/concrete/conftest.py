import pytest
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.constants import InequalityType


@pytest.fixture
def pin():
    """pin(milp, var, value): var = value."""

    def fix(milp, var, value):
        milp.add_new_constraint(Expression(Term(1.0, var)), InequalityType.EQUAL, value)

    return fix


@pytest.fixture
def span():
    """span(milp, var): the least and the greatest value of var over the program; None when
    the program has no solution."""

    def bounds(milp, var):
        low = milp.optimize(Expression(Term(1.0, var)))
        if not low.is_consistent_kb():
            return None
        high = milp.optimize(Expression(Term(-1.0, var)))
        return round(low.get_solution(), 6) + 0.0, round(-high.get_solution(), 6) + 0.0

    return bounds


@pytest.fixture
def v(kb):
    return kb.get_individual("v")
