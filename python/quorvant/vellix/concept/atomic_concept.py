"""Named concepts."""

from __future__ import annotations

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.util.constants import ConceptType


class AtomicConcept(Concept):
    """A concept name; its text is the name."""

    def __init__(self, name: str) -> None:
        super().__init__(ConceptType.ATOMIC, name)

    def is_atomic(self) -> bool:
        return True

    def get_atomic_concepts(self) -> set[AtomicConcept]:
        return {self}
