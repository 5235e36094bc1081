#!/usr/bin/env python3
"""Check the solver path's answers against a second, independent MILP solver (SCIP).

Every program the module solves is written out as it stands in the program store (its variables
with their types, bounds and owners, its rows as posted, the crisp declarations, the objective)
beside the answer the module's own solver path gave for it (HiGHS, with its options, the
columns set aside and the one-term rows folded into bounds). The check then builds each program
afresh from that record, reading the column semantics from the program's own contract (a crisp
owner or classical semantics make a degree binary, every degree lies in [0, 1]), solves it with
SCIP and reports every program whose optima differ by more than 1e-6 (relative to their size
where they are large), or where one solver calls a program infeasible that the other solves.

    cd /work/main
    # programs of the test suite (the tests that stand in their own solver are passed over)
    .venv/bin/python tools/milp_differential.py collect-tests out/
    # programs of random knowledge bases, every logic, optimisations on and off
    .venv/bin/python tools/milp_differential.py collect-random out/ --count 2000 --seed 1
    # both solvers on every program collected
    .venv/bin/python tools/milp_differential.py check out/ [--json report.json]

It needs pyscipopt (``pip install pyscipopt``); it is run by hand and by ``make bench``, never by
the test run. The random knowledge bases are tools/oracle_compare.py's. Programs of more than
--max-rows rows are not written; SCIP gets --time-limit seconds per program, and a program it
does not decide by then is counted apart.
"""

from __future__ import annotations

import argparse
import gzip
import json
import math
import os
import random
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve()
ROOT = HERE.parents[1]
TOL = 1e-6
DIR_VARIABLE = "MILP_DIFFERENTIAL_DIR"
MAX_ROWS_VARIABLE = "MILP_DIFFERENTIAL_MAX_ROWS"


# ------------------------------------------------------------------------------------------------
# Writing the programs out


def export(helper, objective) -> dict:
    """The program as the store holds it, and the objective."""
    variables = [
        [name, var.type.name, float(var.lower), float(var.upper)]
        for name, var in helper.variables.items()
    ]
    rows = [
        [float(r.constant), list(r.names), [float(c) for c in r.coefficients], r.type.name]
        for r in helper.constraints
    ]
    terms, constant = [], 0.0
    if objective is not None:
        constant = float(objective.constant)
        for term in objective.terms:
            var = term.variable
            terms.append(
                [str(var.name), float(term.coefficient), var.type.name]
                + [float(var.lower), float(var.upper)]
            )
    return {
        "variables": variables,
        "owners": {name: list(owner) for name, owner in helper.owners.items()},
        "crisp_concepts": sorted(map(str, helper.crisp_concepts)),
        "crisp_roles": sorted(map(str, helper.crisp_roles)),
        "binary": bool(helper.binary_flag),
        "rows": rows,
        "objective": terms,
        "constant": constant,
    }


def install_recorder(directory: Path, max_rows: int) -> None:
    """Writes every program the module solves, with its answer, into `directory` (one file per
    process). A solve whose solver a caller replaced (a test standing in its own) is passed
    over."""
    from quorvant.vellix.milp import milp_helper

    directory.mkdir(parents=True, exist_ok=True)
    path = directory / f"programs-{os.getpid()}-{time.time_ns()}.jsonl.gz"
    solve, load, run = milp_helper._solve, milp_helper.load_model, milp_helper._run

    def recording(helper, objective):
        own = milp_helper.load_model is load and milp_helper._run is run
        record = export(helper, objective) if own and len(helper.constraints) <= max_rows else None
        result = solve(helper, objective)
        if record is not None:
            consistent = bool(result.is_consistent_kb())
            record["module"] = {
                "consistent": consistent,
                "optimum": float(result.get_solution()) if consistent else None,
            }
            with gzip.open(path, "at") as out:
                out.write(json.dumps(record) + "\n")
        return result

    milp_helper._solve = recording


# pytest loads this module as a plugin (-p milp_differential) for collect-tests
def pytest_configure(config) -> None:
    directory = os.environ.get(DIR_VARIABLE)
    if directory:
        install_recorder(Path(directory), int(os.environ.get(MAX_ROWS_VARIABLE, "20000")))


def collect_tests(directory: Path, max_rows: int, pytest_args: list[str]) -> int:
    env = dict(os.environ)
    env[DIR_VARIABLE] = str(directory.resolve())
    env[MAX_ROWS_VARIABLE] = str(max_rows)
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [str(HERE.parent), env.get("PYTHONPATH")]))
    command = [sys.executable, "-m", "pytest", "-q", "-p", "milp_differential", *pytest_args]
    return subprocess.run(command, cwd=ROOT / "tests", env=env, check=False).returncode


def collect_random(directory: Path, max_rows: int, count: int, seed: int, kinds: str) -> None:
    """Random knowledge bases of tools/oracle_compare.py, asked every question in every logic,
    with optimisations on and off."""
    sys.path.insert(0, str(HERE.parent))
    import oracle_compare

    install_recorder(directory, max_rows)
    module = oracle_compare.ModuleSide()
    gen = oracle_compare.Gen(random.Random(seed), [k for k in kinds.split(",") if k])
    started = time.time()
    for index in range(count):
        kbj = gen.kb()
        for logic in ("L", "Z", "C"):
            for opt in (1, 0):
                for q in range(len(kbj["questions"])):
                    try:
                        module.run({"kb": kbj, "logic": logic, "opt": opt, "q": q})
                    except Exception as e:  # noqa: BLE001 (the program is what is collected)
                        print(f"# kb {index} {logic} opt {opt}: {type(e).__name__}: {e}")
        if (index + 1) % 100 == 0:
            print(f"# {index + 1} knowledge bases in {time.time() - started:.0f} s", flush=True)


# ------------------------------------------------------------------------------------------------
# Solving again with SCIP


def column(record: dict, crisp: dict, name: str, type_name: str, lower: float, upper: float):
    """(lower, upper, integral) of a variable, as the program's contract reads it; `crisp` holds
    the names declared crisp by owner kind ("concept", "role")."""
    owner = record["owners"].get(name)
    declared = owner is not None and owner[1] in crisp.get(owner[0], ())
    if (
        declared
        or type_name == "BINARY"
        or (type_name == "SEMI_CONTINUOUS" and record["binary"] and owner is not None)
    ):
        return 0.0, 1.0, True
    if type_name == "SEMI_CONTINUOUS":
        return 0.0, 1.0, False
    return lower, upper, type_name == "INTEGER"


def holds(kind: str, constant: float) -> bool:
    """Whether `constant` (kind) 0 holds, within the solvers' tolerance."""
    if kind == "EQUAL":
        return abs(constant) <= 1e-9
    if kind == "GREATER_THAN":
        return constant >= -1e-9
    return constant <= 1e-9


def scip_answer(record: dict, time_limit: float) -> dict:
    from pyscipopt import Model, quicksum

    crisp = {"concept": set(record["crisp_concepts"]), "role": set(record["crisp_roles"])}
    model = Model()
    model.hideOutput()
    model.setParam("limits/time", time_limit)
    model.setParam("numerics/feastol", 1e-9)
    xs = {}

    def var(name, type_name, lower, upper):
        if name not in xs:
            lo, up, integral = column(record, crisp, name, type_name, lower, upper)
            xs[name] = model.addVar(
                name=f"x{len(xs)}",
                lb=None if math.isinf(lo) else lo,
                ub=None if math.isinf(up) else up,
                vtype="B" if integral and (lo, up) == (0.0, 1.0) else ("I" if integral else "C"),
            )
        return xs[name]

    for name, type_name, lower, upper in record["variables"]:
        var(name, type_name, lower, upper)
    for constant, names, coefficients, kind in record["rows"]:
        expr = quicksum(c * xs[n] for n, c in zip(names, coefficients))
        if not names:  # a constant row either holds or makes the program infeasible
            if not holds(kind, constant):
                return {"status": "infeasible"}
            continue
        if kind == "EQUAL":
            model.addCons(expr + constant == 0)
        elif kind == "GREATER_THAN":
            model.addCons(expr + constant >= 0)
        else:
            model.addCons(expr + constant <= 0)
    objective = [(var(n, t, lo, up), c) for n, c, t, lo, up in record["objective"]]
    model.setObjective(quicksum(c * x for x, c in objective), "minimize")
    model.optimize()
    status = model.getStatus()
    if status == "optimal":
        return {"status": "optimal", "optimum": model.getObjVal() + record["constant"]}
    return {"status": status}


def compare(record: dict, scip: dict) -> str | None:
    """What differs, or None."""
    ours = record["module"]
    if scip["status"] not in ("optimal", "infeasible"):
        return "undecided"
    if not ours["consistent"]:
        return None if scip["status"] == "infeasible" else "module infeasible, SCIP feasible"
    if scip["status"] == "infeasible":
        return "module feasible, SCIP infeasible"
    a, b = ours["optimum"], scip["optimum"]
    if abs(a - b) > TOL * max(1.0, abs(a), abs(b)):
        return f"optima differ: module {a!r}, SCIP {b!r}"
    return None


def check(directory: Path, time_limit: float, report: Path | None) -> int:
    counts = {"programs": 0, "agree": 0, "undecided": 0, "differ": 0}
    found = []
    started = time.time()
    for path in sorted(directory.glob("programs-*.jsonl.gz")):
        with gzip.open(path, "rt") as lines:
            for number, line in enumerate(lines):
                record = json.loads(line)
                counts["programs"] += 1
                verdict = compare(record, scip_answer(record, time_limit))
                if verdict is None:
                    counts["agree"] += 1
                elif verdict == "undecided":
                    counts["undecided"] += 1
                else:
                    counts["differ"] += 1
                    found.append({"file": path.name, "line": number, "verdict": verdict})
                    print(f"DIFFERS {path.name}:{number}: {verdict}", flush=True)
    print(
        f"{counts['programs']} programs in {time.time() - started:.0f} s: {counts['agree']} agree,"
        f" {counts['differ']} differ, {counts['undecided']} undecided by SCIP within"
        f" {time_limit} s"
    )
    if report:
        report.write_text(json.dumps({"counts": counts, "differences": found}, indent=1))
    return 1 if found else 0


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=["collect-tests", "collect-random", "check"])
    parser.add_argument("directory", type=Path)
    parser.add_argument("--max-rows", type=int, default=20000)
    parser.add_argument("--count", type=int, default=200, help="random knowledge bases")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--kinds", default="", help="as tools/oracle_compare.py takes them")
    parser.add_argument("--time-limit", type=float, default=60.0, help="SCIP seconds a program")
    parser.add_argument("--json", type=Path, help="with check: write the differences here")
    parser.add_argument("pytest_args", nargs="*", help="with collect-tests: passed to pytest")
    args = parser.parse_args()
    if args.mode == "collect-tests":
        sys.exit(collect_tests(args.directory, args.max_rows, args.pytest_args))
    if args.mode == "collect-random":
        collect_random(args.directory, args.max_rows, args.count, args.seed, args.kinds)
        return
    sys.exit(check(args.directory, args.time_limit, args.json))


if __name__ == "__main__":
    main()
