"""ABox and TBox records, concrete features, feature functions and the cycle test."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept_equivalence import ConceptEquivalence
from quorvant.vellix.concrete_feature import ConcreteFeature
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.exception.inconsistent_ontology_exception import (
    InconsistentOntologyException,
)
from quorvant.vellix.exception.reasoning_error import ReasoningError
from quorvant.vellix.feature_function import FeatureFunction
from quorvant.vellix.general_concept_inclusion import GeneralConceptInclusion
from quorvant.vellix.graph import DiGraph
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.primitive_concept_definition import PrimitiveConceptDefinition
from quorvant.vellix.relation import Relation
from quorvant.vellix.restriction.has_value_restriction import HasValueRestriction
from quorvant.vellix.restriction.restriction import Restriction
from quorvant.vellix.util.constants import (
    ConcreteFeatureType,
    FeatureFunctionType,
    LogicOperatorType,
    VariableType,
)

A, B, C = AtomicConcept("A"), AtomicConcept("B"), AtomicConcept("C")
L, G = LogicOperatorType.LUKASIEWICZ, LogicOperatorType.GOEDEL


def d(x: float) -> DegreeNumeric:
    return DegreeNumeric.get_degree(x)


# --- assertions, relations, restrictions ----------------------------------------------


def test_assertion_follows_its_individual_and_concept_type():
    a, b = Individual("a"), Individual("b")
    deg = d(0.5)
    ass = Assertion(a, A, deg)
    assert (ass.get_individual(), ass.get_concept(), ass.get_lower_limit()) == (a, A, deg)
    assert ass.get_type() == A.type
    assert str(ass) == "a:A >= 0.5"
    ass.set_individual(b)
    assert ass.get_individual() is b and str(ass) == "b:A >= 0.5"
    # identity: the same statement may sit twice in a list as two objects
    assert Assertion(a, A, deg) != Assertion(a, A, deg)


def test_relation_text_leaves_out_the_degree():
    a, b, c = Individual("a"), Individual("b"), Individual("c")
    rel = Relation("r", a, b, d(0.3))
    assert str(rel) == "(a, b): r"
    assert rel.get_role_name() == "r" and rel.get_degree().get_numerical_value() == 0.3
    rel.set_subject_individual(c)
    rel.set_object_individual(a)
    assert rel.get_subject_individual() is c and rel.get_object_individual() is a
    assert str(rel) == "(c, a): r"
    assert Relation("r", a, b, d(0.3)) != Relation("r", a, b, d(0.3))


@pytest.mark.parametrize(
    ("make", "concept", "text"),
    [
        (lambda: Restriction("r", A, d(0.5)), lambda: AllSomeConcept.all("r", A), "(all r A)"),
        (
            lambda: HasValueRestriction("r", "o", d(0.5)),
            lambda: -HasValueConcept("r", "o"),
            "(not (b-some r o))",
        ),
    ],
    ids=["all", "not-has-value"],
)
def test_restriction_name_is_the_text_of_the_concept_it_stands_for(make, concept, text):
    # the universal rule reads the restriction's degree from the variable filed under the
    # concept's text, so the two texts must be one
    restriction = make()
    assert restriction.get_name_without_degree() == str(concept()) == text
    assert str(restriction) == text + " >= 0.5"
    assert restriction.get_role_name() == "r"


def test_has_value_restriction_is_a_restriction_naming_its_individual():
    hv = HasValueRestriction("r", "o", d(0.5))
    assert isinstance(hv, Restriction)
    assert hv.get_individual() == "o" and hv.get_degree().get_numerical_value() == 0.5
    # not (some r {o}) = all r (not {o})
    assert str(Restriction("r", hv.get_concept(), d(1.0)).get_name_without_degree()) == (
        "(all r (not {o}))"
    )


# --- axioms --------------------------------------------------------------------------


def test_primitive_definition_equality_ignores_the_degree():
    p = PrimitiveConceptDefinition("A", B, L, 0.5)
    same = PrimitiveConceptDefinition("A", AtomicConcept("B"), L, 0.9)
    assert p == same and hash(p) == hash(same)
    assert p != PrimitiveConceptDefinition("A", C, L, 0.5)
    assert p != PrimitiveConceptDefinition("D", B, L, 0.5)
    # another implication is another axiom: the store keeps both
    assert p != PrimitiveConceptDefinition("A", B, G, 0.5)

    s = {p}
    p.set_degree(0.8)
    assert p in s and p.get_degree() == 0.8
    # the store keeps one inclusion per name, definition and type; removing an equal one finds it
    s.remove(PrimitiveConceptDefinition("A", B, L, 0.1))
    assert s == set()

    q = p.clone()
    assert q == p and q is not p and q.get_definition() is B and q.get_degree() == 0.8
    assert (q.get_defined_concept(), q.get_type()) == ("A", L)


def test_general_inclusion_equality_includes_degree_but_hash_does_not():
    g1 = GeneralConceptInclusion(B, A, d(0.5), L)
    g2 = GeneralConceptInclusion(B, A, d(0.7), L)
    g3 = GeneralConceptInclusion(AtomicConcept("B"), AtomicConcept("A"), d(0.5), L)
    assert g1 != g2 and hash(g1) == hash(g2) and len({g1, g2}) == 2
    assert g3 == g1 and len({g1, g2, g3}) == 2
    assert g1 != GeneralConceptInclusion(B, A, d(0.5), G)
    assert g1 != GeneralConceptInclusion(A, B, d(0.5), L)  # subsumer first

    s = {g1}
    g1.set_degree(d(0.6))
    assert g1 in s and g1.get_degree().get_numerical_value() == 0.6

    c = g1.clone()
    assert c == g1 and c is not g1
    assert c.get_subsumer() is B and c.get_subsumed() is A and c.get_degree() is g1.get_degree()
    assert str(g1) == f"A => B >= 0.6 ({L})"


def test_equivalence_keeps_its_two_concepts():
    e = ConceptEquivalence(A, B)
    assert e.get_c1() is A and e.get_c2() is B


def test_exceptions_carry_their_text():
    assert str(InconsistentOntologyException("Unsatisfiable fuzzy KB")) == "Unsatisfiable fuzzy KB"
    assert str(ReasoningError("Error: x")) == "Error: x"
    assert issubclass(InconsistentOntologyException, Exception)
    assert issubclass(ReasoningError, Exception)


# --- concrete features and feature functions -------------------------------------------


@pytest.mark.parametrize(
    ("args", "kind", "k1", "k2"),
    [
        ((), ConcreteFeatureType.STRING, 0, 1),
        ((True,), ConcreteFeatureType.BOOLEAN, 0, 1),  # a bool is an int: tested first
        ((False,), ConcreteFeatureType.BOOLEAN, 0, 1),
        ((0, 120), ConcreteFeatureType.INTEGER, 0, 120),
        ((0.0, 2.5), ConcreteFeatureType.REAL, 0.0, 2.5),
        ((0, 2.5), ConcreteFeatureType.REAL, 0.0, 2.5),
    ],
)
def test_concrete_feature_type_follows_constructor_form(args, kind, k1, k2):
    f = ConcreteFeature("f", *args)
    assert f.get_name() == "f" and f.type == f.get_type() == kind
    assert (f.get_k1(), f.get_k2()) == (k1, k2)
    assert all(type(x) is type(y) for x, y in ((f.get_k1(), k1), (f.get_k2(), k2)))


def test_string_feature_is_retyped_by_the_string_ordering():
    f = ConcreteFeature("name")
    f.set_type(ConcreteFeatureType.INTEGER)
    f.set_range(0, 4)  # m = 3 distinct strings: 0..m+1
    assert (f.get_type(), f.get_k1(), f.get_k2()) == (ConcreteFeatureType.INTEGER, 0, 4)


class _Program:
    """Hands out one value variable per filler, keyed by the filler's name."""

    def __init__(self) -> None:
        self.variables: dict[str, Variable] = {}

    def get_variable(self, filler: Individual) -> Variable:
        return self.variables.setdefault(
            str(filler), Variable(str(filler), VariableType.CONTINUOUS)
        )


@pytest.fixture
def ind():
    """a with fillers b1 through f (first relation) and b2 through g."""
    a = Individual("a")
    for feature, name in (("f", "b1"), ("g", "b2"), ("f", "later")):
        filler = CreatedIndividual(name, a, feature)
        a.role_relations.setdefault(feature, []).append(Relation(feature, a, filler, d(1)))
    return a


def _linear(expression):
    return expression.get_constant(), [
        (t.get_coeff(), str(t.get_var())) for t in expression.get_terms()
    ]


F, Gf = FeatureFunction("f"), FeatureFunction("g")


@pytest.mark.parametrize(
    ("fun", "kind", "text", "features", "linear"),
    [
        (F, FeatureFunctionType.ATOMIC, "f", ["f"], (0, [(1.0, "b1")])),  # first relation only
        (FeatureFunction(3), FeatureFunctionType.NUMBER, "3", [], (3, [])),
        (
            FeatureFunction([F, FeatureFunction(2.0, Gf), FeatureFunction(1.5)]),
            FeatureFunctionType.SUM,
            "(+ f (* 2.0 g) 1.5)",
            ["f", "g"],
            (1.5, [(1.0, "b1"), (2.0, "b2")]),  # b1 + 2 b2 + 1.5
        ),
        (
            FeatureFunction(FeatureFunction([F, FeatureFunction(4)]), FeatureFunction(2, F)),
            FeatureFunctionType.SUBTRACTION,
            "(- (+ f 4) (* 2 f))",
            ["f", "f"],  # a feature used twice stays twice
            (4, [(1.0, "b1"), (-2.0, "b1")]),  # (b1 + 4) - 2 b1, terms kept apart
        ),
        (
            FeatureFunction(-1, FeatureFunction(F, FeatureFunction(2))),
            FeatureFunctionType.PRODUCT,
            "(* -1 (- f 2))",
            ["f"],
            (2, [(-1.0, "b1")]),  # -(b1 - 2) = -b1 + 2
        ),
    ],
)
def test_feature_function_forms(ind, fun, kind, text, features, linear):
    program = _Program()
    assert fun.get_type() == kind and str(fun) == text and fun.get_features() == features
    first, second = fun.to_expression(ind, program), fun.to_expression(ind, program)
    assert _linear(first) == linear
    assert first is not second  # callers may change what they receive
    if kind == FeatureFunctionType.NUMBER:
        assert fun.get_number() == 3


def test_feature_function_without_filler_fails(ind):
    with pytest.raises(ValueError, match="h"):
        FeatureFunction("h").to_expression(ind, _Program())


# --- the cycle test ----------------------------------------------------------------------

DEEP = 50_000  # far beyond the recursion limit


@pytest.mark.parametrize(
    ("edges", "cyclic"),
    [
        ([], False),
        ([(1, 2), (2, 3)], False),
        ([(1, 2), (2, 3), (3, 1)], True),
        ([(None, None)], True),  # a self-loop is a cycle; None is a node like any other
        ([(1, 2), (1, 3), (2, 4), (3, 4)], False),  # two paths into 4 are no cycle
        ([(1, 2), (3, 4), (4, 5), (5, 3)], True),  # cycle away from the first node
        ([(i, i + 1) for i in range(DEEP)], False),
        ([(i, i + 1) for i in range(DEEP)] + [(DEEP, 0)], True),
    ],
    ids=["empty", "chain", "triangle", "self-loop", "diamond", "second-part", "deep", "deep-back"],
)
def test_has_cycle(edges, cyclic):
    g = DiGraph()
    for u, w in edges:
        g.add_edge(u, w)
    assert bool(g.has_cycle()) is cyclic
