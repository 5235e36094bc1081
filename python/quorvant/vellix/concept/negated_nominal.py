"""The complement of a nominal, ``(not {o})``."""

from __future__ import annotations

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.util.constants import ConceptType


class NegatedNominal(Concept):
    """Typed COMPLEMENT, but not an operator concept: no complement test holds for it."""

    def __init__(self, name: str) -> None:
        self.ind_name = name
        super().__init__(ConceptType.COMPLEMENT)

    def compute_name(self) -> str:
        return f"(not {{{self.ind_name}}})"

    def has_nominals(self) -> bool:
        return True
