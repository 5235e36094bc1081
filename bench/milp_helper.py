"""Time posting, model building and solving of the MILP helper on growing programs.

Run as ``python bench/milp_helper.py`` with the package importable (installed, or
``PYTHONPATH=python``). For each size it posts a program of that many constraints, builds the
solver model from it, and solves it, printing the three times side by side.

The program is a chain of Lukasiewicz-style rows over degree variables in [0, 1]: each degree
x_c is tied to two of its recent predecessors a, b (drawn by a seeded generator) by
``x_c >= x_a + x_b - 1 + s`` (a t-norm lower bound with a small slack s) and
``x_a + x_b <= 1 + x_c``, with an objective that weighs every degree.
"""

from __future__ import annotations

import argparse
import random
import time

import highspy  # noqa: F401  (imported before timing starts)
import numpy  # noqa: F401
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.milp import milp_helper
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.milp_helper import MILPHelper
from quorvant.vellix.milp.term import Term
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.util.constants import InequalityType


def post(size: int, seed: int) -> tuple[MILPHelper, Expression]:
    """A program of ``size`` constraints and its objective."""
    rng = random.Random(seed)
    Variable.VARIABLE_NUMBER = 0
    helper = MILPHelper()
    n = max(3, size // 2)
    x = [helper.get_variable(Individual(f"i{k}"), "A") for k in range(n)]
    for k in range(size):
        # a chain: each row links a degree to two of its recent predecessors
        c = k // 2 % n
        a, b = (c - rng.randrange(1, 20)) % n, (c - rng.randrange(1, 20)) % n
        if k % 2 == 0:
            slack = rng.uniform(0.0, 0.2)
            e = Expression(1.0 - slack, Term(1.0, x[c]), Term(-1.0, x[a]), Term(-1.0, x[b]))
            helper.add_new_constraint(e, InequalityType.GREATER_THAN)
        else:
            e = Expression(Term(1.0, x[a]), Term(1.0, x[b]), Term(-1.0, x[c]))
            helper.add_new_constraint(e, InequalityType.LESS_THAN, 1.0)
    objective = Expression(0.0)
    for v in x:
        objective.add_term(Term(rng.uniform(-1.0, 1.0), v))
    return helper, objective


def measure(size: int, seed: int) -> tuple[float, float, float, str, float]:
    t0 = time.perf_counter()
    helper, objective = post(size, seed)
    t1 = time.perf_counter()
    model = milp_helper.build_model(helper, objective)
    assert isinstance(model, milp_helper.SolverModel)
    highs = milp_helper.load_model(model)
    t2 = time.perf_counter()
    highs.run()
    t3 = time.perf_counter()
    status = highs.modelStatusToString(highs.getModelStatus())
    value = highs.getInfo().objective_function_value
    return t1 - t0, t2 - t1, t3 - t2, status, value


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", type=int, nargs="*", default=[1_000, 10_000, 100_000])
    parser.add_argument("--seed", type=int, default=7)
    args = parser.parse_args()
    print(
        f"{'constraints':>11} {'post s':>8} {'build s':>8} {'solve s':>8} {'build/solve':>11}  status"
    )
    for size in args.sizes:
        posting, building, solving, status, value = measure(size, args.seed)
        ratio = building / solving if solving > 0 else float("inf")
        print(
            f"{size:>11} {posting:>8.3f} {building:>8.3f} {solving:>8.3f} {ratio:>11.2f}"
            f"  {status} ({value:.6g})"
        )


if __name__ == "__main__":
    main()
