"""Conjunctions, disjunctions and complements."""

from __future__ import annotations

from collections.abc import Iterable

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.concept.interface.has_concepts_interface import HasConceptsInterface
from quorvant.vellix.util.constants import ConceptType

_KEYWORDS = {
    ConceptType.COMPLEMENT: "not",
    ConceptType.AND: "and",
    ConceptType.OR: "or",
    ConceptType.GOEDEL_AND: "g-and",
    ConceptType.GOEDEL_OR: "g-or",
    ConceptType.LUKASIEWICZ_AND: "l-and",
    ConceptType.LUKASIEWICZ_OR: "l-or",
}

# Each connective's dual under complement: 1 - T(a, b) = S(1 - a, 1 - b) for the t-norm
# and t-conorm pair of each family.
_DUALS = {
    ConceptType.AND: ConceptType.OR,
    ConceptType.OR: ConceptType.AND,
    ConceptType.GOEDEL_AND: ConceptType.GOEDEL_OR,
    ConceptType.GOEDEL_OR: ConceptType.GOEDEL_AND,
    ConceptType.LUKASIEWICZ_AND: ConceptType.LUKASIEWICZ_OR,
    ConceptType.LUKASIEWICZ_OR: ConceptType.LUKASIEWICZ_AND,
}


def _is_complement_of(c: object, kind: ConceptType) -> bool:
    return (
        isinstance(c, OperatorConcept)
        and c.type == ConceptType.COMPLEMENT
        and bool(c.concepts)
        and c.concepts[0].type == kind
    )


class OperatorConcept(Concept, HasConceptsInterface):
    """An n-ary connective or a complement (``concepts == [X]``).

    The constructor never normalises; the builders return a lone operand unchanged.
    """

    def __init__(self, type: ConceptType, concepts: Iterable[Concept]) -> None:
        self.concepts = list(concepts)
        super().__init__(type)

    def compute_name(self) -> str:
        if len(self.concepts) == 1:
            return f"({_KEYWORDS[self.type]} {self.concepts[0]})"
        return "(" + " ".join([_KEYWORDS[self.type], *map(str, self.concepts)]) + ")"

    def get_atom(self) -> Concept:
        return self.concepts[0]

    def is_complemented_atomic(self) -> bool:
        return _is_complement_of(self, ConceptType.ATOMIC)

    def is_concrete(self) -> bool:
        return self.type == ConceptType.COMPLEMENT and self.concepts[0].is_concrete()

    def __neg__(self) -> Concept:
        if self.type == ConceptType.COMPLEMENT:
            # The stored operand itself, so that --X is X.
            return self.concepts[0]
        # The main loop has no rule for a negated connective: push the negation inward.
        return OperatorConcept(_DUALS[self.type], [-c for c in self.concepts])

    # -- builders --------------------------------------------------------------------------

    @staticmethod
    def _build(type: ConceptType, concepts: tuple[Concept, ...]) -> Concept:
        if len(concepts) == 1:
            return concepts[0]
        return OperatorConcept(type, concepts)

    @staticmethod
    def and_(*concepts: Concept) -> Concept:
        return OperatorConcept._build(ConceptType.AND, concepts)

    @staticmethod
    def or_(*concepts: Concept) -> Concept:
        return OperatorConcept._build(ConceptType.OR, concepts)

    @staticmethod
    def goedel_and(*concepts: Concept) -> Concept:
        return OperatorConcept._build(ConceptType.GOEDEL_AND, concepts)

    @staticmethod
    def goedel_or(*concepts: Concept) -> Concept:
        return OperatorConcept._build(ConceptType.GOEDEL_OR, concepts)

    @staticmethod
    def lukasiewicz_and(*concepts: Concept) -> Concept:
        return OperatorConcept._build(ConceptType.LUKASIEWICZ_AND, concepts)

    @staticmethod
    def lukasiewicz_or(*concepts: Concept) -> Concept:
        return OperatorConcept._build(ConceptType.LUKASIEWICZ_OR, concepts)

    @staticmethod
    def not_(concept: Concept) -> Concept:
        return -concept

    # -- complement tests: true exactly on an OperatorConcept complement of the kind ----------

    @staticmethod
    def is_not_at_least_value(c: object) -> bool:
        return _is_complement_of(c, ConceptType.AT_LEAST_VALUE)

    @staticmethod
    def is_not_at_most_value(c: object) -> bool:
        return _is_complement_of(c, ConceptType.AT_MOST_VALUE)

    @staticmethod
    def is_not_choquet(c: object) -> bool:
        return _is_complement_of(c, ConceptType.CHOQUET_INTEGRAL)

    @staticmethod
    def is_not_concrete(c: object) -> bool:
        return _is_complement_of(c, ConceptType.CONCRETE)

    @staticmethod
    def is_not_exact_value(c: object) -> bool:
        return _is_complement_of(c, ConceptType.EXACT_VALUE)

    @staticmethod
    def is_not_ext_neg_threshold(c: object) -> bool:
        return _is_complement_of(c, ConceptType.EXT_NEG_THRESHOLD)

    @staticmethod
    def is_not_ext_pos_threshold(c: object) -> bool:
        return _is_complement_of(c, ConceptType.EXT_POS_THRESHOLD)

    @staticmethod
    def is_not_fuzzy_number(c: object) -> bool:
        return _is_complement_of(c, ConceptType.FUZZY_NUMBER)

    @staticmethod
    def is_not_goedel_implies(c: object) -> bool:
        return _is_complement_of(c, ConceptType.GOEDEL_IMPLIES)

    @staticmethod
    def is_not_has_value(c: object) -> bool:
        return _is_complement_of(c, ConceptType.HAS_VALUE)

    @staticmethod
    def is_not_modified(c: object) -> bool:
        return _is_complement_of(c, ConceptType.MODIFIED)

    @staticmethod
    def is_not_neg_threshold(c: object) -> bool:
        return _is_complement_of(c, ConceptType.NEG_THRESHOLD)

    @staticmethod
    def is_not_owa(c: object) -> bool:
        return _is_complement_of(c, ConceptType.OWA)

    @staticmethod
    def is_not_pos_threshold(c: object) -> bool:
        return _is_complement_of(c, ConceptType.POS_THRESHOLD)

    @staticmethod
    def is_not_qowa(c: object) -> bool:
        return _is_complement_of(c, ConceptType.QUANTIFIED_OWA)

    @staticmethod
    def is_not_quasi_sugeno(c: object) -> bool:
        return _is_complement_of(c, ConceptType.QUASI_SUGENO_INTEGRAL)

    @staticmethod
    def is_not_self(c: object) -> bool:
        return _is_complement_of(c, ConceptType.SELF)

    @staticmethod
    def is_not_sigma_concept(c: object) -> bool:
        return _is_complement_of(c, ConceptType.SIGMA_CONCEPT)

    @staticmethod
    def is_not_sugeno(c: object) -> bool:
        return _is_complement_of(c, ConceptType.SUGENO_INTEGRAL)

    @staticmethod
    def is_not_weighted(c: object) -> bool:
        return _is_complement_of(c, ConceptType.WEIGHTED)

    @staticmethod
    def is_not_weighted_max(c: object) -> bool:
        return _is_complement_of(c, ConceptType.W_MAX)

    @staticmethod
    def is_not_weighted_min(c: object) -> bool:
        return _is_complement_of(c, ConceptType.W_MIN)

    @staticmethod
    def is_not_weighted_sum(c: object) -> bool:
        return _is_complement_of(c, ConceptType.W_SUM)

    @staticmethod
    def is_not_weighted_sum_zero(c: object) -> bool:
        return _is_complement_of(c, ConceptType.W_SUM_ZERO)

    @staticmethod
    def is_not_zadeh_implies(c: object) -> bool:
        return _is_complement_of(c, ConceptType.ZADEH_IMPLIES)
