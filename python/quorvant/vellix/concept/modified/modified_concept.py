"""A concept under a fuzzy modifier."""

from __future__ import annotations

from typing import TYPE_CHECKING

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.util.constants import ConceptType

if TYPE_CHECKING:
    from quorvant.vellix.modifier.modifier import Modifier


class ModifiedConcept(Concept):
    """``(m C)``. The text is the same for every modified-concept class, because the
    variable of a modified degree is looked up with whichever class the caller builds."""

    def __init__(self, curr_concept: Concept, modifier: Modifier) -> None:
        self.curr_concept = curr_concept
        self.modifier = modifier
        super().__init__(ConceptType.MODIFIED)

    def compute_name(self) -> str:
        return f"({self.modifier} {self.curr_concept})"
