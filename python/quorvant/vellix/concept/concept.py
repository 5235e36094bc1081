"""Base class of every concept."""

from __future__ import annotations

import copy
from collections.abc import Iterable

from quorvant.vellix.util.constants import ConceptType


def numbers_text(values: Iterable[float]) -> str:
    """Text of a list of weights, e.g. ``(0.6 0.4)``."""
    return "(" + " ".join(str(v) for v in values) + ")"


class Concept:
    """A concept, identified by its text.

    The text is computed once, at construction, and kept in ``name``; concepts compare and
    hash by it, so a later write to a field never moves a concept that is already filed.
    """

    # Infix of generated inverse roles: role + SPECIAL_STRING + "inverse".
    SPECIAL_STRING: str = "@"
    # Prefix of fresh atomic concepts: DEFAULT_NAME + a decimal number.
    DEFAULT_NAME: str = "DefaultConcept"

    def __init__(self, type: ConceptType, name: str | None = None) -> None:
        """Subclasses set their own fields first; without a name, the text is computed."""
        self.type = type
        self.name = self.compute_name() if name is None else name

    def compute_name(self) -> str:
        """The text computed from the concept's fields."""
        return self.name

    def is_atomic(self) -> bool:
        return False

    def clone(self) -> Concept:
        """A new concept object with the same fields and text."""
        return copy.copy(self)

    def __str__(self) -> str:
        return self.name

    def __repr__(self) -> str:
        return f"<{type(self).__name__} {self.name}>"

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Concept):
            return NotImplemented
        return self.name == other.name

    def __hash__(self) -> int:
        return hash(self.name)
