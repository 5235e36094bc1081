"""Rough approximations: each rewrites into restrictions over its own role and queues exactly
one assertion of the same individual, to the approximation's own degree variable (which the main
loop bounds by the assertion's degree, and which a later assertion, a definition or a question may
raise further)."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.approximation_concept import ApproximationConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric

C = AtomicConcept("C")
some, every = AllSomeConcept.some, AllSomeConcept.all

CASES = [
    ("rule_upper_approximation", ApproximationConcept.upper_approx, some("r", C)),
    ("rule_lower_approximation", ApproximationConcept.lower_approx, every("r", C)),
    (
        "rule_tight_upper_approximation",
        ApproximationConcept.tight_upper_approx,
        every("r", some("r", C)),
    ),
    (
        "rule_tight_lower_approximation",
        ApproximationConcept.tight_lower_approx,
        every("r", every("r", C)),
    ),
    (
        "rule_loose_upper_approximation",
        ApproximationConcept.loose_upper_approx,
        some("r", some("r", C)),
    ),
    (
        "rule_loose_lower_approximation",
        ApproximationConcept.loose_lower_approx,
        some("r", every("r", C)),
    ),
]


@pytest.mark.parametrize(("rule", "build", "rewritten"), CASES, ids=[c[0] for c in CASES])
def test_queues_the_rewritten_restriction(kb, a, added, rule, build, rewritten):
    getattr(kb, rule)(Assertion(a, build("r", C), DegreeNumeric.get_degree(0.7)))
    assert added() == [("a", str(rewritten), str(kb.milp.get_variable(a, build("r", C))))]
    assert sum(kb.rules_applied.values()) == 0
    assert len(kb.milp.constraints) == 0


@pytest.mark.skipif(not __debug__, reason="checked only with assertions on")
def test_refuses_a_concept_that_is_no_approximation(kb, a):
    with pytest.raises(AssertionError):
        kb.rule_upper_approximation(Assertion(a, some("r", C), DegreeNumeric.get_degree(0.7)))
    assert kb.assertions == []
