"""Triangular modifier: 0 up to a, 1 at b, 0 again from c."""

from __future__ import annotations

from quorvant.vellix.modifier.modifier import Modifier
from quorvant.vellix.util.membership import triangular
from quorvant.vellix.util.util import real_number


class TriangularModifier(Modifier):
    """Meant for 0 <= a <= b <= c <= 1."""

    def __init__(self, name: str, a: float, b: float, c: float) -> None:
        super().__init__(name)
        self.a = real_number(a, f"the parameter a of the modifier {name}")
        self.b = real_number(b, f"the parameter b of the modifier {name}")
        self.c = real_number(c, f"the parameter c of the modifier {name}")

    def compute_name(self) -> str:
        return f"triangular-modifier({self.a}, {self.b}, {self.c})"

    def get_membership_degree(self, x: float) -> float:
        return triangular(x, self.a, self.b, self.c)
