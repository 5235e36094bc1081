"""OWA whose weights come from a quantifier: ``(q-owa Q C1 .. Cn)``."""

from __future__ import annotations

from collections.abc import Iterable

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.concept.concrete.fuzzy_concrete_concept import FuzzyConcreteConcept
from quorvant.vellix.concept.interface.has_concepts_interface import HasConceptsInterface
from quorvant.vellix.util.constants import ConceptType
from quorvant.vellix.util.util import finite_weights


class QowaConcept(Concept, HasConceptsInterface):
    """Weights w_i = Q(i/n) - Q((i-1)/n), computed once from the quantifier Q."""

    def __init__(self, quantifier: FuzzyConcreteConcept, concepts: Iterable[Concept]) -> None:
        self.quantifier = quantifier
        self.concepts = list(concepts)
        n = len(self.concepts)
        q = quantifier.get_membership_degree
        self.weights = finite_weights(
            (q(i / n) - q((i - 1) / n) for i in range(1, n + 1)), "a quantified OWA concept"
        )
        super().__init__(ConceptType.QUANTIFIED_OWA)

    def compute_name(self) -> str:
        return " ".join(["(q-owa", str(self.quantifier), *map(str, self.concepts)]) + ")"
