"""The compiled row and column builders take any Python input without harm: numbers whose
conversion runs code that changes the program, columns out of range and rows of an unknown type
are refused or read from what was given, never read past what is held."""

from types import SimpleNamespace

import pytest
from quorvant.vellix.milp import _program
from quorvant.vellix.util.constants import InequalityType, VariableType

EQ, GE, LE = InequalityType.EQUAL, InequalityType.GREATER_THAN, InequalityType.LESS_THAN


def row(names, coefficients, constant=0.0, kind=GE):
    return SimpleNamespace(names=names, coefficients=coefficients, constant=constant, type=kind)


class Emptying:
    """A coefficient whose conversion empties the program's rows and their own lists."""

    def __init__(self, rows):
        self.rows = rows

    def __float__(self):
        for r in self.rows:
            r.names.clear()
            r.coefficients.clear()
        self.rows.clear()
        return 2.0


def test_rows_read_what_was_given_when_a_number_changes_the_program():
    rows = [row(["x", "y"], [1.0, None]), row(["y"], [3.0])]
    rows[0].coefficients[1] = Emptying(rows)
    held = list(rows)
    start, index, value, lower, upper, cancelled = _program.rows(rows, {"x": 0, "y": 1}, EQ, GE, LE)
    # the first row keeps the terms it had when it was read; the second, emptied meanwhile, is
    # a row without terms (0 >= 0), which holds
    assert memoryview(start).cast("q").tolist() == [0, 2]
    assert memoryview(index).cast("i").tolist() == [0, 1]
    assert memoryview(value).cast("d").tolist() == [1.0, 2.0]
    assert held[0].names == [] and rows == []  # the conversion did run


@pytest.mark.parametrize(
    "program, message",
    [
        ({"x": -1}, "outside"),
        ({"x": 2**40}, "outside"),
        ({"x": 0, "y": 5}, "outside"),
    ],
)
def test_a_column_outside_the_program_is_refused(program, message):
    names = list(program)
    with pytest.raises(ValueError, match=message):
        _program.rows([row(names, [1.0] * len(names))], program, EQ, GE, LE)


def test_a_row_of_an_unknown_type_is_refused():
    with pytest.raises(ValueError, match="unknown type"):
        _program.rows([row(["x"], [1.0], kind="<=")], {"x": 0}, EQ, GE, LE)


class Shrinking:
    """A variable whose type, once read, empties the list of variables."""

    def __init__(self, variables):
        self.variables = variables
        self.name, self.lower, self.upper = "v", 0.0, 5.0

    @property
    def type(self):
        self.variables.clear()
        return VariableType.CONTINUOUS


def test_columns_read_what_was_given_when_a_variable_changes_the_list():
    variables = []
    variables += [Shrinking(variables), SimpleNamespace(name="w", type=VariableType.BINARY)]
    lower, upper, integral = _program.columns(
        variables,
        {},
        set(),
        set(),
        False,
        VariableType.BINARY,
        VariableType.SEMI_CONTINUOUS,
        VariableType.INTEGER,
    )
    assert memoryview(lower).cast("d").tolist() == [0.0, 0.0]
    assert memoryview(upper).cast("d").tolist() == [5.0, 1.0]
    assert memoryview(integral).cast("i").tolist() == [0, 1]
