"""Weighted sum of concepts, `w-sum-zero` kind."""

from __future__ import annotations

from collections.abc import Iterable

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.concept.interface.has_concepts_interface import HasConceptsInterface
from quorvant.vellix.util.constants import ConceptType
from quorvant.vellix.util.util import finite_weights


class WeightedSumZeroConcept(Concept, HasConceptsInterface):
    """``(w-sum-zero (w1 C1) (w2 C2) ..)``; weights and concepts pair by position."""

    def __init__(self, weights: Iterable[float], concepts: Iterable[Concept]) -> None:
        self.weights = finite_weights(weights, "a weighted sum with zero")
        self.concepts = list(concepts)
        super().__init__(ConceptType.W_SUM_ZERO)

    def compute_name(self) -> str:
        pairs = (f"({w} {c})" for w, c in zip(self.weights, self.concepts, strict=False))
        return " ".join(["(w-sum-zero", *pairs]) + ")"
