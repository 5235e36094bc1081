"""Fuzzy cardinality: ``(sigma-count r C {i1 .. ik} D)``."""

from __future__ import annotations

from typing import TYPE_CHECKING, Any

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.util.constants import ConceptType

if TYPE_CHECKING:
    from quorvant.vellix.concept.concrete.fuzzy_concrete_concept import FuzzyConcreteConcept


class SigmaConcept(Concept):
    """Counts the r-successors in C among the given individuals; D maps the count to a degree."""

    def __init__(
        self,
        concept: Concept,
        role: str,
        individuals: list[Any] | None,
        fuzzy_concept: FuzzyConcreteConcept,
    ) -> None:
        self.curr_concept = concept
        self.role = role
        self.individuals = individuals
        self.fuzzy_concept = fuzzy_concept
        super().__init__(ConceptType.SIGMA_CONCEPT)

    def compute_name(self) -> str:
        members = " ".join(map(str, self.individuals or []))
        return f"(sigma-count {self.role} {self.curr_concept} {{{members}}} {self.fuzzy_concept})"

    def get_concept(self) -> Concept:
        return self.curr_concept

    def get_role(self) -> str:
        return self.role

    def get_individuals(self) -> list[Any] | None:
        return self.individuals

    def get_fuzzy_concept(self) -> FuzzyConcreteConcept:
        return self.fuzzy_concept
