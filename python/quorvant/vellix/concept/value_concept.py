"""Value restrictions on a concrete feature."""

from __future__ import annotations

from typing import Any

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.concept.interface.has_role_interface import HasRoleInterface
from quorvant.vellix.concept.interface.has_value_interface import HasValueInterface
from quorvant.vellix.util.constants import ConceptType
from quorvant.vellix.util.util import finite

_SYMBOLS = {
    ConceptType.AT_LEAST_VALUE: ">=",
    ConceptType.AT_MOST_VALUE: "<=",
    ConceptType.EXACT_VALUE: "=",
}


class ValueConcept(Concept, HasValueInterface, HasRoleInterface):
    """``(>= f v)``, ``(<= f v)`` or ``(= f v)``.

    ``value`` stays writable; the text keeps the value given at construction.
    """

    def __init__(self, type: ConceptType, role: str, value: Any) -> None:
        self.role = role
        self.value = finite(value, f"the value of a restriction on {role}")
        super().__init__(type)

    def compute_name(self) -> str:
        return f"({_SYMBOLS[self.type]} {self.role} {self.value})"

    @staticmethod
    def at_most_value(f_name: str, value: Any) -> ValueConcept:
        return ValueConcept(ConceptType.AT_MOST_VALUE, f_name, value)

    @staticmethod
    def at_least_value(f_name: str, value: Any) -> ValueConcept:
        return ValueConcept(ConceptType.AT_LEAST_VALUE, f_name, value)

    @staticmethod
    def exact_value(f_name: str, value: Any) -> ValueConcept:
        return ValueConcept(ConceptType.EXACT_VALUE, f_name, value)
