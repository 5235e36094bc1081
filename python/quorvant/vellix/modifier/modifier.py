"""Fuzzy modifiers (hedges) such as "very"."""

from __future__ import annotations

import copy


class Modifier:
    """Base class of modifiers; the text is the modifier's name."""

    def __init__(self, name: str) -> None:
        self.name = name

    def compute_name(self) -> str:
        """The definition text of the modifier."""
        raise NotImplementedError

    def clone(self) -> Modifier:
        return copy.copy(self)

    def __str__(self) -> str:
        return self.name
