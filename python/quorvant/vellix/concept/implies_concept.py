"""Implications between two concepts."""

from __future__ import annotations

from collections.abc import Iterable

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.concept.interface.has_concepts_interface import HasConceptsInterface
from quorvant.vellix.util.constants import ConceptType

_KEYWORDS = {ConceptType.GOEDEL_IMPLIES: "g-implies", ConceptType.ZADEH_IMPLIES: "z-implies"}


class ImpliesConcept(Concept, HasConceptsInterface):
    """``(g-implies C D)`` or ``(z-implies C D)``, antecedent first.

    Lukasiewicz and Kleene-Dienes implications are plain disjunctions with the complemented
    antecedent, which the reasoner already expands: C -> D is (not C) or D under the
    matching t-conorm.
    """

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

    @staticmethod
    def lukasiewicz_implies(antecedent: Concept, consequent: Concept) -> Concept:
        """min(1, 1 - c + d) = the Lukasiewicz disjunction of (not C) and D."""
        from quorvant.vellix.concept.operator_concept import OperatorConcept

        return OperatorConcept.lukasiewicz_or(-antecedent, consequent)

    @staticmethod
    def kleene_dienes_implies(antecedent: Concept, consequent: Concept) -> Concept:
        """max(1 - c, d) = the Goedel disjunction of (not C) and D."""
        from quorvant.vellix.concept.operator_concept import OperatorConcept

        return OperatorConcept.goedel_or(-antecedent, consequent)
