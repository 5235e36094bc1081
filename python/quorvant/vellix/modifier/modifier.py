"""Fuzzy modifiers (hedges) such as "very"."""

from __future__ import annotations

import copy


class Modifier:
    """Base class of modifiers: a function on degrees. The text is the modifier's name."""

    def __init__(self, name: str) -> None:
        self.name = name

    def compute_name(self) -> str:
        """The definition text of the modifier."""
        raise NotImplementedError

    def get_membership_degree(self, x: float) -> float:
        """The modified degree of an inner degree x in [0, 1]."""
        raise NotImplementedError

    def clone(self) -> Modifier:
        return copy.copy(self)

    def __str__(self) -> str:
        return self.name

    def __repr__(self) -> str:
        return f"<{type(self).__name__} {self.name}>"
