"""Value restrictions solved end to end with MAXVAL = 1000 and MAXVAL2 = 2000: the filler's
value at its least and greatest, and the rows that a first restriction posts."""

import pytest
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
from quorvant.vellix.util import constants
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import (
    FuzzyLogic,
    InequalityType,
    KnowledgeBaseRules,
    VariableType,
)
from quorvant.vellix.util.constants import RestrictionType as R

GE, LE, EQ = R.AT_LEAST_VALUE, R.AT_MOST_VALUE, R.EXACT_VALUE
E = ConfigReader.EPSILON


@pytest.fixture(autouse=True)
def big_m(monkeypatch):
    monkeypatch.setattr(constants, "MAXVAL", 1000)
    monkeypatch.setattr(constants, "MAXVAL2", 2000)


def about_30():
    return TriangularFuzzyNumber("n", 20.0, 30.0, 40.0, 0.0, 100.0)


FEATURES = {
    "age": lambda kb: kb.define_integer_concrete_feature("age", 0, 150),
    "rage": lambda kb: kb.define_real_concrete_feature("rage", 0.0, 100.0),
    "height": lambda kb: kb.define_real_concrete_feature("height", 0.0, 3.0),
    "married": lambda kb: kb.define_boolean_concrete_feature("married"),
    "f1": lambda kb: kb.define_real_concrete_feature("f1", 0.0, 100.0),
    "f2": lambda kb: kb.define_real_concrete_feature("f2", 0.0, 100.0),
}


def solved(kbm, restrictions):
    """a asserted to every (kind, value, feature[, negated[, degree]]); expansion run."""
    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    for define in FEATURES.values():
        define(kb)
    a = kb.get_individual("a")
    concepts = []
    for kind, value, feature, *rest in restrictions:
        negated, degree = (rest + [False, 1.0][len(rest) :])[:2]
        c = kb.add_datatype_restriction(kind, value, feature)
        concepts.append(-c if negated else c)
        kb.add_assertion(a, concepts[-1], DegreeNumeric.get_degree(degree))
    kb.solve_kb()
    kb.solve_abox()
    return kb, a, concepts


def extremes(kb, x):
    """(least, greatest) of x, or None when the program has no solution."""
    found = []
    for sign in (1.0, -1.0):
        try:
            solution = kb.milp.optimize(Expression(Term(sign, x)))
        except InconsistentOntologyException:
            return None
        if not solution.is_consistent_kb():
            return None
        found.append(sign * solution.get_solution())
    return tuple(found)


def value_of(kb, a, feature):
    b = a.role_relations[feature][0].get_object_individual()
    kind = VariableType.INTEGER if feature == "age" else VariableType.CONTINUOUS
    return kb.milp.get_variable(b, kind)


@pytest.mark.parametrize(
    "restrictions, feature, expected",
    [
        # the range 0..150 bounds the value from above
        ([(GE, 18, "age")], "age", (18, 150)),
        # a binary degree variable: any positive degree forces the restriction
        ([(GE, 18, "age", False, 0.3)], "age", (18, 150)),
        # one shared filler: 18 <= x_b <= 10
        ([(GE, 18, "age"), (LE, 10, "age")], "age", None),
        ([(EQ, 1.75, "height")], "height", (1.75, 1.75)),
        # not at least 18: x_b <= 18 - E, integer
        ([(GE, 10, "age"), (GE, 18, "age", True)], "age", (10, 17)),
        # not exactly 1.5 under at most 1.5: x_b <= 1.5 - E
        (
            [(GE, 1.0, "height"), (LE, 1.5, "height"), (EQ, 1.5, "height", True)],
            "height",
            (1.0, 1.5 - E),
        ),
        ([(EQ, True, "married")], "married", (1, 1)),
        ([(EQ, False, "married")], "married", (0, 0)),
        ([(EQ, True, "married"), (EQ, True, "married", True)], "married", None),
        # some x' <= x_b with membership >= 0.5 in (20, 30, 40): x' in [25, 35]
        ([(GE, about_30(), "rage", False, 0.5)], "rage", (25, 100)),
        ([(LE, about_30(), "rage", False, 0.5)], "rage", (0, 35)),
        ([(EQ, about_30(), "rage")], "rage", (30, 30)),
        # x_b(f1) >= x_b(f2) + 3 with f2 = 5; an atomic function stays a function
        (
            [
                (EQ, 5.0, "f2"),
                (GE, FeatureFunction([FeatureFunction("f2"), FeatureFunction(3.0)]), "f1"),
            ],
            "f1",
            (8, 100),
        ),
        ([(EQ, 5.0, "f2"), (GE, FeatureFunction("f2"), "f1")], "f1", (5, 100)),
    ],
)
def test_filler_value(kbm, restrictions, feature, expected):
    kb, a, _ = solved(kbm, restrictions)
    found = extremes(kb, value_of(kb, a, feature))
    assert found == (None if expected is None else pytest.approx(expected, abs=1e-6))


@pytest.mark.parametrize(
    "value, greatest",
    [
        # the best x' <= the value: membership (28 - 20) / 10
        (28.0, 0.8),
        (35.0, 1.0),
        (22.0, 0.2),
        # no x' <= 15 reaches the asserted 0.1
        (15.0, None),
    ],
)
def test_fuzzy_number_degree(kbm, value, greatest):
    kb, a, concepts = solved(kbm, [(EQ, value, "rage"), (GE, about_30(), "rage", False, 0.1)])
    found = extremes(kb, kb.milp.get_variable(a, concepts[1]))
    assert found == (None if greatest is None else pytest.approx((0.1, greatest), abs=1e-6))


def test_negated_restriction_without_filler(kbm):
    kb, a, _ = solved(kbm, [(GE, 18, "age", True)])
    assert list(kb.individuals) == ["a"] and "age" not in a.role_relations
    assert kb.rules_applied[KnowledgeBaseRules.RULE_NOT_DATATYPE] == 0


def test_rows_of_a_first_restriction(kbm, traces):
    kb, a, concepts = solved(kbm, [(GE, 18, "age")])
    b = a.role_relations["age"][0].get_object_individual()
    assert str(b) == "i1"
    m = kb.milp
    x_b = m.get_variable(b, VariableType.INTEGER)
    x_f = m.get_variable(a, b, "age")
    x_is_c = m.get_variable(a, concepts[0])
    rows = [(r.constant, r.names, r.coefficients, r.type) for r in m.constraints[-4:]]
    gt, lt = InequalityType.GREATER_THAN, InequalityType.LESS_THAN
    xb, xf = x_b.name, x_f.name
    assert rows == [
        # the range 0..150 while x_f = 1, within [-1000, 1000] otherwise
        (1000, (xb, xf, xf), (1.0, 0.0, -1000), gt),
        (-1000, (xb, xf, xf), (1.0, -150.0, 1000), lt),
        (0, (x_is_c.name, xf), (1.0, -1.0), lt),
        # x_b >= 18 while the restriction's own degree is 1
        (1000, (xb, x_is_c.name, x_is_c.name), (1.0, -1000, -18), gt),
    ]
    assert [v.get_type() for v in (x_f, x_is_c, x_b)] == [
        VariableType.BINARY,
        VariableType.BINARY,
        VariableType.INTEGER,
    ]
    assert x_b.datatype_filler
    assert kb.old_binary_variables == 1
    assert kb.rules_applied[KnowledgeBaseRules.RULE_DATATYPE] == 1
    assert "Bounds for feature age: [0.0, 150.0]" in traces
    assert f"Restricting range with arguments: ({x_b!r}, {x_f!r}, 0.0, 150.0)" in traces


@pytest.mark.parametrize(
    "value, kind, beyond, least",
    [
        # -5000 lies below every value of x: x >= -5000 holds at the bound 1000, and its
        # complement nowhere; x = -5000 holds nowhere
        (1000.0, GE, -5000.0, 1.0),
        (1000.0, EQ, -5000.0, 0.0),
        # and on the other side
        (-1000.0, LE, 5000.0, 1.0),
        (-1000.0, EQ, 5000.0, 0.0),
    ],
)
def test_a_value_at_the_bound_against_a_number_beyond_it(
    kbm, answer, matches, value, kind, beyond, least
):
    """x ranges over [-MAXVAL, MAXVAL] and a's x is at one end: the least degree, asked through
    the complement, compares it with a number farther than MAXVAL2 from that end."""
    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.define_real_concrete_feature("x", -1000.0, 1000.0)
    at_the_bound = kb.add_datatype_restriction(EQ, value, "x")
    kb.add_assertion(kb.get_individual("a"), at_the_bound, DegreeNumeric.get_degree(1.0))
    asked = kb.add_datatype_restriction(kind, beyond, "x")
    assert answer(kb, ("least", "a", asked)) == matches(least)


@pytest.mark.parametrize(
    "value, kind, least",
    [
        # x = -1000 lies below the support [20, 40]: no v <= x is in it (0), the best v >= x
        # is 30 (1), and x itself is outside it (0)
        (-1000.0, GE, 0.0),
        (-1000.0, LE, 1.0),
        (-1000.0, EQ, 0.0),
        # and above it at the other end
        (1000.0, GE, 1.0),
        (1000.0, LE, 0.0),
    ],
)
def test_a_value_at_the_bound_against_a_fuzzy_number(kbm, answer, matches, value, kind, least):
    """x ranges over [-MAXVAL, MAXVAL] and a's x is at one end, farther than MAXVAL from every
    value of the fuzzy number's range [10, 100]: the least degree is asked through the
    complement."""
    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.define_real_concrete_feature("x", -1000.0, 1000.0)
    at_the_bound = kb.add_datatype_restriction(EQ, value, "x")
    kb.add_assertion(kb.get_individual("a"), at_the_bound, DegreeNumeric.get_degree(1.0))
    about = TriangularFuzzyNumber("n", 20.0, 30.0, 40.0, 10.0, 100.0)
    asked = kb.add_datatype_restriction(kind, about, "x")
    assert answer(kb, ("least", "a", asked)) == matches(least)
