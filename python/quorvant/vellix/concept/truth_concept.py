"""The top and bottom concepts."""

from __future__ import annotations

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.util.constants import ConceptType

_TEXTS = {ConceptType.TOP: "*top*", ConceptType.BOTTOM: "*bottom*"}


class TruthConcept(Concept):
    def __init__(self, type: ConceptType) -> None:
        super().__init__(type, _TEXTS[type])

    @staticmethod
    def get_top() -> TruthConcept:
        return TruthConcept(ConceptType.TOP)

    @staticmethod
    def get_bottom() -> TruthConcept:
        return TruthConcept(ConceptType.BOTTOM)
