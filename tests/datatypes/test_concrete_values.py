"""Value restrictions collected during expansion: the positive ones handed to the value rules,
the negated ones with their feature's filler to the complement rules."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.value_concept import ValueConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.util import constants
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import KnowledgeBaseRules

ONE = DegreeNumeric.get_degree(1.0)


@pytest.fixture
def applied(kbm, monkeypatch):
    """The value rules, the blocking test and the complement rules, as recorders: each call is
    recorded as (rule, individual's name at the call, assertion[, filler's name])."""
    seen = []
    for kind in ("at_most", "at_least", "exact"):

        def positive(ass, kb, kind=kind):
            seen.append((kind, str(ass.get_individual()), ass))

        monkeypatch.setattr(
            kbm.DatatypeReasoner, f"apply_{kind}_value_rule", staticmethod(positive)
        )
    monkeypatch.setattr(
        kbm.CreatedIndividualHandler, "is_blocked", staticmethod(lambda ind, kb: ind.name == "i1")
    )

    class Recording(kbm.KnowledgeBase):
        pass

    for kind in ("at_most", "at_least", "exact"):

        def negated(self, b, ass, kind=kind):
            seen.append(("not_" + kind, str(ass.get_individual()), ass, str(b)))
            # a representative made meanwhile joins the registry
            self.individuals["rep_" + kind] = Individual("rep_" + kind)

        setattr(Recording, f"rule_complemented_{kind}_datatype_restriction", negated)
    return Recording(), seen


def counted(kb, rule):
    return kb.rules_applied[rule]


def test_positive_assertions(applied):
    kb, seen = applied
    a, old = kb.get_individual("a"), kb.get_individual("old")
    kb.individuals["old"] = a  # merged into a
    blocked = CreatedIndividual("i1", a, "f")
    queue = kb.positive_concrete_value_assertions
    asses = [
        Assertion(old, ValueConcept.at_most_value("f", 3), ONE),
        Assertion(blocked, ValueConcept.at_least_value("f", 1), ONE),
        Assertion(a, ValueConcept.at_least_value("f", 1), ONE),
        Assertion(a, ValueConcept.exact_value("f", 2), ONE),
    ]
    queue.extend(asses)
    kb.solve_concrete_value_assertions()
    # the blocked individual's assertion is passed over and stays queued until it is unblocked;
    # the ones behind it are encoded
    assert seen == [
        ("at_most", "a", asses[0]),
        ("at_least", "a", asses[2]),
        ("exact", "a", asses[3]),
    ]
    assert asses[0].get_individual() is a
    assert counted(kb, KnowledgeBaseRules.RULE_DATATYPE) == 3
    assert kb.positive_concrete_value_assertions is queue and queue == [asses[1]]


@pytest.mark.parametrize("count", [2, 3])
def test_no_individuals_left(applied, reports, monkeypatch, count):
    # filler individuals can take the count past the maximum: still no more encoding
    kb, seen = applied
    monkeypatch.setattr(ConfigReader, "MAX_INDIVIDUALS", 2)
    kb.num_defined_individuals = count
    a = kb.get_individual("a")
    kb.positive_concrete_value_assertions.extend(
        Assertion(a, ValueConcept.at_most_value("f", v), ONE) for v in (1, 2)
    )
    kb.solve_concrete_value_assertions()
    assert seen == [] and counted(kb, KnowledgeBaseRules.RULE_DATATYPE) == 0
    assert reports == [("error", f"Error: Maximal number of individuals created: {count}")] * 2
    assert kb.positive_concrete_value_assertions == []


def test_negated_restrictions(applied):
    kb, seen = applied
    a, b, c = (kb.get_individual(n) for n in "abc")
    kb.add_relation(a, "f", b, ONE)
    kb.add_relation(a, "f", c, ONE)
    not_at_most = Assertion(a, -ValueConcept.at_most_value("f", 3), ONE)
    not_exact = Assertion(a, -ValueConcept.exact_value("f", 2), ONE)
    not_value = Assertion(a, -AtomicConcept("A"), ONE)
    for ass in (not_at_most, not_value, not_exact):
        a.add_concrete_restriction("f", ass)
    # no relation through g: passed over without a count
    a.add_concrete_restriction("g", Assertion(a, -ValueConcept.at_least_value("g", 1), ONE))
    kb.solve_concrete_value_assertions()
    # every restriction of f goes with the object of a's first f-relation
    assert seen == [
        ("not_at_most", "a", not_at_most, "b"),
        ("not_exact", "a", not_exact, "b"),
    ]
    assert counted(kb, KnowledgeBaseRules.RULE_NOT_DATATYPE) == 3
    assert list(a.concrete_role_restrictions) == ["f", "g"]


def test_traces(applied, traces):
    kb, _ = applied
    a = kb.get_individual("a")
    kb.add_relation(a, "f", kb.get_individual("b"), ONE)
    positive = Assertion(a, ValueConcept.at_most_value("f", 3), ONE)
    negated = Assertion(a, -ValueConcept.at_most_value("f", 3), ONE)
    kb.positive_concrete_value_assertions.append(positive)
    a.add_concrete_restriction("f", negated)
    traces.clear()
    kb.solve_concrete_value_assertions()
    sep = constants.SEPARATOR
    assert traces == [
        sep + "Processing Positive Datatype Assertion" + sep,
        str(positive),
        sep,
        sep + "Processing Negative Datatype Assertion" + sep,
        str(negated),
        sep + sep,
    ]
    # a later stage visits the recorded restriction again, in the same frame
    traces.clear()
    kb.solve_concrete_value_assertions()
    assert traces == [sep + "Processing Negative Datatype Assertion" + sep, str(negated), sep + sep]
