"""A knowledge base solved again holds what one solve makes: no relation and no row is made
twice, whatever the logic, the optimisations and the axioms."""

import pytest
from answer_tables import d, facts
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.value_concept import ValueConcept
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import FuzzyLogic

A, B, C, D, E = (AtomicConcept(n) for n in "ABCDE")
some, all_ = AllSomeConcept.some, AllSomeConcept.all
N_IS_4 = ValueConcept.exact_value("n", 4)


def chain_of_inclusions(kb):
    """r0 below r1 below ... below r4, each at 0.9, and a:some r0.A >= 0.8: under Lukasiewicz
    logic each edge's copies to the parents have degrees of their own."""
    for i in range(4):
        kb.role_implies(f"r{i}", f"r{i + 1}", 0.9)
    facts(kb, ("a", some("r0", A), 0.8))


def role_box_and_inclusions(kb):
    """General inclusions applied to every individual, inverse, transitive, reflexive and
    functional roles."""
    kb.role_implies("r", "s", 0.8)
    kb.role_implies("s", "t", 0.9)
    kb.add_inverse_roles("s", "si")
    kb.role_is_transitive("t")
    kb.role_is_reflexive("q")
    kb.role_is_functional("fn")
    kb.lukasiewicz_implies(A, some("r", B), d(0.9))
    kb.lukasiewicz_implies(OperatorConcept.and_(B, some("s", C)), D, d(0.7))
    has_b = HasValueConcept("fn", "b")
    facts(kb, ("a", A, 0.8), ("a", some("fn", C), 0.6), ("a", all_("t", D), 0.5))
    facts(kb, ("a", OperatorConcept.or_(has_b, C), 0.7))
    facts(kb, relations=[("a", "r", "b", 0.6), ("b", "s", "c", 0.9)])


def created_edge_below_a_full_inclusion(kb):
    """r below s at 1 and a:some r.A >= 0.8: the created edge's copy to s, which the expansion
    makes, is the one a new preparation finds again."""
    kb.role_implies("r", "s", 1.0)
    facts(kb, ("a", some("r", A), 0.8), ("a", all_("s", B), 1.0))


def edge_stated_both_ways(kb):
    """s the inverse of r, (a, b):r and (b, a):s both stated: one edge, tied once."""
    kb.add_inverse_roles("r", "s")
    facts(kb, ("a", all_("r", C), 1.0), relations=[("a", "r", "b", 0.3), ("b", "s", "a", 0.8)])


def value_not_four(kb):
    """n an integer feature over [0, 10], a : n >= 3 and a : not (n = 4) >= 0.3: the negated
    restriction stays recorded on a, with the filler of n."""
    kb.define_integer_concrete_feature("n", 0, 10)
    facts(kb, ("a", ValueConcept.at_least_value("n", 3), 1.0))
    facts(kb, ("a", -N_IS_4, 0.3))


def domain_and_range(kb):
    """r has a domain and a range, s is below r at 0.9, (a, b):s and (b, c):r are stated."""
    kb.role_domain("r", A)
    kb.role_range("r", B)
    kb.role_implies("s", "r", 0.9)
    facts(kb, relations=[("a", "s", "b", 0.6), ("b", "r", "c", 0.7)])


def definitions_on_a_cycle(kb):
    """C = A or E and E = C and A: the first preparation absorbs the cycle and leaves E isA C
    among the general inclusions, which hold on every individual; the next one finds the TBox
    lazily unfoldable."""
    kb.define_equivalent_concepts(C, OperatorConcept.goedel_or(A, E))
    kb.add_equivalent_concepts([E, OperatorConcept.and_(C, A)])
    facts(kb, ("a", E, 0.5))


def solve(kb, times):
    for _ in range(times):
        kb.solve_kb()
        kb.solve_abox()
        kb.solve_assertions()


def size(kb):
    edges = sum(len(v) for i in kb.individuals.values() for v in i.role_relations.values())
    return edges, len(kb.milp.constraints), len(kb.milp.variables), len(kb.t_G)


@pytest.mark.parametrize("optimizations", [1, 0])
@pytest.mark.parametrize("logic", list(FuzzyLogic))
@pytest.mark.parametrize(
    "fill",
    [
        chain_of_inclusions,
        role_box_and_inclusions,
        created_edge_below_a_full_inclusion,
        edge_stated_both_ways,
        value_not_four,
        domain_and_range,
        definitions_on_a_cycle,
    ],
)
def test_ten_solves_make_what_one_makes(kbm, monkeypatch, fill, logic, optimizations):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    fill(kb)
    rounds = (kb.solve_kb, kb.solve_abox, kb.solve_assertions)
    for step in rounds:
        step()
    once = size(kb)
    for _ in range(9):
        for step in rounds:
            step()
    assert size(kb) == once


@pytest.mark.parametrize("through", ["clone", "store"])
@pytest.mark.parametrize("fill", [domain_and_range, edge_stated_both_ways])
def test_a_copy_solved_again_makes_nothing_more(kbm, tmp_path, fill, through):
    """The marks of rows made once go with the program into a clone and a store."""
    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.ZADEH)
    fill(kb)
    kb.solve_kb()
    once = size(kb)
    if through == "clone":
        kb = kb.clone()
    else:
        path = str(tmp_path / "kb.pickle")
        kb.write_object_to_file(path)
        kb = kbm.KnowledgeBase.read_object_from_file(path)
    kb.solve_kb()
    assert size(kb) == once


def test_a_program_refuses_marks_of_another_shape():
    from quorvant.vellix.milp.milp_helper import MILPHelper

    state = MILPHelper().__getstate__()
    for marks in ({("a", 1)}, [("a",)], {"a"}):
        with pytest.raises(ValueError, match="marks of a program"):
            MILPHelper().__setstate__({**state, "marks": marks})


# By hand. n = 4 is crisp for a's one value of n, and not (n = 4) >= 0.3 holds it to at most 0.7,
# so to 0, in every logic. The cycle: E = C (x) A and C = max(A, E) with E >= 0.5; under Zadeh logic
# E = min(C, A) <= A, so C = A = E >= 0.5; under Lukasiewicz logic E = C + A - 1 < C, so C = A and
# E = 2A - 1 >= 0.5 gives C >= 0.75; classical C = 1.
@pytest.mark.parametrize(
    "fill, question, expected",
    [
        (value_not_four, ("greatest", "a", N_IS_4), {"LUKASIEWICZ": 0, "ZADEH": 0, "CLASSICAL": 0}),
        (
            definitions_on_a_cycle,
            ("least", "a", C),
            {"LUKASIEWICZ": 0.75, "ZADEH": 0.5, "CLASSICAL": 1},
        ),
    ],
    ids=["negated-value", "cycle"],
)
@pytest.mark.parametrize("optimizations", [1, 0])
@pytest.mark.parametrize("logic", list(FuzzyLogic))
def test_answers_hold_after_ten_solves(
    kbm, answer, matches, monkeypatch, fill, question, expected, logic, optimizations
):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    fill(kb)
    solve(kb, 10)
    assert answer(kb, question) == matches(expected[logic.name])


# By hand: (a, b):s >= 0.6 and s below r at 0.9 give r(a, b) >= 0.6 (x) 0.9, which is 0.5 under
# Lukasiewicz logic and 0.6 under Zadeh logic; classical edges are 0 or 1, so 1. The domain A of r
# holds a to that degree. A range C of r stated after five solves reaches the edge (b, c):r stated
# before them: c : C >= 0.7 (classical 1).
@pytest.mark.parametrize("logic", list(FuzzyLogic))
def test_domains_and_ranges_hold_over_solves(kbm, answer, matches, logic):
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    domain_and_range(kb)
    solve(kb, 5)
    kb.role_range("r", C)
    solve(kb, 5)
    classical = logic is FuzzyLogic.CLASSICAL
    assert answer(kb, ("least", "a", A)) == matches(
        {"LUKASIEWICZ": 0.5, "ZADEH": 0.6}.get(logic.name, 1.0)
    )
    assert answer(kb, ("least", "c", C)) == matches(1.0 if classical else 0.7)


@pytest.mark.parametrize(
    "question, expected",
    [
        # a : A and B >= 0.7 (x) 0.6: Lukasiewicz 0.3, Zadeh 0.6, classical 1
        (
            ("least", "a", OperatorConcept.and_(A, B)),
            {"LUKASIEWICZ": 0.3, "ZADEH": 0.6, "CLASSICAL": 1.0},
        ),
        # a : not A is at most 1 - 0.7 (classical: A is 1)
        (("greatest", "a", -A), {"LUKASIEWICZ": 0.3, "ZADEH": 0.3, "CLASSICAL": 0.0}),
    ],
    ids=["least-and", "greatest-not"],
)
@pytest.mark.parametrize("logic", list(FuzzyLogic))
def test_a_question_on_an_expanded_knowledge_base(kbm, answer, matches, question, expected, logic):
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    facts(kb, ("a", A, 0.7), ("a", B, 0.6))
    kb.solve_kb()
    kb.solve_abox()
    assert answer(kb, question) == matches(expected[logic.name])
    assert answer(kb, question) == matches(expected[logic.name])  # asked again


@pytest.mark.parametrize("solved_before", [False, True], ids=["once", "solved-before"])
def test_a_sigma_count_counts_the_edges_there_are_at_each_solve(kbm, solved_before):
    from quorvant.vellix.concept.concrete.right_concrete_concept import RightConcreteConcept
    from quorvant.vellix.concept.sigma_concept import SigmaConcept
    from quorvant.vellix.milp.expression import Expression

    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    a, b, c = (kb.get_individual(n) for n in "abc")
    # the count of a's r-successors among b and c that are C, read through a right shoulder from
    # 0 to 2
    count = SigmaConcept(C, "r", [b, c], RightConcreteConcept("R", 0, 10, 0, 2))
    facts(kb, ("a", count, 0.1), relations=[("a", "r", "b", 1.0)])
    kb.solve_kb()
    kb.solve_abox()
    if solved_before:
        kb.optimize(Expression())
        rows = len(kb.milp.constraints)
        kb.optimize(Expression())
        assert len(kb.milp.constraints) == rows  # a second solve posts nothing for good
    facts(kb, ("b", C, 1.0), ("c", C, 1.0), relations=[("a", "r", "c", 1.0)])
    kb.solve_assertions()
    # b and c are both r-successors in C now: the count is 2, fully in the shoulder, >= 0.1
    assert kb.optimize(Expression()).is_consistent_kb()


# Axioms stated once the ABox is expanded: a : A >= 1, b : not A >= 1, c : A and D >= 1 and
# B isA C were solved before. By hand, in every logic: what A's new axioms say of a holds at 1, since A(a) = 1 and
# an inclusion or equivalence of degree 1 passes it on whole (a t-norm of 1 and x is x); b is
# not A at 1, so A(b) = 0, and a definition A = B and C gives (B and C)(b) = 0.
LATE_AXIOMS = {
    "inclusion": (lambda kb: kb.implies(A, B, d(1.0)), ("least", "a", B), 1.0),
    "inclusion-then-old-one": (lambda kb: kb.implies(A, B, d(1.0)), ("least", "a", C), 1.0),
    "existential": (
        lambda kb: kb.implies(A, some("r", D), d(1.0)),
        ("least", "a", some("r", D)),
        1.0,
    ),
    "equivalence": (
        lambda kb: kb.add_equivalent_concepts([A, OperatorConcept.and_(B, D)]),
        ("least", "a", D),
        1.0,
    ),
    "definition": (
        lambda kb: kb.define_concept("A", OperatorConcept.and_(B, D)),
        ("least", "a", D),
        1.0,
    ),
    "definition-of-complement": (
        lambda kb: kb.define_concept("A", OperatorConcept.and_(B, D)),
        ("least", "b", -OperatorConcept.and_(B, D)),
        1.0,
    ),
    "synonym": (lambda kb: kb.define_concept("A", D), ("least", "a", D), 1.0),
    # E is A, so E(a) = A(a) = 1, and E isA D gives D(a) >= 1
    "synonym-with-an-inclusion": (
        lambda kb: (kb.define_concept("E", A), kb.implies(E, D, d(1.0))),
        ("least", "a", D),
        1.0,
    ),
    "equivalent-names-with-an-inclusion": (
        lambda kb: (kb.add_equivalent_concepts([E, A]), kb.implies(E, D, d(1.0))),
        ("least", "a", D),
        1.0,
    ),
    # E is A, so c is E and D at 1, which are disjoint: no model
    "synonym-with-a-disjointness": (
        lambda kb: (kb.define_concept("E", A), kb.add_concepts_disjoint([E, D])),
        ("least", "c", A),
        "inconsistent",
    ),
    # c is A and D at 1: A and D disjoint leave no model
    "disjointness": (
        lambda kb: kb.add_concepts_disjoint([A, D]),
        ("least", "c", A),
        "inconsistent",
    ),
}


@pytest.mark.parametrize("optimizations", [1, 0])
@pytest.mark.parametrize("logic", list(FuzzyLogic))
@pytest.mark.parametrize("axiom", list(LATE_AXIOMS))
def test_axioms_stated_after_the_expansion_reach_what_it_expanded(
    kbm, monkeypatch, answer, matches, axiom, logic, optimizations
):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    add, question, expected = LATE_AXIOMS[axiom]
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    kb.implies(B, C, d(1.0))
    facts(kb, ("a", A, 1.0), ("b", -A, 1.0), ("c", A, 1.0), ("c", D, 1.0))
    kb.solve_kb()
    kb.solve_abox()
    add(kb)
    assert answer(kb, question) == matches(expected)


# (a, b) and (b, c) are edges of s at 1, s is below r, and a : all r.B >= 1, all solved before
# the role is declared transitive. By hand, in every logic: s(a, c) >= s(a, b) (x) s(b, c) = 1
# once s is transitive, so r(a, c) = 1, and B(c) >= r(a, c) => ... = 1; when r is the one
# declared transitive, the edges of r that s gives pass the restriction on in the same way.
@pytest.mark.parametrize("optimizations", [1, 0])
@pytest.mark.parametrize("logic", list(FuzzyLogic))
@pytest.mark.parametrize("transitive", ["r", "s"])
def test_a_role_declared_transitive_after_the_expansion_carries_restrictions_on(
    kbm, monkeypatch, answer, matches, transitive, logic, optimizations
):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    kb.role_implies("s", "r", 1.0)
    facts(kb, ("a", all_("r", B), 1.0), relations=[("a", "s", "b", 1.0), ("b", "s", "c", 1.0)])
    kb.solve_kb()
    kb.solve_abox()
    assert answer(kb, ("least", "c", B)) == matches(0.0)
    kb.role_is_transitive(transitive)
    assert answer(kb, ("least", "c", B)) == matches(1.0)
