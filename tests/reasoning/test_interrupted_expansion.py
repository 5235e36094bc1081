"""An expansion cut short by an exception at any Python call it makes is taken up again by the
next call of solve_abox: the answers are those of an expansion never cut. Every expected degree is
derived by hand from the semantics of the logic, written beside its case."""

import sys

import pytest
from answer_tables import d, facts
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.self_concept import SelfConcept
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.constants import FuzzyLogic

C, D = AtomicConcept("C"), AtomicConcept("D")
LUK, ZAD = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH


def has_value_edge(kb):
    """a : all s.C >= 0.8 and a : s value o >= 0.6: the has-value edge (a, o):s >= 0.6 carries
    the restriction on to o."""
    kb.add_assertion(kb.get_individual("a"), AllSomeConcept.all("s", C), d(0.8))
    kb.add_assertion(kb.get_individual("a"), HasValueConcept("s", "o"), d(0.6))
    return [("o", C)]


def transitive_chain(kb):
    """t transitive, a : all t.D >= 0.5, (a, c):t >= 0.9, (c, b):t >= 0.8."""
    kb.role_is_transitive("t")
    facts(
        kb,
        ("a", AllSomeConcept.all("t", D), 0.5),
        relations=[("a", "t", "c", 0.9), ("c", "t", "b", 0.8)],
    )
    return [
        ("b", D),
        ("c", D),
        ("c", AllSomeConcept.all("t", D)),
        ("b", AllSomeConcept.all("t", D)),
    ]


def denied_loop(kb):
    """(a, a):r >= 0.7 and a : not self r >= 0.6, so r(a, a) <= 0.4 too."""
    facts(kb, ("a", -SelfConcept("r"), 0.6), relations=[("a", "r", "a", 0.7)])
    return [("a", C)]


def denied_loop_of_a_nominal(kb):
    """The loop comes from a : r value a >= 0.7."""
    facts(kb, ("a", HasValueConcept("r", "a"), 0.7), ("a", -SelfConcept("r"), 0.6))
    return [("a", C)]


CASES = [
    # Lukasiewicz: o : C >= 0.8 + 0.6 - 1; Zadeh: max(1 - 0.6, C(o)) >= 0.8 gives 0.8
    (has_value_edge, {LUK: [0.4], ZAD: [0.8]}),
    # Lukasiewicz: c : all t.D >= 0.5 + 0.9 - 1 = 0.4, so c : D >= 0.4 and b : D, b : all t.D
    # >= 0.5 + (0.9 (x) 0.8) - 1 = 0.2 through the transitive edge (a, b):t; Zadeh: each edge is
    # above 0.5, so every restriction and degree is at least 0.5
    (transitive_chain, {LUK: [0.2, 0.4, 0.4, 0.2], ZAD: [0.5, 0.5, 0.5, 0.5]}),
    # r(a, a) >= 0.7 and <= 1 - 0.6: no model, in either logic
    (denied_loop, dict.fromkeys((LUK, ZAD), "inconsistent")),
    (denied_loop_of_a_nominal, dict.fromkeys((LUK, ZAD), "inconsistent")),
]


def approx(expected):
    return expected if isinstance(expected, str) else pytest.approx(expected, abs=1e-6)


def least_degrees(kb, questions):
    """The least degree of each question, read from the expanded program: the degree variables
    of the questions are minimised one at a time."""
    answers = []
    for name, concept in questions:
        x = kb.milp.get_variable(kb.get_individual(name), concept)
        solution = kb.optimize(Expression(Term(1.0, x)))
        if not solution.is_consistent_kb():
            return "inconsistent"
        answers.append(round(solution.get_solution(), 6))
    return answers


def prepared(kbm, fill, logic):
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    questions = fill(kb)
    # each question's degree has a variable before the expansion, which only bounds it
    for name, concept in questions:
        q = kb.milp.get_variable(kb.get_individual(name), concept)
        kb.add_assertion(kb.get_individual(name), concept, DegreeVariable(q))
    kb.solve_kb()
    return kb, questions


def expand_cut_at(kb, cut):
    """solve_abox, with KeyboardInterrupt raised at the cut-th Python call; whether it was cut."""
    count = 0

    def cutting(frame, event, arg):
        nonlocal count
        if event == "call":
            count += 1
            if count == cut:
                raise KeyboardInterrupt

    sys.setprofile(cutting)
    try:
        kb.solve_abox()
    except KeyboardInterrupt:
        return True
    finally:
        sys.setprofile(None)
    return False


@pytest.mark.parametrize("logic", [LUK, ZAD], ids=["L", "Z"])
@pytest.mark.parametrize("fill, expected", CASES, ids=[c[0].__name__ for c in CASES])
def test_an_expansion_cut_anywhere_is_finished_by_the_next(kbm, fill, expected, logic):
    kb, questions = prepared(kbm, fill, logic)
    kb.solve_abox()
    assert least_degrees(kb, questions) == approx(expected[logic])
    cut = 1
    while True:
        kb, questions = prepared(kbm, fill, logic)
        if not expand_cut_at(kb, cut):
            break
        kb.solve_abox()
        assert least_degrees(kb, questions) == approx(expected[logic]), cut
        cut += 1
    assert cut > 10  # the cuts reached the rules
