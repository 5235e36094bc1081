"""Model objects survive the knowledge base's store: a pickle read back through an
unpickler that admits only classes from a few module prefixes."""

import io
import pickle

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.classification_node import ClassificationNode
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concrete.fuzzy_number.triangular_fuzzy_number import (
    TriangularFuzzyNumber,
)
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept_equivalence import ConceptEquivalence
from quorvant.vellix.concrete_feature import ConcreteFeature
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.feature_function import FeatureFunction
from quorvant.vellix.general_concept_inclusion import GeneralConceptInclusion
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.individual.representative_individual import RepresentativeIndividual
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.primitive_concept_definition import PrimitiveConceptDefinition
from quorvant.vellix.relation import Relation
from quorvant.vellix.restriction.has_value_restriction import HasValueRestriction
from quorvant.vellix.restriction.restriction import Restriction
from quorvant.vellix.util.constants import (
    CreatedIndividualBlockingType,
    LogicOperatorType,
    RepresentativeIndividualType,
    VariableType,
)
from sortedcontainers import SortedSet

# The store's read rules: these prefixes, in this order; classes only.
ADMITTED = ("quorvant.", "collections", "sortedcontainers", "builtins", "networkx")


class RestrictedUnpickler(pickle.Unpickler):
    def __init__(self, data: bytes) -> None:
        super().__init__(io.BytesIO(data))
        self.globals_seen: list[tuple[str, str, object]] = []

    def find_class(self, module: str, name: str) -> object:
        if module.startswith(ADMITTED):
            found = super().find_class(module, name)
            if isinstance(found, type):
                self.globals_seen.append((module, name, found))
                return found
        raise pickle.UnpicklingError(f"Refusing to unpickle untrusted class {module}.{name}")


def restricted_load(data: bytes) -> tuple[object, list[tuple[str, str, object]]]:
    reader = RestrictedUnpickler(data)
    return reader.load(), reader.globals_seen


def d(x: float) -> DegreeNumeric:
    return DegreeNumeric.get_degree(x)


@pytest.fixture
def root():
    """A small reasoned ABox and TBox as a knowledge base would hold them."""
    A, B = AtomicConcept("A"), AtomicConcept("B")
    a, o = Individual("a"), Individual("o")
    i1 = CreatedIndividual("i1", a, "r")
    i2 = CreatedIndividual("i2", i1, "r")
    value = CreatedIndividual("i3", i1, "age")
    value.set_concrete_individual()
    rep = CreatedIndividual("i4", None, None)
    rep.set_concrete_individual()
    unnamed = CreatedIndividual("x", None, None)
    unnamed.get_integer_id()  # drawn before storing; must come back unchanged
    x_f = Variable("(i1,i3):age", VariableType.BINARY)
    rels = [
        Relation("r", a, i1, d(0.7)),
        Relation("r", i1, i2, d(1.0)),
        Relation("r", i1, o, d(0.4)),
        Relation("age", i1, value, DegreeVariable.get_degree(x_f)),
    ]
    for rel in rels:
        rel.get_subject_individual().role_relations.setdefault(rel.get_role_name(), []).append(rel)
    a.role_restrictions["r"] = [
        Restriction("r", OperatorConcept.and_(A, B), d(0.5)),
        HasValueRestriction("r", "o", d(0.2)),
    ]
    a.not_self_roles.add("r")
    a.add_concept(A)
    i1.add_concept(AllSomeConcept.some("r", B))
    i1.concept_list.update({1, 2})
    i2.indirectly_blocked = CreatedIndividualBlockingType.BLOCKED
    i2.blocking_ancestor = "i1"
    t = TriangularFuzzyNumber("t", 1.0, 2.0, 3.0)
    value.representatives.append(
        RepresentativeIndividual(RepresentativeIndividualType.GREATER_EQUAL, "age", t, rep)
    )
    i1.add_concrete_restriction("age", Assertion(i1, -HasValueConcept("r", "o"), d(0.3)))
    return {
        "individuals": {"a": a, "o": o, "i1": i1, "i2": i2, "i3": value, "i4": rep, "b": a},
        "assertions": [Assertion(a, A, d(0.8)), Assertion(i2, B, d(0.6))],
        "concept_individual_list": {1: SortedSet([i2, unnamed, i1]), 2: SortedSet([i1])},
        "unnamed": unnamed,
        "t_inclusions": {"A": {PrimitiveConceptDefinition("A", B, LogicOperatorType.GOEDEL, 0.6)}},
        "axioms_C_is_a_D": {
            "B": {GeneralConceptInclusion(A, B, d(0.5), LogicOperatorType.LUKASIEWICZ)}
        },
        "axioms_C_equiv_D": [ConceptEquivalence(A, B)],
        "features": {"age": ConcreteFeature("age", 0, 120), "name": ConcreteFeature("name")},
        "function": FeatureFunction([FeatureFunction("age"), FeatureFunction(2.0)]),
        "node": ClassificationNode("A"),
        "blocking": CreatedIndividualBlockingType.NOT_BLOCKED,
    }


def test_round_trip_names_only_admitted_classes_and_keeps_sharing(root):
    data = pickle.dumps(root, protocol=5)
    back, seen = restricted_load(data)

    for module, name, found in seen:
        assert module.startswith(ADMITTED), (module, name)
        assert module not in ("copyreg", "functools", "logging") and "highspy" not in module
        assert found.__module__ == module and isinstance(found, type)

    inds = back["individuals"]
    a, i1, i2, value = inds["a"], inds["i1"], inds["i2"], inds["i3"]
    # one object per individual, whatever the path that reaches it
    assert inds["b"] is a
    assert i1.role_relations["r"][0].get_subject_individual() is i1
    assert a.role_relations["r"][0].get_object_individual() is i1 and i1.parent is a
    assert i1.role_relations["r"][1].get_object_individual() is inds["o"]
    assert i2.parent is i1 and back["assertions"][1].get_individual() is i2
    assert value.representatives[0].get_individual() is inds["i4"]
    assert back["concept_individual_list"][2][0] is i1
    # the order survives: it rests on the stored creation numbers, not on the process
    assert [str(x) for x in back["concept_individual_list"][1]] == [
        str(x) for x in root["concept_individual_list"][1]
    ]

    # state that reasoning reads after a reload
    assert i2.indirectly_blocked == CreatedIndividualBlockingType.BLOCKED
    assert i2.blocking_ancestor == "i1" and i2.depth == 2 and i1.concept_list == {1, 2}
    assert value.is_concrete() and value.is_blockable() and not a.is_blockable()
    assert back["unnamed"].get_integer_id() == root["unnamed"].get_integer_id()
    assert [str(c) for c in a.get_concepts()] == ["A"]
    assert [str(r) for r in a.role_restrictions["r"]] == [
        str(r) for r in root["individuals"]["a"].role_restrictions["r"]
    ]
    assert str(i1.role_relations["age"][0].get_degree()) == "(i1,i3):age"
    # sorted sets still find and remove their members after the reload
    s = back["concept_individual_list"][1]
    s.remove(i1)
    assert i1 not in s and len(s) == 2

    # axioms still match equal ones built afresh
    B, A = AtomicConcept("B"), AtomicConcept("A")
    assert (
        PrimitiveConceptDefinition("A", B, LogicOperatorType.GOEDEL, 1.0)
        in (back["t_inclusions"]["A"])
    )
    assert (
        GeneralConceptInclusion(A, B, d(0.5), LogicOperatorType.LUKASIEWICZ)
        in (back["axioms_C_is_a_D"]["B"])
    )
    assert back["blocking"] is CreatedIndividualBlockingType.NOT_BLOCKED


def test_reading_is_silent(root, capsys):
    restricted_load(pickle.dumps(root, protocol=5))
    assert capsys.readouterr() == ("", "")


def test_the_reader_refuses_functions():
    # guards the checks above against a reader that admits everything
    with pytest.raises(pickle.UnpicklingError, match="builtins.len"):
        restricted_load(pickle.dumps(len, protocol=5))
