"""Role assertions."""

from __future__ import annotations

from typing import TYPE_CHECKING

if TYPE_CHECKING:
    from quorvant.vellix.degree.degree import Degree
    from quorvant.vellix.individual.individual import Individual


class Relation:
    """``(subject, object) : role >= degree``; equality is identity."""

    def __init__(
        self, role_name: str, subject: Individual, object: Individual, degree: Degree
    ) -> None:
        self.role_name = role_name
        self.subject = subject
        self.object = object
        self.degree = degree

    def get_role_name(self) -> str:
        return self.role_name

    def get_subject_individual(self) -> Individual:
        return self.subject

    def set_subject_individual(self, ind: Individual) -> None:
        self.subject = ind

    def get_object_individual(self) -> Individual:
        return self.object

    def set_object_individual(self, ind: Individual) -> None:
        self.object = ind

    def get_degree(self) -> Degree:
        return self.degree

    def __str__(self) -> str:
        return f"({self.subject}, {self.object}): {self.role_name}"
