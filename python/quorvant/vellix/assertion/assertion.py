"""Concept assertions: individual is C to at least a degree."""

from __future__ import annotations

from typing import TYPE_CHECKING

if TYPE_CHECKING:
    from quorvant.vellix.concept.concept import Concept
    from quorvant.vellix.degree.degree import Degree
    from quorvant.vellix.individual.individual import Individual
    from quorvant.vellix.util.constants import ConceptType


class Assertion:
    """``individual : concept >= degree``; equality is identity."""

    def __init__(self, individual: Individual, concept: Concept, degree: Degree) -> None:
        self.individual = individual
        self.concept = concept
        self.degree = degree

    def get_individual(self) -> Individual:
        return self.individual

    def set_individual(self, ind: Individual) -> None:
        self.individual = ind

    def get_concept(self) -> Concept:
        return self.concept

    def get_lower_limit(self) -> Degree:
        return self.degree

    def get_type(self) -> ConceptType:
        return self.concept.type

    def __str__(self) -> str:
        return f"{self.individual}:{self.concept} >= {self.degree}"
