"""Primitive concept definitions: a named concept included in a definition."""

from __future__ import annotations

from typing import TYPE_CHECKING

from quorvant.vellix.concept.concept import concept_text

if TYPE_CHECKING:
    from quorvant.vellix.concept.concept import Concept
    from quorvant.vellix.util.constants import LogicOperatorType


class PrimitiveConceptDefinition:
    """``name isA definition >= degree``; the degree is a plain float.

    Equal when the name, the definition text and the implication type agree. The degree is
    left out, so ``set_degree`` on a member of a set is safe. The type is not: inclusions of one
    definition under two implications are two axioms, neither implied by the other, and the
    axiom store keeps both.
    """

    def __init__(
        self, name: str, definition: Concept, type: LogicOperatorType, degree: float
    ) -> None:
        self.name = name
        self.definition = definition
        self.type = type
        self.degree = degree

    def get_defined_concept(self) -> str:
        return self.name

    def get_definition(self) -> Concept:
        return self.definition

    def get_type(self) -> LogicOperatorType:
        return self.type

    def get_degree(self) -> float:
        return self.degree

    def set_degree(self, degree: float) -> None:
        self.degree = degree

    def clone(self) -> PrimitiveConceptDefinition:
        return PrimitiveConceptDefinition(self.name, self.definition, self.type, self.degree)

    def _key(self) -> tuple[str, str, LogicOperatorType]:
        return self.name, concept_text(self.definition), self.type

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, PrimitiveConceptDefinition):
            return NotImplemented
        return self._key() == other._key()

    def __hash__(self) -> int:
        # the type by its name: a member's own hash is its address, which would order the sets
        # of inclusions filed under one name differently from run to run
        return hash((self.name, concept_text(self.definition), str(self.type)))

    def __str__(self) -> str:
        return f"{self.name} isA {self.definition} >= {self.degree} ({self.type})"
