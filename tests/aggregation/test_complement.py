"""Complement rules: the degrees of a concept and of its complement add up to 1."""

from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.constants import InequalityType

D = AllSomeConcept.some("r", AtomicConcept("A"))


def test_rule_complemented_ties_the_two_degrees(kb):
    a = kb.get_individual("a")
    kb.rule_complemented(a, D)
    kb.rule_complemented(a, D)  # posted again, no new variable
    assert len(kb.milp.constraints) == 2 and len(kb.milp.variables) == 2
    # with x(a:D) >= 0.7 the complement can be at most 0.3
    x, x_not = kb.milp.get_variable(a, D), kb.milp.get_variable(a, -D)
    kb.milp.add_new_constraint(Expression(-0.7, Term(1.0, x)), InequalityType.GREATER_THAN)
    solution = kb.milp.optimize(Expression(0.0, Term(-1.0, x_not)))
    assert abs(-solution.get_solution() - 0.3) < 1e-6


def test_complex_complement_asserts_the_positive_form(kb):
    a = kb.get_individual("a")
    kb.rule_complemented_complex_assertion(Assertion(a, -D, DegreeNumeric.get_degree(0.4)))
    assert len(kb.milp.constraints) == 1
    (added,) = kb.assertions
    assert added.get_concept() == D and added.get_individual() is a
    assert not added.get_lower_limit().is_numeric()
