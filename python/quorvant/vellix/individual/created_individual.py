"""Individuals created during reasoning."""

from __future__ import annotations

from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.util.constants import CreatedIndividualBlockingType


class CreatedIndividual(Individual):
    """An individual created below a parent through a role or feature."""

    def __init__(self, name: str, parent: Individual | None, role_name: str | None) -> None:
        super().__init__(name)
        self.parent = parent
        self.role_name = role_name
        self.depth = parent.depth + 1 if isinstance(parent, CreatedIndividual) else 1
        self.directly_blocked = CreatedIndividualBlockingType.UNCHECKED
        self.indirectly_blocked = CreatedIndividualBlockingType.UNCHECKED
        self.blocking_ancestor: str | None = None
        self.blocking_ancestor_y: str | None = None
        self.blocking_ancestor_y_prime: str | None = None
        self.concrete = False

    def get_parent(self) -> Individual | None:
        return self.parent

    def get_depth(self) -> int:
        return self.depth

    def is_blockable(self) -> bool:
        return True

    def is_concrete(self) -> bool:
        return self.concrete

    def set_concrete_individual(self) -> None:
        self.concrete = True
