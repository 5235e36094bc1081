"""The complement of a weighted concept is tied to the complement of its inner concept."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.weighted_concept import WeightedConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.solution import Solution
from quorvant.vellix.util.constants import FuzzyLogic

A, B = AtomicConcept("A"), AtomicConcept("B")


@pytest.mark.parametrize("logic", [FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH])
def test_complement_of_weighted_conjunction(kbm, queries, logic):
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    a = kb.get_individual("a")
    kb.add_assertion(a, A, DegreeNumeric.get_degree(1.0))
    kb.add_assertion(a, B, DegreeNumeric.get_degree(1.0))
    half = WeightedConcept(0.5, OperatorConcept.and_(A, B))
    # A and B are 1, so 0.5 (A and B) is 0.5 and its complement 0.5 < 0.9: no model
    kb.add_assertion(a, -half, DegreeNumeric.get_degree(0.9))
    answer = queries.least_degree(kb, "a", A)
    assert isinstance(answer, Solution) and not answer.is_consistent_kb()
    # with 0.4 instead of 0.9 the complement's least degree is exactly 0.5
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    a = kb.get_individual("a")
    kb.add_assertion(a, A, DegreeNumeric.get_degree(1.0))
    kb.add_assertion(a, B, DegreeNumeric.get_degree(1.0))
    kb.add_assertion(a, -half, DegreeNumeric.get_degree(0.4))
    assert queries.greatest_degree(kb, "a", -half) == pytest.approx(0.5, abs=1e-6)
