"""Enumerations and numeric limits shared by the reasoner.

The reasoning module reads the module-level values through this module at every use, so
assigning e.g. ``constants.KNOWLEDGE_BASE_SEMANTICS`` takes effect at once.
"""

from __future__ import annotations

import enum


class _NamedEnum(enum.Enum):
    """An enumeration whose text is the member name (used in traces and reports)."""

    def __str__(self) -> str:
        return self.name

    # Members are singletons compared by identity (unpickling returns the same member), so the
    # identity hash agrees with equality; it spares a Python-level call on every dict or set
    # look-up keyed by a member (rule counters, keyword tables).
    __hash__ = object.__hash__


class ConceptType(_NamedEnum):
    ATOMIC = enum.auto()
    COMPLEMENT = enum.auto()
    TOP = enum.auto()
    BOTTOM = enum.auto()
    AND = enum.auto()
    OR = enum.auto()
    GOEDEL_AND = enum.auto()
    GOEDEL_OR = enum.auto()
    LUKASIEWICZ_AND = enum.auto()
    LUKASIEWICZ_OR = enum.auto()
    GOEDEL_IMPLIES = enum.auto()
    ZADEH_IMPLIES = enum.auto()
    SOME = enum.auto()
    ALL = enum.auto()
    HAS_VALUE = enum.auto()
    SELF = enum.auto()
    CONCRETE = enum.auto()
    FUZZY_NUMBER = enum.auto()
    MODIFIED = enum.auto()
    AT_MOST_VALUE = enum.auto()
    AT_LEAST_VALUE = enum.auto()
    EXACT_VALUE = enum.auto()
    UPPER_APPROX = enum.auto()
    LOWER_APPROX = enum.auto()
    TIGHT_UPPER_APPROX = enum.auto()
    TIGHT_LOWER_APPROX = enum.auto()
    LOOSE_UPPER_APPROX = enum.auto()
    LOOSE_LOWER_APPROX = enum.auto()
    WEIGHTED = enum.auto()
    POS_THRESHOLD = enum.auto()
    NEG_THRESHOLD = enum.auto()
    EXT_POS_THRESHOLD = enum.auto()
    EXT_NEG_THRESHOLD = enum.auto()
    W_SUM = enum.auto()
    W_SUM_ZERO = enum.auto()
    W_MAX = enum.auto()
    W_MIN = enum.auto()
    OWA = enum.auto()
    QUANTIFIED_OWA = enum.auto()
    CHOQUET_INTEGRAL = enum.auto()
    SUGENO_INTEGRAL = enum.auto()
    QUASI_SUGENO_INTEGRAL = enum.auto()
    SIGMA_CONCEPT = enum.auto()


class VariableType(_NamedEnum):
    BINARY = enum.auto()
    CONTINUOUS = enum.auto()
    INTEGER = enum.auto()
    SEMI_CONTINUOUS = enum.auto()


class InequalityType(_NamedEnum):
    EQUAL = enum.auto()
    GREATER_THAN = enum.auto()
    LESS_THAN = enum.auto()


class LogicOperatorType(_NamedEnum):
    LUKASIEWICZ = enum.auto()
    GOEDEL = enum.auto()
    KLEENE_DIENES = enum.auto()
    ZADEH = enum.auto()


class FuzzyLogic(enum.Enum):
    """The logic of the reasoner; its text is the keyword written in statements."""

    CLASSICAL = "classical"
    LUKASIEWICZ = "lukasiewicz"
    ZADEH = "zadeh"

    def __str__(self) -> str:
        return self.value


class BlockingDynamicType(_NamedEnum):
    NO_BLOCKING = enum.auto()
    SUBSET_BLOCKING = enum.auto()
    SET_BLOCKING = enum.auto()
    DOUBLE_BLOCKING = enum.auto()
    ANYWHERE_SUBSET_BLOCKING = enum.auto()
    ANYWHERE_SET_BLOCKING = enum.auto()
    ANYWHERE_DOUBLE_BLOCKING = enum.auto()


class CreatedIndividualBlockingType(_NamedEnum):
    UNCHECKED = enum.auto()
    BLOCKED = enum.auto()
    NOT_BLOCKED = enum.auto()


class RestrictionType(_NamedEnum):
    AT_MOST_VALUE = enum.auto()
    AT_LEAST_VALUE = enum.auto()
    EXACT_VALUE = enum.auto()


class RepresentativeIndividualType(_NamedEnum):
    GREATER_EQUAL = enum.auto()
    LESS_EQUAL = enum.auto()
    EQUAL = enum.auto()


class FeatureFunctionType(_NamedEnum):
    ATOMIC = enum.auto()
    NUMBER = enum.auto()
    SUM = enum.auto()
    SUBTRACTION = enum.auto()
    PRODUCT = enum.auto()


class ConcreteFeatureType(_NamedEnum):
    STRING = enum.auto()
    INTEGER = enum.auto()
    REAL = enum.auto()
    BOOLEAN = enum.auto()


class KnowledgeBaseRules(_NamedEnum):
    """Rules counted in the statistics report, in report order."""

    RULE_ATOMIC = enum.auto()
    RULE_BOTTOM = enum.auto()
    RULE_CHOQUET_INTEGRAL = enum.auto()
    RULE_COMPLEMENT = enum.auto()
    RULE_CONCRETE = enum.auto()
    RULE_DATATYPE = enum.auto()
    RULE_FUZZY_NUMBER = enum.auto()
    RULE_GOEDEL_ALL = enum.auto()
    RULE_GOEDEL_AND = enum.auto()
    RULE_GOEDEL_IMPLIES = enum.auto()
    RULE_GOEDEL_OR = enum.auto()
    RULE_GOEDEL_SOME = enum.auto()
    RULE_HAS_VALUE = enum.auto()
    RULE_LUKASIEWICZ_ALL = enum.auto()
    RULE_LUKASIEWICZ_AND = enum.auto()
    RULE_LUKASIEWICZ_OR = enum.auto()
    RULE_LUKASIEWICZ_SOME = enum.auto()
    RULE_MODIFIED = enum.auto()
    RULE_NOT_CHOQUET_INTEGRAL = enum.auto()
    RULE_NOT_CONCRETE = enum.auto()
    RULE_NOT_DATATYPE = enum.auto()
    RULE_NOT_FUZZY_NUMBER = enum.auto()
    RULE_NOT_GOEDEL_IMPLIES = enum.auto()
    RULE_NOT_HAS_VALUE = enum.auto()
    RULE_NOT_MODIFIED = enum.auto()
    RULE_NOT_OWA = enum.auto()
    RULE_NOT_QUASI_SUGENO_INTEGRAL = enum.auto()
    RULE_NOT_SELF = enum.auto()
    RULE_NOT_SIGMA_COUNT = enum.auto()
    RULE_NOT_SUGENO_INTEGRAL = enum.auto()
    RULE_NOT_THRESHOLD = enum.auto()
    RULE_NOT_WEIGHTED = enum.auto()
    RULE_NOT_W_MAX = enum.auto()
    RULE_NOT_W_MIN = enum.auto()
    RULE_NOT_W_SUM = enum.auto()
    RULE_NOT_W_SUM_ZERO = enum.auto()
    RULE_NOT_ZADEH_IMPLIES = enum.auto()
    RULE_OWA = enum.auto()
    RULE_QUASI_SUGENO_INTEGRAL = enum.auto()
    RULE_SELF = enum.auto()
    RULE_SIGMA_COUNT = enum.auto()
    RULE_SUGENO_INTEGRAL = enum.auto()
    RULE_THRESHOLD = enum.auto()
    RULE_TOP = enum.auto()
    RULE_WEIGHTED = enum.auto()
    RULE_W_MAX = enum.auto()
    RULE_W_MIN = enum.auto()
    RULE_W_SUM = enum.auto()
    RULE_W_SUM_ZERO = enum.auto()
    RULE_ZADEH_IMPLIES = enum.auto()


# The process-wide logic; None means that no logic has been chosen yet.
KNOWLEDGE_BASE_SEMANTICS: FuzzyLogic | None = None

# Plain numbers (truth values included, since bool is an int).
NUMBER = (int, float)

# Bound of concrete values and big-M of value constraints.
MAXVAL = 100000.0
# Big-M of comparisons between two values; must be at least 2 * MAXVAL.
MAXVAL2 = 200001.0

SEPARATOR = "=" * 20
STAR_SEPARATOR = "*" * 20
