"""Universal restrictions carried by the whole reasoner over the role box: transitive roles,
transitive sub-roles reached through inclusion copies, inverse, symmetric, reflexive and
equivalence roles, graded role inclusions and their composition. The first table asks the
expanded knowledge base directly for the least value of x(ind:C), the second asks the instance
questions."""

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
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


# ---- further role boxes, asked through the instance questions ------------------------------

B, C, D, E = (AtomicConcept(n) for n in "BCDE")


def restrict(kb, ind, quantified, degree):
    kb.add_assertion(kb.get_individual(ind), quantified, DegreeNumeric.get_degree(degree))


def untransitive(kb):
    edge(kb, "a", "r", "b", 0.8)
    edge(kb, "b", "r", "c", 0.7)
    only(kb, "a", "r", 0.9)


def transitive_without_inclusion(kb):
    kb.role_is_transitive("t")
    edge(kb, "a", "t", "b", 0.9)
    edge(kb, "b", "t", "c", 0.8)
    only(kb, "a", "p", 1.0)


def inverse_with_some(kb):
    inverse(kb)
    restrict(kb, "a", B, 1.0)


def inverse_inclusion(kb, with_parent_pair=True):
    kb.role_implies("r", "p", 0.6)
    kb.add_inverse_roles("r", "ri")
    if with_parent_pair:
        kb.add_inverse_roles("p", "pi")
    edge(kb, "a", "r", "b", 1.0)
    only(kb, "b", "pi", 1.0)


def inverse_inclusion_without_parent_pair(kb):
    inverse_inclusion(kb, with_parent_pair=False)


def inclusion_chain(kb):
    kb.role_implies("r", "s", 0.8)
    kb.role_implies("s", "p", 0.7)
    edge(kb, "a", "r", "b", 0.9)
    only(kb, "a", "p", 1.0)
    restrict(kb, "a", AllSomeConcept.all("s", B), 1.0)


def inclusion_shortcut(kb):
    kb.role_implies("r", "s", 0.8)
    kb.role_implies("r", "p", 0.3)
    kb.role_implies("s", "p", 0.9)
    edge(kb, "a", "r", "b", 1.0)
    only(kb, "a", "p", 1.0)


def reflexive(kb):
    kb.role_is_reflexive("r")
    one = DegreeNumeric.get_degree(1.0)
    kb.implies(A, AllSomeConcept.some("s", C), one)
    kb.implies(C, AllSomeConcept.all("r", D), one)
    restrict(kb, "a", AllSomeConcept.all("r", E), 0.7)
    restrict(kb, "a", A, 1.0)


def equivalence(kb):
    kb.add_equivalence_relation("r")
    edge(kb, "a", "r", "b", 0.8)
    edge(kb, "b", "r", "c", 0.9)
    only(kb, "c", "r", 1.0)


SOME_S_B = AllSomeConcept.some("s", B)
SOME_S_D = AllSomeConcept.some("s", D)


QUESTIONS = [
    # r(a, c) is not derived without transitivity: A(c) is free
    (untransitive, {LUK: {("c", A): 0.0}, ZAD: {("c", A): 0.0}}),
    # the t edges never reach p without t isA p
    (transitive_without_inclusion, {LUK: {("b", A): 0.0, ("c", A): 0.0}}),
    # s(b, a) >= 0.7 and B(a) = 1: (some s B)(b) >= 0.7 (x) 1 = 0.7 (Zadeh min(0.7, 1))
    (inverse_with_some, {LUK: {("b", SOME_S_B): 0.7}, ZAD: {("b", SOME_S_B): 0.7}}),
    # ri isA pi (0.6) is derived from r isA p: pi(b, a) >= 1 + 0.6 - 1, A(a) >= 1 + 0.6 - 1;
    # Zadeh reads the inclusion degree as 1: max(1 - 1, A(a)) >= 1
    (inverse_inclusion, {LUK: {("a", A): 0.6}, ZAD: {("a", A): 1.0}}),
    # pi has no inverse to be included from: nothing reaches a
    (inverse_inclusion_without_parent_pair, {LUK: {("a", A): 0.0}}),
    # s(a, b) >= 0.9 + 0.8 - 1 = 0.7, so B(b) >= 0.7; p(a, b) >= 0.7 + 0.7 - 1 = 0.4 (the
    # composed r isA p of 0.5 gives 0.9 + 0.5 - 1 too), so A(b) >= 0.4; Zadeh: every edge
    # is at least 0.9 > 0, so max(1 - edge, C(b)) >= 1 needs C(b) = 1
    (
        inclusion_chain,
        {LUK: {("b", B): 0.7, ("b", A): 0.4}, ZAD: {("b", B): 1.0, ("b", A): 1.0}},
    ),
    # p(a, b) >= max(1 + 0.3 - 1, (1 + 0.8 - 1) + 0.9 - 1) = 0.7
    (inclusion_shortcut, {LUK: {("b", A): 0.7}}),
    # r(a, a) = 1: E(a) >= 0.7 + 1 - 1 (Zadeh max(0, E(a)) >= 0.7); s(a, i1) and C(i1) are 1,
    # the loop r(i1, i1) = 1 gives D(i1) = 1, so (some s D)(a) = 1
    (
        reflexive,
        {
            LUK: {("a", E): 0.7, ("a", SOME_S_D): 1.0},
            ZAD: {("a", E): 0.7, ("a", SOME_S_D): 1.0},
        },
    ),
    # the loop r(c, c) = 1; r(c, b) >= 0.9 by symmetry; r(c, a) >= 0.9 + 0.8 - 1 through
    # transitivity over the generated inverse; Zadeh: every edge is positive, so all 1
    (
        equivalence,
        {
            LUK: {("c", A): 1.0, ("b", A): 0.9, ("a", A): 0.7},
            ZAD: {("c", A): 1.0, ("b", A): 1.0, ("a", A): 1.0},
        },
    ),
]


@pytest.mark.parametrize(
    "fill, logic, expected",
    [
        pytest.param(fill, logic, least, id=f"{fill.__name__}-{logic.name}")
        for fill, by_logic in QUESTIONS
        for logic, least in by_logic.items()
    ],
)
def test_least_degree_through_questions(kbm, queries, fill, logic, expected):
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    fill(kb)
    for (name, concept), least in expected.items():
        got = queries.least_degree(kb, name, concept)
        assert got == pytest.approx(least, abs=1e-6), (name, str(concept))


@pytest.mark.parametrize(
    "fill, composed",
    [
        (inclusion_chain, 0.5),  # 0.8 + 0.7 - 1
        (inclusion_shortcut, 0.7),  # the larger of 0.3 and 0.8 + 0.9 - 1
    ],
)
def test_composed_inclusion_degree(kbm, fill, composed):
    kb = kbm.KnowledgeBase()
    kb.set_logic(LUK)
    fill(kb)
    kb.solve_kb()
    assert kb.get_inclusion_degree("r", "p") == pytest.approx(composed, abs=1e-9)


def test_negative_composed_degree_is_kept_but_forces_nothing(kbm):
    """r isA s (0.5), s isA p (0.25) compose to -0.25, read as 0 by the encoding. a : some r B
    >= 0.1 needs r(a, i1) >= 0.1; a : all r bottom >= 0.85 needs 0 >= r(a, i1) + 0.85 - 1."""
    kb = kbm.KnowledgeBase()
    kb.set_logic(LUK)
    kb.role_implies("r", "s", 0.5)
    kb.role_implies("s", "p", 0.25)
    restrict(kb, "a", AllSomeConcept.some("r", B), 0.1)
    restrict(kb, "a", AllSomeConcept.all("r", TruthConcept.get_bottom()), 0.85)
    kb.solve_kb()
    assert kb.get_inclusion_degree("r", "p") == pytest.approx(-0.25, abs=1e-9)
    kb.solve_abox()
    (relation,) = kb.individuals["a"].role_relations["r"]
    edge_variable = kb.milp.get_variable(relation)
    for sign, bound in ((1.0, 0.1), (-1.0, -0.15)):
        solution = kb.optimize(Expression(Term(sign, edge_variable)))
        assert solution.is_consistent_kb()
        assert solution.get_solution() == pytest.approx(bound, abs=1e-6)
