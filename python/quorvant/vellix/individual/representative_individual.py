"""Representatives of the values of a feature compared with a fuzzy number."""

from __future__ import annotations

from typing import TYPE_CHECKING

if TYPE_CHECKING:
    from quorvant.vellix.concept.concrete.fuzzy_number.triangular_fuzzy_number import (
        TriangularFuzzyNumber,
    )
    from quorvant.vellix.individual.created_individual import CreatedIndividual
    from quorvant.vellix.util.constants import RepresentativeIndividualType


class RepresentativeIndividual:
    """Record of (kind, feature name, fuzzy number, representative individual)."""

    def __init__(
        self,
        type: RepresentativeIndividualType,
        f_name: str,
        f: TriangularFuzzyNumber,
        ind: CreatedIndividual,
    ) -> None:
        self.type = type
        self.f_name = f_name
        self.f = f
        self.ind = ind

    def get_type(self) -> RepresentativeIndividualType:
        return self.type

    def get_feature_name(self) -> str:
        return self.f_name

    def get_fuzzy_number(self) -> TriangularFuzzyNumber:
        return self.f

    def get_individual(self) -> CreatedIndividual:
        return self.ind
