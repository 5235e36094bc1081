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
        self.values = {} if values is None else values

    @classmethod
    def named_when_read(cls, value: float, names: list[str], col_value: list[float]) -> Solution:
        """A consistent solution whose values are named (``dict(zip(names, col_value))``) when
        they are first read: a caller who wants only the optimum never names every column."""
        solution = cls(True, value)
        solution.__dict__["_unnamed"] = (names, col_value)
        return solution

    @property
    def values(self) -> dict[str, float]:
        unnamed = self.__dict__.pop("_unnamed", None)
        if unnamed is not None:
            self.__dict__["values"] = dict(zip(*unnamed))
        return self.__dict__["values"]

    @values.setter
    def values(self, values: dict[str, float]) -> None:
        self.__dict__.pop("_unnamed", None)
        self.__dict__["values"] = values

    def __getstate__(self) -> dict[str, object]:
        # stored as a solution named at once is: consistent, value, values
        self.values  # noqa: B018
        return self.__dict__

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
