"""Registries of individuals, concepts and named values, and their duplicate policies."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concrete.crisp_concrete_concept import CrispConcreteConcept
from quorvant.vellix.concept.concrete.fuzzy_number.triangular_fuzzy_number import (
    TriangularFuzzyNumber,
)
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.modifier.linear_modifier import LinearModifier

ROLE_WARNING = "Warning: {} is the name of both a concept and a role."


@pytest.fixture
def loaded(kbm, monkeypatch):
    """A loaded knowledge base whose inclusion and reflexive-role steps record their calls."""
    calls = []

    class Recording(kbm.KnowledgeBase):
        def solve_gci(self, *args):
            calls.append(("gci", *args))

        def solve_reflexive_roles(self, *args):
            calls.append(("reflexive", *args))

    kb = Recording()
    kb.KB_LOADED = True
    return kb, calls


def test_get_individual_registers_once(kb):
    assert kb.check_individual_exists("a") is False
    a = kb.get_individual("a")
    assert type(a) is Individual and str(a) == "a"
    assert kb.get_individual("a") is a and kb.get_individuals() is kb.individuals
    assert kb.check_individual_exists("a") is True


def test_individuals_joining_a_loaded_knowledge_base_receive_the_tbox(loaded):
    kb, calls = loaded
    a = kb.get_individual("a")
    b = Individual("b")
    kb.add_individual("a", b)  # a second registration replaces, and applies again
    created = CreatedIndividual("i1", a, "r")
    kb.add_created_individual("i1", created)
    value = CreatedIndividual("i2", a, "f")
    value.set_concrete_individual()
    kb.add_created_individual("i2", value)  # a concrete value only is stored
    assert calls == [
        ("gci", a),
        ("reflexive", a),
        ("gci", b),
        ("reflexive", b),
        ("gci", created),
        ("reflexive", created),
    ]
    assert kb.individuals == {"a": b, "i1": created, "i2": value}


def test_named_individuals_are_listed_once_per_name(kb):
    a = kb.get_individual("a")
    kb.individuals["alias"] = a
    kb.add_created_individual("i1", CreatedIndividual("i1", a, "r"))
    assert kb.get_named_individuals() == [a, a]


def test_get_concept_defines_atomic_concepts_and_prefers_them(kb, reports):
    kb.abstract_roles.add("r")
    r = kb.get_concept("r")
    assert reports == [("warning", ROLE_WARNING.format("r"))]
    assert kb.get_concept("r") is r and len(reports) == 1 and type(r) is AtomicConcept
    crisp = CrispConcreteConcept("c", 0, 10, 2, 4)
    kb.add_concept("c", crisp)
    assert kb.get_concept("c") is crisp and "c" not in kb.atomic_concepts
    kb.atomic_concepts["c"] = AtomicConcept("c")
    assert kb.get_concept("c") is kb.atomic_concepts["c"]
    assert kb.concept_exists("c") is True and kb.concept_exists("d") is False


def test_fuzzy_numbers_are_concrete_concepts_too(kb, reports):
    kb.concrete_roles.add("f")
    number = TriangularFuzzyNumber("f", 1.0, 2.0, 3.0)
    kb.add_fuzzy_number("f", number)
    assert reports == [("warning", ROLE_WARNING.format("f"))]
    assert kb.concrete_concepts["f"] is number and kb.fuzzy_numbers["f"] is number
    assert kb.check_fuzzy_number_concept_exists("f") is True
    kb.add_concept("c", CrispConcreteConcept("c", 0, 10, 2, 4))
    assert kb.check_fuzzy_number_concept_exists("c") is False
    assert kb.check_fuzzy_number_concept_exists("x") is False


def test_duplicate_policies(kb, reports):
    first, second = LinearModifier("m", 0.7, 0.3), LinearModifier("m", 0.3, 0.7)
    kb.add_modifier("m", first)
    kb.add_modifier("m", second)  # refused: the first stays
    kb.set_truth_constants("t", 0.3)
    kb.set_truth_constants("t", 0.6)  # replaced
    kb.add_tmp_feature("f")
    kb.add_tmp_feature("f")  # added again
    assert kb.modifiers == {"m": first}
    assert kb.get_truth_constants("t") == 0.6 and kb.get_truth_constants("u") is None
    assert kb.tmp_features == ["f", "f"]
    assert kb.get_tmp_feature("f") == "f" and kb.get_tmp_feature("f") == "f"
    assert reports == [
        ("error", "Error: m modifier is already defined"),
        ("error", "Error: Truth constant t already defined."),
        ("error", "Feature f has already defined."),
    ]
    with pytest.raises(ValueError):
        kb.get_tmp_feature("f")
    assert reports[-1] == ("error", "Feature f has to be defined before.")


def test_errors_stop_the_operation_by_default(kb):
    from quorvant.vellix.exception.reasoning_error import ReasoningError

    kb.add_modifier("m", LinearModifier("m", 0.7, 0.3))
    with pytest.raises(ReasoningError, match="^Error: m modifier is already defined$"):
        kb.add_modifier("m", LinearModifier("m", 0.3, 0.7))
