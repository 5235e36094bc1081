"""The outcome of solving a program."""

from __future__ import annotations

from quorvant.vellix.exception.reasoning_error import ReasoningError


class Solution:
    """A consistent solution with its objective value and variable values, or an
    inconsistent one that carries no value."""

    def __init__(
        self, consistent: bool, value: float = 0.0, values: dict[str, float] | None = None
    ) -> None:
        self.consistent = consistent
        self.value = value
        self.values: dict[str, float] = {} if values is None else values

    def is_consistent_kb(self) -> bool:
        return self.consistent

    def get_solution(self) -> float:
        """The minimised objective value; an inconsistent solution has none."""
        if not self.consistent:
            raise ReasoningError("Inconsistent KB")
        return self.value

    def get_value(self, name: str) -> float:
        return self.values[name]

    def get_showed_variables(self) -> dict[str, float]:
        return self.values

    def __str__(self) -> str:
        return str(self.value) if self.consistent else "Inconsistent KB"
