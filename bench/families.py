"""Five families of knowledge bases of growing size: where the time goes, around the solver.

Run as ``python bench/families.py`` with the package and its extension importable (``make
bench``). Every (family, size) runs in a fresh process, so the peak memory is its own. Per size
it prints the times of ``solve_kb``, ``solve_abox`` and ``optimize``, the time inside the
solver's own run (HiGHS ``run``), the ratio of everything else to that run, the number of
created individuals and the peak resident memory. With matplotlib installed (the ``bench``
extra) it draws one log-log plot per family into bench/out/.

Families:
1. ABox ring (bench/reasoning.py): n named individuals, one concept assertion each and a role
   ring, every fourth with an existential.
2. Cyclic TBox ring: for k in 0..9, ``A_k isA some r.A_k+1`` (0.9), ``A_k isA all r.B_k``
   (1.0), ``B_k and A_k isA A_k+2 or B_k+1`` (0.8), Lukasiewicz inclusions, indices mod 10;
   a_i : A_(i mod 10) with a random degree, (a_i, a_i+1) : r in a ring.
3. Classical chain: (i_k, i_k+1) : r, ``A isA all r.A``, ``A isA B``, ``some r.B isA C``,
   i0 : A; the question is the degree of i(n-1) : B.
4. TBox-heavy: ``A_k isA A_k+1``, every tenth also ``A_k isA some r.A_k+1`` and
   ``some r.A_k isA D_k``; a : A_0, (a, b) : r.
5. Transitive chain: (i_k, i_k+1) : r with degree 0.9, r transitive, i0 : all r.A, Lukasiewicz;
   the question is the degree of i(n-1) : A. Every edge carries the restriction on once, and
   each time asks the record of those propagations whether it did already.
6. Fillers meeting: f functional with inverse h, g inverse-functional, classical. For k < n,
   a_k : some f.C, a_k : (f-value b_k) or D, b_k : (h-value a_k+1) or E (indices mod n), and
   C isA g-value o: the created C-fillers of the a_k all reach o through g, so they meet
   pairwise, as the named and created fillers of each a_k do. Its figures are the program's
   variables and rows per individual, which should grow at most with the pairs that meet.

``--family 2 --sizes 2 5 40`` runs chosen sizes; ``--repeat 5`` gives the medians of five runs
per size; ``--json file`` stores the rows, and ``--compare before.json`` prints them beside the
stored ones (a run of another build).
"""

from __future__ import annotations

import argparse
import json
import os
import random
import resource
import statistics
import subprocess
import sys
import time
from pathlib import Path
from typing import Any

DEFAULT_SIZES = {
    1: [1_000, 10_000, 100_000],
    2: [2, 5, 8, 10, 20, 40],
    3: [1_000, 3_000, 10_000],
    4: [100, 200, 400],
    5: [1_000, 3_000, 10_000],
    6: [2, 4, 8],
}
OUT = Path(__file__).resolve().parent / "out"
COLUMNS = ("solve_kb", "solve_abox", "optimize", "solver", "ratio", "created", "peak_mb")


# ------------------------------------------------------------------------------------------------
# The knowledge bases: each returns the knowledge base and the objective to minimise.


def ring(n: int) -> tuple[Any, Any]:
    from quorvant.vellix.util.config_reader import ConfigReader
    from reasoning import build

    # one filler per fourth individual: above the default limit from 20,000 on
    ConfigReader.MAX_INDIVIDUALS = max(ConfigReader.MAX_INDIVIDUALS, n)
    return build(n, True, 1)


def cyclic_tbox(n: int) -> tuple[Any, Any]:
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.concept.operator_concept import OperatorConcept
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric
    from quorvant.vellix.knowledge_base import KnowledgeBase
    from quorvant.vellix.milp.expression import Expression
    from quorvant.vellix.milp.term import Term
    from quorvant.vellix.util.constants import FuzzyLogic

    rng = random.Random(2)
    d = DegreeNumeric.get_degree
    kb = KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    a = [AtomicConcept(f"A{k}") for k in range(10)]
    b = [AtomicConcept(f"B{k}") for k in range(10)]
    for k in range(10):
        kb.lukasiewicz_implies(a[k], AllSomeConcept.some("r", a[(k + 1) % 10]), d(0.9))
        kb.lukasiewicz_implies(a[k], AllSomeConcept.all("r", b[k]), d(1.0))
        kb.lukasiewicz_implies(
            OperatorConcept.and_(b[k], a[k]),
            OperatorConcept.or_(a[(k + 2) % 10], b[(k + 1) % 10]),
            d(0.8),
        )
    inds = [kb.get_individual(f"a{i}") for i in range(n)]
    for i, ind in enumerate(inds):
        kb.add_assertion(ind, a[i % 10], d(round(rng.uniform(0.1, 1.0), 2)))
        kb.add_relation(ind, "r", inds[(i + 1) % n], d(1.0))
    return kb, Expression(Term(1.0, kb.milp.get_variable(inds[0], a[0])))


def classical_chain(n: int) -> tuple[Any, Any]:
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric
    from quorvant.vellix.knowledge_base import KnowledgeBase
    from quorvant.vellix.milp.expression import Expression
    from quorvant.vellix.milp.term import Term
    from quorvant.vellix.util.constants import FuzzyLogic

    one = DegreeNumeric.get_degree(1.0)
    big_a, big_b, big_c = (AtomicConcept(c) for c in "ABC")
    kb = KnowledgeBase()
    kb.set_logic(FuzzyLogic.CLASSICAL)
    kb.implies(big_a, AllSomeConcept.all("r", big_a), one)
    kb.implies(big_a, big_b, one)
    kb.implies(AllSomeConcept.some("r", big_b), big_c, one)
    inds = [kb.get_individual(f"i{k}") for k in range(n)]
    for k in range(n - 1):
        kb.add_relation(inds[k], "r", inds[k + 1], one)
    kb.add_assertion(inds[0], big_a, one)
    return kb, Expression(Term(1.0, kb.milp.get_variable(inds[-1], big_b)))


def tbox_heavy(n: int) -> tuple[Any, Any]:
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric
    from quorvant.vellix.knowledge_base import KnowledgeBase
    from quorvant.vellix.milp.expression import Expression
    from quorvant.vellix.milp.term import Term
    from quorvant.vellix.util.constants import FuzzyLogic

    one = DegreeNumeric.get_degree(1.0)
    kb = KnowledgeBase()
    kb.set_logic(FuzzyLogic.CLASSICAL)
    a = [AtomicConcept(f"A{k}") for k in range(n)]
    for k in range(n - 1):
        kb.implies(a[k], a[k + 1], one)
        if k % 10 == 0:
            kb.implies(a[k], AllSomeConcept.some("r", a[k + 1]), one)
            kb.implies(AllSomeConcept.some("r", a[k]), AtomicConcept(f"D{k}"), one)
    ind_a, ind_b = kb.get_individual("a"), kb.get_individual("b")
    kb.add_assertion(ind_a, a[0], one)
    kb.add_relation(ind_a, "r", ind_b, one)
    return kb, Expression(Term(1.0, kb.milp.get_variable(ind_a, a[-1])))


def transitive_chain(n: int) -> tuple[Any, Any]:
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric
    from quorvant.vellix.knowledge_base import KnowledgeBase
    from quorvant.vellix.milp.expression import Expression
    from quorvant.vellix.milp.term import Term
    from quorvant.vellix.util.constants import FuzzyLogic

    big_a = AtomicConcept("A")
    kb = KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.role_is_transitive("r")
    inds = [kb.get_individual(f"i{k}") for k in range(n)]
    for k in range(n - 1):
        kb.add_relation(inds[k], "r", inds[k + 1], DegreeNumeric.get_degree(0.9))
    kb.add_assertion(inds[0], AllSomeConcept.all("r", big_a), DegreeNumeric.get_degree(1.0))
    return kb, Expression(Term(1.0, kb.milp.get_variable(inds[-1], big_a)))


def fillers_meeting(n: int) -> tuple[Any, Any]:
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.concept.has_value_concept import HasValueConcept
    from quorvant.vellix.concept.operator_concept import OperatorConcept
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric
    from quorvant.vellix.knowledge_base import KnowledgeBase
    from quorvant.vellix.milp.expression import Expression
    from quorvant.vellix.milp.term import Term
    from quorvant.vellix.util.constants import FuzzyLogic

    c, d, e = (AtomicConcept(x) for x in "CDE")
    one = DegreeNumeric.get_degree(1.0)
    kb = KnowledgeBase()
    kb.set_logic(FuzzyLogic.CLASSICAL)
    kb.role_is_functional("f")
    kb.add_inverse_roles("f", "h")
    kb.role_is_inverse_functional("g")
    kb.implies(c, HasValueConcept("g", "o"), one)
    a = [kb.get_individual(f"a{k}") for k in range(n)]
    for k in range(n):
        b = kb.get_individual(f"b{k}")
        kb.add_assertion(a[k], AllSomeConcept.some("f", c), one)
        kb.add_assertion(a[k], OperatorConcept.or_(HasValueConcept("f", f"b{k}"), d), one)
        kb.add_assertion(b, OperatorConcept.or_(HasValueConcept("h", f"a{(k + 1) % n}"), e), one)
    return kb, Expression(Term(1.0, kb.milp.get_variable(a[0], d)))


FAMILIES = {
    1: ring,
    2: cyclic_tbox,
    3: classical_chain,
    4: tbox_heavy,
    5: transitive_chain,
    6: fillers_meeting,
}
TITLES = {
    1: "ABox ring",
    2: "cyclic TBox ring",
    3: "classical chain",
    4: "TBox-heavy",
    5: "transitive chain",
    6: "fillers meeting",
}


# ------------------------------------------------------------------------------------------------
# One measurement, in a process of its own.


class _TimedRun:
    """A solver instance whose ``run`` adds its time to a counter; all else passes through."""

    def __init__(self, highs: Any, spent: list[float]) -> None:
        self._highs = highs
        self._spent = spent

    def run(self) -> Any:
        start = time.perf_counter()
        try:
            return self._highs.run()
        finally:
            self._spent[0] += time.perf_counter() - start

    def __getattr__(self, name: str) -> Any:
        return getattr(self._highs, name)


def measure_one(family: int, n: int) -> dict[str, float]:
    import highspy  # noqa: F401  (imported before timing starts)
    from quorvant.vellix.individual.created_individual import CreatedIndividual
    from quorvant.vellix.milp import milp_helper

    spent = [0.0]
    load = milp_helper.load_model
    milp_helper.load_model = lambda *a, **k: _TimedRun(load(*a, **k), spent)
    from reasoning import timed_calls

    kb, objective = FAMILIES[family](n)
    solve_kb, solve_abox, optimize, solution = timed_calls(kb, objective)
    total = solve_kb + solve_abox + optimize
    created = sum(isinstance(ind, CreatedIndividual) for ind in kb.individuals.values())
    individuals = len({id(ind) for ind in kb.individuals.values()})
    # pairs of edges of one subject and one functional role that met: tied or excluded
    met = sum(m[0] in ("tied edges", "excluded edges") for m in kb.milp.marks)
    return {
        "family": family,
        "n": n,
        "solve_kb": solve_kb,
        "solve_abox": solve_abox,
        "optimize": optimize,
        "solver": spent[0],
        "ratio": (total - spent[0]) / spent[0] if spent[0] > 0 else float("inf"),
        "created": created,
        "peak_mb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0,
        "variables_per_ind": len(kb.milp.variables) / individuals,
        "rows_per_ind": len(kb.milp.constraints) / individuals,
        "rows_per_met": len(kb.milp.constraints) / met if met else 0.0,
        "answer": solution.get_solution(),
    }


def median_run(family: int, n: int, repeat: int) -> dict[str, float]:
    """The median of `repeat` runs, column by column; the ratio is the median of the runs' own
    ratios (the solver's time alone varies by about a tenth from run to run)."""
    runs = [run_in_child(family, n) for _ in range(repeat)]
    if repeat == 1:
        return runs[0]
    row = dict(runs[0])
    for key in ("solve_kb", "solve_abox", "optimize", "solver", "ratio", "peak_mb"):
        row[key] = statistics.median(r[key] for r in runs)
    return row


def run_in_child(family: int, n: int) -> dict[str, float]:
    out = subprocess.run(
        [sys.executable, __file__, "--one", str(family), str(n)],
        check=False,
        capture_output=True,
        text=True,
    )
    if out.returncode != 0:
        sys.exit(f"family {family} at n = {n} failed:\n{out.stderr}")
    return json.loads(out.stdout.strip().splitlines()[-1])


# ------------------------------------------------------------------------------------------------
# Tables and plots


def header() -> str:
    return (
        f"{'fam':>3} {'n':>7} {'solve_kb':>9} {'solve_abox':>10} {'optimize':>9} {'solver':>8}"
        f" {'ratio':>6} {'created':>8} {'peak MB':>8} {'vars/ind':>8} {'rows/ind':>8}"
        f" {'rows/met':>8}"
    )


def row_text(r: dict[str, float]) -> str:
    return (
        f"{r['family']:>3} {r['n']:>7} {r['solve_kb']:>8.3f}s {r['solve_abox']:>9.3f}s"
        f" {r['optimize']:>8.3f}s {r['solver']:>7.3f}s {r['ratio']:>6.2f} {r['created']:>8}"
        f" {r['peak_mb']:>8.1f} {r.get('variables_per_ind', 0):>8.1f}"
        f" {r.get('rows_per_ind', 0):>8.1f} {r.get('rows_per_met', 0):>8.1f}"
    )


def compare(before: list[dict[str, float]], after: list[dict[str, float]]) -> None:
    """Each row of the earlier run beside the row of the same family and size."""
    print(f"{'before':<70} | after")
    print(f"{header():<70} | {header()}")
    ours = {(r["family"], r["n"]): r for r in after}
    for r in before:
        other = ours.get((r["family"], r["n"]))
        print(f"{row_text(r):<70} | {row_text(other) if other else '-'}")


def plot(family: int, rows: list[dict[str, float]]) -> None:
    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("(no plots: install the bench extra for matplotlib)")
        return
    OUT.mkdir(exist_ok=True)
    sizes = [r["n"] for r in rows]
    fig, ax = plt.subplots(figsize=(6, 4))
    for key in ("solve_kb", "solve_abox", "optimize", "solver"):
        ax.loglog(sizes, [max(r[key], 1e-6) for r in rows], marker="o", label=key)
    total = [r["solve_kb"] + r["solve_abox"] + r["optimize"] for r in rows]
    ax.loglog(sizes, total, marker="s", linestyle="--", label="total")
    ax.set_xlabel("size n")
    ax.set_ylabel("seconds")
    ax.set_title(f"family {family}: {TITLES[family]}")
    ax.legend()
    fig.tight_layout()
    fig.savefig(OUT / f"family{family}.png", dpi=100)
    plt.close(fig)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--family", type=int, nargs="*", choices=sorted(FAMILIES))
    parser.add_argument("--sizes", type=int, nargs="*", help="sizes for the chosen families")
    parser.add_argument("--repeat", type=int, default=1, help="runs per size, medians shown")
    parser.add_argument("--json", type=Path, help="store the rows in this file")
    parser.add_argument("--compare", type=Path, help="rows of an earlier run to show beside")
    parser.add_argument("--one", type=int, nargs=2, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.one:
        print(json.dumps(measure_one(*args.one)))
        return
    rows = []
    print(header(), flush=True)
    for family in args.family or sorted(FAMILIES):
        found = []
        for n in args.sizes or DEFAULT_SIZES[family]:
            r = median_run(family, n, args.repeat)
            print(row_text(r), flush=True)
            found.append(r)
        plot(family, found)
        rows.extend(found)
    if args.json:
        args.json.write_text(json.dumps(rows, indent=1))
    if args.compare:
        compare(json.loads(args.compare.read_text()), rows)


if __name__ == "__main__":
    os.environ.setdefault("PYTHONHASHSEED", "0")
    main()
