"""Numbers that reach the program: a NaN or an infinity is refused where it is given, by name,
before the knowledge base holds anything of it; the program refuses one that got in anyway."""

import math

import numpy as np
import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.choquet_integral import ChoquetIntegral
from quorvant.vellix.concept.concrete.fuzzy_number.triangular_fuzzy_number import (
    TriangularFuzzyNumber,
)
from quorvant.vellix.concept.concrete.right_concrete_concept import RightConcreteConcept
from quorvant.vellix.concept.modified.linearly_modified_concept import LinearlyModifiedConcept
from quorvant.vellix.concept.owa_concept import OwaConcept
from quorvant.vellix.concept.qowa_concept import QowaConcept
from quorvant.vellix.concept.sugeno_integral import SugenoIntegral
from quorvant.vellix.concept.threshold_concept import ThresholdConcept
from quorvant.vellix.concept.weighted_concept import WeightedConcept
from quorvant.vellix.concept.weighted_max_concept import WeightedMaxConcept
from quorvant.vellix.concept.weighted_sum_concept import WeightedSumConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.milp_helper import MILPHelper
from quorvant.vellix.milp.term import Term
from quorvant.vellix.modifier.linear_modifier import LinearModifier
from quorvant.vellix.util.constants import InequalityType, VariableType

A, B = AtomicConcept("A"), AtomicConcept("B")
NAN, INF = math.nan, math.inf


class Quantifier:
    def __init__(self, q):
        self.get_membership_degree = q

    def __str__(self):
        return "Q"


class NaNOnConversion(float):
    """A float whose conversion gives a NaN."""

    def __float__(self):
        return NAN


BAD = [
    # (the concept to assert, the degree of the assertion, the name in the error)
    (lambda: A, lambda: NAN, "a numeric degree"),
    (lambda: A, lambda: -INF, "a numeric degree"),
    (lambda: A, lambda: NaNOnConversion(0.5), "a numeric degree"),
    (lambda: WeightedConcept(NAN, A), lambda: 1.0, "the weight of a weighted concept"),
    (lambda: WeightedSumConcept([0.5, INF], [A, B]), lambda: 1.0, "weight 2 of a weighted sum"),
    (lambda: WeightedMaxConcept([NAN, 1.0], [A, B]), lambda: 1.0, "weight 1 of a weighted max"),
    (lambda: OwaConcept([0.6, NAN], [A, B]), lambda: 1.0, "weight 2 of an OWA concept"),
    (
        lambda: QowaConcept(Quantifier(lambda r: NAN), [A, B]),
        lambda: 1.0,
        "weight 1 of a quantified OWA",
    ),
    (lambda: ChoquetIntegral([INF, 1.0], [A, B]), lambda: 1.0, "weight 1 of a Choquet"),
    (lambda: SugenoIntegral([0.3, NAN], [A, B]), lambda: 1.0, "weight 2 of a Sugeno"),
    (lambda: ThresholdConcept.pos_threshold(NAN, A), lambda: 1.0, "the threshold"),
    (lambda: TriangularFuzzyNumber("n", 0.0, NAN, 2.0), lambda: 1.0, "the bound b of"),
    (lambda: TriangularFuzzyNumber("n", 0.0, 1.0, 2.0, k1=-INF), lambda: 1.0, "the bound k1"),
    (lambda: RightConcreteConcept("r", 0, 100, 20, INF), lambda: 1.0, "the bound b of"),
    (
        lambda: LinearlyModifiedConcept(A, LinearModifier("lin", NAN, 0.5)),
        lambda: 1.0,
        "the parameter a of the modifier lin",
    ),
]


@pytest.mark.parametrize("concept, degree, name", BAD, ids=[b[2] for b in BAD])
def test_a_bad_number_is_refused_by_name(kb, concept, degree, name):
    a = kb.get_individual("a")
    with pytest.raises(ValueError, match=f"^{name}.* must be a finite number, got"):
        kb.add_assertion(a, concept(), DegreeNumeric.get_degree(degree()))
    assert kb.assertions == [] and kb.milp.constraints == []


@pytest.mark.parametrize(
    "make, name, wanted",
    [
        # numpy's single-precision complex is no subclass of complex: its float would drop 1j
        (
            lambda: WeightedConcept(np.complex64(0.5 + 1j), A),
            "the weight of a weighted",
            "real number",
        ),
        (
            lambda: WeightedSumConcept([0.5, 0.5 + 1j], [A, B]),
            "weight 2 of a weighted sum",
            "real number",
        ),
        (
            lambda: ThresholdConcept.pos_threshold(np.complex128(0.5), A),
            "the threshold",
            "real number",
        ),
        (
            lambda: RightConcreteConcept("r", 0, 100, np.complex64(20 + 3j), 60),
            "the bound a",
            "real number",
        ),
        (
            lambda: LinearModifier("lin", 0.4, np.complex64(0.6 + 1j)),
            "the parameter b of",
            "real number",
        ),
        # taken as they were, these failed the solve half-way ("bad operand type for unary -")
        (lambda: WeightedConcept("0.5", A), "the weight of a weighted concept", "number"),
        (lambda: WeightedSumConcept([0.5, None], [A, B]), "weight 2 of a weighted sum", "number"),
        (lambda: ThresholdConcept.pos_threshold(np.bool_(True), A), "the threshold", "number"),
        (lambda: RightConcreteConcept("r", 0, 100, "20", 60), "the bound a of", "number"),
        (lambda: LinearModifier("lin", 0.4, [0.6]), "the parameter b of", "number"),
    ],
    ids=[
        *("complex " + k for k in ("weight", "weights", "threshold", "bound", "modifier")),
        *("text weight", "None weight", "numpy truth threshold", "text bound", "list parameter"),
    ],
)
def test_what_is_no_real_number_is_refused_by_name_where_a_number_must_be(make, name, wanted):
    with pytest.raises(TypeError, match=f"^{name}.* must be a {wanted}, got"):
        make()


def test_the_range_of_fuzzy_numbers_stays_unless_both_ends_are_finite():
    before = TriangularFuzzyNumber.K1, TriangularFuzzyNumber.K2
    with pytest.raises(ValueError, match="high end"):
        TriangularFuzzyNumber.set_range(0.0, INF)
    assert (TriangularFuzzyNumber.K1, TriangularFuzzyNumber.K2) == before


@pytest.mark.parametrize(
    "where", ["row", "constant row", "objective", "huge row", "huge constant", "huge objective"]
)
def test_the_program_refuses_a_bad_number_that_got_in(where):
    # the solver takes 1e20 and more for infinite: min 1e20 * x would come out infinite
    h = MILPHelper()
    x = h.get_new_variable(VariableType.SEMI_CONTINUOUS)
    objective = Expression(0.0, Term(1.0, x))
    if where == "row":
        h.add_new_constraint(Expression(-0.3, Term(NAN, x)), InequalityType.GREATER_THAN)
    elif where == "constant row":
        h.add_new_constraint(Expression(NAN), InequalityType.GREATER_THAN)
    elif where == "huge row":
        h.add_new_constraint(Expression(-0.3, Term(1e20, x)), InequalityType.GREATER_THAN)
    elif where == "huge constant":
        h.add_new_constraint(Expression(-2e20, Term(1.0, x)), InequalityType.GREATER_THAN)
    elif where == "objective":
        objective = Expression(0.0, Term(INF, x))
    else:
        objective = Expression(0.0, Term(1e20, x))
    with pytest.raises(ValueError, match="NaN or infinite"):
        h.optimize(objective)


@pytest.mark.parametrize("coefficient", [1e15, 1e16, 9.9e19])
def test_a_number_below_the_solvers_infinity_is_solved(coefficient):
    # c * x - c / 2 >= 0 gives x >= 1/2, the least x
    h = MILPHelper()
    x = h.get_new_variable(VariableType.SEMI_CONTINUOUS)
    h.add_new_constraint(
        Expression(-coefficient / 2, Term(coefficient, x)), InequalityType.GREATER_THAN
    )
    assert h.optimize(Expression(0.0, Term(1.0, x))).get_solution() == pytest.approx(0.5)


HUGE = [
    (lambda: A, lambda: 1e20, "a numeric degree"),
    (lambda: A, lambda: 2**70, "a numeric degree"),
    (lambda: WeightedConcept(-1e21, A), lambda: 1.0, "the weight of a weighted concept"),
    (lambda: WeightedSumConcept([0.5, 1e20], [A, B]), lambda: 1.0, "weight 2 of a weighted sum"),
    (
        lambda: LinearlyModifiedConcept(A, LinearModifier("lin", 0.5, 10**25)),
        lambda: 1.0,
        "the parameter b of the modifier lin",
    ),
]


@pytest.mark.parametrize("concept, degree, name", HUGE, ids=[f"{i}" for i in range(len(HUGE))])
def test_a_number_the_solver_takes_for_infinite_is_refused_by_name(kb, concept, degree, name):
    a = kb.get_individual("a")
    with pytest.raises(ValueError, match=f"^{name}.* must be a finite number below 1e20 in size"):
        kb.add_assertion(a, concept(), DegreeNumeric.get_degree(degree()))
    assert kb.assertions == [] and kb.milp.constraints == []


def test_numbers_of_other_kinds_are_taken_as_plain_floats(kb):
    # (w * A)(a) >= 0.4 with w = 1/2 given as a fraction, a decimal, a numpy float and a numpy
    # array of no dimension: 0.5 * A(a) >= 0.4 (Lukasiewicz or Zadeh alike), so least A(a) = 0.8
    from decimal import Decimal
    from fractions import Fraction

    import numpy as np
    from quorvant.vellix.util.constants import FuzzyLogic

    for weight in (Fraction(1, 2), Decimal("0.5"), np.float32(0.5), np.array(0.5)):
        concept = WeightedConcept(weight, A)
        assert type(concept.weight) is float and concept.weight == 0.5
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    a = kb.get_individual("a")
    kb.add_assertion(a, WeightedConcept(Fraction(1, 2), A), DegreeNumeric.get_degree(0.4))
    kb.solve_kb()
    kb.solve_abox()
    x = kb.milp.get_variable(a, A)
    assert kb.optimize(Expression(Term(1.0, x))).get_solution() == pytest.approx(0.8)


@pytest.mark.parametrize(
    "make, threshold",
    [
        # a : A >= 0.6 has models, in which ([>= 1.2] A) is 0 everywhere: its encoding (x_tc >=
        # x_c - 1 + y beside x_tc = 0 for y = 0) had none, and every question was inconsistent
        (ThresholdConcept.pos_threshold, 1.2),
        (ThresholdConcept.pos_threshold, -0.25),
        (ThresholdConcept.neg_threshold, 1.5),
        (ThresholdConcept.neg_threshold, -1),
    ],
)
def test_a_threshold_that_is_no_degree_is_refused(make, threshold):
    with pytest.raises(ValueError, match="^the threshold of a threshold concept must lie within"):
        make(threshold, A)


@pytest.mark.parametrize("threshold", [0, 0.0, -0.0, 1, 1.0, 0.5])
def test_a_threshold_at_the_ends_of_the_degrees_is_taken(threshold):
    assert ThresholdConcept.neg_threshold(threshold, A).weight == threshold
