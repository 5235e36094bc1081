"""Base class of every concept."""

from __future__ import annotations

import copy
import functools
from collections.abc import Iterable
from typing import TYPE_CHECKING

from quorvant.vellix.util.constants import ConceptType

if TYPE_CHECKING:
    from quorvant.vellix.concept.atomic_concept import AtomicConcept


def numbers_text(values: Iterable[float]) -> str:
    """Text of a list of weights, e.g. ``(0.6 0.4)``."""
    return "(" + " ".join(str(v) for v in values) + ")"


@functools.cache
def _operator_concept() -> type:
    """The class of complements, imported at first use (its module imports this one)."""
    from quorvant.vellix.concept.operator_concept import OperatorConcept

    return OperatorConcept


class Concept:
    """A concept, identified by its text.

    The text is computed once, at construction, and kept in ``name``; concepts compare and
    hash by it, so a later write to a field never moves a concept that is already filed.

    Kinds keep what they are built from in fixed fields: the operands in ``concepts``, a
    single inner concept in ``curr_concept``, a role (or feature) name in ``role``. The
    queries below walk those fields, so a kind only overrides what differs.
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

    # -- structure -------------------------------------------------------------------------

    def sub_concepts(self) -> list[Concept]:
        """The concepts directly inside this one, operands first, in order."""
        subs: list[Concept] = list(getattr(self, "concepts", ()))
        inner = getattr(self, "curr_concept", None)
        if isinstance(inner, Concept):
            subs.append(inner)
        return subs

    def get_atom(self) -> Concept:
        """The first concept inside this one; for a complement, the concept it negates."""
        return self.sub_concepts()[0]

    def get_atomic_concepts(self) -> set[AtomicConcept]:
        """The atomic concepts that occur in this concept."""
        atoms: set[AtomicConcept] = set()
        for sub in self.sub_concepts():
            atoms |= sub.get_atomic_concepts()
        return atoms

    def get_roles(self) -> set[str]:
        """The names of the roles (and concrete features) that occur in this concept."""
        role = getattr(self, "role", None)
        roles = {role} if isinstance(role, str) else set()
        for sub in self.sub_concepts():
            roles |= sub.get_roles()
        return roles

    # -- tests -----------------------------------------------------------------------------

    def is_atomic(self) -> bool:
        return False

    def is_complemented_atomic(self) -> bool:
        return False

    def is_concrete(self) -> bool:
        """True for a fuzzy concrete concept and for the complement of one."""
        return False

    def has_nominals(self) -> bool:
        """True when a has-value concept or a negated nominal occurs in this concept."""
        return any(sub.has_nominals() for sub in self.sub_concepts())

    # -- complement, copies, identity -------------------------------------------------------

    def __neg__(self) -> Concept:
        """The complement. Kinds without a rule of their own for the complement push the
        negation inward (they override this); every other kind is wrapped."""
        return _operator_concept()(ConceptType.COMPLEMENT, [self])

    def clone(self) -> Concept:
        """A new concept object with the same fields and text; operand lists are copied so
        that editing the clone's list leaves the original alone."""
        twin = copy.copy(self)
        for field, value in vars(twin).items():
            if isinstance(value, list):
                setattr(twin, field, list(value))
        return twin

    def __str__(self) -> str:
        return self.name

    def __repr__(self) -> str:
        # Traces print lists of concepts; the text reads best there.
        return self.name

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Concept):
            return NotImplemented
        return self.name == other.name

    def __hash__(self) -> int:
        return hash(self.name)


def concept_text(concept: object) -> str:
    """The text a concept keeps, by which an axiom over it compares and hashes. Anything else (a
    read store may hold any object there) is refused: the text of another object may be made
    through all it holds, as often as it holds it, and so be 2 ** n long for n objects."""
    if isinstance(concept, Concept) and isinstance(concept.name, str):
        return concept.name
    raise TypeError(f"an axiom holds {type(concept).__name__} where a concept belongs")
