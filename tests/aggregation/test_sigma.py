"""Sigma-count concepts: the count recorded for the solver, mapped to a degree by a fuzzy
concrete concept."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concrete.crisp_concrete_concept import CrispConcreteConcept
from quorvant.vellix.concept.concrete.right_concrete_concept import RightConcreteConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.sigma_concept import SigmaConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import FuzzyLogic, InequalityType, KnowledgeBaseRules

C = AtomicConcept("C")


def sigma_assertion(kb, fuzzy, individuals=None):
    sigma = SigmaConcept(C, "r", individuals, fuzzy)
    return Assertion(kb.get_individual("a"), sigma, DegreeNumeric.get_degree(0.0))


@pytest.mark.parametrize(
    "fuzzy, count, expected",
    [
        # right shoulder rising from 1 to 3 over [0, 10]
        (RightConcreteConcept("R", 0, 10, 1, 3), 2.5, 0.75),  # (2.5 - 1) / (3 - 1)
        (RightConcreteConcept("R", 0, 10, 1, 3), 1.0, 0.0),
        (RightConcreteConcept("R", 0, 10, 1, 3), 4.0, 1.0),
        # crisp interval [2, 5]
        (CrispConcreteConcept("K", 0, 10, 2, 5), 2.0, 1.0),
        (CrispConcreteConcept("K", 0, 10, 2, 5), 1.0, 0.0),
    ],
)
def test_count_mapped_to_degree(kb, fuzzy, count, expected):
    ass = sigma_assertion(kb, fuzzy)
    kb.rule_sigma_concept(ass)
    assert kb.rules_applied[KnowledgeBaseRules.RULE_SIGMA_COUNT] == 1
    (record,) = kb.milp.cardinalities
    x_sigma, x_ass = record.get_variable(), kb.milp.get_variable(ass)
    kb.milp.add_new_constraint(Expression(-count, Term(1.0, x_sigma)), InequalityType.EQUAL)
    low = kb.milp.optimize(Expression(0.0, Term(1.0, x_ass))).get_solution()
    high = -kb.milp.optimize(Expression(0.0, Term(-1.0, x_ass))).get_solution()
    assert (low, high) == pytest.approx((expected, expected), abs=1e-6)


def test_record_without_individuals_takes_the_named_ones_of_the_moment(kb):
    fuzzy = CrispConcreteConcept("K", 0, 10, 2, 5)
    b = kb.get_individual("b")
    ass = sigma_assertion(kb, fuzzy, [])
    kb.rule_sigma_concept(ass)
    kb.get_individual("later")
    kb.rule_sigma_concept(sigma_assertion(kb, fuzzy, [b]))
    first, second = kb.milp.cardinalities
    assert [str(i) for i in first.get_individuals()] == ["b", "a"]
    assert second.get_individuals() == [b]
    assert first.get_individual() is kb.get_individual("a")
    assert (first.role, first.concept) == ("r", C)
    # a new count variable for every application
    assert first.get_variable() is not second.get_variable()


def test_complement_goes_through_the_sigma_concept(kb):
    ass = sigma_assertion(kb, CrispConcreteConcept("K", 0, 10, 2, 5))
    sigma = ass.get_concept()
    kb.rule_complemented_sigma_concept(
        Assertion(ass.get_individual(), -sigma, DegreeNumeric.get_degree(0.4))
    )
    assert kb.rules_applied[KnowledgeBaseRules.RULE_NOT_SIGMA_COUNT] == 1
    assert kb.rules_applied[KnowledgeBaseRules.RULE_SIGMA_COUNT] == 0
    (added,) = kb.assertions
    assert added.get_concept() == sigma


def _filler_meets_b_through_a_has_value(kb):
    kb.role_is_functional("f")
    a = kb.get_individual("a")
    kb.add_assertion(a, HasValueConcept("f", "b"), DegreeNumeric.get_degree(1.0))
    return a, "f"


def _filler_meets_b_through_an_inverse_edge(kb):
    kb.add_inverse_roles("f", "g")
    kb.role_is_functional("g")
    a = kb.get_individual("a")
    kb.add_relation(kb.get_individual("b"), "f", a, DegreeNumeric.get_degree(1.0))
    return a, "g"


@pytest.mark.parametrize("optimizations", [1, 0])
@pytest.mark.parametrize("logic", list(FuzzyLogic))
@pytest.mark.parametrize(
    "meet", [_filler_meets_b_through_a_has_value, _filler_meets_b_through_an_inverse_edge]
)
@pytest.mark.parametrize("candidates", [["c"], None])
def test_count_at_a_filler_that_is_a_named_individual_reads_its_edges(
    kbm, queries, monkeypatch, meet, candidates, logic, optimizations
):
    # a's one successor through a functional role is b (the edge to b is 1), so the filler of
    # some role.(count >= 0.9) is b: b's count of r-successors in C, r(b, c) (x) C(c) = C(c) with
    # r(b, c) = 1, is at least 0.9 (identity on [0, 1]), and so is C(c); classical C(c) is 1
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    a, role = meet(kb)
    count = SigmaConcept(C, "r", candidates, RightConcreteConcept("R", 0, 10, 0, 1))
    kb.add_assertion(a, AllSomeConcept.some(role, count), DegreeNumeric.get_degree(0.9))
    kb.add_relation(
        kb.get_individual("b"), "r", kb.get_individual("c"), DegreeNumeric.get_degree(1.0)
    )
    expected = 1.0 if logic is FuzzyLogic.CLASSICAL else 0.9
    assert queries.least_degree(kb, "c", C) == pytest.approx(expected, abs=1e-6)


@pytest.mark.parametrize("optimizations", [1, 0])
@pytest.mark.parametrize("logic", list(FuzzyLogic))
@pytest.mark.parametrize("candidates", [["b"], None])
def test_count_reaches_a_candidate_through_a_filler_that_is_the_candidate(
    kbm, queries, monkeypatch, candidates, logic, optimizations
):
    # g's inverse is functional and w's two g-inverse fillers are b (stated) and x's s-filler y
    # (its has-value), both edges 1: y is b, so s(x, b) = 1 and C(b) = 1, and x's count of
    # s-successors in C is 1 in every model, which the identity on [0, 1] keeps
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    kb.add_inverse_roles("g", "gi")
    kb.role_is_functional("gi")
    kb.add_relation(
        kb.get_individual("b"), "g", kb.get_individual("w"), DegreeNumeric.get_degree(1.0)
    )
    filler = OperatorConcept.and_(HasValueConcept("g", "w"), C)
    x = kb.get_individual("x")
    kb.add_assertion(x, AllSomeConcept.some("s", filler), DegreeNumeric.get_degree(1.0))
    count = SigmaConcept(C, "s", candidates, RightConcreteConcept("R", 0, 10, 0, 1))
    answers = [ask(kb, "x", count) for ask in (queries.least_degree, queries.greatest_degree)]
    assert answers == pytest.approx([1.0, 1.0], abs=1e-6)
