"""A constant degree."""

from __future__ import annotations

from quorvant.vellix.degree.degree import Degree
from quorvant.vellix.milp.expression import Expression


class DegreeNumeric(Degree):
    """A degree given by a number."""

    def __init__(self, value: float) -> None:
        self.value = float(value)

    @staticmethod
    def get_degree(value: float) -> DegreeNumeric:
        """A new degree object on every call."""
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
