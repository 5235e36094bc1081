"""Quasi-Sugeno integral; weights[i] belongs to member i."""

from __future__ import annotations

from collections.abc import Iterable

from quorvant.vellix.concept.concept import Concept, numbers_text
from quorvant.vellix.concept.interface.has_concepts_interface import HasConceptsInterface
from quorvant.vellix.util.constants import ConceptType
from quorvant.vellix.util.util import finite_weights


class QsugenoIntegral(Concept, HasConceptsInterface):
    """``(q-sugeno (w1 .. wn) C1 .. Cn)``."""

    def __init__(self, weights: Iterable[float], concepts: Iterable[Concept]) -> None:
        self.weights = finite_weights(weights, "a quasi-Sugeno integral")
        self.concepts = list(concepts)
        super().__init__(ConceptType.QUASI_SUGENO_INTEGRAL)

    def compute_name(self) -> str:
        return " ".join(["(q-sugeno", numbers_text(self.weights), *map(str, self.concepts)]) + ")"
