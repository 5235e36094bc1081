"""Value restrictions on concrete features through the whole reasoner: the restriction is taken
in, asserted, expanded and solved, and a degree question is answered on it. Every expected
degree is derived by hand, written beside the case."""

import pytest
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.exception.inconsistent_ontology_exception import (
    InconsistentOntologyException,
)
from quorvant.vellix.feature_function import FeatureFunction
from quorvant.vellix.milp.solution import Solution
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import FuzzyLogic
from quorvant.vellix.util.constants import RestrictionType as R

ONE = DegreeNumeric.get_degree(1.0)
AT_LEAST, AT_MOST, EXACT = R.AT_LEAST_VALUE, R.AT_MOST_VALUE, R.EXACT_VALUE
INCONSISTENT = "inconsistent"


@pytest.fixture
def new_kb(kbm):
    def make(cls=None):
        kb = (cls or kbm.KnowledgeBase)()
        kb.set_logic(FuzzyLogic.LUKASIEWICZ)
        kb.define_integer_concrete_feature("age", 0, 100)
        kb.define_real_concrete_feature("h", 0.0, 10.0)
        kb.define_real_concrete_feature("w", 0.0, 10.0)
        kb.define_real_concrete_feature("s", 0.0, 20.0)
        kb.define_boolean_concrete_feature("adult")
        return kb

    return make


def assert_value(kb, kind, value, feature, negated=False):
    c = kb.add_datatype_restriction(kind, value, feature)
    kb.add_assertion(kb.get_individual("a"), -c if negated else c, ONE)


def ask(queries, kb, question):
    kind, restriction = question
    c = kb.add_datatype_restriction(*restriction)
    how = queries.least_degree if kind == "least" else queries.greatest_degree
    try:
        answer = how(kb, "a", c)
    except InconsistentOntologyException:
        return INCONSISTENT
    return INCONSISTENT if isinstance(answer, Solution) else answer


E = ConfigReader.EPSILON

# (asserted restrictions, question, degree). A positive restriction binds the value whenever
# the filler exists; a negated one whenever the filler exists and the restriction has degree 0.
# "least" asks 1 - the greatest degree of the complement; "greatest" asks the restriction.
TABLE = [
    # age >= 30 implies age >= 20; age = 30 is a model, so age >= 31 need not hold
    ([(AT_LEAST, 30, "age")], ("least", (AT_LEAST, 20, "age")), 1.0),
    ([(AT_LEAST, 30, "age")], ("least", (AT_LEAST, 31, "age")), 0.0),
    # age = 30 is both at least and at most 30, and not 31
    ([(EXACT, 30, "age")], ("least", (AT_MOST, 30, "age")), 1.0),
    ([(EXACT, 30, "age")], ("least", (EXACT, 30, "age")), 1.0),
    ([(EXACT, 30, "age")], ("least", (EXACT, 31, "age")), 0.0),
    # h <= 2.5 on a real feature implies h <= 3.0 but not h <= 2.0
    ([(AT_MOST, 2.5, "h")], ("least", (AT_MOST, 3.0, "h")), 1.0),
    ([(AT_MOST, 2.5, "h")], ("least", (AT_MOST, 2.0, "h")), 0.0),
    # two positive restrictions on one filler that cannot both hold
    ([(AT_LEAST, 30, "age"), (AT_MOST, 20, "age")], ("least", (AT_LEAST, 0, "age")), INCONSISTENT),
    # the range 0..100 of age bounds the filler's value
    ([(AT_LEAST, 150, "age")], ("least", (AT_LEAST, 0, "age")), INCONSISTENT),
    ([(AT_MOST, -1.0, "h")], ("least", (AT_LEAST, 0, "age")), INCONSISTENT),
    # not (h >= 5): h <= 5 - E, so h >= 5 - E can hold and h >= 5 - E/2 cannot
    ([(AT_LEAST, 5.0, "h", True)], ("greatest", (AT_LEAST, 5.0 - E, "h")), 1.0),
    ([(AT_LEAST, 5.0, "h", True)], ("greatest", (AT_LEAST, 5.0 - E / 2, "h")), 0.0),
    # not (h <= 5): h >= 5 + E
    ([(AT_MOST, 5.0, "h", True)], ("greatest", (AT_MOST, 5.0 + E, "h")), 1.0),
    ([(AT_MOST, 5.0, "h", True)], ("greatest", (AT_MOST, 5.0 + E / 2, "h")), 0.0),
    # not (h = 5): h <= 5 - E or h >= 5 + E; both sides are open, the gap between is not
    ([(EXACT, 5.0, "h", True)], ("greatest", (EXACT, 5.0 - E, "h")), 1.0),
    ([(EXACT, 5.0, "h", True)], ("greatest", (EXACT, 5.0 + E, "h")), 1.0),
    ([(EXACT, 5.0, "h", True)], ("greatest", (EXACT, 5.0 + E / 2, "h")), 0.0),
    ([(EXACT, 5.0, "h", True)], ("greatest", (EXACT, 5.0, "h")), 0.0),
    # not (age >= 30) on an integer feature leaves at most 29
    ([(AT_LEAST, 30, "age", True)], ("greatest", (EXACT, 29, "age")), 1.0),
    ([(AT_LEAST, 30, "age", True)], ("greatest", (AT_LEAST, 30, "age")), 0.0),
    # a positive and a negated restriction that exclude each other
    ([(AT_LEAST, 30, "age"), (AT_MOST, 35, "age", True)], ("least", (AT_LEAST, 36, "age")), 1.0),
    ([(EXACT, 30, "age"), (EXACT, 30, "age", True)], ("least", (AT_LEAST, 0, "age")), INCONSISTENT),
    # a boolean feature holds one truth value; its complement demands the other
    ([(EXACT, True, "adult")], ("least", (EXACT, True, "adult")), 1.0),
    ([(EXACT, True, "adult")], ("least", (EXACT, False, "adult")), 0.0),
    ([(EXACT, True, "adult", True)], ("greatest", (EXACT, False, "adult")), 1.0),
    ([(EXACT, True, "adult", True)], ("greatest", (EXACT, True, "adult")), 0.0),
]


@pytest.mark.parametrize("asserted, question, expected", TABLE)
def test_degree(new_kb, queries, asserted, question, expected):
    kb = new_kb()
    for restriction in asserted:
        assert_value(kb, *restriction)
    answer = ask(queries, kb, question)
    if expected == INCONSISTENT:
        assert answer == INCONSISTENT
    else:
        assert answer == pytest.approx(expected, abs=1e-6)


def test_feature_function_value(new_kb, queries):
    """s = h + w with h = 2 and w = 3 makes s exactly 5."""
    kb = new_kb()
    assert_value(kb, EXACT, 2.0, "h")
    assert_value(kb, EXACT, 3.0, "w")
    assert_value(kb, EXACT, FeatureFunction([FeatureFunction("h"), FeatureFunction("w")]), "s")
    assert ask(queries, kb, ("least", (AT_LEAST, 5.0, "s"))) == pytest.approx(1.0, abs=1e-6)
    assert ask(queries, kb, ("least", (AT_MOST, 5.0, "s"))) == pytest.approx(1.0, abs=1e-6)
    assert ask(queries, kb, ("least", (AT_LEAST, 5.5, "s"))) == pytest.approx(0.0, abs=1e-6)


def test_negated_feature_function_value(new_kb, queries):
    """not (s >= h): s <= h - E with h = 4; s <= 4 - E holds, s >= 4 - E/2 cannot."""
    kb = new_kb()
    assert_value(kb, EXACT, 4.0, "h")
    assert_value(kb, AT_LEAST, FeatureFunction("h"), "s", True)
    assert ask(queries, kb, ("greatest", (AT_LEAST, 4.0 - E, "s"))) == pytest.approx(1.0, abs=1e-6)
    assert ask(queries, kb, ("greatest", (AT_LEAST, 4.0 - E / 2, "s"))) == pytest.approx(
        0.0, abs=1e-6
    )
