"""A posted constraint: ``constant + sum(coefficient * variable) <type> 0``."""

from __future__ import annotations

from quorvant.vellix.util.constants import InequalityType

_SYMBOLS = {
    InequalityType.EQUAL: "=",
    InequalityType.GREATER_THAN: ">=",
    InequalityType.LESS_THAN: "<=",
}


class Inequation:
    """A frozen row of the program, with its right side already moved to the left.

    Variables are held by name: the program resolves names to its own variables, so a copy of
    the program can share its rows, and a later change to the caller's expression cannot reach
    them. Repeated names are kept as posted; the row builder sums them.
    """

    def __init__(
        self,
        constant: float,
        names: tuple[str, ...],
        coefficients: tuple[float, ...],
        type: InequalityType,
    ) -> None:
        self.constant = constant
        self.names = names
        self.coefficients = coefficients
        self.type = type

    def get_type(self) -> InequalityType:
        return self.type

    def _fields(self) -> tuple[object, ...]:
        return (self.constant, tuple(self.names), tuple(self.coefficients), self.type)

    def __eq__(self, other: object) -> bool:
        # rows are made afresh each time the program hands them out: equal by what they say
        if not isinstance(other, Inequation):
            return NotImplemented
        return self._fields() == other._fields()

    def __hash__(self) -> int:
        return hash(self._fields())

    def is_constant(self) -> bool:
        return not self.names

    def __str__(self) -> str:
        parts = [f"{c}*{n}" for c, n in zip(self.coefficients, self.names)]
        if self.constant or not parts:
            parts.append(str(self.constant))
        return f"{' + '.join(parts)} {_SYMBOLS[self.type]} 0"

    def __repr__(self) -> str:
        return f"Inequation({self})"
