"""Triangular fuzzy numbers ``(a, b, c)``."""

from __future__ import annotations

from quorvant.vellix.concept.concrete.triangular_concrete_concept import (
    TriangularConcreteConcept,
)
from quorvant.vellix.util import constants
from quorvant.vellix.util.constants import ConceptType
from quorvant.vellix.util.util import real_number


class TriangularFuzzyNumber(TriangularConcreteConcept):
    """A triangular concrete concept used as a fuzzy value.

    Bounds that are not given come from the class-level range ``K1``..``K2``; while that is
    unset, from -MAXVAL..MAXVAL as they stand when the number is made. A narrower default
    would cap every feature value that a representative individual is tied to.
    """

    K1: float | None = None
    K2: float | None = None

    def __init__(
        self,
        name: str,
        a: float,
        b: float,
        c: float,
        k1: float | None = None,
        k2: float | None = None,
    ) -> None:
        if k1 is None:
            k1 = -constants.MAXVAL if TriangularFuzzyNumber.K1 is None else TriangularFuzzyNumber.K1
        if k2 is None:
            k2 = constants.MAXVAL if TriangularFuzzyNumber.K2 is None else TriangularFuzzyNumber.K2
        super().__init__(name, k1, k2, a, b, c)
        self.type = ConceptType.FUZZY_NUMBER

    @staticmethod
    def set_range(k1: float, k2: float) -> None:
        """Set the default range of fuzzy numbers created afterwards."""
        k1 = real_number(k1, "the low end of the fuzzy numbers' range")
        k2 = real_number(k2, "the high end of the fuzzy numbers' range")
        TriangularFuzzyNumber.K1 = k1
        TriangularFuzzyNumber.K2 = k2

    def compute_name(self) -> str:
        return f"({self.a}, {self.b}, {self.c})"
