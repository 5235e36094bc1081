"""A fuzzy concrete concept under a modifier."""

from __future__ import annotations

from typing import TYPE_CHECKING

from quorvant.vellix.concept.concrete.fuzzy_concrete_concept import FuzzyConcreteConcept

if TYPE_CHECKING:
    from quorvant.vellix.modifier.modifier import Modifier


class ModifiedConcreteConcept(FuzzyConcreteConcept):
    """Deliberately none of the six shaped kinds: callers dispatch on those first."""

    def __init__(self, name: str, modifier: Modifier, modified: FuzzyConcreteConcept) -> None:
        self.modifier = modifier
        self.modified = modified
        self.curr_concept = modified
        super().__init__(name, modified.k1, modified.k2)

    def compute_name(self) -> str:
        return f"modified({self.modifier}, {self.modified.name})"

    def get_membership_degree(self, x: float) -> float:
        return self.modifier.get_membership_degree(self.modified.get_membership_degree(x))
