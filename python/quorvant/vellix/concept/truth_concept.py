"""The top and bottom concepts."""

from __future__ import annotations

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.util.constants import ConceptType

_TEXTS = {ConceptType.TOP: "*top*", ConceptType.BOTTOM: "*bottom*"}


class TruthConcept(Concept):
    """``*top*`` or ``*bottom*``; each is the other's complement."""

    def __init__(self, type: ConceptType) -> None:
        super().__init__(type, _TEXTS[type])

    def __neg__(self) -> TruthConcept:
        if self.type == ConceptType.TOP:
            return TruthConcept.get_bottom()
        return TruthConcept.get_top()

    @staticmethod
    def get_top() -> TruthConcept:
        return TruthConcept(ConceptType.TOP)

    @staticmethod
    def get_bottom() -> TruthConcept:
        return TruthConcept(ConceptType.BOTTOM)
