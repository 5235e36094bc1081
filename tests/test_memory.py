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
