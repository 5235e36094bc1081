"""Universal restrictions stored on an individual and applied to each edge of the role."""

from __future__ import annotations

from typing import TYPE_CHECKING

if TYPE_CHECKING:
    from quorvant.vellix.concept.concept import Concept
    from quorvant.vellix.degree.degree import Degree


class Restriction:
    """``(all r C) >= degree``."""

    def __init__(self, role_name: str, concept: Concept, degree: Degree) -> None:
        self.role_name = role_name
        self.concept = concept
        self.degree = degree

    def get_role_name(self) -> str:
        return self.role_name

    def get_concept(self) -> Concept:
        return self.concept

    def get_degree(self) -> Degree:
        return self.degree

    def get_name_without_degree(self) -> str:
        """The text of the concept the restriction stands for.

        The restriction's degree variable is the one filed under this text, which the main
        loop bounded for the asserted concept.
        """
        return f"(all {self.role_name} {self.get_concept()})"

    def __str__(self) -> str:
        return f"{self.get_name_without_degree()} >= {self.degree}"
