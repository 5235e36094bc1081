"""A degree given by a program variable."""

from __future__ import annotations

from quorvant.vellix.degree.degree import Degree
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.milp.variable import Variable


class DegreeVariable(Degree):
    """A degree whose value is that of a variable; its text is the variable's name, so a
    degree and the variable it stands for compare equal by text."""

    def __init__(self, variable: Variable) -> None:
        if not isinstance(variable, Variable):
            raise TypeError(f"a variable degree needs a Variable, got {variable!r}")
        self.variable = variable

    @staticmethod
    def get_degree(variable: Variable) -> DegreeVariable:
        return DegreeVariable(variable)

    def get_variable(self) -> Variable:
        return self.variable

    def to_expression(self) -> Expression:
        return Expression(Term(1.0, self.variable))

    def __str__(self) -> str:
        return str(self.variable)

    def __repr__(self) -> str:
        return f"DegreeVariable({self.variable!r})"
