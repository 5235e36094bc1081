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

    class Synonyms(dict):  # a dict that a weak reference may follow
        pass

    kb = kbm.KnowledgeBase()
    # A = E stated from A only: a's E is unfolded through the pair read from E's side
    kb.t_synonyms = synonyms = Synonyms(A={"E"})
    a, b = kb.get_individual("a"), kb.get_individual("b")
    every = AllSomeConcept.all("r", AtomicConcept("A"))
    kb.add_assertion(a, every, DegreeNumeric.get_degree(0.5))
    kb.add_assertion(a, AtomicConcept("E"), DegreeNumeric.get_degree(0.5))
    kb.add_relation(a, "r", b, DegreeNumeric.get_degree(0.5))
    kb.solve_abox()
    gone = [weakref.ref(o) for o in (kb, a, b, every, synonyms)]
    del kb, a, b, every, synonyms
    gc.collect()
    assert [ref() for ref in gone] == [None] * 5


def test_cycles_dropped_by_steps_that_made_many_objects_are_freed_by_the_collector(kbm):
    """A step that leaves many young objects must not keep the collector from ever freeing the
    cycles dropped around it: they go without an explicit collection."""
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric

    class Many(kbm.KnowledgeBase):
        def solve_concrete_value_assertions(self):
            for _ in range(60000):  # cycles, which only the collector frees
                cycle = []
                cycle.append(cycle)
            return super().solve_concrete_value_assertions()

    kb = Many()
    kb.add_assertion(kb.get_individual("a"), AtomicConcept("A"), DegreeNumeric.get_degree(0.5))
    kb.solve_kb()
    gc.collect()
    before = len(gc.get_objects())
    for _ in range(20):
        kb.ABOX_EXPANDED = False
        kb.solve_abox()
        made = [[] for _ in range(20000)]  # the caller's own allocations go on
        del made
    # 20 steps dropped 1.2 million cycles: at most those of the last step may still wait
    assert len(gc.get_objects()) - before < 150000


DROPPED_NAMES = """
import gc
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.knowledge_base import KnowledgeBase

def resident():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096

def one(k):
    kb = KnowledgeBase()
    name = f"{k:06d}" + "x" * 100_000
    kb.add_assertion(kb.get_individual("a"), AtomicConcept(name), DegreeNumeric.get_degree(0.5))
    kb.solve_kb()
    kb.solve_abox()

for k in range(100):
    one(k)
gc.collect()
start = resident()
for k in range(100, 2100):
    one(k)
gc.collect()
print(resident() - start)
"""


def test_dropped_knowledge_bases_leave_their_names_behind_nowhere():
    # each knowledge base names one concept by a distinct 100 kB text: the program store's
    # caches of keys and numbers must let go of them with the knowledge base (2,000 of them
    # held would be 200 MB)
    import os
    import subprocess

    env = dict(os.environ)
    if "libasan" in env.get("LD_PRELOAD", ""):
        # the sanitizer keeps freed blocks out of use for a while: not here, where the process's
        # size is the measure
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=1"
    done = subprocess.run(
        [sys.executable, "-c", DROPPED_NAMES], capture_output=True, text=True, check=True, env=env
    )
    assert int(done.stdout.split()[-1]) < 20 * 2**20
