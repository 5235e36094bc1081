"""Conjunctions, disjunctions and complements."""

from __future__ import annotations

from collections.abc import Iterable

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.concept.interface.has_concepts_interface import HasConceptsInterface
from quorvant.vellix.util.constants import ConceptType

_KEYWORDS = {
    ConceptType.COMPLEMENT: "not",
    ConceptType.AND: "and",
    ConceptType.OR: "or",
    ConceptType.GOEDEL_AND: "g-and",
    ConceptType.GOEDEL_OR: "g-or",
    ConceptType.LUKASIEWICZ_AND: "l-and",
    ConceptType.LUKASIEWICZ_OR: "l-or",
}


class OperatorConcept(Concept, HasConceptsInterface):
    """An n-ary connective or a complement (``concepts == [X]``).

    The constructor never normalises; the builders return a lone operand unchanged.
    """

    def __init__(self, type: ConceptType, concepts: Iterable[Concept]) -> None:
        self.concepts = list(concepts)
        super().__init__(type)

    def compute_name(self) -> str:
        return "(" + " ".join([_KEYWORDS[self.type], *map(str, self.concepts)]) + ")"

    def get_atom(self) -> Concept:
        return self.concepts[0]

    @staticmethod
    def _build(type: ConceptType, concepts: tuple[Concept, ...]) -> Concept:
        if len(concepts) == 1:
            return concepts[0]
        return OperatorConcept(type, concepts)

    @staticmethod
    def and_(*concepts: Concept) -> Concept:
        return OperatorConcept._build(ConceptType.AND, concepts)

    @staticmethod
    def or_(*concepts: Concept) -> Concept:
        return OperatorConcept._build(ConceptType.OR, concepts)

    @staticmethod
    def goedel_and(*concepts: Concept) -> Concept:
        return OperatorConcept._build(ConceptType.GOEDEL_AND, concepts)

    @staticmethod
    def goedel_or(*concepts: Concept) -> Concept:
        return OperatorConcept._build(ConceptType.GOEDEL_OR, concepts)

    @staticmethod
    def lukasiewicz_and(*concepts: Concept) -> Concept:
        return OperatorConcept._build(ConceptType.LUKASIEWICZ_AND, concepts)

    @staticmethod
    def lukasiewicz_or(*concepts: Concept) -> Concept:
        return OperatorConcept._build(ConceptType.LUKASIEWICZ_OR, concepts)
