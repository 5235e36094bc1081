"""Enumeration names, texts and order are read by the extension (traces, statistics lines,
statements), and enumeration members travel inside stored knowledge bases."""

import enum
import io
import pickle

import pytest
from quorvant.vellix.util import constants
from quorvant.vellix.util.constants import (
    ConceptType,
    FuzzyLogic,
    KnowledgeBaseRules,
    LogicOperatorType,
)

MEMBERS = {
    "ConceptType": """ATOMIC COMPLEMENT TOP BOTTOM AND OR GOEDEL_AND GOEDEL_OR LUKASIEWICZ_AND
        LUKASIEWICZ_OR GOEDEL_IMPLIES ZADEH_IMPLIES SOME ALL HAS_VALUE SELF CONCRETE FUZZY_NUMBER
        MODIFIED AT_MOST_VALUE AT_LEAST_VALUE EXACT_VALUE UPPER_APPROX LOWER_APPROX
        TIGHT_UPPER_APPROX TIGHT_LOWER_APPROX LOOSE_UPPER_APPROX LOOSE_LOWER_APPROX WEIGHTED
        POS_THRESHOLD NEG_THRESHOLD EXT_POS_THRESHOLD EXT_NEG_THRESHOLD W_SUM W_SUM_ZERO W_MAX
        W_MIN OWA QUANTIFIED_OWA CHOQUET_INTEGRAL SUGENO_INTEGRAL QUASI_SUGENO_INTEGRAL
        SIGMA_CONCEPT""",
    "VariableType": "BINARY CONTINUOUS INTEGER SEMI_CONTINUOUS",
    "InequalityType": "EQUAL GREATER_THAN LESS_THAN",
    "LogicOperatorType": "LUKASIEWICZ GOEDEL KLEENE_DIENES ZADEH",
    "FuzzyLogic": "CLASSICAL LUKASIEWICZ ZADEH",
    "BlockingDynamicType": """NO_BLOCKING SUBSET_BLOCKING SET_BLOCKING DOUBLE_BLOCKING
        ANYWHERE_SUBSET_BLOCKING ANYWHERE_SET_BLOCKING ANYWHERE_DOUBLE_BLOCKING""",
    "CreatedIndividualBlockingType": "UNCHECKED BLOCKED NOT_BLOCKED",
    "RestrictionType": "AT_MOST_VALUE AT_LEAST_VALUE EXACT_VALUE",
    "RepresentativeIndividualType": "GREATER_EQUAL LESS_EQUAL EQUAL",
    "FeatureFunctionType": "ATOMIC NUMBER SUM SUBTRACTION PRODUCT",
    "ConcreteFeatureType": "STRING INTEGER REAL BOOLEAN",
    "KnowledgeBaseRules": """RULE_ATOMIC RULE_BOTTOM RULE_CHOQUET_INTEGRAL RULE_COMPLEMENT
        RULE_CONCRETE RULE_DATATYPE RULE_FUZZY_NUMBER RULE_GOEDEL_ALL RULE_GOEDEL_AND
        RULE_GOEDEL_IMPLIES RULE_GOEDEL_OR RULE_GOEDEL_SOME RULE_HAS_VALUE RULE_LUKASIEWICZ_ALL
        RULE_LUKASIEWICZ_AND RULE_LUKASIEWICZ_OR RULE_LUKASIEWICZ_SOME RULE_MODIFIED
        RULE_NOT_CHOQUET_INTEGRAL RULE_NOT_CONCRETE RULE_NOT_DATATYPE RULE_NOT_FUZZY_NUMBER
        RULE_NOT_GOEDEL_IMPLIES RULE_NOT_HAS_VALUE RULE_NOT_MODIFIED RULE_NOT_OWA
        RULE_NOT_QUASI_SUGENO_INTEGRAL RULE_NOT_SELF RULE_NOT_SIGMA_COUNT RULE_NOT_SUGENO_INTEGRAL
        RULE_NOT_THRESHOLD RULE_NOT_WEIGHTED RULE_NOT_W_MAX RULE_NOT_W_MIN RULE_NOT_W_SUM
        RULE_NOT_W_SUM_ZERO RULE_NOT_ZADEH_IMPLIES RULE_OWA RULE_QUASI_SUGENO_INTEGRAL RULE_SELF
        RULE_SIGMA_COUNT RULE_SUGENO_INTEGRAL RULE_THRESHOLD RULE_TOP RULE_WEIGHTED RULE_W_MAX
        RULE_W_MIN RULE_W_SUM RULE_W_SUM_ZERO RULE_ZADEH_IMPLIES""",
}


@pytest.mark.parametrize(("name", "members"), MEMBERS.items(), ids=list(MEMBERS))
def test_enumeration_members_in_order(name: str, members: str) -> None:
    enum_class = getattr(constants, name)
    assert issubclass(enum_class, enum.Enum)
    assert enum_class.__module__ == constants.__name__
    # every member distinct (no aliases), in declaration order
    assert list(enum_class.__members__) == [m.name for m in enum_class] == members.split()
    # plain values, so members pickle by value through their class
    assert all(type(m.value) in (int, str) for m in enum_class)
    expected_texts = [m.value if enum_class is FuzzyLogic else m.name for m in enum_class]
    assert [str(m) for m in enum_class] == expected_texts


def test_member_texts_used_in_output() -> None:
    assert [str(x) for x in FuzzyLogic] == ["classical", "lukasiewicz", "zadeh"]
    assert str(ConceptType.AND) == "AND"
    assert str(LogicOperatorType.KLEENE_DIENES) == "KLEENE_DIENES"
    assert f"Warning: Assertion with type {ConceptType.SOME}" == "Warning: Assertion with type SOME"


def test_statistics_order() -> None:
    rules = list(KnowledgeBaseRules)
    assert (len(rules), rules[0], rules[-1]) == (
        50,
        KnowledgeBaseRules.RULE_ATOMIC,
        KnowledgeBaseRules.RULE_ZADEH_IMPLIES,
    )
    assert len(ConceptType) == 43


@pytest.mark.parametrize(
    "member", [ConceptType.SOME, FuzzyLogic.ZADEH, KnowledgeBaseRules.RULE_TOP]
)
def test_member_pickles_through_its_class_only(member: enum.Enum) -> None:
    named: list[tuple[str, str]] = []

    class Recorder(pickle.Unpickler):
        def find_class(self, module: str, name: str) -> object:
            named.append((module, name))
            return super().find_class(module, name)

    assert Recorder(io.BytesIO(pickle.dumps(member, protocol=5))).load() is member
    # The store's reader admits classes only: no getattr/copyreg helper may be named.
    assert named == [(constants.__name__, type(member).__name__)]


def test_module_values() -> None:
    assert constants.KNOWLEDGE_BASE_SEMANTICS is None  # "no logic chosen yet"
    assert all(isinstance(x, constants.NUMBER) for x in (1, 0.5, True))
    assert not isinstance("1", constants.NUMBER)
    assert constants.MAXVAL2 >= 2 * constants.MAXVAL
    assert (constants.SEPARATOR, constants.STAR_SEPARATOR) == ("=" * 20, "*" * 20)
