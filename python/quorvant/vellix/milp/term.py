"""A coefficient times a variable."""

from __future__ import annotations

from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.util import constants


class Term:
    """``coefficient * variable``."""

    def __init__(self, coefficient: float, variable: Variable) -> None:
        if not isinstance(coefficient, constants.NUMBER):
            raise TypeError(f"a term's coefficient must be a number, got {coefficient!r}")
        if not isinstance(variable, Variable):
            raise TypeError(f"a term's variable must be a Variable, got {variable!r}")
        self.coefficient = coefficient
        self.variable = variable

    def get_coeff(self) -> float:
        return self.coefficient

    def get_var(self) -> Variable:
        return self.variable

    def __str__(self) -> str:
        return f"{self.coefficient}*{self.variable}"

    def __repr__(self) -> str:
        return f"Term({self.coefficient!r}, {self.variable!r})"
