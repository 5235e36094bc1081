"""A coefficient times a variable."""

from __future__ import annotations

from typing import TYPE_CHECKING

if TYPE_CHECKING:
    from quorvant.vellix.milp.variable import Variable


class Term:
    """``coefficient * variable``."""

    def __init__(self, coefficient: float, variable: Variable) -> None:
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
