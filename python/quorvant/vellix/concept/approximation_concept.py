"""Rough-set approximations of a concept along a role."""

from __future__ import annotations

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.concept.interface.has_role_interface import HasRoleInterface
from quorvant.vellix.util.constants import ConceptType

_KEYWORDS = {
    ConceptType.UPPER_APPROX: "ua",
    ConceptType.LOWER_APPROX: "la",
    ConceptType.TIGHT_UPPER_APPROX: "tua",
    ConceptType.TIGHT_LOWER_APPROX: "tla",
    ConceptType.LOOSE_UPPER_APPROX: "lua",
    ConceptType.LOOSE_LOWER_APPROX: "lla",
}

# Duals in negation normal form; each takes the complemented inner concept.
_DUALS = {
    ConceptType.UPPER_APPROX: ConceptType.LOWER_APPROX,
    ConceptType.LOWER_APPROX: ConceptType.UPPER_APPROX,
    ConceptType.TIGHT_UPPER_APPROX: ConceptType.LOOSE_LOWER_APPROX,
    ConceptType.LOOSE_LOWER_APPROX: ConceptType.TIGHT_UPPER_APPROX,
    ConceptType.TIGHT_LOWER_APPROX: ConceptType.LOOSE_UPPER_APPROX,
    ConceptType.LOOSE_UPPER_APPROX: ConceptType.TIGHT_LOWER_APPROX,
}


class ApproximationConcept(Concept, HasRoleInterface):
    """``(ua r C)``, ``(la r C)``, ``(tua r C)``, ``(tla r C)``, ``(lua r C)`` or ``(lla r C)``."""

    def __init__(self, type: ConceptType, role: str, concept: Concept) -> None:
        self.role = role
        self.curr_concept = concept
        super().__init__(type)

    def compute_name(self) -> str:
        return f"({_KEYWORDS[self.type]} {self.role} {self.curr_concept})"

    def __neg__(self) -> ApproximationConcept:
        return ApproximationConcept(_DUALS[self.type], self.role, -self.curr_concept)

    @staticmethod
    def upper_approx(role: str, concept: Concept) -> ApproximationConcept:
        return ApproximationConcept(ConceptType.UPPER_APPROX, role, concept)

    @staticmethod
    def lower_approx(role: str, concept: Concept) -> ApproximationConcept:
        return ApproximationConcept(ConceptType.LOWER_APPROX, role, concept)

    @staticmethod
    def tight_upper_approx(role: str, concept: Concept) -> ApproximationConcept:
        return ApproximationConcept(ConceptType.TIGHT_UPPER_APPROX, role, concept)

    @staticmethod
    def tight_lower_approx(role: str, concept: Concept) -> ApproximationConcept:
        return ApproximationConcept(ConceptType.TIGHT_LOWER_APPROX, role, concept)

    @staticmethod
    def loose_upper_approx(role: str, concept: Concept) -> ApproximationConcept:
        return ApproximationConcept(ConceptType.LOOSE_UPPER_APPROX, role, concept)

    @staticmethod
    def loose_lower_approx(role: str, concept: Concept) -> ApproximationConcept:
        return ApproximationConcept(ConceptType.LOOSE_LOWER_APPROX, role, concept)
