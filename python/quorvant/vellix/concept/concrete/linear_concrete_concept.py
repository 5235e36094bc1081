"""Linear membership through (k1, 0), (a, b) and (k2, 1)."""

from __future__ import annotations

from quorvant.vellix.concept.concrete.fuzzy_concrete_concept import FuzzyConcreteConcept


class LinearConcreteConcept(FuzzyConcreteConcept):
    """``b`` is the degree at the breakpoint ``a``."""

    def __init__(self, name: str, k1: float, k2: float, a: float, b: float) -> None:
        self.a = a
        self.b = b
        super().__init__(name, k1, k2)

    def compute_name(self) -> str:
        return f"linear({self.k1}, {self.k2}, {self.a}, {self.b})"

    def get_membership_degree(self, x: float) -> float:
        x = min(max(x, self.k1), self.k2)
        if x <= self.a:
            return self.b if self.a == self.k1 else self.b * (x - self.k1) / (self.a - self.k1)
        return self.b + (1.0 - self.b) * (x - self.a) / (self.k2 - self.a)
