"""Triangle: 0 up to a, rising to 1 at b, falling to 0 at c."""

from __future__ import annotations

from quorvant.vellix.concept.concrete.fuzzy_concrete_concept import FuzzyConcreteConcept
from quorvant.vellix.util.membership import triangular


class TriangularConcreteConcept(FuzzyConcreteConcept):
    def __init__(self, name: str, k1: float, k2: float, a: float, b: float, c: float) -> None:
        self.a = a
        self.b = b
        self.c = c
        super().__init__(name, k1, k2)

    def compute_name(self) -> str:
        return f"triangular({self.k1}, {self.k2}, {self.a}, {self.b}, {self.c})"

    def get_membership_degree(self, x: float) -> float:
        return triangular(x, self.a, self.b, self.c)
