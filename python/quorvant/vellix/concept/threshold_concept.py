"""Threshold concepts with a fixed weight: ``([>= w] C)`` and ``([<= w] C)``."""

from __future__ import annotations

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.util.constants import ConceptType
from quorvant.vellix.util.util import real_number

_SYMBOLS = {ConceptType.POS_THRESHOLD: ">=", ConceptType.NEG_THRESHOLD: "<="}


class ThresholdConcept(Concept):
    def __init__(self, type: ConceptType, weight: float, concept: Concept) -> None:
        self.weight = real_number(weight, "the threshold of a threshold concept")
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
