"""General concept inclusions: subsumed => subsumer with a degree."""

from __future__ import annotations

from typing import TYPE_CHECKING

if TYPE_CHECKING:
    from quorvant.vellix.concept.concept import Concept
    from quorvant.vellix.degree.degree import Degree
    from quorvant.vellix.util.constants import LogicOperatorType


def _degree_value(degree: Degree) -> object:
    return degree.get_numerical_value() if degree.is_numeric() else str(degree)


class GeneralConceptInclusion:
    """Equal when both concept texts, the implication type and the degree value agree.

    The hash leaves the degree out, so ``set_degree`` on a member of a set is safe.
    """

    def __init__(
        self, subsumer: Concept, subsumed: Concept, degree: Degree, type: LogicOperatorType
    ) -> None:
        self.subsumer = subsumer
        self.subsumed = subsumed
        self.degree = degree
        self.type = type

    def get_subsumer(self) -> Concept:
        return self.subsumer

    def get_subsumed(self) -> Concept:
        return self.subsumed

    def get_degree(self) -> Degree:
        return self.degree

    def set_degree(self, degree: Degree) -> None:
        self.degree = degree

    def get_type(self) -> LogicOperatorType:
        return self.type

    def clone(self) -> GeneralConceptInclusion:
        return GeneralConceptInclusion(self.subsumer, self.subsumed, self.degree, self.type)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, GeneralConceptInclusion):
            return NotImplemented
        return (
            str(self.subsumer) == str(other.subsumer)
            and str(self.subsumed) == str(other.subsumed)
            and self.type == other.type
            and _degree_value(self.degree) == _degree_value(other.degree)
        )

    def __hash__(self) -> int:
        return hash((str(self.subsumer), str(self.subsumed), self.type))

    def __str__(self) -> str:
        return f"{self.subsumed} => {self.subsumer} >= {self.degree} ({self.type})"
