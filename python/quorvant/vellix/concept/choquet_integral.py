"""Choquet integral; weights[k] is the measure of the k+1 highest members."""

from __future__ import annotations

from collections.abc import Iterable

from quorvant.vellix.concept.concept import Concept, numbers_text
from quorvant.vellix.concept.interface.has_concepts_interface import HasConceptsInterface
from quorvant.vellix.util.constants import ConceptType
from quorvant.vellix.util.util import finite_weights


class ChoquetIntegral(Concept, HasConceptsInterface):
    """``(choquet (w1 .. wn) C1 .. Cn)``."""

    def __init__(self, weights: Iterable[float], concepts: Iterable[Concept]) -> None:
        self.weights = finite_weights(weights, "a Choquet integral")
        self.concepts = list(concepts)
        super().__init__(ConceptType.CHOQUET_INTEGRAL)

    def compute_name(self) -> str:
        return " ".join(["(choquet", numbers_text(self.weights), *map(str, self.concepts)]) + ")"
