"""Individuals created during reasoning."""

from __future__ import annotations

from collections.abc import Iterable
from typing import ClassVar

from sortedcontainers import SortedSet

from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.util.constants import CreatedIndividualBlockingType


def _number_in_name(name: str) -> int | None:
    """``i7`` -> 7; None for any other form of name."""
    digits = name[1:]
    if name[:1] == "i" and digits.isascii() and digits.isdigit():
        return int(digits)
    return None


class CreatedIndividual(Individual):
    """An individual created below a parent through a role or feature.

    Hash and equality stay identity; the ordering (by creation number, then name) is what
    keeps every ``SortedSet`` of created individuals in creation order without a key function.
    """

    # Source of creation numbers for individuals whose name carries none ("i" + number is
    # what reasoning makes). Drawn on first use, never in ``__init__``.
    _next_unnumbered_id: ClassVar[int] = 0

    def __init__(self, name: str, parent: Individual | None, role_name: str | None) -> None:
        super().__init__(name)
        self.parent = parent
        self.role_name = role_name
        # A filler below a named individual (or without a parent) starts at depth 1: the
        # depth limits of the blocking tests count from there.
        self.depth = parent.depth + 1 if isinstance(parent, CreatedIndividual) else 1
        # Neither BLOCKED nor NOT_BLOCKED until a blocking test decides: the tests cache
        # their answers in these fields.
        self.directly_blocked = CreatedIndividualBlockingType.UNCHECKED
        self.indirectly_blocked = CreatedIndividualBlockingType.UNCHECKED
        self.blocking_ancestor: str | None = None
        self.blocking_ancestor_y: str | None = None
        self.blocking_ancestor_y_prime: str | None = None
        self.concrete = False
        self._integer_id: int | None = None

    def get_parent(self) -> Individual | None:
        return self.parent

    def get_depth(self) -> int:
        return self.depth

    def is_blockable(self) -> bool:
        # Every created individual answers True, concrete ones included: the registry tells
        # named from created individuals by this answer alone.
        return True

    def is_concrete(self) -> bool:
        return self.concrete

    def set_concrete_individual(self) -> None:
        self.concrete = True

    def get_integer_id(self) -> int:
        """The creation number: the digits of ``iN``, else a number drawn once per object."""
        if self._integer_id is None:
            number = _number_in_name(self.name)
            if number is None:
                CreatedIndividual._next_unnumbered_id += 1
                number = CreatedIndividual._next_unnumbered_id
            self._integer_id = number
        return self._integer_id

    def _order_key(self) -> tuple[int, str]:
        # The name breaks ties, so two objects never sit at the same place of a sorted set.
        return self.get_integer_id(), self.name

    def __lt__(self, other: object) -> bool:
        if not isinstance(other, CreatedIndividual):
            return NotImplemented
        return self._order_key() < other._order_key()

    def __le__(self, other: object) -> bool:
        if not isinstance(other, CreatedIndividual):
            return NotImplemented
        return self._order_key() <= other._order_key()

    def __gt__(self, other: object) -> bool:
        if not isinstance(other, CreatedIndividual):
            return NotImplemented
        return self._order_key() > other._order_key()

    def __ge__(self, other: object) -> bool:
        if not isinstance(other, CreatedIndividual):
            return NotImplemented
        return self._order_key() >= other._order_key()

    def mark_indirectly_blocked(self) -> None:
        """Mark every created descendant as indirectly blocked by this individual.

        Descendants are the fillers of this individual's relations whose parent it is, and
        theirs in turn. Without this, expansion would go on below a blocked node.
        """
        stack: list[CreatedIndividual] = [self]
        seen = {id(self)}
        while stack:
            node = stack.pop()
            for relations in node.role_relations.values():
                for relation in relations:
                    child = relation.get_object_individual()
                    if (
                        isinstance(child, CreatedIndividual)
                        and child.parent is node
                        and id(child) not in seen
                    ):
                        seen.add(id(child))
                        child.indirectly_blocked = CreatedIndividualBlockingType.BLOCKED
                        child.blocking_ancestor = self.name
                        stack.append(child)

    def individual_set_intersection_of(
        self, s1: Iterable[CreatedIndividual], s2: Iterable[CreatedIndividual]
    ) -> SortedSet:
        """A new sorted set of the individuals in both; the caller may remove from it."""
        members = s2 if isinstance(s2, (set, frozenset, SortedSet)) else set(s2)
        return SortedSet(ind for ind in s1 if ind in members)
