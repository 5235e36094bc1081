"""The logic in force, role kinds, degree texts and concrete features."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concrete.crisp_concrete_concept import CrispConcreteConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.util.constants import ConcreteFeatureType, FuzzyLogic, VariableType


def test_logic_is_process_wide(kbm, traces):
    first, second = kbm.KnowledgeBase(), kbm.KnowledgeBase()
    assert first.get_logic() is None
    first.set_logic(FuzzyLogic.ZADEH)
    assert second.get_logic() is FuzzyLogic.ZADEH
    assert traces == ["Fuzzy logic: zadeh"]
    second.set_logic(None)
    assert first.get_logic() is None


@pytest.mark.parametrize(
    "degree, text",
    [
        (1.0, ""),
        (1, ""),
        (DegreeNumeric.get_degree(1.0), ""),
        (0.5, "0.5"),
        (DegreeNumeric.get_degree(0.5), "0.5"),
        (2.0, "2.0"),
        (3, "3"),
        (0.00001, "1e-05"),
        (0.0001, "0.0001"),
        (1.5e16, "1.5e+16"),
        (1e16, "1e+16"),
        (True, ""),  # a bool is the integer 1
        (0.1 + 0.2, "0.30000000000000004"),  # shortest text that reads back
        (-0.25, "-0.25"),
        (123456789012345678901, "123456789012345678901"),
    ],
)
def test_degree_if_not_one(kb, degree, text):
    assert kb.degree_if_not_one(degree) == text


def test_degree_if_not_one_of_a_variable_is_its_text(kb):
    degree = DegreeVariable.get_degree(kb.milp.get_new_variable(VariableType.SEMI_CONTINUOUS))
    assert kb.degree_if_not_one(degree) == str(degree)
    with pytest.raises(ValueError):
        kb.degree_if_not_one("0.5")
    with pytest.raises(AssertionError):
        kb.degree_if_not_one(0.5, 0.5)


def test_check_role(kb, reports):
    kb.atomic_concepts["r"] = AtomicConcept("r")
    kb.check_role("r", AtomicConcept("B"))
    kb.check_role("r", CrispConcreteConcept("c", 0, 10, 2, 4))
    assert reports == [
        ("warning", "Warning: r is the name of both a concept and a role."),
        ("warning", "Warning: r is the name of both a concept and a role."),
        ("error", "Error: Role r cannot be concrete and abstract."),
    ]
    assert kb.abstract_roles == {"r"} and kb.concrete_roles == {"r"}


def test_feature_definitions(kb, reports):
    kb.define_string_concrete_feature("f")
    kb.define_real_concrete_feature("f", 1, 2)  # the last definition decides
    kb.define_integer_concrete_feature("g", 2.7, -9.9)  # truncated, order kept
    kb.define_boolean_concrete_feature("h")
    f, g, h = (kb.concrete_features[n] for n in "fgh")
    assert (f.get_type(), f.get_k1(), f.get_k2()) == (ConcreteFeatureType.REAL, 1.0, 2.0)
    assert type(f.get_k1()) is float
    assert (g.get_type(), g.get_k1(), g.get_k2()) == (ConcreteFeatureType.INTEGER, 2, -9)
    assert h.get_type() == ConcreteFeatureType.BOOLEAN
    assert kb.concrete_roles == kb.functional_roles == {"f", "g", "h"}
    assert kb.concrete_fuzzy_concepts is True and kb.milp.string_features == {"f", "g", "h"}
    kb.abstract_roles.add("r")
    kb.define_string_concrete_feature("r")
    assert reports == [("error", "Error: Role r cannot be concrete and abstract.")]
    assert "r" in kb.concrete_features


def test_unconvertible_bounds_leave_the_common_step_done(kb):
    with pytest.raises(ValueError):
        kb.define_integer_concrete_feature("f", "x", 2)
    assert "f" in kb.concrete_roles and "f" not in kb.concrete_features
