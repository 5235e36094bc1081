"""Time the three reasoning calls on ABoxes of growing size.

Run as ``python bench/reasoning.py`` with the package and its extension importable. Each
knowledge base has n named individuals a0 ... a(n-1); each gets one atomic concept assertion
and one role assertion to the next individual (a ring), with degrees drawn by a seeded
generator. With ``--existentials`` every fourth individual also gets an existential assertion,
which creates one filler individual each (n/4 fillers stay below the default limit on created
individuals). The objective is the degree of the first individual in its concept.

Per size it prints the time of ``solve_kb``, ``solve_abox`` and ``optimize``, the part of
``optimize`` spent in ``MILPHelper.optimize`` (building the solver model from the program, and
HiGHS), and the share of that solver time in the three calls together.
"""

from __future__ import annotations

import argparse
import random
import time
from collections.abc import Callable
from typing import Any

import highspy  # noqa: F401  (imported before timing starts)
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.knowledge_base import KnowledgeBase
from quorvant.vellix.milp import milp_helper
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.milp_helper import MILPHelper
from quorvant.vellix.milp.term import Term

SIZES = (10, 100, 1_000, 10_000)
CONCEPTS = [AtomicConcept(f"C{k}") for k in range(10)]

spent = {"solver": 0.0, "model": 0.0}


def timed(key: str, function: Callable[..., Any]) -> Callable[..., Any]:
    def wrapper(*args: Any, **kwargs: Any) -> Any:
        start = time.perf_counter()
        try:
            return function(*args, **kwargs)
        finally:
            spent[key] += time.perf_counter() - start

    return wrapper


def build(n: int, existentials: bool, seed: int) -> tuple[KnowledgeBase, Expression]:
    rng = random.Random(seed)

    def degree() -> DegreeNumeric:
        return DegreeNumeric.get_degree(round(rng.uniform(0.1, 1.0), 2))

    kb = KnowledgeBase()
    inds = [kb.get_individual(f"a{k}") for k in range(n)]
    for k, ind in enumerate(inds):
        kb.add_assertion(ind, CONCEPTS[k % len(CONCEPTS)], degree())
        kb.add_relation(ind, "r", inds[(k + 1) % n], degree())
        if existentials and k % 4 == 0:
            filler = CONCEPTS[(k + 3) % len(CONCEPTS)]
            kb.add_assertion(ind, AllSomeConcept.some("r", filler), degree())
    objective = Expression(Term(1.0, kb.milp.get_variable(inds[0], CONCEPTS[0])))
    return kb, objective


def timed_calls(kb: KnowledgeBase, objective: Expression) -> tuple[float, float, float, Any]:
    """The times of ``solve_kb``, ``solve_abox`` and ``optimize``, and the (consistent) solution."""
    t0 = time.perf_counter()
    kb.solve_kb()
    t1 = time.perf_counter()
    kb.solve_abox()
    t2 = time.perf_counter()
    solution = kb.optimize(objective)
    t3 = time.perf_counter()
    assert solution.is_consistent_kb()
    return t1 - t0, t2 - t1, t3 - t2, solution


def measure(n: int, existentials: bool, seed: int) -> tuple[float, float, float, float, float]:
    kb, objective = build(n, existentials, seed)
    spent.update(solver=0.0, model=0.0)
    kb_time, abox, optimize, _ = timed_calls(kb, objective)
    return kb_time, abox, optimize, spent["model"], spent["solver"] - spent["model"]


def main() -> None:
    # patched here, not at import: bench/families.py imports this module for its ring
    MILPHelper.optimize = timed("solver", MILPHelper.optimize)
    milp_helper.build_model = timed("model", milp_helper.build_model)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--existentials", action="store_true")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("sizes", type=int, nargs="*", default=SIZES)
    args = parser.parse_args()
    measure(10, args.existentials, args.seed)  # warm-up: the first model loads the solver
    print(
        f"{'individuals':>11} {'solve_kb':>10} {'solve_abox':>11} {'optimize':>10}"
        f" {'model':>10} {'HiGHS':>10} {'in solver':>10}"
    )
    for n in args.sizes:
        times = measure(n, args.existentials, args.seed)
        kb_time, abox, optimize, model, highs = (1000 * t for t in times)
        share = (model + highs) / (kb_time + abox + optimize)
        print(
            f"{n:>11,} {kb_time:>8.1f}ms {abox:>9.1f}ms {optimize:>8.1f}ms"
            f" {model:>8.1f}ms {highs:>8.1f}ms {share:>10.0%}"
        )


if __name__ == "__main__":
    main()
