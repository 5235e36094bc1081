#!/usr/bin/env python3
"""Answers that must not move: the same random knowledge base asked again with every name
mapped by a random bijection (reversed sort order, blanks and digits, number-like texts, names
shared across kinds), with its TBox and ABox statements shuffled together, and under another
PYTHONHASHSEED (every run is a fresh process). No checker is needed: any difference is a fault
of one side or the other, to be settled by hand.

    PYTHONPATH=../shared/oracle .venv/bin/python tools/invariance_check.py --seed S --count N \
        [--logic all] [--opt both] [--pool main|tbox|block] [--timeout T] [--json out.json] [--dump]

The knowledge bases come from oracle_compare's generator, with functional, inverse-functional and
reflexive roles, domains and ranges, real, integer, string and boolean features (restrictions,
feature functions, crisp and triangular concrete concepts) and up to 30 more individuals added;
each picks a blocking setting (default, anywhere blocking off, dynamic). Each logic and
optimisation setting is asked once as generated and then in two variants. Nothing is skipped by
kind; a run that times out or crashes is printed on a line starting with "#" and not compared,
and a question that raises is printed as "# ERROR".
"""

from __future__ import annotations

import argparse
import json
import os
import random
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import oracle_compare as oc

NARY, IMP = oc.NARY, oc.IMP


# ------------------------------------------------------------------ renaming
def map_concept(c, f):
    """c with every name given by f(kind, name), kind one of 'atom', 'role', 'ind', 'feat',
    'cc' (a concrete concept) and 'str' (a string value)."""
    if isinstance(c, str):
        return c if c in ("TOP", "BOT") else f("atom", c)
    op = c[0]
    if op == "not":
        return ["not", map_concept(c[1], f)]
    if op in NARY or op in IMP:
        return [op] + [map_concept(x, f) for x in c[1:]]
    if op in ("some", "all"):
        return [op, f("role", c[1]), map_concept(c[2], f)]
    if op == "value":
        return ["value", f("role", c[1]), f("ind", c[2])]
    if op == "self":
        return ["self", f("role", c[1])]
    if op in ("w", "pthr", "nthr"):
        return [op, c[1], map_concept(c[2], f)]
    if op in ("wsum", "wmax", "wmin", "wsumz"):
        return [op, c[1], [map_concept(x, f) for x in c[2]]]
    if op == "lmod":
        return ["lmod", c[1], c[2], map_concept(c[3], f)]
    if op == "tmod":
        return ["tmod", c[1], c[2], c[3], map_concept(c[4], f)]
    if op == "dr":
        v = c[2]
        if isinstance(v, list):
            v = ["ff", f("feat", v[1]), v[2]]
        elif isinstance(v, str):
            v = f("str", v)
        return ["dr", c[1], v, f("feat", c[3])]
    if op in ("fsome", "fall"):
        cc = c[2]
        return [op, f("feat", c[1]), [cc[0], f("cc", cc[1])] + cc[2:]]
    raise ValueError(op)


STMT_CONCEPTS = {
    "def": [2],
    "gci": [1, 2],
    "disj": [1, 2],
    "equiv": [1, 2],
    "ca": [2],
    "dom": [2],
    "rng": [2],
}


def map_stmt(s, f):
    """The statement s (of the form to_stmts writes) with every name given by f."""
    k = s[0]
    s = list(s)
    for i in STMT_CONCEPTS.get(k, []):
        s[i] = map_concept(s[i], f)
    if k == "def":
        s[1] = f("atom", s[1])
    elif k == "ind":
        s[1] = f("ind", s[1])
    elif k == "feat":
        s[1] = f("feat", s[1])
    elif k == "rincl" or k in oc.ROLE_PAIRS:
        s[1], s[2] = f("role", s[1]), f("role", s[2])
    elif k in oc.ROLE_PROPS or k in ("dom", "rng"):
        s[1] = f("role", s[1])
    elif k == "dunion":
        s[1] = [f("atom", x) for x in s[1]]
    elif k == "ca":
        s[1] = f("ind", s[1])
    elif k == "ra":
        s[1], s[2], s[3] = f("ind", s[1]), f("role", s[2]), f("ind", s[3])
    return s


def all_names(stmts, questions):
    acc = {k: set() for k in ("atom", "role", "ind", "feat", "cc", "str")}

    def note(kind, name):
        acc[kind].add(name)
        return name

    for s in stmts:
        map_stmt(s, note)
    for q in questions:
        renamed_question(q, note)
    return acc


def renamed(m):
    """The mapping of make_map as a function of (kind, name)."""
    return lambda kind, name: m[kind][name]


def renamed_question(q, f):
    a, c = q
    return [f("ind", a), map_concept(c, f)]


def make_map(rng, acc, style):
    """A random bijection per name kind. Styles: reverse sort order, blanks/digits, numbers."""
    m = {}
    used = set()
    for kind, names in acc.items():
        if style == "shared" and kind not in ("feat", "cc"):
            used = set()  # atoms, individuals, roles, strings may share a name across kinds
        names = sorted(names)
        fresh = []
        n = len(names)
        for i in range(n):
            while True:
                if style == "reverse":
                    cand = f"{kind[0]}{'z' * 2}{chr(ord('z') - i)}{n - i:03d}"
                elif style == "blanks":
                    cand = f"{rng.choice(['x ', 'Y  ', ' q', 'n-'])}{rng.randint(0, 999)} {kind}"
                elif style == "numbers":
                    cand = rng.choice(
                        [
                            str(rng.randint(0, 99)),
                            f"{rng.randint(0, 9)}.{rng.randint(0, 9)}",
                            f"-{rng.randint(1, 9)}",
                            f"{rng.randint(1, 9)}e{rng.randint(0, 3)}",
                        ]
                    )
                elif style == "shared":
                    cand = f"n{rng.randint(0, 3 * n + 3)}"
                    if kind in ("feat", "cc"):
                        cand = kind + cand
                else:
                    cand = "".join(
                        rng.choice("abcdefghijklmnopqrstuvwxyz0123456789_")
                        for _ in range(rng.randint(1, 6))
                    )
                if kind == "ind" and cand[:1] == "i" and cand[1:].isdigit():
                    continue  # created individuals are named i<k>
                if cand in ("TOP", "BOT") or cand in used:
                    continue
                used.add(cand)
                fresh.append(cand)
                break
        if style != "reverse":
            rng.shuffle(fresh)
        m[kind] = dict(zip(names, fresh))
    return m


# ------------------------------------------------------------------ generation
to_stmts = oc.to_stmts

POOL = "main"


def gen(seed, i):
    if POOL == "tbox":
        return gen_tbox(seed, i)
    if POOL == "block":
        return gen_block(seed, i)
    rng = random.Random(f"meta:{seed}:{i}")
    kinds_pool = [
        [],
        ["roles"],
        ["restr", "nom", "roles"],
        ["agg", "restr"],
        ["restr", "defs", "gcis"],
        ["conn", "restr", "roles"],
        ["thr", "mod", "restr"],
        ["imp", "restr"],
    ]
    kinds = rng.choice(kinds_pool)
    n_inds = rng.choice([3, 4, 6, 8])
    g = oc.Gen(rng, kinds, n_inds, rng.choice([2, 2, 3]))
    kb = g.kb()
    roles = sorted({ra[1] for ra in kb["ras"]} | set(g.roles))
    if rng.random() < 0.35:
        kb["functional"] = [rng.choice(roles)]
    if rng.random() < 0.2 and "roles" not in kinds:
        g.add_role_box(kb)
    # concrete features
    if rng.random() < 0.35:
        kb["features"] = [["f", "real", 0, 100], ["g", "int", 0, 100]]
        kinds_dr = ["GE", "LE", "EQ"]
        for _ in range(rng.randint(1, 3)):
            a = rng.choice(g.inds)
            feat = rng.choice(["f", "g"])
            c = ["dr", rng.choice(kinds_dr), rng.randint(0, 100), feat]
            if rng.random() < 0.5:
                c = [rng.choice(["or", "and", "land", "lor"]), c, rng.choice(g.atoms)]
            kb["cas"].append([a, c, g.deg()])
        if rng.random() < 0.6:
            lo = rng.randint(0, 60)
            cc = (
                ["tri", f"tri{lo}", lo, lo + 10, lo + 20]
                if rng.random() < 0.5
                else ["crisp", f"cr{lo}", lo, lo + 30]
            )
            kb["cas"].append(
                [rng.choice(g.inds), [rng.choice(["fsome", "fall"]), "f", cc], g.deg()]
            )
        if rng.random() < 0.5:
            kb.setdefault("gcis", []).append(
                [
                    rng.choice(g.atoms),
                    ["dr", rng.choice(kinds_dr), rng.randint(0, 100), "g"],
                    "L",
                    1.0,
                ]
            )
        kb["questions"].append(
            [
                rng.choice(g.inds),
                ["dr", rng.choice(kinds_dr), rng.randint(0, 100), rng.choice(["f", "g"])],
            ]
        )
    r2 = random.Random(f"meta2:{seed}:{i}")
    if r2.random() < 0.15:
        kb["ifunc"] = [r2.choice(roles)]
    if r2.random() < 0.1:
        kb["refl"] = [r2.choice(roles)]
    if r2.random() < 0.2:
        kb[r2.choice(["dom", "rng"])] = [[r2.choice(roles), r2.choice(g.atoms)]]
    if r2.random() < 0.25:
        kb.setdefault("features", []).extend([["col", "str"], ["ok", "bool"]])
        vals = ["red", "green", "blue", "amber"]
        for _ in range(r2.randint(1, 3)):
            c = ["dr", "EQ", r2.choice(vals), "col"]
            if r2.random() < 0.5:
                c = [r2.choice(["or", "lor", "not"]), c, r2.choice(g.atoms)]
                if c[0] == "not":
                    c = c[:2]
            kb["cas"].append([r2.choice(g.inds), c, g.deg()])
        kb["cas"].append(
            [
                r2.choice(g.inds),
                ["or", ["dr", "EQ", r2.choice([True, False]), "ok"], r2.choice(g.atoms)],
                g.deg(),
            ]
        )
        kb["questions"].append([r2.choice(g.inds), ["dr", "EQ", r2.choice(vals), "col"]])
    if "features" in kb and ["f", "real", 0, 100] in kb["features"] and r2.random() < 0.5:
        a = r2.choice(g.inds)
        kb["cas"].append([a, ["dr", "EQ", r2.randint(0, 50), "g"], 1.0])
        kb["cas"].append(
            [
                a,
                [
                    "or",
                    ["dr", r2.choice(["GE", "LE"]), ["ff", "g", r2.randint(0, 30)], "f"],
                    r2.choice(g.atoms),
                ],
                g.deg(),
            ]
        )
        kb["questions"].append([a, ["dr", r2.choice(["GE", "LE"]), ["ff", "g", 10], "f"]])
    # many individuals
    if rng.random() < 0.25:
        extra = rng.randint(10, 30)
        names = [f"m{k}" for k in range(extra)]
        cons = oc.kb_concepts(kb) or ["A"]
        for nm in names:
            if rng.random() < 0.6:
                kb["cas"].append([nm, rng.choice(cons), g.deg()])
        everyone = g.inds + names
        for _ in range(extra + rng.randint(0, extra)):
            kb["ras"].append(
                [rng.choice(everyone), rng.choice(roles), rng.choice(everyone), g.deg()]
            )
        for _ in range(2):
            kb["questions"].append([rng.choice(names), rng.choice(sorted(g.atoms))])
    block = rng.choice(["default", "default", "noanywhere", "dynamic"])
    return kb, block, kinds


def gen_block(seed, i):
    rng = random.Random(f"block:{seed}:{i}")
    kinds = rng.choice(
        [
            ["some", "all", "gcis", "roles"],
            ["some", "and", "gcis"],
            ["some", "all", "land", "gcis", "roles"],
            ["some", "value", "gcis", "roles"],
        ]
    )
    g = oc.Gen(rng, kinds, rng.choice([2, 3, 4]), 1)
    kb = g.kb()
    roles = sorted({ra[1] for ra in kb["ras"]} | set(g.roles))
    for _ in range(rng.randint(1, 3)):
        a, b = rng.choice(g.atoms), rng.choice(g.atoms)
        kb.setdefault("gcis", []).append(
            [a, ["some", rng.choice(roles), b], rng.choice(["L", "G", "Z"]), rng.choice([1.0, 0.9])]
        )
    kb["cas"].append([rng.choice(g.inds), rng.choice(g.atoms), g.deg()])
    if rng.random() < 0.3:
        kb["functional"] = [rng.choice(roles)]
    if rng.random() < 0.3:
        inv = rng.choice(roles) + "_"
        kb.setdefault("inverses", []).append([rng.choice(roles), inv])
        kb["cas"].append([rng.choice(g.inds), ["all", inv, rng.choice(g.atoms)], g.deg()])
    block = rng.choice(["default", "noanywhere", "dynamic"])
    return kb, block, kinds


def gen_tbox(seed, i):
    rng = random.Random(f"tbox:{seed}:{i}")
    kinds = rng.choice(
        [
            ["not", "and", "or", "defs", "equivs"],
            ["and", "some", "defs", "equivs", "gcis"],
            ["not", "or", "disj", "equivs", "defs"],
            ["gand", "some", "all", "defs", "gcis"],
            ["value", "some", "defs", "equivs", "gcis"],
        ]
    )
    g = oc.Gen(rng, kinds, rng.choice([3, 4, 6]), 1)
    kb = g.kb()
    # synonyms and atom-to-atom equivalences
    for _ in range(rng.randint(0, 3)):
        a, b = rng.sample(g.atoms, 2)
        kind = rng.choice(["def", "equiv", "gci"])
        if kind == "def" and a not in {d[0] for d in kb.get("defs", [])}:
            kb.setdefault("defs", []).append([a, b])
        elif kind == "equiv":
            kb.setdefault("equivs", []).append([a, b])
            kb.setdefault("api", {}).setdefault("equivs", [])
            while len(kb["api"]["equivs"]) < len(kb["equivs"]) - 1:
                kb["api"]["equivs"].append("list")
            kb["api"]["equivs"].append(rng.choice(["list", "define"]))
        else:
            kb.setdefault("gcis", []).append([a, b, rng.choice(["L", "G", "Z"]), 1.0])
    for a in g.atoms:
        q = [rng.choice(g.inds), a]
        if q not in kb["questions"] and rng.random() < 0.5:
            kb["questions"].append(q)
    if rng.random() < 0.3:
        kb["functional"] = [rng.choice(g.roles)]
    block = rng.choice(["default", "noanywhere", "dynamic"])
    return kb, block, kinds


# ------------------------------------------------------------------ worker (one config)
class Side(oc.ModuleSide):
    def answers(self, job):
        CR = self.ConfigReader
        CR.OPTIMIZATIONS = job["opt"]
        block = job["block"]
        if block == "noanywhere":
            CR.ANYWHERE_SIMPLE_BLOCKING = False
            CR.ANYWHERE_DOUBLE_BLOCKING = False
        out = []
        for a, c in job["questions"]:
            try:
                kb = self.new_kb(job["logic"], block)
                for st in job["stmts"]:
                    self.apply_stmt(kb, st)
                out.append(self.ask(kb, a, c))
            except Exception as e:  # noqa: BLE001
                out.append(f"error {type(e).__name__}: {e}"[:300])
        return out


def worker():
    job = json.loads(sys.stdin.read())
    side = Side()
    res = side.answers(job)
    sys.stdout.write(json.dumps(res))


def run_job(job, hashseed, timeout):
    env = dict(os.environ, PYTHONHASHSEED=str(hashseed))
    t0 = time.monotonic()
    try:
        p = subprocess.run(
            [sys.executable, __file__, "--worker"],
            input=json.dumps(job),
            capture_output=True,
            check=False,
            text=True,
            env=env,
            timeout=timeout,
            cwd=ROOT,
        )
    except subprocess.TimeoutExpired:
        return "timeout", time.monotonic() - t0
    if p.returncode != 0:
        return f"crash rc={p.returncode} {p.stderr[-400:]}", time.monotonic() - t0
    return json.loads(p.stdout), time.monotonic() - t0


def main():
    if "--worker" in sys.argv:
        return worker()
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--seed", type=int, required=True)
    p.add_argument("--start", type=int, default=0)
    p.add_argument("--count", type=int, default=1)
    p.add_argument("--timeout", type=float, default=60)
    p.add_argument("--tol", type=float, default=1e-4)
    p.add_argument("--logic", default="all", help="L, Z, C, all, or a list such as L,Z")
    p.add_argument("--opt", default="both", help="1, 0 or both")
    p.add_argument("--json", default=None)
    p.add_argument("--dump", action="store_true")
    p.add_argument("--pool", default="main")
    args = p.parse_args()
    global POOL
    POOL = args.pool
    logics, opts = oc.parse_logics(args.logic), oc.parse_opts(args.opt)
    diffs = []
    stats = {"kbs": 0, "configs": 0, "cmp": 0, "diff": 0, "timeout": 0}
    t0 = time.monotonic()
    for i in range(args.start, args.start + args.count):
        kb, block, kinds = gen(args.seed, i)
        stmts = to_stmts(kb)
        qs = kb["questions"]
        if args.dump:
            print(json.dumps({"kb": kb, "block": block}))
            continue
        rng = random.Random(f"variants:{args.seed}:{i}")
        acc = all_names(stmts, qs)
        variants = []
        style = rng.choice(["reverse", "blanks", "numbers", "random", "shared"])
        m = make_map(rng, acc, style)
        variants.append(("hash", stmts, qs, rng.randint(1, 2**31)))
        variants.append(
            (
                f"rename-{style}",
                [map_stmt(s, renamed(m)) for s in stmts],
                [renamed_question(q, renamed(m)) for q in qs],
                0,
            )
        )
        feats = [s for s in stmts if s[0] == "feat"]
        rest = [s for s in stmts if s[0] != "feat"]
        sh = rest[:]
        rng.shuffle(sh)
        variants.append(("shuffle", feats + sh, qs, 0))
        style2 = rng.choice(["reverse", "blanks", "numbers", "random", "shared"])
        m2 = make_map(rng, acc, style2)
        sh2 = rest[:]
        rng.shuffle(sh2)
        variants.append(
            (
                f"both-{style2}",
                [map_stmt(s, renamed(m2)) for s in feats + sh2],
                [renamed_question(q, renamed(m2)) for q in qs],
                rng.randint(1, 2**31),
            )
        )
        stats["kbs"] += 1
        for logic in logics:
            for opt in opts:
                stats["configs"] += 1
                base_job = {
                    "stmts": stmts,
                    "questions": qs,
                    "logic": logic,
                    "opt": opt,
                    "block": block,
                }
                base, tb = run_job(base_job, 0, args.timeout)
                if not isinstance(base, list):
                    stats["timeout"] += 1
                    print(f"# {args.seed}:{i} {logic} opt={opt} base {str(base)[:200]}", flush=True)
                    continue
                for qi, row in enumerate(base):
                    if isinstance(row, str) and row.startswith("error"):
                        print(
                            f"# ERROR {args.seed}:{i} {logic} opt={opt} q={qs[qi]} {row}",
                            flush=True,
                        )
                pick = [variants[3], rng.choice(variants[:3])]
                for name, vst, vqs, hs in pick:
                    job = dict(base_job, stmts=vst, questions=vqs)
                    res, _ = run_job(job, hs, max(args.timeout, 3 * tb + 10))
                    if not isinstance(res, list):
                        stats["timeout"] += 1
                        print(
                            f"# {args.seed}:{i} {logic} opt={opt} {name} {str(res)[:200]}",
                            flush=True,
                        )
                        continue
                    stats["cmp"] += 1
                    for qi, (x, y) in enumerate(zip(base, res)):
                        if not oc.close(x, y, args.tol):
                            stats["diff"] += 1
                            rec = {
                                "seed": args.seed,
                                "i": i,
                                "logic": logic,
                                "opt": opt,
                                "block": block,
                                "variant": name,
                                "hashseed": hs,
                                "qi": qi,
                                "q": qs[qi],
                                "base": x,
                                "other": y,
                                "kinds": kinds,
                            }
                            diffs.append(dict(rec, kb=kb, vstmts=vst, vqs=vqs))
                            print("DIFF", json.dumps(rec), flush=True)
        print(
            f"# done {args.seed}:{i} kinds={kinds} block={block} n_stmts={len(stmts)} "
            f"t={time.monotonic() - t0:.0f}s {stats}",
            flush=True,
        )
    print("STATS", stats)
    if args.json:
        with open(args.json, "w") as fh:
            json.dump(diffs, fh)


if __name__ == "__main__":
    sys.exit(main())
