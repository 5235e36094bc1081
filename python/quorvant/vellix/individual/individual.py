"""Named individuals."""

from __future__ import annotations

from typing import TYPE_CHECKING, Any

if TYPE_CHECKING:
    from quorvant.vellix.concept.concept import Concept
    from quorvant.vellix.concept.concrete.fuzzy_number.triangular_fuzzy_number import (
        TriangularFuzzyNumber,
    )
    from quorvant.vellix.individual.representative_individual import RepresentativeIndividual
    from quorvant.vellix.relation import Relation
    from quorvant.vellix.util.constants import RepresentativeIndividualType


class Individual:
    """A named individual; equality and hash are identity, the text is the name.

    The blocking fields (``depth``, ``concept_list``, ``representatives``, ``get_parent``) live
    here too: after a merge a created individual's name can map to a named survivor, and the
    code that looks an individual up by name reads them from whatever object it finds.
    """

    def __init__(self, name: str) -> None:
        self.name = name
        # role name -> relations with this individual as subject, oldest first; a key is
        # present only with a non-empty list
        self.role_relations: dict[str, list[Relation]] = {}
        # role name -> restrictions stored on this individual
        self.role_restrictions: dict[str, list[Any]] = {}
        self.not_self_roles: set[str] = set()
        # feature name -> negated value assertions, in the order first recorded
        self.concrete_role_restrictions: dict[str, list[Any]] = {}
        # concept label: text -> concept, insertion ordered
        self.label: dict[str, Concept] = {}
        self.nominal_list: list[str] = []
        self.representatives: list[RepresentativeIndividual] = []
        self.depth = 0
        # concept numbers of the label, as blocking compares them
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

    def get_representative_if_exists(
        self, type: RepresentativeIndividualType, f_name: str, f: TriangularFuzzyNumber
    ) -> Individual | None:
        """The representative recorded for this kind, feature and fuzzy number, if any.

        Fuzzy numbers match by text, so a new but equal number finds the earlier record.
        """
        text = str(f)
        for record in self.representatives:
            if (
                record.get_type() == type
                and record.get_feature_name() == f_name
                and str(record.get_fuzzy_number()) == text
            ):
                return record.get_individual()
        return None

    def clone(self) -> Individual:
        """A new individual of the same class and name.

        Containers are new, their elements (relations, restrictions, assertions, concepts)
        are shared, so changing one copy's lists never shows in the other.
        """
        new = object.__new__(type(self))
        new.__dict__.update(self.__dict__)
        new.role_relations = {r: list(v) for r, v in self.role_relations.items()}
        new.role_restrictions = {r: list(v) for r, v in self.role_restrictions.items()}
        new.concrete_role_restrictions = {
            f: list(v) for f, v in self.concrete_role_restrictions.items()
        }
        new.not_self_roles = set(self.not_self_roles)
        new.label = dict(self.label)
        new.nominal_list = list(self.nominal_list)
        new.representatives = list(self.representatives)
        new.concept_list = set(self.concept_list)
        return new

    def prune(self) -> None:
        """Drop the edges and restrictions of an individual merged into another one.

        It stays registered under its name; its relations to named fillers were already
        moved to the survivor.
        """
        self.role_relations.clear()
        self.role_restrictions.clear()

    def __str__(self) -> str:
        return self.name

    def __repr__(self) -> str:
        return f"<{type(self).__name__} {self.name}>"
