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
        solution = cls.__new__(cls)
        solution.__dict__.update(consistent=True, value=value, _unnamed=(names, col_value))
        return solution

    @property
    def values(self) -> dict[str, float]:
        state = self.__dict__
        unnamed = state.get("_unnamed")
        if unnamed is not None:
            # named before the pair goes: a naming cut short leaves it to name on the next read,
            # and a reader meanwhile names its own copy
            named = dict(zip(*unnamed))
            if state.get("_unnamed") is unnamed:
                state["values"] = named
                del state["_unnamed"]
            else:
                return state["values"]
        try:
            return state["values"]
        except KeyError:
            raise AttributeError("values") from None

    @values.setter
    def values(self, values: dict[str, float]) -> None:
        self.__dict__.pop("_unnamed", None)
        self.__dict__["values"] = values

    @values.deleter
    def values(self) -> None:
        had = self.__dict__.pop("_unnamed", None) is not None
        if self.__dict__.pop("values", None) is None and not had:
            raise AttributeError("values")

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
