#!/usr/bin/env python3
"""Relations between answers of the module itself, on random knowledge bases; no checker needed,
so any problem is a fault of the module (or a known kind), to be settled by hand.

    PYTHONPATH=../shared/oracle .venv/bin/python tools/metamorphic_check.py --mode M --seed S \
        --count N [--logic all] [--opt both] [--pool P] [--json out.json] [--timeout T]

Modes (one case = one seed, index, logic and optimisation setting, run in a worker process):
- mono: one statement added (an assertion, an edge, an axiom, a role property, a domain or a
  range) or one degree raised never lowers a least degree, never raises a greatest one and never
  makes an inconsistent knowledge base consistent. Knowledge bases up to ~40 individuals, with
  real features; an inconsistent one is first cut down by dropping axioms and assertions, and
  a change that makes it inconsistent is no problem. Pool focus: restrictions with one other
  family of constructors.
- scale: under Zadeh logic the answers follow an increasing rescaling f of [0, 1] with
  f(1 - x) = 1 - f(x) applied to every stated degree; under classical logic they equal the
  answers with every nonzero degree read as 1, and are 0 or 1. Skips Lukasiewicz logic and
  the constructors that do not commute with f (Lukasiewicz connectives, weights, modifiers).
- dual: between questions on one knowledge base: negation and double negation, entailment by
  refutation at d +- eps, an entailed assertion added changes nothing, Goedel/Lukasiewicz
  connectives within their bounds, edges, role boxes, inclusions, disjointness and definitions
  through a fresh individual, answers before and after solve_abox, clones and stores (before
  and after expansion), a fresh individual, optimisations on and off. Pools: small, roles,
  roles2 (functional, inverse-functional or reflexive roles), conc (concrete features).
  k:KINDS takes oracle_compare's --kinds. Classical logic is skipped where the crisp reading
  is not offered (weights, modifiers, fuzzy concrete concepts).
- seq: random sequences of statements, solve_kb, solve_abox, solve_assertions, optimize,
  clones (with and without the ABox), stores and interrupts (a KeyboardInterrupt from a
  profile hook) on one knowledge base and its copies; after each step every question is
  compared with a fresh knowledge base given the same statements, and asked as well with no
  new preparation (between the answers without and with the axioms stated after solve_kb).
  A copy without the ABox of an expanded knowledge base stays expanded (it is asked through
  solve_assertions); a sequence that reaches the limit on individuals is dropped.

--inline runs the cases in this process (no timeout). Known kinds are not told apart: settle a
problem by hand, and with --presolve-off to see whether it is the solver's own.
"""

from __future__ import annotations

import argparse
import copy
import itertools
import json
import os
import random
import sys
import tempfile
import time
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import oracle_compare as oc

HERE = Path(__file__).resolve()
# A degree held off a bound by the module's EPSILON (0.001: a strict bound, a Zadeh implication
# that fails) stays EPSILON whatever the scale: the rescaling stretches it by at most twice.
TOLS = {"mono": 2e-3, "scale": 2.5e-3, "dual": 2e-3, "seq": 2e-3}
EPS = 0.01


# =============================================================== mono
class MonoGen(oc.Gen):
    """oc.Gen with real features, more individuals and axioms, and one-step changes."""

    features = ()

    def concept(self, depth, top=False):
        r = self.rng
        if self.features and r.random() < 0.08:
            f = r.choice(self.features)
            if r.random() < 0.5:
                return ["dr", r.choice(["GE", "LE", "EQ"]), float(r.randint(0, 10) * 10), f]
            t = r.choice(["crisp", "left", "right", "tri"])
            pts = sorted(r.sample(range(0, 101, 5), 3 if t == "tri" else 2))
            return [r.choice(["fsome", "fall"]), f, [t, f"{t}{pts}", *pts]]
        return super().concept(depth, top)

    def big(self, n_extra, n_axioms):
        r = self.rng
        self.features = []
        kb = self.kb()
        if r.random() < 0.4:
            self.features = ["f", "g"][: r.randint(1, 2)]
            kb["features"] = [[f, "real", 0, 100] for f in self.features]
        if r.random() < 0.75:
            for ca in kb["cas"]:
                ca[2] = round(max(0.05, ca[2] * 0.5), 2)
        self.inds = self.inds + [f"n{i}" for i in range(n_extra)]
        for _ in range(n_axioms):
            self.add_axiom(kb)
        for _ in range(n_extra // 2 + r.randint(0, n_extra // 2)):
            kb["cas"].append([r.choice(self.inds), self.top_concept(), self.low()])
        for _ in range(n_extra + r.randint(0, n_extra)):
            kb["ras"].append(
                [r.choice(self.inds), r.choice(self.roles), r.choice(self.inds), self.deg()]
            )
        if r.random() < 0.3:
            kb["functional"] = [r.choice(self.roles)]
        if r.random() < 0.25:
            self.add_role_box(kb)
        for k in ("dom", "rng"):
            if r.random() < 0.2:
                kb.setdefault(k, []).append([r.choice(self.roles), self.atom()])
        named = [i for i in self.inds if i in oc.individuals_of(kb)] or [self.inds[0]]
        qs = kb["questions"][:3]
        for _ in range(2):
            qs.append([r.choice(named), ["some", r.choice(self.roles), self.concept(1)]])
        qs.append([r.choice(named), r.choice(self.atoms)])
        qs.append([named[0], "TOP"])
        kb["questions"] = qs
        return kb

    def low(self):
        return round(self.rng.randint(1, 12) * 0.05, 2)

    def atom(self):
        return self.rng.choice(self.atoms)

    def add_axiom(self, kb):
        r = self.rng
        ax = r.choice(["gcis", "gcis", "gcis", "disj", "defhalf"])
        if ax == "gcis":
            t = r.choice(self.gtypes)
            n = 1.0 if t == "Z" else r.choice([1.0, self.w(1, 10), self.w(1, 10)])
            c1 = r.choice([self.atom(), self.top_concept()])
            c2 = r.choice([self.atom(), self.top_concept()])
            kb.setdefault("gcis", []).append([c1, c2, t, n])
        elif ax == "disj":
            kb.setdefault("disj", []).append([self.atom(), self.top_concept()])
        else:
            a, c = self.atom(), self.top_concept()
            kb.setdefault("gcis", []).append(
                [a, c, "I", 1.0] if r.random() < 0.5 else [c, a, "I", 1.0]
            )

    def pick_ind(self, kb):
        r = self.rng
        if r.random() < 0.6:
            return r.choice([q[0] for q in kb["questions"]])
        return r.choice(self.inds)

    def raise_one(self, kb, key, pos, ok=lambda x: True):
        r = self.rng
        idx = [i for i, x in enumerate(kb.get(key, [])) if ok(x)]
        if not idx:
            return None
        i = r.choice(idx)
        old = kb[key][i][pos]
        kb[key][i][pos] = round(min(1.0, old + r.choice([0.1, 0.3, 1.0])), 2)
        return ["raise " + key, i, old, kb[key][i]]

    def mutate(self, kb):
        r = self.rng
        kb = copy.deepcopy(kb)
        k = r.choice(["ca", "ca", "ra", "ra", "gci", "rca", "rra", "rgci", "disj", "role"])
        what = None
        if k == "ca":
            kb["cas"].append([self.pick_ind(kb), self.top_concept(), self.deg()])
            what = ["add ca", kb["cas"][-1]]
        elif k == "ra":
            ra = [self.pick_ind(kb), r.choice(self.roles), self.pick_ind(kb), self.deg()]
            kb["ras"].append(ra)
            what = ["add ra", ra]
        elif k in ("gci", "disj"):
            n = len(kb.get("gcis", [])), len(kb.get("disj", []))
            self.add_axiom(kb)
            what = ["add axiom", kb.get("gcis", [])[n[0] :] + kb.get("disj", [])[n[1] :]]
        elif k == "rca":
            what = self.raise_one(kb, "cas", 2)
        elif k == "rra":
            what = self.raise_one(kb, "ras", 3)
        elif k == "rgci":
            what = self.raise_one(kb, "gcis", 3, lambda g: g[2] != "Z")
        if what is None:
            pick = r.choice(
                ["functional", "transitive", "symmetric", "inverses", "rincl", "dom", "rng"]
            )
            roles = self.roles
            if pick in ("functional", "transitive", "symmetric"):
                kb.setdefault(pick, []).append(r.choice(roles))
            elif pick == "inverses":
                kb.setdefault(pick, []).append(r.sample([*roles, "t"], 2))
            elif pick == "rincl":
                kb.setdefault(pick, []).append([*r.sample([*roles, "t"], 2), r.choice([None, 0.8])])
            else:
                kb.setdefault(pick, []).append([r.choice(roles), self.atom()])
            what = ["role", pick, kb[pick][-1]]
        return kb, what


def mono_compare(base, mut, tol):
    bad = []
    for qi, (b, m) in enumerate(zip(base, mut)):
        if m == "inconsistent":
            continue
        if b == "inconsistent":
            bad.append([qi, "became consistent", b, m])
            continue
        if m[0] < b[0] - tol:
            bad.append([qi, "least fell", b, m])
        if m[1] > b[1] + tol:
            bad.append([qi, "greatest rose", b, m])
    return bad


MONO_FOCUS = [
    ["restr", "nom"], ["restr", "agg"], ["restr", "thr"], ["restr", "mod"], ["restr", "imp"],
    ["restr", "conn", "not"], ["some", "all", "value", "self", "not"], [],
]  # fmt: skip


def check_mono(side, seed, i, logic, opt, args):
    rng = random.Random(f"mono:{seed}:{i}")
    kinds = []
    if args.pool == "focus":  # restrictions with one other family of constructors
        kinds = rng.choice(MONO_FOCUS)
    g = MonoGen(rng, kinds, rng.randint(2, 8), rng.choice([2, 2, 3]))
    size = rng.choice([0, 0, 4, 10, 25, 32])
    kb = g.big(size, rng.randint(0, 22 if size >= 20 else 8))
    g.rng = lr = random.Random(f"mono:{seed}:{i}:{logic}")
    for _ in range(12):  # cut an inconsistent knowledge base down
        if side.answers(kb, logic, kb["questions"][-1:])[-1] != "inconsistent":
            break
        parts = [
            (k, j) for k in ("gcis", "disj", "cas", "dom", "rng") for j in range(len(kb.get(k, [])))
        ]
        if not parts:
            break
        k, j = lr.choice(parts)
        del kb[k][j]
    muts = [g.mutate(kb) for _ in range(args.muts)]
    base = side.answers(kb, logic, kb["questions"])
    probs = []
    for mkb, what in muts:
        bad = mono_compare(base, side.answers(mkb, logic, kb["questions"]), args.tol)
        probs += [
            {"change": what, "q": kb["questions"][b[0]], "bad": b[1:], "mkb": mkb} for b in bad
        ]
    return probs, kb


# =============================================================== scale
Z_OPS = ["not", "and", "or", "gand", "gor", "kdimp", "gimp", "zimp", "some", "all", "value", "self"]
C_OPS = [*Z_OPS, "land", "lor", "limp"]
SCALES = [
    [(0, 0), (0.3, 0.1), (0.5, 0.5), (0.7, 0.9), (1, 1)],
    [(0, 0), (0.2, 0.4), (0.5, 0.5), (0.8, 0.6), (1, 1)],
]


def piecewise(points):
    def f(x):
        for (x0, y0), (x1, y1) in itertools.pairwise(points):
            if x0 <= x <= x1:
                return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
        raise ValueError(x)

    return f


def gen_scale(seed, i, logic):
    rng = random.Random(f"{seed}:{i}:meta:{logic}")
    kinds = list(Z_OPS if logic == "Z" else C_OPS) + ["defs", "disj", "equivs", "roles"]
    kinds += ["gci:G", "gci:KD", "gci:Z", "gci:I"] + (["gci:L"] if logic == "C" else [])
    g = oc.Gen(rng, kinds, 4, 2)
    kb = g.kb()
    roles = sorted({ra[1] for ra in kb["ras"]} | {"r"})
    for key, p in (("functional", 0.5), ("ifunc", 0.15), ("similarity", 0.1), ("equivalence", 0.1)):
        if rng.random() < p:
            kb[key] = [rng.choice(roles)]
    if rng.random() < 0.1:
        kb["sinv"] = [[rng.choice(roles), "t"]]
    if rng.random() < 0.2:
        kb["refl"] = [rng.choice(roles)]
    for key in ("dom", "rng"):
        if rng.random() < 0.2:
            kb[key] = [[rng.choice(roles), g.concept(1)]]
    if rng.random() < 0.15:
        kb["dunion"] = [rng.sample(g.atoms, 3)]
    if rng.random() < 0.25:
        t = rng.choice(["G", "KD", "Z", "I"])
        c1 = ["value", rng.choice(roles), rng.choice(g.inds)]
        kb.setdefault("gcis", []).append([c1, g.concept(1), t, 1.0 if t == "Z" else g.deg()])
    return kb


def rescaled(kb, f):
    kb = json.loads(json.dumps(kb))
    kb["cas"] = [[a, c, f(d)] for a, c, d in kb["cas"]]
    kb["ras"] = [[a, r, b, f(d)] for a, r, b, d in kb["ras"]]
    kb["gcis"] = [[c, d, t, f(n)] for c, d, t, n in kb.get("gcis", [])]
    kb["rincl"] = [[r, s, None if n is None else f(n)] for r, s, n in kb.get("rincl", [])]
    return kb


def check_scale(side, seed, i, logic, opt, args):
    kb = gen_scale(seed, i, logic)
    if logic == "L":
        return [], kb
    f = piecewise(SCALES[(seed + i) % 2]) if logic == "Z" else (lambda x: 1.0 if x > 0 else 0.0)
    a = side.answers(kb, logic, kb["questions"])
    b = side.answers(rescaled(kb, f), logic, kb["questions"])
    probs = []
    for q, x, y in zip(kb["questions"], a, b):
        if isinstance(x, str) or isinstance(y, str):
            if x != y:
                probs.append({"q": q, "bad": "inconsistency", "orig": x, "scaled": y})
            continue
        want = [f(v) for v in x]
        if not oc.close(want, y, args.tol):
            probs.append({"q": q, "bad": "value", "orig": x, "scaled": y, "want": want})
        if logic == "C" and any(min(abs(v), abs(v - 1)) > 1e-6 for v in x):
            probs.append({"q": q, "bad": "classical answer not crisp", "orig": x})
    return probs, kb


# =============================================================== dual
def conc_kb(rng):
    inds = list("abcd")[: rng.randint(1, 4)]

    def spec():
        k = rng.choice(["crisp", "left", "right", "tri", "trap"])
        pts = sorted(rng.sample(range(0, 101, 5), {"tri": 3, "trap": 4}.get(k, 2)))
        return [k, k + "_" + "_".join(map(str, pts)), *pts]

    def conc(depth=2):
        if depth <= 0 or rng.random() < 0.45:
            p = rng.random()
            if p < 0.35:
                f = rng.choice(["f", "g"])
                v = rng.choice(range(0, 101, 5))
                return ["dr", rng.choice(["GE", "LE", "EQ"]), float(v) if f == "f" else v, f]
            if p < 0.7:
                return [rng.choice(["fsome", "fsome", "fall"]), rng.choice(["f", "g"]), spec()]
            return rng.choice(["A", "B", "C"])
        op = rng.choice(["not", "and", "or", "gand", "land", "lor", "limp", "gimp", "kdimp"])
        if op == "not":
            return ["not", conc(depth - 1)]
        return [op, conc(depth - 1), conc(depth - 1)]

    kb = {"features": [["f", "real", 0, 100], ["g", "int", 0, 100]], "cas": [], "ras": []}
    for _ in range(rng.randint(1, 5)):
        kb["cas"].append(
            [rng.choice(inds), conc(), rng.choice([1.0, round(rng.randint(1, 10) / 10, 1)])]
        )
    if rng.random() < 1 / 3:
        kb["gcis"] = [[rng.choice(["A", "B", "C"]), conc(1), rng.choice(["L", "G"]), 1.0]]
    subs = []

    def walk(c):
        if isinstance(c, list) and c[0] not in ("dr", "fsome", "fall"):
            for x in c[1:]:
                walk(x)
        subs.append(c)

    for _, c, _ in kb["cas"]:
        walk(c)
    qs = [[rng.choice(inds), rng.choice([conc(1), conc(0), rng.choice(subs), rng.choice(subs)])]]
    kb["questions"] = qs + [
        [rng.choice(inds), rng.choice([conc(1), conc(0), rng.choice(subs)])]
        for _ in range(rng.randint(1, 4))
    ]
    return kb


def gen_dual(seed, i, pool):
    rng = random.Random(f"{seed}:{i}:{pool}")
    if pool == "conc":
        return conc_kb(rng)
    if pool.startswith("k:"):  # oracle_compare's kinds, nested three deep
        return oc.Gen(rng, pool[2:].split(","), rng.choice([4, 6, 8]), 3).kb()
    kbj = oc.Gen(rng, [] if pool == "small" else ["roles"], rng.choice([4, 6, 8]), 2).kb()
    if pool == "roles2":
        roles = sorted({ra[1] for ra in kbj["ras"]} | {"r"})
        kbj[rng.choice(["functional", "ifunc", "refl"])] = [rng.choice(roles)]
    return kbj


def classical_offered(kbj):
    """The crisp reading is offered: the checker's own test, and no fuzzy concrete concept."""
    if str(oc.ORACLE_DIR) not in sys.path:
        sys.path.insert(0, str(oc.ORACLE_DIR))
    import fuzzy_oracle2

    text = json.dumps(kbj)
    if "features" in kbj:
        return not any(f'["{k}", "{k}_' in text for k in ("left", "right", "tri", "trap"))
    return fuzzy_oracle2.classical_ok(kbj)


class Dual:
    """The relations between questions on one knowledge base (see the module docstring)."""

    def __init__(self, side, kbj, logic, tol):
        self.s, self.kbj, self.logic, self.tol = side, kbj, logic, tol
        self.probs = []

    def lg(self, kb, a, c):
        v = self.s.ask(kb, a, c)
        return ("inc", "inc") if v == "inconsistent" else tuple(v)

    def same(self, x, y):
        return oc.close(x, y, self.tol)

    def bad(self, *what):
        self.probs.append(list(what))

    def optimum(self, kb, objective):
        """The least value of objective(copy) on a solved copy of kb, or "inc"."""
        kb = copy.deepcopy(kb)
        try:
            kb.solve_kb()
            kb.solve_abox()
            s = kb.optimize(objective(kb))
        except self.s.InconsistentOntologyException:
            return "inc"
        return s.get_solution() if s.is_consistent_kb() else "inc"

    def consistent(self, kb):
        return self.optimum(kb, lambda _: self.s.Expression()) != "inc"

    def edge_least(self, kb, a, b, r):
        Expression, Term = self.s.Expression, self.s.Term
        return self.optimum(kb, lambda k: Expression(Term(1.0, k.milp.get_variable(a, b, r))))

    def add(self, kb, a, c, d):
        kb = copy.deepcopy(kb)
        self.s.apply_stmt(kb, ["ca", a, c, d])
        return kb

    def run(self):
        kbj, logic = self.kbj, self.logic
        kb = self.s.build(kbj, logic)
        qs = kbj["questions"]
        base = [self.lg(kb, a, c) for a, c in qs]
        cons = self.consistent(kb)
        for (a, c), (lo, hi) in zip(qs, base):
            if (lo == "inc") != (not cons) or (hi == "inc") != (not cons):
                self.bad("consistency", a, c, cons, lo, hi)
        if not cons or any("inc" in x for x in base):
            return base
        self.single(kb, qs, base)
        self.entailed_added(kb, qs, base)
        self.connectives(kb, qs, base)
        self.roles(kb)
        self.axioms(kb)
        self.copies(kb, qs, base)
        return base

    def single(self, kb, qs, base):
        tol, logic = self.tol, self.logic
        for (a, c), (lo, hi) in zip(qs, base):
            if lo - hi > tol:
                self.bad("least>greatest", a, c, lo, hi)
            if logic == "C" and (
                min(abs(lo), abs(1 - lo)) > tol or min(abs(hi), abs(1 - hi)) > tol
            ):
                self.bad("classical not 0/1", a, c, lo, hi)
            neg = self.lg(kb, a, ["not", c])
            if not self.same(neg, (1 - hi, 1 - lo)):
                self.bad("negation", a, c, (lo, hi), neg)
            if not self.same(self.lg(kb, a, ["not", ["not", c]]), (lo, hi)):
                self.bad("double negation", a, c, (lo, hi))
            self.refutation(kb, a, c, lo, hi, "")

    def refutation(self, kb, a, c, lo, hi, tag):
        """Stating a degree just past an answer makes the knowledge base inconsistent; just
        short of it does not."""

        def ok(*stated):
            return self.consistent(self.add(kb, *stated))

        if self.logic != "C":
            if lo is not None and lo > EPS and ok(a, ["not", c], round(1 - lo + EPS, 4)):
                self.bad(tag + "entailed but refutation consistent", a, c, lo)
            if (
                lo is not None
                and lo + 2 * EPS <= 1
                and not ok(a, ["not", c], round(1 - lo - EPS, 4))
            ):
                self.bad(tag + "not entailed but refutation inconsistent", a, c, lo)
            if hi + EPS <= 1 and ok(a, c, round(hi + EPS, 4)):
                self.bad(tag + "above greatest consistent", a, c, hi)
            if hi > 1e-3 and not ok(a, c, round(hi - 1e-4, 4)):
                self.bad(tag + "at greatest inconsistent", a, c, hi)
        else:
            if lo is not None and lo > 0.5 and ok(a, ["not", c], 1.0):
                self.bad(tag + "entailed but refutation consistent", a, c, lo)
            if lo is not None and lo < 0.5 and not ok(a, ["not", c], 1.0):
                self.bad(tag + "not entailed but refutation inconsistent", a, c, lo)
            if hi < 0.5 and ok(a, c, 1.0):
                self.bad(tag + "above greatest consistent", a, c, hi)

    def entailed_added(self, kb, qs, base):
        for (a, c), (lo, _) in zip(qs, base):
            if lo > self.tol:
                kb2 = self.add(kb, a, c, round(lo - self.tol / 2 if self.logic != "C" else 1.0, 4))
                for (a2, c2), want in zip(qs, base):
                    got = self.lg(kb2, a2, c2)
                    if not self.same(got, want):
                        self.bad("entailed added changes", (a, c, lo), (a2, c2), want, got)
                return

    def connectives(self, kb, qs, base):
        tol = self.tol
        for i in range(len(qs)):
            for j in range(i + 1, len(qs)):
                if qs[i][0] != qs[j][0]:
                    continue
                a, c1, c2 = qs[i][0], qs[i][1], qs[j][1]
                (l1, g1), (l2, g2) = base[i], base[j]
                if not oc.close([self.lg(kb, a, ["gand", c1, c2])[0]], [min(l1, l2)], tol):
                    self.bad("gand least", a, c1, c2, l1, l2)
                if not oc.close([self.lg(kb, a, ["gor", c1, c2])[1]], [max(g1, g2)], tol):
                    self.bad("gor greatest", a, c1, c2, g1, g2)
                lla, gla = self.lg(kb, a, ["land", c1, c2])
                llo, glo = self.lg(kb, a, ["lor", c1, c2])
                if lla < max(0, l1 + l2 - 1) - tol or lla > min(l1, l2) + tol:
                    self.bad("land least", a, c1, c2, l1, l2, lla)
                if gla > max(0, g1 + g2 - 1) + tol:
                    self.bad("land greatest", a, c1, c2, g1, g2, gla)
                if llo < min(1, l1 + l2) - tol or glo > min(1, g1 + g2) + tol:
                    self.bad("lor", a, c1, c2, (l1, l2, llo), (g1, g2, glo))
                if self.logic == "Z" and not oc.close(
                    [self.lg(kb, a, ["and", c1, c2])[0]], [min(l1, l2)], tol
                ):
                    self.bad("Z and least", a, c1, c2, l1, l2)
                break

    def roles(self, kb):
        kbj, tol = self.kbj, self.tol
        boxed = any(k in kbj for k in ("rincl", "inverses", "transitive", "symmetric"))
        tn = (lambda x, y: max(0.0, x + y - 1)) if self.logic == "L" else min
        for n, (a, r, b, d) in enumerate(kbj["ras"][:3]):
            lv, gv = self.lg(kb, a, ["value", r, b])
            if lv < d - tol:
                self.bad("edge below its degree", a, r, b, d, lv)
            if n < 2 and not boxed and not self.same([lv], [self.edge_least(kb, a, b, r)]):
                self.bad("edge variable", a, r, b, d, lv)
            for p, q in kbj.get("inverses", []):
                for x, y in ((p, q), (q, p)):
                    if x == r and not self.same(self.lg(kb, b, ["value", y, a]), (lv, gv)):
                        self.bad("inverse", a, r, b, y, (lv, gv))
            if r in kbj.get("symmetric", []) and not self.same(
                self.lg(kb, b, ["value", r, a]), (lv, gv)
            ):
                self.bad("symmetric", a, r, b, (lv, gv))
            for sub, sup, deg in kbj.get("rincl", []):
                if sub == r:
                    ls = self.lg(kb, a, ["value", sup, b])[0]
                    if ls < tn(lv, 1.0 if deg is None or self.logic != "L" else deg) - tol:
                        self.bad("role inclusion", a, r, b, sup, deg, lv, ls)
            if r in kbj.get("transitive", []):
                for a2, r2, c2, _ in kbj["ras"]:
                    if a2 == b and r2 == r:
                        l2 = self.lg(kb, b, ["value", r, c2])[0]
                        l3 = self.lg(kb, a, ["value", r, c2])[0]
                        if l3 < tn(lv, l2) - tol:
                            self.bad("transitive", a, b, c2, r, lv, l2, l3)
                        break

    def fresh(self, kb, c1, c2, fn):
        """The least or greatest degree of zz : c2 once zz : c1 is stated (None if that is
        inconsistent)."""
        kb3 = self.add(kb, "zz", c1, 1.0)
        if not self.consistent(kb3):
            return None
        v = self.lg(kb3, "zz", c2)[fn]
        return None if v == "inc" else v

    def axioms(self, kb):
        kbj, tol = self.kbj, self.tol
        for c1, c2, t, n in kbj.get("gcis", [])[:2]:
            if self.logic == "C" and n < 1:
                continue
            lo = self.fresh(kb, c1, c2, 0)
            if lo is not None and lo < (1.0 if t == "Z" else n) - tol:
                self.bad("gci", c1, c2, t, n, lo)
        for c1, c2 in kbj.get("disj", [])[:1]:
            hi = self.fresh(kb, c1, c2, 1)
            if hi is not None and hi > tol:
                self.bad("disj", c1, c2, hi)
        for name, c in kbj.get("defs", [])[:1]:
            for x, y in ((name, c), (c, name)):
                lo = self.fresh(kb, x, y, 0)
                if lo is not None and lo < 1 - tol:
                    self.bad("def", x, y, lo)

    def copies(self, kb, qs, base):
        kbx = copy.deepcopy(kb)
        kbx.solve_kb()
        kbx.solve_abox()
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "kb.bin")
            kb.write_object_to_file(path)
            kbr = self.s.kbm.KnowledgeBase.read_object_from_file(path)
            kbx.write_object_to_file(path)
            kbxr = self.s.kbm.KnowledgeBase.read_object_from_file(path)
        others = [("after solve_abox", kbx), ("clone", kb.clone()), ("read", kbr)]
        others += [("clone x", kbx.clone()), ("read x", kbxr)]
        for tag, other in others:
            for (a, c), want in zip(qs, base):
                got = self.lg(other, a, c)
                if not self.same(got, want):
                    self.bad(tag, a, c, want, got)
        kbz = copy.deepcopy(kb)
        kbz.get_individual("zz")
        for k, (_, c) in enumerate(qs[:3]):
            g1 = self.lg(kb, "zz", c)
            if k == 0 and g1[1] != "inc":
                self.refutation(kb, "zz", c, None, g1[1], "zz ")
            if not (self.same(g1, self.lg(kbz, "zz", c)) and self.same(g1, self.lg(kbx, "zz", c))):
                self.bad("fresh individual", c, g1)


def check_dual(side, seed, i, logic, opt, args):
    kbj = gen_dual(seed, i, args.pool or "small")
    if logic == "C" and not classical_offered(kbj):
        return [], kbj
    d = Dual(side, kbj, logic, args.tol)
    base = d.run()
    if base is not None and opt == 1:  # optimisations on and off answer alike
        side.ConfigReader.OPTIMIZATIONS = 0
        try:
            off = [d.lg(side.build(kbj, logic), a, c) for a, c in kbj["questions"]]
        finally:
            side.ConfigReader.OPTIMIZATIONS = 1
        for q, x, y in zip(kbj["questions"], base, off):
            if not d.same(x, y):
                d.bad("optimisations on/off", q, x, y)
    return d.probs, kbj


# =============================================================== seq
class SeqGen(oc.Gen):
    def setup(self, small):
        r = self.rng
        self.atoms = list("ABCDEF")[: r.randint(3, 6)]
        self.roles = ["r", "s"][: r.randint(1, 2)]
        self.inds = list("abcdefgh")[: r.randint(2, self.n_inds)]
        self.features = set()
        if small:
            self.atoms, self.roles, self.inds, self.depth = list("ABC"), ["r"], list("abc"), 1
        if r.random() < 0.3:
            self.roles = [*self.roles, "t"]

    def value_concept(self):
        r = self.rng
        f = r.choice(sorted(self.features))
        c = [
            r.choice(["vge", "vle", "veq"]),
            f,
            r.randint(0, 10) if f == "n" else round(r.uniform(0, 10), 1),
        ]
        if r.random() < 0.2:
            c = ["not", c]
        if r.random() < 0.3:
            c = [r.choice(["some", "all"]), r.choice(self.roles), c]
        return c

    def statement(self, tbox_weight):
        r = self.rng
        if r.random() < 0.06 and len(self.features) < 2:
            f = r.choice(["n", "x"])
            if f not in self.features:
                self.features.add(f)
                return ["feat", f, "int", 0, 10] if f == "n" else ["feat", f, "real", 0, 10]
        if self.features and r.random() < 0.15:
            c = self.value_concept()
            if r.random() < 0.7:
                return ["ca", r.choice(self.inds), c, self.deg()]
            a = r.choice(self.atoms)
            return ["gci", c, a, "L", 1.0] if r.random() < 0.5 else ["gci", a, c, "L", 1.0]
        if r.random() > tbox_weight:
            if r.random() < 0.7:
                c = r.choice([r.choice(self.atoms), self.top_concept(), self.top_concept()])
                return ["ca", r.choice(self.inds), c, self.deg()]
            return [
                "ra",
                r.choice(self.inds),
                r.choice([*self.roles, "t"]),
                r.choice(self.inds),
                self.deg(),
            ]
        k = r.choice(
            ["gci", "gci", "gci", "def", "disj", "equiv", "rincl", "inv"]
            + ["trans", "sym", "func", "refl", "dom", "rng"]
        )
        roles = [*self.roles, "t"]
        if k == "gci":
            t = r.choice(self.gtypes)
            n = 1.0 if t == "Z" else r.choice([1.0, 1.0, self.w(1, 10)])
            c1 = r.choice([r.choice(self.atoms), self.top_concept()])
            return ["gci", c1, r.choice([r.choice(self.atoms), self.top_concept()]), t, n]
        if k == "def":
            return ["def", r.choice(self.atoms), self.top_concept()]
        if k == "disj":
            if r.random() < 0.5:
                return [
                    "disj",
                    *r.sample(self.atoms, 2),
                    r.choice(["atomic", "names", "list", "pair"]),
                ]
            c1 = r.choice([r.choice(self.atoms), self.top_concept()])
            return ["disj", c1, self.top_concept(), r.choice(["list", "pair"])]
        if k == "equiv":
            c1, c2 = r.choice(self.atoms), self.top_concept()
            if r.random() < 0.3:
                c1, c2 = c2, c1
            return ["equiv", c1, c2, r.choice(["list", "list", "define"])]
        if k == "rincl":
            return ["rincl", *r.sample(roles, 2), r.choice([None, 0.8, 1.0])]
        if k == "inv":
            return ["inv", *r.sample(roles, 2)]
        if k in ("trans", "sym", "func", "refl"):
            return [k, r.choice(roles)]
        return [k, r.choice(roles), r.choice([r.choice(self.atoms), self.top_concept(1)])]


def cycle_free(stmts, st):
    """Definitions must not make a cycle through definitions (the generator's rule)."""
    if st[0] != "def":
        return True
    defs = {s[1]: s[2] for s in stmts if s[0] == "def"}
    if st[1] in defs:
        return False
    defs[st[1]] = st[2]

    def reach(c, name, depth=0):
        if depth > 30:
            return True
        return any(
            a == name or (a in defs and reach(defs[a], name, depth + 1))
            for a in oc.atoms_of(c, set())
        )

    return not reach(st[2], st[1])


def within(late, lo, hi, tol):
    """late lies between the answer without the pending statements (lo) and with all (hi)."""
    if lo == "inconsistent":
        return late == "inconsistent"
    if late == "inconsistent":
        return hi == "inconsistent"
    if hi == "inconsistent":
        return late[0] >= lo[0] - tol and late[1] <= lo[1] + tol
    return lo[0] - tol <= late[0] <= hi[0] + tol and hi[1] - tol <= late[1] <= lo[1] + tol


class Cut:
    """A profile hook that raises KeyboardInterrupt at the k-th call."""

    def __init__(self, k):
        self.k, self.n, self.fired, self.active = k, 0, False, True

    def __call__(self, frame, event, arg):
        if event in ("call", "c_call") and not self.fired and self.active:
            self.n += 1
            if self.n >= self.k:
                self.fired = True
                raise KeyboardInterrupt


def cut_call(fn, k):
    cut = Cut(k)
    sys.setprofile(cut)
    try:
        fn()
    except KeyboardInterrupt:
        pass
    finally:
        cut.active = False
        sys.setprofile(None)
    return cut.fired


class Entry:
    """A knowledge base of the pool with the statements a fresh one must be given."""

    def __init__(self, kb, stmts, name, prepared=False, expanded=False, pending=()):
        self.kb, self.stmts, self.name = kb, list(stmts), name
        self.prepared, self.expanded = prepared, expanded
        self.pending = list(pending)  # indices of the statements waiting for solve_kb

    def copy(self, kb, name, keep=None):
        """An entry for a copy of this one's knowledge base (keep: the statements it keeps)."""
        keep = range(len(self.stmts)) if keep is None else keep
        stmts = [self.stmts[i] for i in keep]
        pending = [keep.index(i) for i in self.pending]
        return Entry(kb, stmts, name, self.prepared, self.expanded, pending)


SEQ_OPS = ["stmt", "solve_kb", "solve_abox", "solve_assertions", "optimize", "clone", "clone_wo"]
SEQ_OPS += ["store", "save", "cut"]
SEQ_WEIGHTS = [10, 3, 3, 2, 1, 1, 1, 1, 1, 3]


class Seq:
    def __init__(self, side, seed, i, logic, args, tmp):
        self.s, self.logic, self.tol, self.steps = side, logic, args.tol, args.steps
        self.rng = random.Random(f"{seed}:{i}:{logic}:{side.ConfigReader.OPTIMIZATIONS}")
        self.gen = SeqGen(self.rng, [], 4, 2)
        self.gen.setup(args.pool == "small")
        self.cache, self.log, self.probs = {}, [], []
        self.tmp = tmp  # stores and saves go here

    def ask(self, kb, q):
        return self.s.ask(kb, q[0], q[1], stateless=True)

    def reference(self, stmts):
        key = json.dumps(stmts)
        if key not in self.cache:
            kb = self.s.new_kb(self.logic)
            for st in stmts:
                self.s.apply_stmt(kb, st)
            self.cache[key] = [self.ask(kb, q) for q in self.questions]
        return self.cache[key]

    def bound(self, kb, a, concept, expanded):
        s = self.s
        kb, concept = copy.deepcopy((kb, concept))
        q = kb.milp.get_new_variable(s.VariableType.SEMI_CONTINUOUS)
        kb.add_assertion(kb.get_individual(a), concept, s.DegreeVariable.get_degree(q))
        kb.solve_assertions() if expanded else kb.solve_abox()
        sol = kb.optimize(s.Expression(s.Term(-1.0, q)))
        return -sol.get_solution() if sol.is_consistent_kb() else None

    def ask_n(self, kb, q, expanded):
        """[least, greatest] with no new preparation."""
        try:
            g1 = self.bound(kb, q[0], -self.s.concept(q[1], None), expanded)
            g2 = None if g1 is None else self.bound(kb, q[0], self.s.concept(q[1], None), expanded)
        except self.s.InconsistentOntologyException:
            return "inconsistent"
        return "inconsistent" if g2 is None else [1.0 - g1, g2]

    def check(self, e, where):
        full = self.reference(e.stmts)
        for q, want in zip(self.questions, full):
            got = self.ask(e.kb, q)
            if not oc.close(got, want, self.tol):
                self.bad("Q", e, where, q, got, want)
        if e.prepared:
            lo = self.reference([s for i, s in enumerate(e.stmts) if i not in set(e.pending)])
            for q, low, want in zip(self.questions, lo, full):
                got = self.ask_n(e.kb, q, e.expanded)
                if e.pending and not within(got, low, want, self.tol):
                    self.bad("N-bounds", e, where, q, got, [low, want])
                elif not e.pending and not oc.close(got, want, self.tol):
                    self.bad("N", e, where, q, got, want)

    def bad(self, mode, e, where, q, got, want):
        self.probs.append(
            {"kind": mode, "kb": e.name, "where": where, "q": q, "got": got, "want": want,
             "stmts": e.stmts, "pending": e.pending, "log": list(self.log)}
        )  # fmt: skip

    def step(self, pool, e, op, where):
        r, kb = self.rng, e.kb
        self.gen.features = {x[1] for x in e.stmts if x[0] == "feat"}
        if op == "stmt":
            for _ in range(10):
                st = self.gen.statement(0.45)
                if cycle_free(e.stmts, st):
                    break
            else:
                return where
            if r.random() < 0.25:
                k = round(2 ** r.uniform(0, 9))
                fired = cut_call(lambda: self.s.apply_stmt(kb, st), k)
                where += f" cut at {k} fired={fired}"
                if fired:
                    self.s.apply_stmt(kb, st)
            else:
                self.s.apply_stmt(kb, st)
            e.stmts.append(st)
            if st[0] not in ("ca", "ra", "feat") and e.prepared:
                e.pending.append(len(e.stmts) - 1)
            return where + " " + json.dumps(st)
        if op == "solve_kb":
            kb.solve_kb()
            e.prepared, e.pending = True, []
        elif op == "solve_abox":
            kb.solve_abox()
            e.expanded = True
        elif op == "solve_assertions":
            kb.solve_assertions()
        elif op == "optimize" and e.prepared:
            kb.optimize(self.s.Expression())
        elif op in ("clone", "clone_wo"):
            fn = kb.clone if op == "clone" else kb.clone_without_abox
            if r.random() < 0.3:
                k = round(2 ** r.uniform(0, 10))
                where += f" cut at {k} fired={cut_call(fn, k)}"
            keep = (
                None
                if op == "clone"
                else [i for i, s in enumerate(e.stmts) if s[0] not in ("ca", "ra")]
            )
            c = e.copy(fn(), f"kb{len(pool)}", keep)
            pool.append(c)
            where += f" -> {c.name}"
        elif op == "store":
            path = os.path.join(self.tmp, "store.bin")
            if r.random() < 0.3:
                k = round(2 ** r.uniform(0, 10))
                where += f" cut at {k} fired={cut_call(lambda: kb.write_object_to_file(path), k)}"
            kb.write_object_to_file(path)
            back = self.s.kbm.KnowledgeBase.read_object_from_file(path)
            if r.random() < 0.5:
                e.kb = back
                where += " (read back replaces)"
            elif len(pool) < 3:
                pool.append(e.copy(back, f"kb{len(pool)}"))
                where += f" -> {pool[-1].name}"
        elif op == "save":
            kb.save_to_file(os.path.join(self.tmp, "stmts.txt"))
        elif op == "cut":
            which = r.choice(["solve_kb", "solve_abox", "solve_assertions", "optimize", "question"])
            k = round(2 ** r.uniform(0, 12))
            if which == "question":
                q = r.choice(self.questions)
                return where + f" question at {k} fired={cut_call(lambda: self.ask(kb, q), k)}"
            which = self.possible(e, which)
            fn = {"solve_kb": kb.solve_kb, "solve_abox": kb.solve_abox,
                  "solve_assertions": kb.solve_assertions,
                  "optimize": lambda: kb.optimize(self.s.Expression())}[which]  # fmt: skip
            where += f" {which} at {k} fired={cut_call(fn, k)}"
            fn()  # the same call again
            if which == "solve_kb":
                e.prepared, e.pending = True, []
            elif which == "solve_abox":
                e.expanded = True
        return where

    @staticmethod
    def possible(e, op):
        if op in ("solve_abox", "optimize") and not e.prepared:
            return "solve_kb"
        if op == "solve_assertions" and not e.expanded:
            return "solve_abox" if e.prepared else "solve_kb"
        return op

    def run(self):
        r = self.rng
        g = self.gen
        self.questions = [
            [r.choice(g.inds), r.choice([r.choice(g.atoms), g.top_concept()])]
            for _ in range(r.randint(2, 3))
        ]
        pool = [Entry(self.s.new_kb(self.logic), [], "kb0")]
        for step in range(self.steps):
            e = r.choice(pool)
            op = self.possible(e, r.choices(SEQ_OPS, weights=SEQ_WEIGHTS)[0])
            if op in ("clone", "clone_wo") and len(pool) >= 3:
                op = "stmt"
            where = f"step {step} {op} on {e.name}"
            try:
                where = self.step(pool, e, op, where)
            except self.s.InconsistentOntologyException:
                where += " (inconsistent raised)"
            except Exception as ex:  # noqa: BLE001
                if "Maximal number of individuals" in str(ex):
                    return []
                self.probs.append({"kind": "error", "where": where, "error": f"{type(ex).__name__}: {ex}",
                                   "trace": traceback.format_exc(limit=8), "log": list(self.log)})  # fmt: skip
                return self.probs
            self.log.append(where)
            for other in pool:
                if other is e or step % 4 == 3 or step == self.steps - 1:
                    try:
                        self.check(other, where)
                    except Exception as ex:  # noqa: BLE001
                        if "Maximal number of individuals" in str(ex):
                            return []
                        self.probs.append({"kind": "check error", "where": where, "error": f"{type(ex).__name__}: {ex}",
                                           "trace": traceback.format_exc(limit=8)})  # fmt: skip
                        return self.probs
            if self.probs:
                break
        return self.probs


def check_seq(side, seed, i, logic, opt, args):
    with tempfile.TemporaryDirectory(prefix="seq_") as tmp:
        seq = Seq(side, seed, i, logic, args, tmp)
        return seq.run(), {"questions": getattr(seq, "questions", [])}


# =============================================================== driver
CHECKS = {"mono": check_mono, "scale": check_scale, "dual": check_dual, "seq": check_seq}


class Checker(oc.ModuleSide):
    def _import(self):
        super()._import()
        from quorvant.vellix.degree.degree_variable import DegreeVariable
        from quorvant.vellix.milp.expression import Expression
        from quorvant.vellix.milp.term import Term
        from quorvant.vellix.util.constants import VariableType

        self.__dict__.update(DegreeVariable=DegreeVariable, Expression=Expression, Term=Term)
        self.VariableType = VariableType

    def answers(self, kbj, logic, questions):
        kb = self.build(kbj, logic)
        return [self.ask(kb, a, c) for a, c in questions]

    def run(self, req):
        args = argparse.Namespace(**req["args"])
        if args.presolve_off:
            from quorvant.vellix.milp import milp_helper as mh

            if ("presolve", "off") not in mh._OPTIONS:
                mh._OPTIONS = (*mh._OPTIONS, ("presolve", "off"))
        saved = self.ConfigReader.OPTIMIZATIONS
        self.ConfigReader.OPTIMIZATIONS = req["opt"]
        try:
            probs, kb = CHECKS[req["mode"]](
                self, req["seed"], req["i"], req["logic"], req["opt"], args
            )
            return {"status": "ok", "problems": probs, "kb": kb}
        finally:
            self.ConfigReader.OPTIMIZATIONS = saved
            self.constants.KNOWLEDGE_BASE_SEMANTICS = None


class Inline:
    """Runs the cases in this process (--inline)."""

    def __init__(self):
        self.checker = Checker()

    def ask(self, req, timeout):
        try:
            return self.checker.run(req)
        except Exception as e:  # noqa: BLE001
            return {
                "status": "error",
                "error": f"{type(e).__name__}: {e}",
                "trace": traceback.format_exc(limit=8),
            }

    def stop(self):
        pass


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--mode", choices=sorted(CHECKS), required="--worker" not in sys.argv)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--start", type=int, default=0, help="first index (with --seed)")
    p.add_argument("--count", type=int, default=5)
    p.add_argument("--logic", default="all", help="L, Z, C, all, or a list such as L,Z")
    p.add_argument("--opt", default="both", help="1, 0 or both")
    p.add_argument(
        "--pool",
        default=None,
        help="mono: focus; dual: small, roles, roles2, conc, k:KINDS; seq: small",
    )
    p.add_argument("--muts", type=int, default=3, help="mono: changes per knowledge base")
    p.add_argument("--steps", type=int, default=14, help="seq: steps per sequence")
    p.add_argument("--tol", type=float, default=None, help="default per mode")
    p.add_argument("--timeout", type=float, default=120.0, help="per case (s)")
    p.add_argument("--presolve-off", action="store_true", help="the solver's presolve off")
    p.add_argument("--json", help="write every problem to this file")
    p.add_argument("--inline", action="store_true", help="no worker process, no timeout")
    p.add_argument("--worker-log", help="append the worker's stderr to this file")
    p.add_argument("--worker", help=argparse.SUPPRESS)
    args = p.parse_args()
    if args.worker:
        return oc.worker_main(args.worker, Checker())
    if args.tol is None:
        args.tol = TOLS[args.mode]
    sent = {k: getattr(args, k) for k in ("pool", "muts", "steps", "tol", "presolve_off")}
    log = open(args.worker_log, "ab") if args.worker_log else oc.subprocess.DEVNULL  # noqa: SIM115
    w = Inline() if args.inline else oc.Worker("module", log, script=HERE)
    found, stats, t0 = [], {"cases": 0, "with problems": 0, "failed": 0}, time.monotonic()
    try:
        for i in range(args.start, args.start + args.count):
            for logic in oc.parse_logics(args.logic):
                for opt in oc.parse_opts(args.opt):
                    req = {
                        "mode": args.mode,
                        "seed": args.seed,
                        "i": i,
                        "logic": logic,
                        "opt": opt,
                        "args": sent,
                    }
                    res = w.ask(req, args.timeout)
                    stats["cases"] += 1
                    tag = f"{args.mode} seed={args.seed} index={i} logic={logic} opt={opt}"
                    if res.get("status") != "ok":
                        stats["failed"] += 1
                        print(
                            f"# {tag} {res.get('status')}: {str(res.get('error'))[:300]}",
                            flush=True,
                        )
                        continue
                    if res["problems"]:
                        stats["with problems"] += 1
                    for prob in res["problems"]:
                        found.append({"mode": args.mode, "seed": args.seed, "i": i, "logic": logic,
                                      "opt": opt, "problem": prob, "kb": res["kb"]})  # fmt: skip
                        short = {k: v for k, v in prob.items() if k not in ("mkb", "stmts", "log", "trace")} \
                            if isinstance(prob, dict) else prob  # fmt: skip
                        print(f"PROBLEM {tag}: {json.dumps(short, default=str)[:400]}", flush=True)
            print(f"# index {i} done, {time.monotonic() - t0:.0f} s {stats}", flush=True)
    finally:
        w.stop()
        print("STATS", stats)
        if args.json:
            with open(args.json, "w") as fh:
                json.dump(found, fh, indent=1, default=str)
    return 0


if __name__ == "__main__":
    sys.exit(main())
