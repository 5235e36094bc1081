"""Program variables."""

from __future__ import annotations

import math

from quorvant.vellix.util import constants
from quorvant.vellix.util.constants import VariableType


def _default_bounds(type: VariableType) -> tuple[float, float]:
    if type in (VariableType.BINARY, VariableType.SEMI_CONTINUOUS):
        return 0.0, 1.0
    return -math.inf, math.inf


class Variable:
    """A variable of the mixed-integer program, identified by its name.

    ``VARIABLE_NUMBER`` is the process-wide counter from which the MILP helper numbers the
    variables it creates; a variable's own constructor never touches it.
    """

    VARIABLE_NUMBER: int = 0

    def __init__(self, name: str, type: VariableType, number: int = 0) -> None:
        if not isinstance(name, str):
            raise TypeError(f"a variable's name must be a str, got {name!r}")
        if not isinstance(type, VariableType):
            raise TypeError(f"a variable's type must be a VariableType, got {type!r}")
        self.name = name
        self.type = type
        self.number = number
        self.datatype_filler = False
        self.lower, self.upper = _default_bounds(type)

    def get_name(self) -> str:
        return self.name

    def get_type(self) -> VariableType:
        return self.type

    def set_type(self, type: VariableType) -> None:
        if not isinstance(type, VariableType):
            raise TypeError(f"a variable's type must be a VariableType, got {type!r}")
        self.type = type
        if self.datatype_filler and type in (VariableType.CONTINUOUS, VariableType.INTEGER):
            return  # a concrete value keeps its value range
        self.lower, self.upper = _default_bounds(type)

    def set_binary_variable(self) -> None:
        self.set_type(VariableType.BINARY)

    def set_datatype_filler_variable(self) -> None:
        """Mark the variable as the value of a concrete individual."""
        self.datatype_filler = True
        self.lower, self.upper = -constants.MAXVAL, constants.MAXVAL

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Variable):
            return NotImplemented
        return self.name == other.name

    def __hash__(self) -> int:
        return hash(self.name)

    def __str__(self) -> str:
        return self.name

    def __repr__(self) -> str:
        return f"Variable({self.name!r}, {self.type})"
