"""The concept model: texts, complements, complement tests, queries, copies and stores."""

import io
import pickle

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.approximation_concept import ApproximationConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.choquet_integral import ChoquetIntegral
from quorvant.vellix.concept.concrete.crisp_concrete_concept import CrispConcreteConcept
from quorvant.vellix.concept.concrete.fuzzy_number.triangular_fuzzy_number import (
    TriangularFuzzyNumber,
)
from quorvant.vellix.concept.concrete.left_concrete_concept import LeftConcreteConcept
from quorvant.vellix.concept.concrete.linear_concrete_concept import LinearConcreteConcept
from quorvant.vellix.concept.concrete.modified_concrete_concept import ModifiedConcreteConcept
from quorvant.vellix.concept.concrete.right_concrete_concept import RightConcreteConcept
from quorvant.vellix.concept.concrete.trapezoidal_concrete_concept import (
    TrapezoidalConcreteConcept,
)
from quorvant.vellix.concept.concrete.triangular_concrete_concept import (
    TriangularConcreteConcept,
)
from quorvant.vellix.concept.ext_threshold_concept import ExtThresholdConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.implies_concept import ImpliesConcept
from quorvant.vellix.concept.modified.linearly_modified_concept import LinearlyModifiedConcept
from quorvant.vellix.concept.modified.modified_concept import ModifiedConcept
from quorvant.vellix.concept.modified.triangularly_modified_concept import (
    TriangularlyModifiedConcept,
)
from quorvant.vellix.concept.negated_nominal import NegatedNominal
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.owa_concept import OwaConcept
from quorvant.vellix.concept.qowa_concept import QowaConcept
from quorvant.vellix.concept.quasi_sugeno_integral import QsugenoIntegral
from quorvant.vellix.concept.self_concept import SelfConcept
from quorvant.vellix.concept.sigma_concept import SigmaConcept
from quorvant.vellix.concept.sigma_count import SigmaCount
from quorvant.vellix.concept.sugeno_integral import SugenoIntegral
from quorvant.vellix.concept.threshold_concept import ThresholdConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.concept.value_concept import ValueConcept
from quorvant.vellix.concept.weighted_concept import WeightedConcept
from quorvant.vellix.concept.weighted_max_concept import WeightedMaxConcept
from quorvant.vellix.concept.weighted_min_concept import WeightedMinConcept
from quorvant.vellix.concept.weighted_sum_concept import WeightedSumConcept
from quorvant.vellix.concept.weighted_sum_zero_concept import WeightedSumZeroConcept
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.modifier.linear_modifier import LinearModifier
from quorvant.vellix.modifier.triangular_modifier import TriangularModifier
from quorvant.vellix.util import constants
from quorvant.vellix.util.constants import ConceptType, VariableType

A, B, C = AtomicConcept("A"), AtomicConcept("B"), AtomicConcept("C")
VERY = LinearModifier("very", 0.4, 0.6)
WARM = RightConcreteConcept("warm", 0, 100, 20, 60)
MOST = RightConcreteConcept("most", 0.0, 1.0, 0.3, 0.8)
OP = OperatorConcept


def kind_samples() -> dict[str, object]:
    """One concept per kind that the main loop negates through a complement test."""
    return {
        "at_least_value": ValueConcept.at_least_value("age", 18),
        "at_most_value": ValueConcept.at_most_value("age", 18),
        "choquet": ChoquetIntegral([0.3, 1.0], [A, B]),
        "concrete": WARM,
        "exact_value": ValueConcept.exact_value("age", 18),
        "ext_neg_threshold": ExtThresholdConcept.ext_neg_threshold(
            Variable("w", VariableType.CONTINUOUS), A
        ),
        "ext_pos_threshold": ExtThresholdConcept.ext_pos_threshold(
            Variable("w", VariableType.CONTINUOUS), A
        ),
        "fuzzy_number": TriangularFuzzyNumber("t", 1.0, 2.0, 3.0),
        "goedel_implies": ImpliesConcept.goedel_implies(A, B),
        "has_value": HasValueConcept("r", "o"),
        "modified": ModifiedConcept(A, VERY),
        "neg_threshold": ThresholdConcept.neg_threshold(0.3, A),
        "owa": OwaConcept([0.6, 0.4], [A, B]),
        "pos_threshold": ThresholdConcept.pos_threshold(0.3, A),
        "qowa": QowaConcept(MOST, [A, B]),
        "quasi_sugeno": QsugenoIntegral([0.3, 0.6], [A, B]),
        "self": SelfConcept("r"),
        "sigma_concept": SigmaConcept(A, "r", None, WARM),
        "sugeno": SugenoIntegral([0.3, 0.6], [A, B]),
        "weighted": WeightedConcept(0.5, A),
        "weighted_max": WeightedMaxConcept([0.3, 0.7], [A, B]),
        "weighted_min": WeightedMinConcept([0.3, 0.7], [A, B]),
        "weighted_sum": WeightedSumConcept([0.3, 0.7], [A, B]),
        "weighted_sum_zero": WeightedSumZeroConcept([0.3, 0.7], [A, B]),
        "zadeh_implies": ImpliesConcept.zadeh_implies(A, B),
    }


KINDS = sorted(kind_samples())


def holding_tests(c: object) -> set[str]:
    return {kind for kind in KINDS if getattr(OperatorConcept, "is_not_" + kind)(c)}


# ---------------------------------------------------------------------------------------------
# Complement


# Kinds with no complement row in the main loop are pushed into negation normal form by the
# duality of each family (1 - T(a, b) = S(1 - a, 1 - b); the universal is the existential's
# dual); every other kind is wrapped.
NNF = [
    (A, "(not A)"),
    (OP.and_(A, B), "(or (not A) (not B))"),
    (OP.or_(A, B), "(and (not A) (not B))"),
    (OP.goedel_and(A, B), "(g-or (not A) (not B))"),
    (OP.goedel_or(A, B), "(g-and (not A) (not B))"),
    (OP.lukasiewicz_and(A, B), "(l-or (not A) (not B))"),
    (OP.lukasiewicz_or(A, -B), "(l-and (not A) B)"),  # --B is B
    (AllSomeConcept.some("r", A), "(all r (not A))"),
    (AllSomeConcept.all("r", OP.and_(A, B)), "(some r (or (not A) (not B)))"),
    (TruthConcept.get_top(), "*bottom*"),
    (TruthConcept.get_bottom(), "*top*"),
    (ApproximationConcept.upper_approx("r", A), "(la r (not A))"),
    (ApproximationConcept.lower_approx("r", A), "(ua r (not A))"),
    (ApproximationConcept.tight_upper_approx("r", A), "(lla r (not A))"),
    (ApproximationConcept.loose_lower_approx("r", A), "(tua r (not A))"),
    (ApproximationConcept.tight_lower_approx("r", A), "(lua r (not A))"),
    (ApproximationConcept.loose_upper_approx("r", A), "(tla r (not A))"),
    (NegatedNominal("o"), "(not (not {o}))"),
    (ImpliesConcept.lukasiewicz_implies(A, B), "(l-and A (not B))"),
]


@pytest.mark.parametrize("concept, text", NNF, ids=[t for _, t in NNF])
def test_complement_text_and_double_complement(concept, text):
    neg = -concept
    assert str(neg) == text
    assert -neg == concept and str(-neg) == str(concept)


def test_complement_of_an_atom_is_the_wrapped_atom():
    neg = -A
    assert neg.type == ConceptType.COMPLEMENT
    assert neg.is_complemented_atomic() and not A.is_complemented_atomic()
    assert neg.get_atom() is A and -neg is A
    assert OperatorConcept.not_(A) == neg
    # Only a complemented atom counts, not a complemented conjunction or a negated nominal.
    raw = OperatorConcept(ConceptType.COMPLEMENT, [OP.and_(A, B)])
    assert not raw.is_complemented_atomic()
    assert not NegatedNominal("o").is_complemented_atomic()


def test_raw_complement_is_not_normalised():
    raw = OperatorConcept(ConceptType.COMPLEMENT, [OP.and_(A, B)])
    assert raw.type == ConceptType.COMPLEMENT and str(raw) == "(not (and A B))"
    assert holding_tests(raw) == set()


def test_top_and_bottom_are_each_others_complement():
    assert -TruthConcept.get_top() == TruthConcept.get_bottom()
    assert (-TruthConcept.get_bottom()).type == ConceptType.TOP


# ---------------------------------------------------------------------------------------------
# The 25 complement tests


@pytest.mark.parametrize("kind", KINDS)
def test_each_complement_test_recognises_only_its_own_kind(kind):
    concept = kind_samples()[kind]
    neg = -concept
    assert type(neg) is OperatorConcept and neg.type == ConceptType.COMPLEMENT
    assert str(neg) == f"(not {concept})"
    assert neg.get_atom() is concept and -neg is concept
    assert holding_tests(neg) == {kind}
    assert holding_tests(concept) == set()


@pytest.mark.parametrize(
    "other",
    [NegatedNominal("o"), "x", None, A, -A, -OP.and_(A, B), -AllSomeConcept.some("r", A)],
    ids=["negated-nominal", "str", "None", "atom", "not-atom", "not-and", "not-some"],
)
def test_complement_tests_are_false_on_anything_else(other):
    assert holding_tests(other) == set()


def test_complement_of_a_fuzzy_number_is_not_a_complemented_concrete_concept():
    # A fuzzy number's type is FUZZY_NUMBER; a modified concrete concept's is CONCRETE.
    assert holding_tests(-TriangularFuzzyNumber("t", 1.0, 2.0, 3.0)) == {"fuzzy_number"}
    assert holding_tests(-ModifiedConcreteConcept("vw", VERY, WARM)) == {"concrete"}


# ---------------------------------------------------------------------------------------------
# Texts

TEXTS = [
    (A, "A"),
    (TruthConcept.get_top(), "*top*"),
    (OP.and_(A, B, C), "(and A B C)"),
    (OP.goedel_and(A, B), "(g-and A B)"),
    (OP.lukasiewicz_and(A, B), "(l-and A B)"),
    (ImpliesConcept.goedel_implies(A, B), "(g-implies A B)"),
    (ImpliesConcept.zadeh_implies(A, B), "(z-implies A B)"),
    (ImpliesConcept.kleene_dienes_implies(A, B), "(g-or (not A) B)"),
    (ImpliesConcept.lukasiewicz_implies(A, B), "(l-or (not A) B)"),
    (AllSomeConcept.some("r", A), "(some r A)"),
    (HasValueConcept("r", "o"), "(b-some r o)"),
    (SelfConcept("r"), "(self r)"),
    (NegatedNominal("o"), "(not {o})"),
    (ValueConcept.at_most_value("age", 18.5), "(<= age 18.5)"),
    (ValueConcept.exact_value("name", "bob"), "(= name bob)"),
    (ValueConcept.at_least_value("f", TriangularFuzzyNumber("t", 1.0, 2.0, 3.0)), "(>= f t)"),
    (ApproximationConcept.tight_lower_approx("r", A), "(tla r A)"),
    (ModifiedConcept(A, VERY), "(very A)"),
    (WeightedConcept(0.5, A), "(weighted 0.5 A)"),
    (ThresholdConcept.pos_threshold(0.3, A), "([>= 0.3] A)"),
    (ThresholdConcept.neg_threshold(0.3, A), "([<= 0.3] A)"),
    (
        ExtThresholdConcept.ext_neg_threshold(Variable("w", VariableType.CONTINUOUS), A),
        "([<= w] A)",
    ),
    (WeightedSumConcept([0.3, 0.7], [A, B]), "(w-sum (0.3 A) (0.7 B))"),
    (WeightedSumZeroConcept([0.3, 0.7], [A, B]), "(w-sum-zero (0.3 A) (0.7 B))"),
    (WeightedMaxConcept([0.3, 0.7], [A, B]), "(w-max (0.3 A) (0.7 B))"),
    (WeightedMinConcept([0.3, 0.7], [A, B]), "(w-min (0.3 A) (0.7 B))"),
    (OwaConcept([0.6, 0.4], [A, B]), "(owa (0.6 0.4) A B)"),
    (QowaConcept(MOST, [A, B]), "(q-owa most A B)"),
    (ChoquetIntegral([0.3, 1.0], [A, B]), "(choquet (0.3 1.0) A B)"),
    (SugenoIntegral([0.3, 0.6], [A, B]), "(sugeno (0.3 0.6) A B)"),
    (QsugenoIntegral([0.3, 0.6], [A, B]), "(q-sugeno (0.3 0.6) A B)"),
    (SigmaConcept(A, "r", ["i1", "i2"], WARM), "(sigma-count r A {i1 i2} warm)"),
    (WARM, "warm"),
]


def test_texts_are_the_lisp_forms_and_unique():
    assert [str(c) for c, _ in TEXTS] == [t for _, t in TEXTS]
    assert len({t for _, t in TEXTS}) == len(TEXTS)


def test_every_modified_concept_class_has_one_text():
    # The modified-degree variable is looked up with whichever class the caller builds.
    texts = {str(cls(A, VERY)) for cls in (ModifiedConcept, LinearlyModifiedConcept)}
    texts.add(str(TriangularlyModifiedConcept(A, VERY)))
    assert texts == {"(very A)"}


def test_single_operand_builder_returns_the_operand():
    for build in (OP.and_, OP.or_, OP.goedel_and, OP.goedel_or):
        assert build(A) is A
    assert OP.and_(B, A).concepts == [B, A]  # order kept, no flattening or sorting


def test_text_is_fixed_at_construction():
    c = ValueConcept.at_least_value("age", 18)
    before = hash(c)
    c.value = 3  # the string ordering writes ranks into the value
    assert str(c) == "(>= age 18)" and hash(c) == before


# ---------------------------------------------------------------------------------------------
# Equality, hashing, copies


def test_equality_and_hash_follow_the_text():
    assert AtomicConcept("A") == A and hash(AtomicConcept("A")) == hash(A)
    assert OP.and_(A, B) != OP.goedel_and(A, B)
    assert AllSomeConcept.all("r", TruthConcept.get_top()) != AllSomeConcept.all("s", A)
    neg = -OP.and_(A, B)
    assert len({OP.and_(A, B), OP.and_(A, B), -neg}) == 1
    assert TruthConcept.get_top() in {TruthConcept.get_top()}
    assert A != "A"


def test_clone_is_a_new_equal_object_with_its_own_operand_list():
    c = OP.and_(A, B)
    twin = c.clone()
    assert twin == c and twin is not c and twin.type == c.type
    twin.concepts.append(C)
    assert c.concepts == [A, B] and str(twin) == "(and A B)"
    n = NegatedNominal("o").clone()
    assert n == NegatedNominal("o") and n.ind_name == "o"


# ---------------------------------------------------------------------------------------------
# Queries

LM = ModifiedConcept(OP.and_(A, B), VERY)
QUERIES = [
    # concept, atomic names, roles, has_nominals, is_concrete
    (A, {"A"}, set(), False, False),
    (
        AllSomeConcept.some("r", OP.and_(A, HasValueConcept("s", "o"))),
        {"A"},
        {"r", "s"},
        True,
        False,
    ),
    (OP.or_(-A, NegatedNominal("o")), {"A"}, set(), True, False),
    (ValueConcept.at_least_value("age", 18), set(), {"age"}, False, False),
    (LM, {"A", "B"}, set(), False, False),
    (SigmaConcept(B, "r", None, WARM), {"B"}, {"r"}, False, False),
    (ApproximationConcept.upper_approx("r", -C), {"C"}, {"r"}, False, False),
    (ImpliesConcept.goedel_implies(A, OwaConcept([1.0], [C])), {"A", "C"}, set(), False, False),
    (NegatedNominal("o"), set(), set(), True, False),
    (WARM, set(), set(), False, True),
    (-WARM, set(), set(), False, True),
    (-TriangularFuzzyNumber("t", 1.0, 2.0, 3.0), set(), set(), False, True),
    (ModifiedConcreteConcept("vw", VERY, WARM), set(), set(), False, True),
]


@pytest.mark.parametrize("concept, atoms, roles, nominals, concrete", QUERIES, ids=str)
def test_queries(concept, atoms, roles, nominals, concrete):
    assert {str(a) for a in concept.get_atomic_concepts()} == atoms
    assert all(a.is_atomic() for a in concept.get_atomic_concepts())
    assert concept.get_roles() == roles
    assert concept.has_nominals() is nominals
    assert concept.is_concrete() is concrete


def test_ext_threshold_variable_becomes_a_degree():
    v = Variable("w", VariableType.CONTINUOUS)
    ExtThresholdConcept.ext_pos_threshold(v, A)
    b = Variable("y", VariableType.BINARY)
    ExtThresholdConcept.ext_neg_threshold(b, A)
    assert v.get_type() == VariableType.SEMI_CONTINUOUS and b.get_type() == VariableType.BINARY


# ---------------------------------------------------------------------------------------------
# Fuzzy concrete concepts, fuzzy numbers, modifiers


MEMBERSHIP = [
    # 1 on [a, b], else 0
    (CrispConcreteConcept("c", 0, 100, 20, 60), {10: 0, 20: 1, 40: 1, 60: 1, 80: 0}),
    # 1 up to a, (b - v)/(b - a), 0 from b: 40 -> 20/40, 50 -> 10/40
    (LeftConcreteConcept("l", 0, 100, 20, 60), {10: 1, 20: 1, 40: 0.5, 50: 0.25, 60: 0, 80: 0}),
    # 0 up to a, (v - a)/(b - a), 1 from b: 50 -> 30/40
    (RightConcreteConcept("r", 0, 100, 20, 60), {10: 0, 20: 0, 40: 0.5, 50: 0.75, 60: 1}),
    # polyline (k1, 0)-(a, b)-(k2, 1): 20 -> 0.2*20/40, 70 -> 0.2 + 0.8*30/60
    (LinearConcreteConcept("n", 0, 100, 40, 0.2), {0: 0, 20: 0.1, 40: 0.2, 70: 0.6, 100: 1}),
    # the polyline starts at k1: 30 -> 0.2*20/40, 80 -> 0.2 + 0.8*30/60
    (LinearConcreteConcept("n2", 10, 110, 50, 0.2), {30: 0.1, 80: 0.6}),
    # rises on [10, 20], falls on [20, 30]: 12 -> 2/10, 25 -> 5/10
    (
        TriangularConcreteConcept("t", 0, 40, 10, 20, 30),
        {5: 0, 10: 0, 12: 0.2, 20: 1, 25: 0.5, 28: 0.2, 30: 0, 35: 0},
    ),
    # 25 -> 5/20, 70 -> 10/20
    (
        TrapezoidalConcreteConcept("z", 0, 100, 20, 40, 60, 80),
        {10: 0, 25: 0.25, 40: 1, 50: 1, 60: 1, 70: 0.5, 80: 0, 90: 0},
    ),
    # the fuzzy number is a triangle too: 1.5 -> 0.5
    (TriangularFuzzyNumber("fn", 1.0, 2.0, 3.0), {0.0: 0, 1.5: 0.5, 2.0: 1, 2.75: 0.25}),
    # right(40) = 0.5 under very(0.4, 0.6): 0.6 + 0.4*(0.5 - 0.4)/0.6 = 2/3
    (ModifiedConcreteConcept("vw", VERY, WARM), {10: 0, 40: 2 / 3, 60: 1}),
    # triangular modifier over a crisp concept: 1 -> tm(1) = 0, 0 -> tm(0) = 0
    (
        ModifiedConcreteConcept(
            "tc", TriangularModifier("tm", 0.2, 0.5, 0.8), CrispConcreteConcept("c", 0, 9, 2, 4)
        ),
        {3: 0, 8: 0},
    ),
]


@pytest.mark.parametrize("concept, table", MEMBERSHIP, ids=lambda x: getattr(x, "name", ""))
def test_membership_degrees(concept, table):
    for x, degree in table.items():
        assert concept.get_membership_degree(x) == pytest.approx(degree, abs=1e-9), x


MODIFIERS = [
    # (b/a)·x up to a, then b + (1 - b)(x - a)/(1 - a): 0.7 -> 0.6 + 0.4*0.3/0.6
    (VERY, {0: 0, 0.2: 0.3, 0.4: 0.6, 0.7: 0.8, 1: 1}),
    (LinearModifier("id", 0.3, 0.3), {0.1: 0.1, 0.6: 0.6}),
    # triangle over the inner degree: 0.26 -> 0.06/0.3, 0.65 -> 0.15/0.3
    (
        TriangularModifier("tm", 0.2, 0.5, 0.8),
        {0: 0, 0.2: 0, 0.26: 0.2, 0.35: 0.5, 0.5: 1, 0.65: 0.5, 0.74: 0.2, 0.8: 0, 1: 0},
    ),
]


@pytest.mark.parametrize("modifier, table", MODIFIERS, ids=str)
def test_modifier_degrees(modifier, table):
    for x, degree in table.items():
        assert modifier.get_membership_degree(x) == pytest.approx(degree, abs=1e-9), x


def test_definition_texts():
    assert WARM.compute_name() == "right-shoulder(0, 100, 20, 60)"
    assert CrispConcreteConcept("c", 0, 100, 20, 60).compute_name() == "crisp(0, 100, 20, 60)"
    tfn = TriangularFuzzyNumber("t", 1.0, 2.0, 3.0)
    assert tfn.compute_name() == "(1.0, 2.0, 3.0)" and str(tfn) == "t"
    assert ModifiedConcreteConcept("vw", VERY, WARM).compute_name() == "modified(very, warm)"
    assert (str(VERY), VERY.compute_name()) == ("very", "linear-modifier(0.4, 0.6)")
    tm = TriangularModifier("tm", 0.2, 0.5, 0.8)
    assert tm.compute_name() == "triangular-modifier(0.2, 0.5, 0.8)"
    assert VERY.clone() is not VERY and VERY.clone().b == 0.6


def test_fuzzy_number_kind_and_range(monkeypatch):
    t = TriangularFuzzyNumber("t", 1.0, 2.0, 3.0)
    assert t.type == ConceptType.FUZZY_NUMBER and isinstance(t, TriangularConcreteConcept)
    assert (t.k1, t.k2) == (-constants.MAXVAL, constants.MAXVAL)
    # The default follows the current bound on concrete values.
    monkeypatch.setattr(constants, "MAXVAL", 1000.0)
    assert TriangularFuzzyNumber("u", 1.0, 2.0, 3.0).k1 == -1000.0
    monkeypatch.setattr(TriangularFuzzyNumber, "K1", None)
    monkeypatch.setattr(TriangularFuzzyNumber, "K2", None)
    TriangularFuzzyNumber.set_range(0.0, 10.0)
    v = TriangularFuzzyNumber("v", 1.0, 2.0, 3.0)
    assert (v.k1, v.k2) == (0.0, 10.0)
    assert TriangularFuzzyNumber("w", 1.0, 2.0, 3.0, -5.0, 5.0).k2 == 5.0


def test_modified_concrete_concept_is_none_of_the_six_shapes():
    m = ModifiedConcreteConcept("vw", VERY, WARM)
    assert m.type == ConceptType.CONCRETE and (m.k1, m.k2) == (0, 100)
    assert m.modified is WARM and m.curr_concept is WARM and str(m) == "vw"
    assert not isinstance(m, type(WARM))


def test_qowa_weights_come_from_the_quantifier():
    # Q = right-shoulder(0, 1, 0.3, 0.8); n = 2: w1 = Q(0.5) - Q(0) = 0.2/0.5, w2 = 1 - 0.4.
    q = QowaConcept(MOST, [A, B])
    assert q.weights == pytest.approx([0.4, 0.6]) and q.quantifier is MOST


# ---------------------------------------------------------------------------------------------
# Stores

ALLOWED = ("quorvant.", "collections", "sortedcontainers", "builtins")


class AllowListUnpickler(pickle.Unpickler):
    """Admits classes only, and only under the prefixes a stored knowledge base may name."""

    def find_class(self, module: str, name: str) -> object:
        if module.startswith(ALLOWED):
            found = super().find_class(module, name)
            if isinstance(found, type):
                return found
        raise pickle.UnpicklingError(f"Refusing to unpickle untrusted class {module}.{name}")


def test_concepts_survive_a_store_that_admits_classes_only():
    shared = OP.and_(A, B)
    samples = kind_samples()
    root = {
        "kinds": samples,
        "complements": [-c for c in samples.values()],
        "nnf": [c for c, _ in NNF] + [-c for c, _ in NNF],
        "texts": [c for c, _ in TEXTS],
        "shared": [shared, shared],
        "set": {shared, A},
        "modified": [LM, LinearlyModifiedConcept(A, VERY), TriangularlyModifiedConcept(A, VERY)],
        "concrete": [c for c, _ in MEMBERSHIP],
        "sigma": SigmaCount(Variable("s", VariableType.CONTINUOUS), "a", ["b"], "r", A),
    }
    data = pickle.dumps(root, protocol=5)
    back = AllowListUnpickler(io.BytesIO(data)).load()

    assert back["kinds"] == samples and back["texts"] == root["texts"]
    assert [c.type for c in back["nnf"]] == [c.type for c in root["nnf"]]
    assert back["shared"][0] is back["shared"][1]
    assert OP.and_(A, B) in back["set"]
    neg = back["complements"][0]
    assert -neg is neg.concepts[0] and holding_tests(neg) == {KINDS[0]}
    assert back["sigma"].get_concept() == A and back["sigma"].get_variable().get_name() == "s"
