"""Piecewise linear modifier through (0, 0), (a, b) and (1, 1)."""

from __future__ import annotations

from quorvant.vellix.modifier.modifier import Modifier
from quorvant.vellix.util.util import real_number


class LinearModifier(Modifier):
    """``a`` is the inner degree at the breakpoint and ``b`` the modified degree there;
    meant for 0 < a < 1 and 0 < b <= 1."""

    def __init__(self, name: str, a: float, b: float) -> None:
        super().__init__(name)
        self.a = real_number(a, f"the parameter a of the modifier {name}")
        self.b = real_number(b, f"the parameter b of the modifier {name}")

    def compute_name(self) -> str:
        return f"linear-modifier({self.a}, {self.b})"

    def get_membership_degree(self, x: float) -> float:
        if x <= self.a:
            return self.b * x / self.a if self.a > 0 else self.b
        return self.b + (1.0 - self.b) * (x - self.a) / (1.0 - self.a)
