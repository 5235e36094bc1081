"""A constant degree."""

from __future__ import annotations

from quorvant.vellix.degree.degree import Degree
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.util import constants
from quorvant.vellix.util.util import finite


class DegreeNumeric(Degree):
    """A degree given by a number; its text is the float's text."""

    def __init__(self, value: float) -> None:
        if not isinstance(value, constants.NUMBER):
            raise TypeError(f"a numeric degree needs a number, got {value!r}")
        # checked as converted: a float subclass's own conversion may give a NaN
        self.value = finite(float(value), "a numeric degree")

    @staticmethod
    def get_degree(value: float) -> DegreeNumeric:
        """A new degree object on every call: callers may hold one per loop."""
        return DegreeNumeric(value)

    @staticmethod
    def get_one() -> DegreeNumeric:
        return DegreeNumeric(1.0)

    def is_numeric(self) -> bool:
        return True

    def is_number_zero(self) -> bool:
        return self.value == 0

    def get_numerical_value(self) -> float:
        return self.value

    def to_expression(self) -> Expression:
        return Expression(self.value)

    def __str__(self) -> str:
        return repr(self.value)

    def __repr__(self) -> str:
        return f"DegreeNumeric({self.value!r})"
