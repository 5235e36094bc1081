"""A preparation cut short by any exception leaves the knowledge base as it was: the next one
answers as a fresh knowledge base would. The exception is raised at every Python call that the
preparation makes, in turn."""

import collections
import re
import sys

import pytest
from answer_tables import d, facts
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.util.constants import FuzzyLogic

TOP = TruthConcept.get_top()
B, C = AtomicConcept("B"), AtomicConcept("C")
PARTS = [AtomicConcept(f"A{i}") for i in range(3)]
MAPS = ("axioms_A_is_a_C", "axioms_C_is_a_A", "axioms_C_is_a_D", "axioms_A_equiv_C", "t_G")


def fill(kb, functional=False, logic=FuzzyLogic.CLASSICAL):
    """Every individual is in each A_i; a general inclusion sends the TBox down the absorption
    path, and the role box has an inverse and an inclusion to close. With t functional (c and h
    each have one t-filler), the preparation may merge individuals, and is undone whole."""
    kb.set_logic(logic)
    for a in PARTS:
        kb.lukasiewicz_implies(TOP, a, d(1.0))
    kb.lukasiewicz_implies(AllSomeConcept.some("r", B), C, d(1.0))
    kb.add_inverse_roles("r", "s")
    kb.role_implies("r", "t", 0.8)
    if functional:
        kb.role_is_functional("t")
    facts(kb, ("c", B, 1.0), relations=[("c", "r", "e", 0.7), ("h", "t", "e", 0.6)])


def program_of(kb):
    """The program by names. A fresh variable is numbered from the process's counter, which a
    cut leaves where it stood: its name is read without its number."""

    def text(o):
        return re.sub(r"_y:\d+", "_y", str(o))

    m = kb.milp
    keys = {key: text(name) for key, name in m.keys.items()}
    return sorted(map(text, m.variables)), keys, sorted(map(text, m.constraints)), set(m.unkeyed)


def calls_made(kb):
    count = 0

    def counting(frame, event, arg):
        nonlocal count
        count += event == "call"

    sys.setprofile(counting)
    try:
        kb.solve_kb()
    finally:
        sys.setprofile(None)
    return count


@pytest.mark.parametrize("functional", [False, True], ids=["", "functional"])
@pytest.mark.parametrize(
    "exception, logic",
    [
        (KeyboardInterrupt, FuzzyLogic.CLASSICAL),
        (MemoryError, FuzzyLogic.CLASSICAL),
        (KeyboardInterrupt, FuzzyLogic.LUKASIEWICZ),
        (KeyboardInterrupt, FuzzyLogic.ZADEH),
    ],
)
def test_every_cut_leaves_the_knowledge_base_as_it_was(kbm, queries, exception, logic, functional):
    probe = kbm.KnowledgeBase()
    fill(probe, functional, logic)
    question = OperatorConcept.and_(*PARTS)
    calls = calls_made(probe)
    prepared = program_of(probe)
    for k in range(calls):
        kb = kbm.KnowledgeBase()
        fill(kb, functional, logic)
        before = {name: getattr(kb, name) for name in MAPS}
        before = {name: type(v)(v) for name, v in before.items()}
        program = (dict(kb.milp.variables), list(kb.milp.constraints), kb.milp.keys)
        seen = 0

        def cut(frame, event, arg):
            nonlocal seen
            if event != "call":
                return
            seen += 1
            if seen == k + 1:
                sys.setprofile(None)
                raise exception

        sys.setprofile(cut)
        try:
            kb.solve_kb()
        except exception:
            pass
        finally:
            sys.setprofile(None)
        if seen <= k:
            continue  # a call made only once per process (a first import, a cache)
        assert {name: getattr(kb, name) for name in MAPS} == before, k
        assert (dict(kb.milp.variables), list(kb.milp.constraints), kb.milp.keys) == program, k
        kb.solve_kb()  # tried again on the same knowledge base
        assert program_of(kb) == prepared, k
        # c is in every A_i: top implies A_i to degree 1 (Lukasiewicz implication) in every logic
        assert queries.least_degree(kb, "c", question) == pytest.approx(1.0, abs=1e-6), k


@pytest.mark.parametrize("mapping", [dict, collections.OrderedDict])
def test_relations_kept_in_a_mapping_of_its_own_are_put_back(kbm, mapping):
    class Cut(kbm.KnowledgeBase):
        def solve_reflexive_roles(self):  # after the inverse edges are made
            raise KeyboardInterrupt

    kb = Cut()
    c, e = kb.get_individual("c"), kb.get_individual("e")
    kb.add_inverse_roles("r", "s")
    kb.add_relation(c, "r", e, d(0.7))
    e.role_relations = mapping(e.role_relations)
    kept = e.role_relations
    with pytest.raises(KeyboardInterrupt):
        kb.solve_kb()
    assert e.role_relations is kept and dict(kept) == {}  # e -s-> c is gone
    assert [str(r.get_object_individual()) for r in c.role_relations["r"]] == ["e"]
