"""Threshold concepts with a fixed weight: ``([>= w] C)`` and ``([<= w] C)``."""

from __future__ import annotations

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.util.constants import ConceptType
from quorvant.vellix.util.util import real_number

_SYMBOLS = {ConceptType.POS_THRESHOLD: ">=", ConceptType.NEG_THRESHOLD: "<="}


class ThresholdConcept(Concept):
    def __init__(self, type: ConceptType, weight: float, concept: Concept) -> None:
        weight = real_number(weight, "the threshold of a threshold concept")
        if not 0 <= weight <= 1:
            # the encodings hold for a threshold that is a degree: a positive one above 1 would
            # leave no model to a concept that merely never reaches it
            raise ValueError(
                f"the threshold of a threshold concept must lie within 0 and 1, got {weight!r}"
            )
        self.weight = weight
        self.curr_concept = concept
        super().__init__(type)

    def compute_name(self) -> str:
        return f"([{_SYMBOLS[self.type]} {self.weight}] {self.curr_concept})"

    @staticmethod
    def pos_threshold(weight: float, concept: Concept) -> ThresholdConcept:
        return ThresholdConcept(ConceptType.POS_THRESHOLD, weight, concept)

    @staticmethod
    def neg_threshold(weight: float, concept: Concept) -> ThresholdConcept:
        return ThresholdConcept(ConceptType.NEG_THRESHOLD, weight, concept)
