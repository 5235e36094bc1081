"""Left shoulder: 1 up to a, falling to 0 at b."""

from __future__ import annotations

from quorvant.vellix.concept.concrete.fuzzy_concrete_concept import FuzzyConcreteConcept


class LeftConcreteConcept(FuzzyConcreteConcept):
    def __init__(self, name: str, k1: float, k2: float, a: float, b: float) -> None:
        self.a = a
        self.b = b
        super().__init__(name, k1, k2)

    def compute_name(self) -> str:
        return f"left-shoulder({self.k1}, {self.k2}, {self.a}, {self.b})"

    def get_membership_degree(self, x: float) -> float:
        if x <= self.a:
            return 1.0
        if x >= self.b:
            return 0.0
        return (self.b - x) / (self.b - self.a)
