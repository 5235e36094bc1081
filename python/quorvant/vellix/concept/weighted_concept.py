"""A concept scaled by a weight, ``(weighted w C)``."""

from __future__ import annotations

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.util.constants import ConceptType
from quorvant.vellix.util.util import real_number


class WeightedConcept(Concept):
    def __init__(self, weight: float, concept: Concept) -> None:
        self.weight = real_number(weight, "the weight of a weighted concept")
        self.curr_concept = concept
        super().__init__(ConceptType.WEIGHTED)

    def compute_name(self) -> str:
        return f"(weighted {self.weight} {self.curr_concept})"
