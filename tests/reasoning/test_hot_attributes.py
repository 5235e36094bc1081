"""Expansion reads the knowledge base's attributes over and over; what a method rebinds on the
knowledge base in the middle of it is what the next read finds."""

import os

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.milp_helper import MILPHelper


def test_a_program_swapped_during_expansion_receives_what_follows(kbm):
    class Swapping(kbm.KnowledgeBase):
        def rule_atomic(self, ass):
            if not isinstance(self.milp, Second):
                self.first = self.milp
                self.milp = Second()
            return super().rule_atomic(ass)

    class Second(MILPHelper):
        pass

    kb = Swapping()
    for name in ("a", "b"):
        kb.add_assertion(kb.get_individual(name), AtomicConcept("A"), DegreeNumeric.get_degree(0.7))
    kb.solve_abox()
    # the first visit posts its assertion before its rule runs; everything after goes to the
    # program bound then
    assert "a:A" in kb.first.variables
    assert "b:A" in kb.milp.variables and "b:A" not in kb.first.variables


def on_the_instance(kbm, mp, cls, kb, calls):
    kb.rule_atomic = lambda ass: calls.append(ass) or cls.rule_atomic(kb, ass)


def on_the_class(kbm, mp, cls, kb, calls):
    mp.setattr(cls, "rule_atomic", lambda self, ass: calls.append(ass) or base_rule(kbm, self, ass))


def an_attribute_access(kbm, mp, cls, kb, calls):
    def read(self, name):
        if name == "milp":
            calls.append(name)
        return object.__getattribute__(self, name)

    mp.setattr(cls, "__getattribute__", read)


def base_rule(kbm, kb, ass):
    return kbm.KnowledgeBase.rule_atomic(kb, ass)


@pytest.mark.parametrize("replace", [on_the_instance, on_the_class, an_attribute_access])
def test_what_replaces_a_method_or_the_attribute_access_during_expansion_is_used(
    kbm, monkeypatch, replace
):
    calls = []

    class Replacing(kbm.KnowledgeBase):
        def rule_atomic(self, ass):
            if not vars(self).get("replaced"):
                self.replaced = True
                replace(kbm, monkeypatch, Replacing, self, calls)
            return base_rule(kbm, self, ass)

    kb = Replacing()
    for name in ("a", "b", "c"):
        kb.add_assertion(kb.get_individual(name), AtomicConcept("A"), DegreeNumeric.get_degree(0.7))
    kb.solve_abox()
    # the first visit replaces; the two after it go through the replacement
    assert len(calls) >= 2


def test_knowledge_bases_solved_in_threads_that_interleave(kbm):
    """A thread switch inside a step lets another thread's step begin and end in between: each
    thread's knowledge base keeps its own attributes, and none is read after it is gone."""
    import gc
    import sys
    import threading

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    failures = []

    def solve_many(name):
        try:
            for k in range(15):
                kb = kbm.KnowledgeBase()
                for i in range(4):
                    ind = kb.get_individual(f"{name}{k}_{i}")
                    kb.add_assertion(ind, AtomicConcept("A"), DegreeNumeric.get_degree(0.7))
                kb.solve_abox()
                assert {f"{name}{k}_{i}:A" for i in range(4)} <= set(kb.milp.variables)
                del kb
                gc.collect()
        except Exception as e:  # noqa: BLE001  (reported by the main thread)
            failures.append(e)

    try:
        threads = [threading.Thread(target=solve_many, args=(n,)) for n in "xyz"]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        sys.setswitchinterval(interval)
    assert not failures


# Two knowledge bases expanded in two greenlets of one thread: the first one's step ends, and
# the knowledge base is let go of, while the second one's, opened inside it, is suspended. The
# suspended stack's memory is the running one's meanwhile: a call writes words there that look
# like a scope of this thread.
OUT_OF_ORDER = """
    import ctypes
    import gc
    import greenlet
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric
    from quorvant.vellix.knowledge_base import KnowledgeBase

    class Hooked(KnowledgeBase):
        hook = None

        def solve_one_exist_assertion(self):
            if self.hook:
                hook, self.hook = self.hook, None
                hook()
            return super().solve_one_exist_assertion()

    def made():
        kb = Hooked()
        kb.add_assertion(kb.get_individual("a"), AtomicConcept("A"), DegreeNumeric.get_degree(0.5))
        return kb

    main = greenlet.getcurrent()
    ctypes.pythonapi.PyThreadState_Get.restype = ctypes.c_void_p
    thread = ctypes.pythonapi.PyThreadState_Get()
    scribble = [ctypes.c_size_t(thread if i % 2 else 0x10) for i in range(10)]

    def second():
        kb = made()
        kb.hook = main.switch
        kb.solve_assertions()
        print("second", sorted(kb.milp.variables))

    def first():
        kb = made()

        def hook():
            inner.switch()
            ctypes.CDLL(None).getpid(*scribble)

        kb.hook = hook
        kb.solve_assertions()
        print("first", sorted(kb.milp.variables))

    inner = greenlet.greenlet(second)
    outer = greenlet.greenlet(first)
    outer.switch()
    outer.switch()
    gc.collect()
    inner.switch()
"""


@pytest.mark.skipif(
    "libasan" in os.environ.get("LD_PRELOAD", ""),
    reason="the sanitizer takes a switched stack for an overflow",
)
def test_steps_ended_out_of_order_on_switched_stacks_reopen_no_freed_object(python):
    pytest.importorskip("greenlet")
    # the development mode fills freed memory, so that a read of it fails
    assert python(OUT_OF_ORDER, "-X", "dev").split("\n") == [
        "first ['a:A']",
        "second ['a:A']",
        "",
    ]
