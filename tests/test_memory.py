"""Reference leaks: building and dropping knowledge bases, and the error paths of calls,
must leave the interpreter's allocated blocks flat."""

import contextlib
import gc
import sys


def allocated_after(work, rounds):
    for _ in range(rounds):
        work()
    gc.collect()
    return sys.getallocatedblocks()


def test_knowledge_bases_and_failing_calls_do_not_leak(kbm):
    def work():
        kb = kbm.KnowledgeBase()
        for call in (
            lambda: kb.add_assertion(),
            lambda: kb.__init__(1),
            lambda: kb.add_assertion(x=1),
            lambda: kb._KnowledgeBase__add_assertion_1(None),
            lambda: kb._KnowledgeBase__add_assertion_2(1, 2, n=3),
        ):
            with contextlib.suppress(Exception):
                call()

    baseline = allocated_after(work, 200)
    assert allocated_after(work, 2000) - baseline < 200


def test_what_a_step_kept_of_its_objects_is_let_go_of_at_its_end(kbm):
    import weakref

    from quorvant.vellix.concept.all_some_concept import AllSomeConcept
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric

    kb = kbm.KnowledgeBase()
    a, b = kb.get_individual("a"), kb.get_individual("b")
    every = AllSomeConcept.all("r", AtomicConcept("A"))
    kb.add_assertion(a, every, DegreeNumeric.get_degree(0.5))
    kb.add_relation(a, "r", b, DegreeNumeric.get_degree(0.5))
    kb.solve_abox()
    gone = [weakref.ref(o) for o in (kb, a, b, every)]
    del kb, a, b, every
    gc.collect()
    assert [ref() for ref in gone] == [None] * 4
