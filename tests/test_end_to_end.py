"""Instance questions answered end to end (prepare, expand, solve) under the three logics. Every
expected degree is derived by hand from the semantics of the logic, written beside the case."""

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.self_concept import SelfConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.general_concept_inclusion import GeneralConceptInclusion
from quorvant.vellix.primitive_concept_definition import PrimitiveConceptDefinition
from quorvant.vellix.util.constants import FuzzyLogic, LogicOperatorType

A, B, C = (AtomicConcept(n) for n in "ABC")
LUK, ZAD, CLA = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH, FuzzyLogic.CLASSICAL
INCONSISTENT = "inconsistent"


def d(value):
    return DegreeNumeric.get_degree(value)


# ---- knowledge bases: each fills a new knowledge base whose logic is already set ------------


def conjunction(kb):
    a = kb.get_individual("a")
    kb.add_assertion(a, A, d(0.7))
    kb.add_assertion(a, B, d(0.6))


def disjunction(kb):
    a = kb.get_individual("a")
    kb.add_assertion(a, OperatorConcept.or_(A, B), d(0.8))
    kb.add_assertion(a, -A, d(0.5))


def universal_over_edge(kb):
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.add_relation(a, "r", b, d(0.8))
    kb.add_assertion(a, AllSomeConcept.all("r", B), d(0.7))


def complement_pair(kb):
    a = kb.get_individual("a")
    kb.add_assertion(a, A, d(0.4))
    kb.add_assertion(a, -A, d(0.5))


def existential_filler(kb):
    a = kb.get_individual("a")
    kb.add_assertion(a, AllSomeConcept.some("r", A), d(0.8))
    kb.add_assertion(a, AllSomeConcept.all("r", B), d(0.9))


def self_loop(kb):
    a = kb.get_individual("a")
    kb.add_assertion(a, SelfConcept("r"), d(0.6))
    kb.add_assertion(a, AllSomeConcept.all("r", B), d(0.9))


def denied_self_loop(kb):
    a = kb.get_individual("a")
    kb.add_assertion(a, SelfConcept("r"), d(0.6))
    kb.add_assertion(a, -SelfConcept("r"), d(0.5))


def bottom(kb):
    kb.add_assertion(kb.get_individual("a"), TruthConcept.get_bottom(), d(0.5))


def nominal_filler(kb):
    a = kb.get_individual("a")
    kb.add_assertion(a, HasValueConcept("r", "o"), d(0.7))
    kb.add_assertion(a, AllSomeConcept.all("r", B), d(0.9))


def functional_nominal_filler(kb):
    """r functional: the nominal o is a second named r-filler of a beside b."""
    kb.role_is_functional("r")
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.add_relation(a, "r", b, d(0.3))
    nominal_filler(kb)


def inclusion(kind, degree):
    """The general concept inclusion A isA B, applied to a as it is registered."""

    def fill(kb):
        kb.solve_kb()
        kb.t_G.append(GeneralConceptInclusion(B, A, d(degree), kind))
        kb.add_assertion(kb.get_individual("a"), A, d(0.7))

    fill.__name__ = f"gci_{kind.name.lower()}_{degree}"
    return fill


def unfolded_inclusion(kb):
    """A isA B of Lukasiewicz type and degree 0.6, unfolded lazily."""
    kb.t_inclusions["A"] = {PrimitiveConceptDefinition("A", B, LogicOperatorType.LUKASIEWICZ, 0.6)}
    kb.add_assertion(kb.get_individual("a"), A, d(0.7))


def definition(kb):
    """A = B and C."""
    kb.t_definitions["A"] = OperatorConcept.and_(B, C)
    kb.add_assertion(kb.get_individual("a"), A, d(0.7))


def disjoint(kb):
    kb.t_disjoints["A"] = {"B"}
    kb.add_assertion(kb.get_individual("a"), A, d(0.7))


def empty(kb):
    pass


def symmetric_edge(kb):
    """r symmetric: the edge (a, b) is also (b, a), so b's universal reaches a."""
    kb.role_is_symmetric("r")
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.add_relation(a, "r", b, d(0.6))
    kb.add_assertion(b, AllSomeConcept.all("r", A), d(1.0))


def inverse_edge(kb):
    """s inverse of r: (a, b):r is (b, a):s."""
    kb.add_inverse_roles("r", "s")
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.add_relation(a, "r", b, d(0.7))
    kb.add_assertion(b, AllSomeConcept.all("s", A), d(0.9))


def transitive_sub_role(kb):
    """t transitive and included in p: a reaches c through t, and so through p."""
    kb.role_is_transitive("t")
    kb.role_implies("t", "p")
    a, b, c = (kb.get_individual(name) for name in "abc")
    kb.add_relation(a, "t", b, d(0.9))
    kb.add_relation(b, "t", c, d(0.8))
    kb.add_assertion(a, AllSomeConcept.all("p", A), d(1.0))


# ---- the table: knowledge base, question, and the degree under each logic -------------------
# A question is ("least" | "greatest", individual, concept).

G = LogicOperatorType
TABLE = [
    # Luk: max(0, 0.7 + 0.6 - 1); Zadeh: min(0.7, 0.6); classical: both are 1
    (conjunction, ("least", "a", OperatorConcept.and_(A, B)), {LUK: 0.3, ZAD: 0.6, CLA: 1.0}),
    # A <= 0.5 with A (+) B >= 0.8: Luk B >= 0.3; Zadeh max(A, B) >= 0.8; classical A = 0, B = 1
    (disjunction, ("least", "a", B), {LUK: 0.3, ZAD: 0.8, CLA: 1.0}),
    # B >= 0.7 (x) 0.8 = 0.5 under Luk; Zadeh: 0.7 <= max(1 - 0.8, B); classical all 1
    (universal_over_edge, ("least", "b", B), {LUK: 0.5, ZAD: 0.7, CLA: 1.0}),
    # A in [0.4, 1 - 0.5]; two crisp memberships cannot add up to 1
    (complement_pair, ("least", "a", A), {LUK: 0.4, ZAD: 0.4, CLA: INCONSISTENT}),
    (complement_pair, ("greatest", "a", A), {LUK: 0.5, ZAD: 0.5, CLA: INCONSISTENT}),
    # the filler i1 has its edge >= 0.8; Luk B >= 0.9 + 0.8 - 1; Zadeh 0.9 <= max(0.2, B)
    (existential_filler, ("least", "i1", B), {LUK: 0.7, ZAD: 0.9, CLA: 1.0}),
    # the loop (a, a):r >= 0.6 carries the universal back to a: Luk 0.9 + 0.6 - 1
    (self_loop, ("least", "a", B), {LUK: 0.5, ZAD: 0.9, CLA: 1.0}),
    # loop and its denial add up to 1: 0.6 + 0.5 > 1
    (denied_self_loop, ("least", "a", A), dict.fromkeys((LUK, ZAD, CLA), INCONSISTENT)),
    (bottom, ("least", "a", A), dict.fromkeys((LUK, ZAD, CLA), INCONSISTENT)),
    # top always holds fully
    (empty, ("least", "a", TruthConcept.get_top()), dict.fromkeys((LUK, ZAD, CLA), 1.0)),
    # the edges the role box adds before reasoning: Luk 0.6 + 1 - 1; Zadeh max(1 - 0.6, A) >= 1
    (symmetric_edge, ("least", "a", A), {LUK: 0.6, ZAD: 1.0, CLA: 1.0}),
    # Luk 0.7 + 0.9 - 1; Zadeh max(0.3, A) >= 0.9
    (inverse_edge, ("least", "a", A), {LUK: 0.6, ZAD: 0.9, CLA: 1.0}),
    # Luk: the restriction travels along t with 0.9 + 1 - 1, then 0.8 + 0.9 - 1 = 0.7 at c;
    # Zadeh: every edge reaches c with at least 0.8 > 0, so A(c) = 1
    (transitive_sub_role, ("least", "c", A), {LUK: 0.7, ZAD: 1.0, CLA: 1.0}),
    # the edge (a, o):r >= 0.7: Luk 0.9 + 0.7 - 1; Zadeh 0.9 <= max(0.3, B)
    (nominal_filler, ("least", "o", B), {LUK: 0.6, ZAD: 0.9, CLA: 1.0}),
    # named individuals are never one: b and o are two fillers of the functional r, each with a
    # positive edge (0.3 and 0.7), as two role assertions would be
    (functional_nominal_filler, ("least", "b", B), dict.fromkeys((LUK, ZAD, CLA), INCONSISTENT)),
    # inclusions of degree 1: B >= A = 0.7 (classical: A = 1); Kleene-Dienes max(1 - A, B) = 1
    (inclusion(G.LUKASIEWICZ, 1.0), ("least", "a", B), {LUK: 0.7, ZAD: 0.7, CLA: 1.0}),
    (inclusion(G.GOEDEL, 1.0), ("least", "a", B), {LUK: 0.7, ZAD: 0.7, CLA: 1.0}),
    (inclusion(G.ZADEH, 1.0), ("least", "a", B), {LUK: 0.7, ZAD: 0.7, CLA: 1.0}),
    (inclusion(G.KLEENE_DIENES, 1.0), ("least", "a", B), {LUK: 1.0, ZAD: 1.0, CLA: 1.0}),
    # degree 0.6: Luk (1 - A) + B >= 0.6; Goedel B >= A or B >= 0.6; Kleene-Dienes
    # max(0.3, B) >= 0.6; the Zadeh inclusion ignores its degree
    (inclusion(G.LUKASIEWICZ, 0.6), ("least", "a", B), {LUK: 0.3, ZAD: 0.3, CLA: 1.0}),
    (inclusion(G.GOEDEL, 0.6), ("least", "a", B), {LUK: 0.6, ZAD: 0.6, CLA: 1.0}),
    (inclusion(G.KLEENE_DIENES, 0.6), ("least", "a", B), {LUK: 0.6, ZAD: 0.6, CLA: 1.0}),
    (inclusion(G.ZADEH, 0.6), ("least", "a", B), {LUK: 0.7, ZAD: 0.7, CLA: 1.0}),
    # lazy unfolding: B >= 0.7 + 0.6 - 1; A = B and C: Luk B + C - 1 >= 0.7, Zadeh min >= 0.7
    (unfolded_inclusion, ("least", "a", B), {LUK: 0.3, ZAD: 0.3, CLA: 1.0}),
    (definition, ("least", "a", B), {LUK: 0.7, ZAD: 0.7, CLA: 1.0}),
    # disjoint concepts cannot both be above 0
    (disjoint, ("greatest", "a", B), dict.fromkeys((LUK, ZAD, CLA), 0.0)),
]

ROWS = [
    pytest.param(fill, question, logic, expected, id=f"{fill.__name__}-{question[0]}-{logic.name}")
    for fill, question, expectations in TABLE
    for logic, expected in expectations.items()
]


@pytest.mark.parametrize("fill, question, logic, expected", ROWS)
def test_degree(kbm, answer, matches, fill, question, logic, expected):
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    assert answer(kb, question, fill) == matches(expected)


def test_questions_leave_the_knowledge_base_unsolved(kbm, queries):
    kb = kbm.KnowledgeBase()
    kb.set_logic(LUK)
    conjunction(kb)
    first = queries.least_degree(kb, "a", A)
    assert first == pytest.approx(0.7, abs=1e-6)
    assert not kb.ABOX_EXPANDED and not kb.KB_LOADED
    # asked again, the same answer from the same knowledge base
    assert queries.least_degree(kb, "a", A) == pytest.approx(0.7, abs=1e-6)
