"""Implications between two concepts."""

from __future__ import annotations

from collections.abc import Iterable

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.concept.interface.has_concepts_interface import HasConceptsInterface
from quorvant.vellix.util.constants import ConceptType

_KEYWORDS = {ConceptType.GOEDEL_IMPLIES: "g-implies", ConceptType.ZADEH_IMPLIES: "z-implies"}


class ImpliesConcept(Concept, HasConceptsInterface):
    """``(g-implies C D)`` or ``(z-implies C D)``, antecedent first."""

    def __init__(self, type: ConceptType, concepts: Iterable[Concept]) -> None:
        self.concepts = list(concepts)
        super().__init__(type)

    def compute_name(self) -> str:
        return " ".join([f"({_KEYWORDS[self.type]}", *map(str, self.concepts)]) + ")"

    @staticmethod
    def goedel_implies(antecedent: Concept, consequent: Concept) -> ImpliesConcept:
        return ImpliesConcept(ConceptType.GOEDEL_IMPLIES, [antecedent, consequent])

    @staticmethod
    def zadeh_implies(antecedent: Concept, consequent: Concept) -> ImpliesConcept:
        return ImpliesConcept(ConceptType.ZADEH_IMPLIES, [antecedent, consequent])
