"""Universal restrictions carried by the whole reasoner over the role box: transitive roles,
transitive sub-roles reached through inclusion copies, inverse and symmetric roles. Each
knowledge base is prepared, expanded and asked directly for the least degree of x(ind:C)."""

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.constants import FuzzyLogic

A = AtomicConcept("A")
LUK, ZAD = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH


def edge(kb, a, role, b, degree):
    kb.add_relation(
        kb.get_individual(a), role, kb.get_individual(b), DegreeNumeric.get_degree(degree)
    )


def only(kb, ind, role, degree):
    kb.add_assertion(
        kb.get_individual(ind), AllSomeConcept.all(role, A), DegreeNumeric.get_degree(degree)
    )


def transitive(kb):
    kb.role_is_transitive("r")
    edge(kb, "a", "r", "b", 0.8)
    edge(kb, "b", "r", "c", 0.7)
    only(kb, "a", "r", 0.9)


def transitive_sub_role(kb):
    kb.role_is_transitive("t")
    kb.role_implies("t", "p")
    edge(kb, "a", "t", "b", 0.9)
    edge(kb, "b", "t", "c", 0.8)
    only(kb, "a", "p", 1.0)


def inverse(kb):
    kb.add_inverse_roles("r", "s")
    edge(kb, "a", "r", "b", 0.7)
    only(kb, "b", "s", 0.9)


def symmetric(kb):
    kb.role_is_symmetric("r")
    edge(kb, "a", "r", "b", 0.6)
    only(kb, "b", "r", 1.0)


@pytest.mark.parametrize(
    "fill, expected",
    [
        # Luk: A(b) >= 0.9 + 0.8 - 1; (all r A)(b) >= 0.7 carries on to c: A(c) >= 0.7 + 0.7 - 1.
        # Zadeh: 0.9 <= max(1 - 0.8, A(b)); the restriction at b is 0.9 too, and 0.3 < 0.9.
        (transitive, {LUK: {"b": 0.7, "c": 0.4}, ZAD: {"b": 0.9, "c": 0.9}}),
        # t(a, b) is copied under p, so A(b) >= 1 + 0.9 - 1; along the t edge itself b gets
        # (all t A) >= 1 + 0.9 - 1, which reaches c: A(c) >= 0.9 + 0.8 - 1. Zadeh: all 1
        (transitive_sub_role, {LUK: {"b": 0.9, "c": 0.7}, ZAD: {"b": 1.0, "c": 1.0}}),
        # s(b, a) = r(a, b) >= 0.7: Luk A(a) >= 0.9 + 0.7 - 1; Zadeh 0.9 <= max(0.3, A(a))
        (inverse, {LUK: {"a": 0.6}, ZAD: {"a": 0.9}}),
        # r(b, a) >= 0.6 through the generated inverse: Luk 1 + 0.6 - 1; Zadeh max(0.4, A(a)) = 1
        (symmetric, {LUK: {"a": 0.6}, ZAD: {"a": 1.0}}),
    ],
)
@pytest.mark.parametrize("logic", [LUK, ZAD])
def test_least_degree_in_the_restricted_concept(kbm, fill, expected, logic):
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    fill(kb)
    kb.solve_kb()
    kb.solve_abox()
    for name, least in expected[logic].items():
        x = kb.milp.get_variable(kb.individuals[name], A)
        solution = kb.optimize(Expression(Term(1.0, x)))
        assert solution.is_consistent_kb()
        assert solution.get_solution() == pytest.approx(least, abs=1e-6), name
