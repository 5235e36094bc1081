"""Ordered weighted averaging; the first weight applies to the largest member degree."""

from __future__ import annotations

from collections.abc import Iterable

from quorvant.vellix.concept.concept import Concept, numbers_text
from quorvant.vellix.concept.interface.has_concepts_interface import HasConceptsInterface
from quorvant.vellix.util.constants import ConceptType
from quorvant.vellix.util.util import finite_weights


class OwaConcept(Concept, HasConceptsInterface):
    """``(owa (w1 .. wn) C1 .. Cn)``."""

    def __init__(self, weights: Iterable[float], concepts: Iterable[Concept]) -> None:
        self.weights = finite_weights(weights, "an OWA concept")
        self.concepts = list(concepts)
        super().__init__(ConceptType.OWA)

    def compute_name(self) -> str:
        return " ".join(["(owa", numbers_text(self.weights), *map(str, self.concepts)]) + ")"
