"""Negated has-value restrictions stored on an individual."""

from __future__ import annotations

from typing import TYPE_CHECKING

from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.restriction.restriction import Restriction
from quorvant.vellix.util.constants import ConceptType

if TYPE_CHECKING:
    from quorvant.vellix.degree.degree import Degree


class HasValueRestriction(Restriction):
    """``(not (b-some r o)) >= degree``; the individual is kept by name."""

    def __init__(self, role_name: str, ind_name: str, degree: Degree) -> None:
        # No filler concept is stored: the nominal is kept by name only.
        self.role_name = role_name
        self.ind_name = ind_name
        self.degree = degree

    def get_individual(self) -> str:
        return self.ind_name

    def get_name_without_degree(self) -> str:
        """The text of the complement of ``(b-some r o)``."""
        negated = [HasValueConcept(self.role_name, self.ind_name)]
        return str(OperatorConcept(ConceptType.COMPLEMENT, negated))
