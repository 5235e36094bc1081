"""A posted constraint: ``expression <type> 0``."""

from __future__ import annotations

from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.util.constants import InequalityType

_SYMBOLS = {
    InequalityType.EQUAL: "=",
    InequalityType.GREATER_THAN: ">=",
    InequalityType.LESS_THAN: "<=",
}


class Inequation:
    """A snapshot of a constraint; later changes to the caller's expression do not reach it."""

    def __init__(self, expression: Expression, type: InequalityType) -> None:
        self.expression = Expression(expression)
        self.type = type

    def get_expression(self) -> Expression:
        return self.expression

    def get_type(self) -> InequalityType:
        return self.type

    def __str__(self) -> str:
        return f"{self.expression} {_SYMBOLS[self.type]} 0"
