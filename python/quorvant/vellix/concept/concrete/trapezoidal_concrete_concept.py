"""Trapezoid: rising from a to b, 1 on [b, c], falling from c to d."""

from __future__ import annotations

from quorvant.vellix.concept.concrete.fuzzy_concrete_concept import FuzzyConcreteConcept


class TrapezoidalConcreteConcept(FuzzyConcreteConcept):
    def __init__(
        self, name: str, k1: float, k2: float, a: float, b: float, c: float, d: float
    ) -> None:
        self.a = a
        self.b = b
        self.c = c
        self.d = d
        super().__init__(name, k1, k2)

    def compute_name(self) -> str:
        return f"trapezoidal({self.k1}, {self.k2}, {self.a}, {self.b}, {self.c}, {self.d})"

    def get_membership_degree(self, x: float) -> float:
        if self.b <= x <= self.c:
            return 1.0
        if x <= self.a or x >= self.d:
            return 0.0
        if x < self.b:
            return (x - self.a) / (self.b - self.a)
        return (self.d - x) / (self.d - self.c)
