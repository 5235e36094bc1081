"""Local reflexivity, ``(self r)``."""

from __future__ import annotations

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.concept.interface.has_role_interface import HasRoleInterface
from quorvant.vellix.util.constants import ConceptType


class SelfConcept(Concept, HasRoleInterface):
    def __init__(self, role: str) -> None:
        self.role = role
        super().__init__(ConceptType.SELF)

    def compute_name(self) -> str:
        return f"(self {self.role})"
