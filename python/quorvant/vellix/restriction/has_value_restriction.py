"""Negated has-value restrictions stored on an individual."""

from __future__ import annotations

from typing import TYPE_CHECKING

from quorvant.vellix.restriction.restriction import Restriction

if TYPE_CHECKING:
    from quorvant.vellix.concept.concept import Concept
    from quorvant.vellix.degree.degree import Degree


class HasValueRestriction(Restriction):
    """``not (b-some r o) >= degree``; the individual o is kept by name."""

    def __init__(self, role_name: str, ind_name: str, degree: Degree) -> None:
        self.role_name = role_name
        self.ind_name = ind_name
        self.degree = degree

    def get_individual(self) -> str:
        """The name of o, not an individual object."""
        return self.ind_name

    def get_concept(self) -> Concept:
        """The filler concept: not (some r {o}) says every r-successor is not o."""
        from quorvant.vellix.concept.negated_nominal import NegatedNominal

        return NegatedNominal(self.ind_name)

    def get_name_without_degree(self) -> str:
        """The text of the complement of ``(b-some r o)``.

        It must be the text under which that complement's degree variable is filed, since
        the universal rule takes the restriction's degree from there.
        """
        from quorvant.vellix.concept.has_value_concept import HasValueConcept

        return str(-HasValueConcept(self.role_name, self.ind_name))
