"""The datatype rules solved on the knowledge base itself: string values, fuzzy-number values,
the feature range, the intake's reports and the complement rules' counting."""

import numbers
from decimal import Decimal

import numpy as np
import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.concrete.fuzzy_number.triangular_fuzzy_number import (
    TriangularFuzzyNumber,
)
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.exception.inconsistent_ontology_exception import (
    InconsistentOntologyException,
)
from quorvant.vellix.feature_function import FeatureFunction
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import (
    ConceptType,
    FuzzyLogic,
    InequalityType,
    KnowledgeBaseRules,
    VariableType,
)
from quorvant.vellix.util.constants import RepresentativeIndividualType as Rep
from quorvant.vellix.util.constants import RestrictionType as R
from quorvant.vellix.util.util import ReasoningError, Util

ONE = DegreeNumeric.get_degree(1.0)


def new_kb(cls):
    kb = cls()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.define_string_concrete_feature("color")
    kb.define_real_concrete_feature("h", 0.0, 10.0)
    return kb


def assert_value(kb, kind, value, feature, negated=False, degree=ONE):
    c = kb.add_datatype_restriction(kind, value, feature)
    kb.add_assertion(kb.get_individual("a"), -c if negated else c, degree)


def least_value(kb, feature, variable_type):
    """The least value of a's filler for the feature, or None when inconsistent."""
    kb.solve_kb()
    kb.solve_abox()
    filler = kb.individuals["a"].role_relations[feature][0].get_object_individual()
    x = kb.milp.get_variable(filler, variable_type)
    try:
        solution = kb.optimize(Expression(Term(1.0, x)))
    except InconsistentOntologyException:
        return None
    return solution.get_solution() if solution.is_consistent_kb() else None


@pytest.mark.parametrize(
    "restrictions, expected",
    [
        # ranks: blue 1, green 2, red 3; red is at least blue
        ([(R.EXACT_VALUE, "red"), (R.AT_LEAST_VALUE, "blue")], 3.0),
        # red is not at most blue
        ([(R.EXACT_VALUE, "red"), (R.AT_MOST_VALUE, "blue")], None),
        # not green and at most green leaves blue
        (
            [
                (R.EXACT_VALUE, "green", True),
                (R.AT_MOST_VALUE, "green"),
                (R.AT_LEAST_VALUE, "blue"),
            ],
            1.0,
        ),
    ],
)
@pytest.mark.parametrize("on_a_copy", [False, True])
def test_string_values_compare_by_rank(kbm, restrictions, expected, on_a_copy):
    kb = new_kb(kbm.KnowledgeBase)
    for colour in ("red", "green", "blue"):  # every colour is ranked
        kb.add_datatype_restriction(R.EXACT_VALUE, colour, "color")
    for kind, value, *negated in restrictions:
        assert_value(kb, kind, value, "color", *negated)
    if on_a_copy:  # a copy made before reasoning ranks the same strings
        kb = kb.clone()
    assert least_value(kb, "color", VariableType.INTEGER) == expected


@pytest.mark.parametrize("feature", ["color", "eye color"])  # a name may hold a blank
@pytest.mark.parametrize("solved_first", ["source", "copy"])
def test_a_copy_and_its_source_rank_their_own_strings(kbm, queries, solved_first, feature):
    """a's colour is red in both; the source alone also knows blue (a's is not blue there),
    which ranks red second there and first in the copy. Whichever is solved first, each answers
    with its own ranks."""
    source = new_kb(kbm.KnowledgeBase)
    source.define_string_concrete_feature(feature)
    assert_value(source, R.EXACT_VALUE, "red", feature)
    copy = source.clone()
    assert_value(source, R.EXACT_VALUE, "blue", feature, negated=True)
    solved, other = (source, copy) if solved_first == "source" else (copy, source)
    asked_before = solved.add_datatype_restriction(R.EXACT_VALUE, "red", feature)
    solved.solve_kb()
    asked_after = other.add_datatype_restriction(R.EXACT_VALUE, "red", feature)
    for kb, red in ((other, asked_after), (solved, asked_before)):
        assert queries.least_degree(kb, "a", red) == pytest.approx(1.0, abs=1e-6)


def fuzzy_kb(kbm, membership, value):
    """solve_concept_assertion replaced by a fixed encoding: the representative has the value
    `value` and the membership `membership` in the fuzzy number."""

    class Fixed(kbm.KnowledgeBase):
        def solve_concept_assertion(self, ind, concept):
            m = self.milp
            m.add_new_constraint(
                Expression(-membership, Term(1.0, m.get_variable(ind, concept))),
                InequalityType.EQUAL,
            )
            x = m.get_variable(ind, VariableType.CONTINUOUS)
            m.add_new_constraint(Expression(-value, Term(1.0, x)), InequalityType.EQUAL)

    return new_kb(Fixed)


@pytest.mark.parametrize(
    "kind, degree, expected",
    [
        # at least n: the representative's value 7 lies at or below the filler's: h >= 7
        (R.AT_LEAST_VALUE, 0.3, 7.0),
        # exactly n: the filler's value is the representative's
        (R.EXACT_VALUE, 0.4, 7.0),
        # at most n: h <= 7, and h's range starts at 0
        (R.AT_MOST_VALUE, 0.4, 0.0),
        # the degree 0.5 exceeds the membership 0.4
        (R.AT_LEAST_VALUE, 0.5, None),
    ],
)
def test_fuzzy_number_value(kbm, kind, degree, expected):
    kb = fuzzy_kb(kbm, 0.4, 7.0)
    n = TriangularFuzzyNumber("about7", 5.0, 7.0, 9.0)
    assert_value(kb, kind, n, "h", degree=DegreeNumeric.get_degree(degree))
    lowest = least_value(kb, "h", VariableType.CONTINUOUS)
    assert lowest == (None if expected is None else pytest.approx(expected))


@pytest.mark.parametrize(
    "restrictions, kinds",
    [
        # a restriction and the negation of the same kind work on one representative
        ([(R.AT_LEAST_VALUE, False), (R.AT_LEAST_VALUE, True)], [Rep.GREATER_EQUAL]),
        # each kind on its own: one value may lie below the filler's, another above it
        (
            [(R.AT_LEAST_VALUE, False), (R.AT_MOST_VALUE, True), (R.EXACT_VALUE, False)],
            [Rep.GREATER_EQUAL, Rep.LESS_EQUAL, Rep.EQUAL],
        ),
    ],
)
def test_fuzzy_number_representatives(kbm, restrictions, kinds):
    kb = fuzzy_kb(kbm, 0.4, 7.0)
    n = TriangularFuzzyNumber("about7", 5.0, 7.0, 9.0)
    for kind, negated in restrictions:
        assert_value(kb, kind, n, "h", negated=negated, degree=DegreeNumeric.get_degree(0.2))
    least_value(kb, "h", VariableType.CONTINUOUS)
    filler = kb.individuals["a"].role_relations["h"][0].get_object_individual()
    made = [record.get_type() for record in filler.representatives]
    assert sorted(made, key=str) == sorted(kinds, key=str)


@pytest.mark.parametrize(
    "switched, on, lowest, highest",
    [
        (False, None, 1.5, 2.5),
        # the range holds while the filler exists; without it only MAXVAL bounds the value
        (True, 1, 1.5, 2.5),
        (True, 0, -100000.0, 100000.0),
    ],
)
def test_restrict_range(kb, switched, on, lowest, highest):
    m = kb.milp
    x = m.get_new_variable(VariableType.CONTINUOUS)
    if switched:
        x_f = m.get_new_variable(VariableType.BINARY)
        m.add_new_constraint(Expression(-on, Term(1.0, x_f)), InequalityType.EQUAL)
        kb.restrict_range(x, x_f, 1.5, 2.5)
    else:
        kb.restrict_range(x, 1.5, 2.5)
    assert m.optimize(Expression(Term(1.0, x))).get_solution() == pytest.approx(lowest)
    assert -m.optimize(Expression(Term(-1.0, x))).get_solution() == pytest.approx(highest)


def test_undefined_feature(kb, kbm):
    with pytest.raises(ReasoningError, match="^Error: Concrete feature f is not defined$"):
        kb.add_datatype_restriction(R.AT_LEAST_VALUE, 3, "f")
    with pytest.raises(ReasoningError, match="^Error: Concrete feature f is not defined$"):
        kbm.DatatypeReasoner.get_feature("f", kb)


@pytest.mark.parametrize(
    "kind, value, messages, result",
    [
        (R.EXACT_VALUE, "TRUE", ["Error: Found 'TRUE' instead of a boolean value."], True),
        (
            R.AT_LEAST_VALUE,
            False,
            ["Error: Only = restrictions are allowed for boolean values."],
            False,
        ),
        (R.EXACT_VALUE, "yes", ["Error: Found 'yes' instead of a boolean value."] * 2, False),
    ],
)
def test_boolean_intake(kb, reports, kind, value, messages, result):
    kb.define_boolean_concrete_feature("adult")
    c = kb.add_datatype_restriction(kind, value, "adult")
    assert [text for _, text in reports] == messages
    assert c.value is result


def test_intake_checks_values_against_the_type(kb):
    kb.define_integer_concrete_feature("age", 0, 10)
    kb.define_string_concrete_feature("color")
    kb.add_fuzzy_number("about", TriangularFuzzyNumber("about", 1.0, 2.0, 3.0))
    # a text on a number feature and a number on a string feature give the bottom concept
    assert kb.add_datatype_restriction(R.AT_LEAST_VALUE, "x", "age").type == ConceptType.BOTTOM
    assert kb.add_datatype_restriction(R.AT_LEAST_VALUE, 42, "color").type == ConceptType.BOTTOM
    assert kb.add_datatype_restriction(R.AT_LEAST_VALUE, 2.5, "age").value == 2.5
    assert kb.temp_string_list == []
    # an atomic function naming a fuzzy number becomes the number; a number function its number
    assert (
        kb.add_datatype_restriction(R.EXACT_VALUE, FeatureFunction("about"), "age").value
        is (kb.fuzzy_numbers["about"])
    )
    assert kb.add_datatype_restriction(R.EXACT_VALUE, FeatureFunction(4), "age").value == 4


class UnconvertedNumber(numbers.Number):
    """A number whose conversion to float fails with the exception it is given."""

    __hash__ = object.__hash__

    def __init__(self, error):
        self.error = error

    def __float__(self):
        raise self.error


@pytest.mark.parametrize(
    "value, raised",
    [
        # a signalling NaN is no number value, as a quiet one is not
        (Decimal("sNaN"), ValueError),
        (UnconvertedNumber(KeyboardInterrupt()), KeyboardInterrupt),
        (UnconvertedNumber(MemoryError()), MemoryError),
    ],
    ids=["signalling-nan", "interrupt", "no-memory"],
)
def test_a_failed_conversion_of_a_number_value_reaches_the_caller(kb, value, raised):
    kb.define_real_concrete_feature("h", 0.0, 10.0)
    with pytest.raises(raised):
        kb.add_datatype_restriction(R.AT_LEAST_VALUE, value, "h")


@pytest.mark.parametrize(
    "value",
    [
        UnconvertedNumber(TypeError("no float")),
        # a complex number is none, whatever its class: numpy's single-precision one has a float
        # that drops the imaginary part
        complex(7, 1),
        np.complex128(7 + 1j),
        np.complex64(7 + 1j),
    ],
    ids=["no-float", "complex", "complex128", "complex64"],
)
def test_a_number_without_a_real_value_is_no_number_value(kb, value):
    kb.define_real_concrete_feature("h", 0.0, 10.0)
    assert kb.add_datatype_restriction(R.AT_LEAST_VALUE, value, "h").type == ConceptType.BOTTOM


def test_negated_intake_records_the_whole_assertion(kb):
    kb.define_real_concrete_feature("h", 0.0, 10.0)
    c = -kb.add_datatype_restriction(R.AT_LEAST_VALUE, 2.0, "h")
    ass = Assertion(kb.get_individual("a"), c, ONE)
    kb.add_negated_datatype_restriction(ass)
    assert kb.get_individual("a").concrete_role_restrictions["h"] == [ass]


def test_bounds_and_shared_filler(kb, kbm, monkeypatch):
    dr = kbm.DatatypeReasoner
    kb.define_integer_concrete_feature("age", 0, 10)
    kb.define_boolean_concrete_feature("adult")
    traces = []
    monkeypatch.setattr(ConfigReader, "DEBUG_PRINT", True)
    monkeypatch.setattr(Util, "debug", staticmethod(traces.append))
    age = kb.concrete_features["age"]
    bounds = dr.get_bounds(age)
    assert bounds == [0.0, 10.0] and all(type(k) is float for k in bounds)
    assert dr.get_bounds(kb.concrete_features["adult"]) is None
    assert traces == ["Bounds for feature age: [0.0, 10.0]"]
    monkeypatch.setattr(ConfigReader, "DEBUG_PRINT", False)
    a = kb.get_individual("a")
    first = dr.get_created_individual_and_variables(a, "age", age, bounds, kb)
    posted = len(kb.milp.constraints)
    second = dr.get_created_individual_and_variables(a, "age", age, bounds, kb)
    # the same filler and variables; no second relation, no second range
    assert [x is y for x, y in zip(first, second)] == [True] * 3
    assert len(a.role_relations["age"]) == 1 and len(kb.milp.constraints) == posted
    assert first[1].get_type() == VariableType.INTEGER


def test_negated_function_without_all_fillers_posts_only_the_link(kb, kbm, monkeypatch):
    for name in ("h", "w", "s"):
        kb.define_real_concrete_feature(name, 0.0, 10.0)
    a = kb.get_individual("a")
    dr = kbm.DatatypeReasoner
    for name in ("s", "h"):  # w has no filler
        f = kb.concrete_features[name]
        dr.get_created_individual_and_variables(a, name, f, dr.get_bounds(f), kb)
    b = a.role_relations["s"][0].get_object_individual()
    fun = FeatureFunction([FeatureFunction("h"), FeatureFunction("w")])
    ass = Assertion(a, -kb.add_datatype_restriction(R.AT_LEAST_VALUE, fun, "s"), ONE)
    traces = []
    monkeypatch.setattr(ConfigReader, "DEBUG_PRINT", True)
    monkeypatch.setattr(Util, "debug", staticmethod(traces.append))
    posted = len(kb.milp.constraints)
    before = kb.old_binary_variables
    kb.rule_complemented_at_least_datatype_restriction(b, ass)
    assert kb.rules_applied[KnowledgeBaseRules.RULE_NOT_DATATYPE] == 1
    assert traces == ["Bounds for feature s: [0.0, 10.0]", "No fillers for feature w"]
    # 1 for x_f and 2 for a negated at-least restriction
    assert kb.old_binary_variables - before == 3
    # only the link 1 - x_is_c - x_is_not_c = 0
    assert len(kb.milp.constraints) == posted + 1
