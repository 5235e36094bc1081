"""The program store takes any Python input without harm: numbers whose conversion runs code
that changes the program, names it does not hold, row types it does not know and crisp sets
whose membership test changes the program are refused or read from what was given, never read
past what is held."""

import math

import pytest
from quorvant.vellix.milp import _program
from quorvant.vellix.milp.milp_helper import MILPHelper
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.util.constants import InequalityType, VariableType

EQ, GE, LE = InequalityType.EQUAL, InequalityType.GREATER_THAN, InequalityType.LESS_THAN
SEMI = VariableType.SEMI_CONTINUOUS


def store_with(*names):
    store = _program.Store()
    for name in names:
        store.make(name, SEMI)
    return store


class Emptying:
    """A coefficient whose conversion removes the program's rows and empties the caller's lists."""

    def __init__(self, store, *lists):
        self.store, self.lists = store, lists

    def __float__(self):
        del self.store.rows()[:]
        for items in self.lists:
            items.clear()
        return 2.0


def test_a_row_is_posted_as_given_when_a_number_changes_the_program():
    store = store_with("x", "y")
    store.post(0.0, ["y"], [3.0], GE)
    names, coefficients = ["x", "y"], [1.0, None]
    coefficients[1] = Emptying(store, names, coefficients)
    store.post(-1.0, names, coefficients, EQ)
    rows = store.rows()
    assert len(rows) == 1 and names == []  # the conversion did run
    assert (rows[0].constant, rows[0].names, rows[0].coefficients, rows[0].type) == (
        -1.0,
        ("x", "y"),
        (1.0, 2.0),
        EQ,
    )


@pytest.mark.parametrize(
    "names, coefficients, kind, error",
    [
        (["z"], [1.0], GE, KeyError),  # a name the program does not hold
        (["x"], [1.0], "<=", TypeError),  # no row type
        (["x", "y"], [1.0], GE, ValueError),  # fewer coefficients than terms
        (["x"], ["1.0"], GE, TypeError),  # no number
        ([object()], [1.0], GE, TypeError),  # neither a name nor a variable
    ],
)
def test_a_row_the_program_cannot_hold_is_refused_and_nothing_is_posted(
    names, coefficients, kind, error
):
    store = store_with("x", "y")
    with pytest.raises(error):
        store.post(0.0, names, coefficients, kind)
    assert len(store.rows()) == 0


def test_a_nan_in_a_row_is_refused_when_the_model_is_built():
    h = MILPHelper()
    x = h.get_new_variable(SEMI)
    h._post(0.0, [x.name], [math.nan], GE)
    with pytest.raises(ValueError, match="NaN or infinite"):
        h.optimize(None)


def test_a_variable_of_another_program_is_taken_in_as_a_copy_under_its_name():
    other = MILPHelper()
    v = other.get_new_variable(VariableType.INTEGER)
    v.lower, v.upper = 2.0, 5.0
    h = MILPHelper()
    h._store.post(0.0, [v], [1.0], GE)
    own = h.variables[v.name]
    assert own is not v and (own.type, own.lower, own.upper) == (VariableType.INTEGER, 2.0, 5.0)
    assert other.variables[v.name] is v and h.unkeyed == {v.name}


class Meddling(set):
    """A crisp set whose membership test posts rows and makes variables in the program."""

    def __init__(self, helper):
        super().__init__({"A"})
        self.helper = helper

    def __contains__(self, item):
        for _ in range(50):
            self.helper.get_new_variable(SEMI)
        return super().__contains__(item)


def test_a_crisp_set_that_changes_the_program_while_columns_are_read_is_refused():
    h = MILPHelper()
    h.get_new_variable(SEMI)
    h.add_crisp_concept("A")
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.individual.individual import Individual

    h.get_variable(Individual("a"), AtomicConcept("A"))
    h.crisp_concepts = Meddling(h)
    with pytest.raises(RuntimeError, match="changed"):
        h.optimize(None)


def test_the_rows_view_removes_rows_and_compares_by_what_they_say():
    h = MILPHelper()
    x, y = h.get_new_variable(SEMI), h.get_new_variable(SEMI)
    for k in range(4):
        h._post(float(k), [x.name, y.name], [1.0, -1.0], LE)
    rows = h.constraints
    assert rows[-1].constant == 3.0 and [r.constant for r in rows[1:3]] == [1.0, 2.0]
    assert rows.pop().constant == 3.0 and len(rows) == 3
    del rows[0]
    assert [r.constant for r in rows] == [1.0, 2.0]
    assert rows == list(h.constraints) and rows != []
    with pytest.raises(IndexError):
        rows[5]
    with pytest.raises(TypeError):
        rows[0] = rows[1]
    del rows[:]
    assert h.constraints == []


def test_a_variable_of_a_program_keeps_its_name_and_its_identity():
    h = MILPHelper()
    x = h.get_new_variable(SEMI)
    assert h.variables[x.name] is x and isinstance(x, Variable)
    with pytest.raises(AttributeError):
        x.name = "other"
    free = Variable("free", SEMI)
    free.name = "renamed"
    assert str(free) == "renamed"
