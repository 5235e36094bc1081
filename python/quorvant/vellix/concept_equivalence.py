"""Concept equivalence axioms C1 = C2."""

from __future__ import annotations

from typing import TYPE_CHECKING

if TYPE_CHECKING:
    from quorvant.vellix.concept.concept import Concept


class ConceptEquivalence:
    def __init__(self, c1: Concept, c2: Concept) -> None:
        self.c1 = c1
        self.c2 = c2

    def get_c1(self) -> Concept:
        return self.c1

    def get_c2(self) -> Concept:
        return self.c2

    def __str__(self) -> str:
        return f"{self.c1} = {self.c2}"
