"""Existential and universal restrictions."""

from __future__ import annotations

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.concept.interface.has_role_interface import HasRoleInterface
from quorvant.vellix.util.constants import ConceptType

_KEYWORDS = {ConceptType.SOME: "some", ConceptType.ALL: "all"}
_DUALS = {ConceptType.SOME: ConceptType.ALL, ConceptType.ALL: ConceptType.SOME}


class AllSomeConcept(Concept, HasRoleInterface):
    """``(some r C)`` or ``(all r C)``."""

    def __init__(self, role: str, concept: Concept, type: ConceptType) -> None:
        self.role = role
        self.curr_concept = concept
        super().__init__(type)

    def compute_name(self) -> str:
        return f"({_KEYWORDS[self.type]} {self.role} {self.curr_concept})"

    def __neg__(self) -> AllSomeConcept:
        # -(some r C) = (all r -C) and back: the main loop has no rule for a negated
        # restriction, and the universal is the dual of the existential in every logic.
        return AllSomeConcept(self.role, -self.curr_concept, _DUALS[self.type])

    @staticmethod
    def some(role: str, concept: Concept) -> AllSomeConcept:
        return AllSomeConcept(role, concept, ConceptType.SOME)

    @staticmethod
    def all(role: str, concept: Concept) -> AllSomeConcept:
        return AllSomeConcept(role, concept, ConceptType.ALL)
