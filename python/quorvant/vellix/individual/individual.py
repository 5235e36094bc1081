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


class _Empty:
    """An attribute that starts as a new empty container of `kind`, made the first time it is
    read and then kept on the instance like any other attribute. Most individuals never read
    these: made up front, they took about 500 bytes per individual."""

    def __init__(self, kind: type) -> None:
        self.kind = kind

    def __set_name__(self, owner: type, name: str) -> None:
        self.name = name

    def __get__(self, obj: object, owner: type | None = None) -> Any:
        if obj is None:
            return self
        value = self.kind()
        object.__setattr__(obj, self.name, value)
        return value


# The attributes in the order in which an individual has always been stored, the ones made on
# first read included: a stored individual keeps its form.
_STORED_ORDER = (
    "name",
    "role_relations",
    "role_restrictions",
    "not_self_roles",
    "concrete_role_restrictions",
    "label",
    "nominal_list",
    "representatives",
    "depth",
    "concept_list",
)


# The containers made on first read, each with its type, which also copies one.
_MADE_ON_READ: dict[str, Any] = {
    "not_self_roles": set,
    "representatives": list,
    "concept_list": set,
}


class Individual:
    """A named individual; equality and hash are identity, the text is the name.

    The blocking fields (``depth``, ``concept_list``, ``representatives``, ``get_parent``) live
    here too: after a merge a created individual's name can map to a named survivor, and the
    code that looks an individual up by name reads them from whatever object it finds.
    """

    # Made when first read. Reasoning reads the others of every individual; a created
    # individual reads its concept list, and an individual's attributes stay in place (no dict
    # of their own) while at most one is added after it was made.
    not_self_roles: set[str] = _Empty(set)  # type: ignore[assignment]
    representatives: list[RepresentativeIndividual] = _Empty(list)  # type: ignore[assignment]
    # concept numbers of the label, as blocking compares them
    concept_list: set[int] = _Empty(set)  # type: ignore[assignment]

    def __init__(self, name: str) -> None:
        self.name = name
        # role name -> relations with this individual as subject, oldest first; a key is
        # present only with a non-empty list
        self.role_relations: dict[str, list[Relation]] = {}
        # role name -> restrictions stored on this individual
        self.role_restrictions: dict[str, list[Any]] = {}
        # feature name -> negated value assertions, in the order first recorded
        self.concrete_role_restrictions: dict[str, list[Any]] = {}
        # concept label: text -> concept, insertion ordered
        self.label: dict[str, Concept] = {}
        self.nominal_list: list[str] = []
        self.depth = 0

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
        own = self.__dict__
        new.__dict__.update(own)
        new.role_relations = {r: list(v) for r, v in self.role_relations.items()}
        new.role_restrictions = {r: list(v) for r, v in self.role_restrictions.items()}
        new.concrete_role_restrictions = {
            f: list(v) for f, v in self.concrete_role_restrictions.items()
        }
        new.label = dict(self.label)
        new.nominal_list = list(self.nominal_list)
        # a container never read is made empty for the copy when the copy first reads it
        for name, copy in _MADE_ON_READ.items():
            if name in own:
                setattr(new, name, copy(own[name]))
        return new

    def __getstate__(self) -> dict[str, Any]:
        """The attributes in the order of ``_STORED_ORDER``, then the others in theirs; a
        container never read is stored empty, as it always was."""
        own = self.__dict__
        state: dict[str, Any] = {}
        for name in _STORED_ORDER:
            if name in own:
                state[name] = own[name]
            elif name in _MADE_ON_READ:
                state[name] = _MADE_ON_READ[name]()
        for name, value in own.items():
            state.setdefault(name, value)
        return state

    def prune(self) -> None:
        """Drop the edges and restrictions of an individual merged into another one.

        It stays registered under its name; its relations were already moved to the survivor.
        """
        self.role_relations.clear()
        self.role_restrictions.clear()

    def __str__(self) -> str:
        return self.name

    def __repr__(self) -> str:
        return f"<{type(self).__name__} {self.name}>"
