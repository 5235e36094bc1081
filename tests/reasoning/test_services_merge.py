"""Fillers of functional roles merged into one individual, and assertions and relations brought
up to date with the registry afterwards."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.relation import Relation

A = AtomicConcept("A")


def d(x):
    return DegreeNumeric.get_degree(x)


@pytest.fixture
def kb(kbm):
    """Nominal labels belong to the nominal rules: recorded here."""

    class Recording(kbm.KnowledgeBase):
        def add_labels_with_nodes(self, node, ind_name):
            self.labels.append((node, ind_name))

    kb = Recording()
    kb.labels = []
    return kb


def created(kb, name, parent, role):
    ind = CreatedIndividual(name, parent, role)
    kb.add_individual(name, ind)
    return ind


def test_named_fillers(kb, traces):
    x, a, b, c = (kb.get_individual(n) for n in "xabc")
    to_a = kb.add_relation(x, "f", a, d(1.0))
    to_b = kb.add_relation(x, "f", b, d(1.0))
    b_to_c = kb.add_relation(b, "r", c, d(0.7))
    b_to_new = kb.add_relation(b, "s", created(kb, "i1", b, "s"), d(1.0))
    a_to_c = kb.add_relation(a, "r", c, d(0.2))
    pending = Assertion(b, A, d(0.5))
    kb.assertions.append(pending)
    posted = len(kb.milp.constraints)
    traces.clear()
    kb.merge_fillers(x, "f")
    # b's edges moved to the end of a's lists, with a as subject: to the named c, and to the
    # created i1, which is a's s-successor once a and b are one
    assert a.role_relations == {"r": [a_to_c, b_to_c], "s": [b_to_new]}
    assert b_to_c.get_subject_individual() is a and b_to_new.get_subject_individual() is a
    # the edge from x now leads to a; b is pruned and its name denotes a
    assert to_b.get_object_individual() is a and to_a.get_object_individual() is a
    assert b.role_relations == {}
    assert kb.individuals["b"] is a and pending.get_individual() is a
    assert kb.labels == [("b", "a")]
    assert kb.milp.merges == [("b", "a", False)]
    # x(a is a) + x(b is b) <= 1, as -1 + x(a is a) + x(b is b) <= 0, before the rows that
    # the renaming of b's variables adds
    row = kb.milp.constraints[posted]
    x_a, x_b = kb.milp.get_nominal_variable("a"), kb.milp.get_nominal_variable("b")
    assert (row.constant, row.names, row.coefficients, row.type.name) == (
        -1.0,
        (x_a.name, x_b.name),
        (1.0, 1.0),
        "LESS_THAN",
    )
    assert traces == ["Merging individual b into a"]


@pytest.mark.parametrize("named_first", [True, False])
def test_named_survives_a_created_one(kb, named_first):
    a = kb.get_individual("a")
    c = created(kb, "i1", a, "f")
    kb.merge(*((a, c) if named_first else (c, a)))
    assert kb.milp.merges == [("i1", "a", True)]
    assert kb.labels == [] and kb.milp.constraints == []


def test_two_created_ones_keep_the_first(kb):
    a = kb.get_individual("a")
    c1, c2 = created(kb, "i1", a, "f"), created(kb, "i2", a, "f")
    kb.merge(c2, c1)
    assert kb.milp.merges == [("i1", "i2", True)]


def test_named_later_filler_survives_created_first_one(kb):
    # A created first filler gives way to a named one: every name of the merged fillers must
    # then denote the named survivor, and the last filler is merged into it.
    x, b = kb.get_individual("x"), kb.get_individual("b")
    c1, c2 = created(kb, "i1", x, "f"), created(kb, "i2", x, "f")
    for filler in (c1, b, c2):
        kb.add_relation(x, "f", filler, d(1.0))
    kb.merge_fillers(x, "f")
    assert [kb.individuals[n] for n in ("i1", "b", "i2")] == [b, b, b]
    assert kb.milp.merges == [("i1", "b", True), ("i2", "b", True)]
    assert [r.get_object_individual() for r in x.role_relations["f"]] == [b, b, b]


def test_fillers_that_denote_one_individual_are_not_merged(kb):
    x, a = kb.get_individual("x"), kb.get_individual("a")
    kb.add_relation(x, "f", a, d(1.0))
    kb.add_relation(x, "f", kb.get_individual("b"), d(1.0))
    kb.individuals["b"] = a
    kb.merge_fillers(x, "f")
    kb.merge_fillers(x, "g")
    assert kb.milp.merges == []


def test_functional_roles_visit_individuals_under_their_own_names(kbm):
    seen = []

    class Recording(kbm.KnowledgeBase):
        def merge_fillers(self, ind, func_role):
            seen.append((str(ind), func_role))

    kb = Recording()
    x, _ = kb.get_individual("x"), kb.get_individual("y")
    kb.individuals["alias"] = x
    kb.functional_roles = {"f"}
    kb.solve_functional_roles()
    assert seen == [("x", "f"), ("y", "f")]


def test_correct_version(kb):
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.individuals["b"] = a
    on_b, on_a = Assertion(b, A, d(1.0)), Assertion(a, A, d(1.0))
    rel = Relation("r", b, b, d(1.0))
    kb.get_correct_version_of_individual(on_b)
    kb.get_correct_version_of_individual(on_a)
    kb.get_correct_version_of_individual(rel)
    assert on_b.get_individual() is a and on_a.get_individual() is a
    assert rel.get_object_individual() is a and rel.get_subject_individual() is b
    # a created individual is never replaced; a free name is registered anew
    stray = CreatedIndividual("b", a, "r")
    on_stray = Assertion(stray, A, d(1.0))
    kb.get_correct_version_of_individual(on_stray)
    assert on_stray.get_individual() is stray
    lost = Assertion(kb.individuals.pop("a"), A, d(1.0))
    kb.get_correct_version_of_individual(lost)
    assert lost.get_individual() is kb.individuals["a"] is not a


@pytest.mark.parametrize("optimizations", [1, 0], ids=["on", "off"])
@pytest.mark.parametrize("logic, least", [("LUKASIEWICZ", 0.8), ("ZADEH", 0.8), ("CLASSICAL", 1.0)])
def test_a_filler_merged_after_its_expansion_brings_its_own_fillers(
    kbm, monkeypatch, logic, least, optimizations
):
    # g functional; a : some g.(some g.E) >= 0.8 is expanded (filler y1, whose own filler y2 is
    # E); then (a, b):g >= 0.9 and (b, c):g >= 1. b is a's one g-successor, so some g.E holds of b
    # to 0.8 (Lukasiewicz g(a, b) + X(b) - 1 >= 0.8 with g(a, b) <= 1, Zadeh min >= 0.8), and c is
    # b's one g-successor, so least E(c) = 0.8; classically degrees are 0 or 1, so E(c) = 1
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept
    from quorvant.vellix.milp.expression import Expression
    from quorvant.vellix.milp.term import Term
    from quorvant.vellix.util.config_reader import ConfigReader
    from quorvant.vellix.util.constants import FuzzyLogic

    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    E = AtomicConcept("E")
    some = AllSomeConcept.some
    kb = kbm.KnowledgeBase()
    kb.set_logic(getattr(FuzzyLogic, logic))
    kb.role_is_functional("g")
    a, b, c = (kb.get_individual(n) for n in "abc")
    kb.add_assertion(a, some("g", some("g", E)), d(0.8))
    kb.solve_kb()
    kb.solve_abox()
    kb.add_relation(a, "g", b, d(0.9))
    kb.add_relation(b, "g", c, d(1.0))
    kb.solve_abox()
    x = kb.milp.get_variable(c, E)
    assert kb.optimize(Expression(Term(1.0, x))).get_solution() == pytest.approx(least)


@pytest.mark.parametrize("optimizations", [1, 0], ids=["on", "off"])
@pytest.mark.parametrize("logic", ["LUKASIEWICZ", "ZADEH", "CLASSICAL"])
def test_a_merge_leaves_a_feature_one_value(kbm, answer, monkeypatch, logic, optimizations):
    # g functional, f a real feature on [0, 100]; a : some g.(f >= 70) >= 1 is expanded (its
    # filler's f-value is at least 70), then (a, b):g >= 1: b is a's one g-successor, so f(b) >= 70,
    # (f <= 50)(b) = 0 and b : (f <= 50) or B >= 1 leaves B(b) = 1 in every logic
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept
    from quorvant.vellix.concept.operator_concept import OperatorConcept
    from quorvant.vellix.util.config_reader import ConfigReader
    from quorvant.vellix.util.constants import FuzzyLogic, RestrictionType

    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    B = AtomicConcept("B")
    kb = kbm.KnowledgeBase()
    kb.set_logic(getattr(FuzzyLogic, logic))
    kb.role_is_functional("g")
    kb.define_real_concrete_feature("f", 0, 100)
    a, b = kb.get_individual("a"), kb.get_individual("b")
    at_least = kb.add_datatype_restriction(RestrictionType.AT_LEAST_VALUE, 70, "f")
    at_most = kb.add_datatype_restriction(RestrictionType.AT_MOST_VALUE, 50, "f")
    kb.add_assertion(a, AllSomeConcept.some("g", at_least), d(1.0))
    kb.add_assertion(b, OperatorConcept.or_(at_most, B), d(1.0))
    kb.solve_kb()
    kb.solve_abox()
    kb.add_relation(a, "g", b, d(1.0))
    kb.solve_abox()
    assert answer(kb, ("least", "b", B)) == pytest.approx(1.0)
