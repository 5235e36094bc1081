"""A degree given by a linear expression."""

from __future__ import annotations

from quorvant.vellix.degree.degree import Degree
from quorvant.vellix.milp.expression import Expression


class DegreeExpression(Degree):
    """A degree whose value is that of a linear expression; its text is the expression's."""

    def __init__(self, expression: Expression) -> None:
        if not isinstance(expression, Expression):
            raise TypeError(f"an expression degree needs an Expression, got {expression!r}")
        self.expression = expression

    def get_expression(self) -> Expression:
        return self.expression

    def to_expression(self) -> Expression:
        return Expression(self.expression)

    def __str__(self) -> str:
        return str(self.expression)

    def __repr__(self) -> str:
        return f"DegreeExpression({self.expression!r})"
