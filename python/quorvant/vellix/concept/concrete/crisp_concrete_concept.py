"""Crisp interval: 1 on [a, b], else 0."""

from __future__ import annotations

from quorvant.vellix.concept.concrete.fuzzy_concrete_concept import FuzzyConcreteConcept


class CrispConcreteConcept(FuzzyConcreteConcept):
    def __init__(self, name: str, k1: float, k2: float, a: float, b: float) -> None:
        self.a = a
        self.b = b
        super().__init__(name, k1, k2)

    def compute_name(self) -> str:
        return f"crisp({self.k1}, {self.k2}, {self.a}, {self.b})"

    def get_membership_degree(self, x: float) -> float:
        return 1.0 if self.a <= x <= self.b else 0.0
