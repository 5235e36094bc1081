"""Existential restriction to a nominal: ``(b-some r o)``."""

from __future__ import annotations

from typing import Any

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.concept.interface.has_role_interface import HasRoleInterface
from quorvant.vellix.concept.interface.has_value_interface import HasValueInterface
from quorvant.vellix.util.constants import ConceptType


class HasValueConcept(Concept, HasValueInterface, HasRoleInterface):
    """``(b-some r o)``; ``value`` is an individual or its name, ``str(value)`` the nominal."""

    def __init__(self, role: str, value: Any) -> None:
        self.role = role
        self.value = value
        super().__init__(ConceptType.HAS_VALUE)

    def compute_name(self) -> str:
        return f"(b-some {self.role} {self.value})"

    def has_nominals(self) -> bool:
        return True
