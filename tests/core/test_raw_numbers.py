"""Plain numbers given to the knowledge base's methods: a NaN or an infinity is refused at the
call, by name, before the knowledge base holds anything of it."""

import math
import pickle
from decimal import Decimal
from fractions import Fraction

import numpy as np
import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.feature_function import FeatureFunction
from quorvant.vellix.util.constants import FuzzyLogic, LogicOperatorType, RestrictionType

B = AtomicConcept("B")
NAN, INF = math.nan, math.inf
AT_MOST = RestrictionType.AT_MOST_VALUE


class NaNOnConversion(float):
    """A float whose conversion gives a NaN."""

    def __float__(self):
        return NAN


BAD = [
    # (the call, the name in the error)
    (lambda kb: kb.role_implies("r", "s", NAN), "the degree of the inclusion of role r in s"),
    (lambda kb: kb.role_implies("r", "s", -INF), "the degree of the inclusion of role r in s"),
    (lambda kb: kb.role_implies("r", "r", INF), "the degree of the inclusion of role r in r"),
    # too large for a float
    (lambda kb: kb.role_implies("r", "s", 10**400), "the degree of the inclusion of role r in s"),
    (
        lambda kb: kb.define_atomic_concept("A", B, LogicOperatorType.LUKASIEWICZ, NAN),
        "the degree of the inclusion of A in B",
    ),
    (
        lambda kb: kb.define_atomic_concept("A", B, LogicOperatorType.GOEDEL, INF),
        "the degree of the inclusion of A in B",
    ),
    (lambda kb: kb.set_truth_constants("t", NAN), "the truth constant t"),
    (
        lambda kb: kb.define_real_concrete_feature("g", NAN, 1.0),
        "the low end of the range of feature g",
    ),
    (
        lambda kb: kb.define_integer_concrete_feature("g", 0, INF),
        "the high end of the range of feature g",
    ),
    # a NaN that only its conversion shows
    (
        lambda kb: kb.define_real_concrete_feature("g", Decimal("NaN"), 1.0),
        "the low end of the range of feature g",
    ),
    (
        lambda kb: kb.define_real_concrete_feature("g", NaNOnConversion(0.0), 1.0),
        "the low end of the range of feature g",
    ),
    (lambda kb: kb.set_truth_constants("t", Decimal("sNaN")), "the truth constant t"),
    (
        lambda kb: kb.add_datatype_restriction(AT_MOST, -INF, "f"),
        "the value of a restriction on f",
    ),
    (
        lambda kb: kb.add_datatype_restriction(AT_MOST, FeatureFunction(NAN), "f"),
        "the number of a feature function",
    ),
    (
        lambda kb: kb.add_datatype_restriction(
            AT_MOST, FeatureFunction(INF, FeatureFunction("f")), "f"
        ),
        "the factor of a feature function",
    ),
]


# Not numbers, or not real ones: refused by name as such, before anything is stored (a complex
# number of numpy's, no subclass of complex, would otherwise lose its imaginary part)
NO_REAL_NUMBER = [
    (lambda kb: kb.role_subsumes("s", "r", "nan"), "the degree of the inclusion of role r in s"),
    (lambda kb: kb.role_subsumes("s", "r", "0.5"), "the degree of the inclusion of role r in s"),
    (
        lambda kb: kb.role_subsumes("s", "r", np.complex64(0.5 + 1j)),
        "the degree of the inclusion of role r in s",
    ),
    (
        lambda kb: kb.define_atomic_concept("A", B, LogicOperatorType.LUKASIEWICZ, "0.5"),
        "the degree of the inclusion of A in B",
    ),
    (
        lambda kb: kb.define_atomic_concept("A", B, LogicOperatorType.GOEDEL, 0.5 + 1j),
        "the degree of the inclusion of A in B",
    ),
    (
        lambda kb: kb.define_real_concrete_feature("g", np.complex64(5 + 1j), 9.0),
        "the low end of the range of feature g",
    ),
]


@pytest.mark.parametrize(
    "call, name", NO_REAL_NUMBER, ids=[f"{i}: {b[1]}" for i, b in enumerate(NO_REAL_NUMBER)]
)
def test_what_is_no_real_number_is_refused_by_name_and_leaves_nothing(kb, call, name):
    kb.role_implies("r", "s", 0.5)
    before = pickle.dumps(kb)
    with pytest.raises(TypeError, match=f"^{name} must be a (real )?number, got "):
        call(kb)
    assert pickle.dumps(kb) == before


@pytest.mark.parametrize(
    "degree",
    [np.float32(0.5), np.float16(0.5), Fraction(1, 2), Decimal("0.5")],
    ids=["float32", "float16", "fraction", "decimal"],
)
def test_an_inclusion_degree_of_another_number_class_is_the_number_it_stands_for(
    kbm, queries, degree
):
    # a : A >= 0.8 and A isA B >= 0.5 (Lukasiewicz): B(a) >= 0.8 + 0.5 - 1 = 0.3
    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.add_assertion(kb.get_individual("a"), AtomicConcept("A"), DegreeNumeric(0.8))
    kb.define_atomic_concept("A", B, LogicOperatorType.LUKASIEWICZ, degree)
    assert queries.least_degree(kb, "a", B) == pytest.approx(0.3, abs=1e-6)


@pytest.mark.parametrize("call, name", BAD, ids=[f"{i}: {b[1]}" for i, b in enumerate(BAD)])
def test_a_bad_number_is_refused_by_name_and_leaves_nothing(kb, call, name):
    kb.define_real_concrete_feature("f", 0.0, 10.0)
    kb.role_implies("r", "s", 0.5)
    before = pickle.dumps(kb)
    with pytest.raises(ValueError, match=f"^{name} must be a finite number, got "):
        call(kb)
    assert pickle.dumps(kb) == before


def test_a_bound_that_converts_to_a_nan_is_refused_as_a_failed_conversion(kb):
    with pytest.raises(
        ValueError, match="^the high end of the range of feature g must be a finite"
    ):
        kb.define_real_concrete_feature("g", 0.0, "nan")
    # as for a bound that does not convert, the feature's roles are defined, no feature stored
    assert "g" in kb.concrete_roles and "g" not in kb.concrete_features


@pytest.mark.parametrize(
    "define, low, high",
    [
        ("define_real_concrete_feature", 0.0, 200000.0),
        ("define_integer_concrete_feature", -(10**6), 5),
    ],
)
def test_a_feature_range_beyond_the_bound_of_feature_values_is_refused(kb, define, low, high):
    # every feature value is kept within constants.MAXVAL (100000): a range beyond it would leave
    # a value such as 150000 in no model, and the knowledge base inconsistent
    with pytest.raises(
        ValueError, match=r"must lie within -100000.0 and 100000.0, the bound of feature values"
    ):
        getattr(kb, define)("h", low, high)
    assert "h" not in kb.concrete_features
