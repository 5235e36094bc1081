"""Classical solver: each rule is one call of the minimum rules, or of the bounded-sum
disjunction, with the arguments as given."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.relation import Relation
from quorvant.vellix.restriction.restriction import Restriction
from quorvant.vellix.util.constants import InequalityType

A, B = AtomicConcept("A"), AtomicConcept("B")


@pytest.mark.parametrize(
    "name, target, arguments",
    [
        ("solve_and", "ZadehSolver", ("ass", "kb")),
        ("solve_or", "LukasiewiczSolver", ("ass", "kb")),
        ("solve_some", "ZadehSolver", ("ass", "kb")),
        ("solve_all", "ZadehSolver", ("rel", "restrict", "kb")),
    ],
)
def test_each_rule_forwards_once(kbm, monkeypatch, name, target, arguments):
    calls = []
    monkeypatch.setattr(
        getattr(kbm, target), name, staticmethod(lambda *args: calls.append(args) or "ignored")
    )
    values = tuple(object() for _ in arguments)
    rule = getattr(kbm.ClassicalSolver, name)
    assert rule(*values) is None
    assert rule(**dict(zip(arguments, values))) is None
    assert calls == [values, values]
    with pytest.raises(TypeError, match="takes exactly"):
        rule(*values, None)


def test_conjunction_and_universal_restriction_under_the_minimum(kbm):
    kb = kbm.KnowledgeBase()
    a, b = kb.get_individual("a"), kb.get_individual("b")
    milp = kb.milp

    def fix(v, value):
        milp.add_new_constraint(Expression(Term(1.0, v)), InequalityType.EQUAL, value)

    both = Assertion(a, OperatorConcept.and_(A, B), DegreeNumeric.get_degree(1.0))
    kbm.ClassicalSolver.solve_and(both, kb)
    rel = Relation("R", a, b, DegreeNumeric.get_degree(1.0))
    restrict = Restriction("R", A, DegreeNumeric.get_degree(1.0))
    kbm.ClassicalSolver.solve_all(rel, restrict, kb)
    milp.set_binary_variables()
    fix(milp.get_variable(a, A), 1.0)
    fix(milp.get_variable(a, B), 0.0)
    fix(milp.get_variable(rel), 1.0)
    fix(milp.get_variable(a, restrict), 1.0)
    # a is A but not B, so not both: min(1, 0) = 0
    assert milp.optimize(
        Expression(Term(-1.0, milp.get_variable(both)))
    ).get_solution() == pytest.approx(0.0, abs=1e-6)
    # the edge and the restriction hold fully: max(1 - 1, x(b:A)) >= 1 makes b an A
    assert milp.optimize(
        Expression(Term(1.0, milp.get_variable(b, A)))
    ).get_solution() == pytest.approx(1.0, abs=1e-6)
