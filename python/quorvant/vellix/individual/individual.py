"""Named individuals."""

from __future__ import annotations

from typing import TYPE_CHECKING, Any

if TYPE_CHECKING:
    from quorvant.vellix.concept.concept import Concept
    from quorvant.vellix.individual.representative_individual import RepresentativeIndividual
    from quorvant.vellix.relation import Relation


class Individual:
    """A named individual; equality and hash are identity, the text is the name."""

    def __init__(self, name: str) -> None:
        self.name = name
        # role name -> relations with this individual as subject, oldest first
        self.role_relations: dict[str, list[Relation]] = {}
        # role name -> restrictions stored on this individual
        self.role_restrictions: dict[str, list[Any]] = {}
        self.not_self_roles: set[str] = set()
        # feature name -> negated value assertions, in the order first recorded
        self.concrete_role_restrictions: dict[str, list[Any]] = {}
        # concept label: text -> concept, insertion ordered
        self.label: dict[str, Concept] = {}
        self.nominal_list: list[str] = []
        # Read by blocking and feature code on whatever individual a name maps to.
        self.representatives: list[RepresentativeIndividual] = []
        self.depth = 0
        self.concept_list: set[int] = set()

    def add_concrete_restriction(self, f_name: str, ass: Any) -> None:
        self.concrete_role_restrictions.setdefault(f_name, []).append(ass)

    def add_concept(self, concept: Concept) -> None:
        self.label.setdefault(str(concept), concept)

    def get_concepts(self) -> list[Concept]:
        return list(self.label.values())

    def get_nominal_list(self) -> list[str]:
        return self.nominal_list

    def get_parent(self) -> Individual | None:
        return None

    def is_blockable(self) -> bool:
        return False

    def __str__(self) -> str:
        return self.name

    def __repr__(self) -> str:
        return f"<{type(self).__name__} {self.name}>"
