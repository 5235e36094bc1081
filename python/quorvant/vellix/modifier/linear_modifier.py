"""Piecewise linear modifier through (0, 0), (a, b) and (1, 1)."""

from __future__ import annotations

from quorvant.vellix.modifier.modifier import Modifier


class LinearModifier(Modifier):
    def __init__(self, name: str, a: float, b: float) -> None:
        super().__init__(name)
        self.a = a
        self.b = b

    def compute_name(self) -> str:
        return f"linear-modifier({self.a}, {self.b})"
