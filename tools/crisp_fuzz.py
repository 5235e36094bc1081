#!/usr/bin/env python3
"""Random search for blocking faults: the module's answers against a crisp reasoner
(../shared/oracle/crisp_oracle.py) on small knowledge bases that need blocking.

    cd /work/main
    .venv/bin/python tools/crisp_fuzz.py --kind all --seed 1 --count 500 --jobs 4 \
        --out build/crisp_fuzz/run1.jsonl
    .venv/bin/python tools/crisp_fuzz.py --replay build/crisp_fuzz/run1.jsonl --only-failures
    .venv/bin/python tools/crisp_fuzz.py --id 1-nominal-7            # regenerate and run one
    .venv/bin/python tools/crisp_fuzz.py --kb '{"gcis": ..}'          # run one knowledge base
    .venv/bin/python tools/crisp_fuzz.py --replay FILE --only-failures --reduce
    .venv/bin/python tools/crisp_fuzz.py --kind merge --count 5 --dump # only print the bases

Kinds (--kind; `all` cycles through them by index): nominal (inverse-functional and functional
roles meeting nominals through has-value, universals back along inverses), self (self,
reflexive, symmetric and functional roles), transitive (transitive roles and role inclusions
with inverses), merge (several existentials over functional roles, choices at blocked
individuals), cyclic (cyclic inclusions with inverse roles, existentials on the left). Every
base has a cycle of existentials reached from a named individual, so that its expansion needs
blocking; all degrees are 1. Base i of seed S is random.Random("S-kind-i"): its id "S-kind-i"
regenerates it.

Each base is asked, in a worker process of its own per job (tools/oracle_compare.py's Worker and
ModuleSide), for consistency and the least degree of each question, with a fresh module
knowledge base per call: optimisations on (and off with --opt-off), blocks anywhere and along
ancestors, in classical logic and in Lukasiewicz and Zadeh. ConfigReader is restored after every
call. Classical answers must equal the crisp reasoner's; at degree 1 a crisp model is a fuzzy
one, so where the reasoner says consistent the fuzzy logics must too, and where it answers 0 so
must they. Also flagged: the limit of created individuals (ConfigReader.MAX_INDIVIDUALS,
reported as a ReasoningError), a call past --timeout, a crash or error, and a classical call
slower than --slow seconds.

Output (--out): one JSON line per base: id, kind, kb, oracle, module (per setting and logic, the
calls in order: consistency, then each question), failures, verdict. A summary per kind and the
failing ids close the run. --reduce shrinks a failing base greedily while the same failure kind
persists under the same setting and logic, and prints the reduced base.
"""
from __future__ import annotations

import argparse
import collections
import concurrent.futures as cf
import copy
import json
import os
import random
import subprocess
import sys
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve()
sys.path.insert(0, str(HERE.parent))
from oracle_compare import (  # noqa: E402
    ORACLE_DIR, TOL, ModuleSide, Worker, atoms_of, build_stamp, dumps, to_stmts, worker_main)

KINDS = ["nominal", "self", "transitive", "merge", "cyclic"]
NAMES = list("ABCDEFGH")
BLOCKING = {"anywhere": True, "ancestors": False}
FLAGS = ["wrong", "limit", "timeout", "slow", "error"]
# role keys: the crisp reasoner's spelling -> ModuleSide's
MODULE_KEYS = {"invfunctional": "ifunc", "reflexive": "refl"}
LIST_KEYS = ["gcis", "equivs", "defs", "cas", "ras", "questions", "inverses", "rincl",
             "transitive", "symmetric", "functional", "invfunctional", "reflexive"]


def oracle_form(kb):
    kb = dict(kb)
    for ours, theirs in MODULE_KEYS.items():
        if theirs in kb:
            kb[ours] = list(kb.get(ours, [])) + [x for x in kb.pop(theirs) if x not in
                                                 kb.get(ours, [])]
    return kb


def module_form(kb):
    kb = oracle_form(kb)
    for key in ("cas", "ras", "questions"):
        kb.setdefault(key, [])
    for ours, theirs in MODULE_KEYS.items():
        if ours in kb:
            kb[theirs] = kb.pop(ours)
    return kb


def nominals(c, out):
    if isinstance(c, list):
        if c[0] == "value":
            out.add(c[2])
        else:
            for x in c[1:]:
                nominals(x, out)
    return out


def kb_nominals(kb):
    out = set()
    for key, at in (("gcis", (0, 1)), ("equivs", (0, 1)), ("defs", (1,)), ("cas", (1,)),
                    ("questions", (1,))):
        for item in kb.get(key, []):
            for i in at:
                nominals(item[i], out)
    return sorted(out)


# =============================================================== module worker
class FuzzModule(ModuleSide):
    """Consistency or one least degree, under the blocking setting of the request."""

    def build(self, kbj, logic, block="default"):
        kb = self.new_kb(logic, block)
        for o in kb_nominals(kbj):  # named, as the crisp reasoner reads them
            kb.get_individual(o)
        for st in to_stmts(module_form(kbj)):
            self.apply_stmt(kb, st)
        return kb

    def run(self, req):
        from quorvant.vellix.exception.reasoning_error import ReasoningError

        CR = self.ConfigReader
        saved = (CR.OPTIMIZATIONS, CR.ANYWHERE_SIMPLE_BLOCKING, CR.ANYWHERE_DOUBLE_BLOCKING)
        CR.OPTIMIZATIONS = req["opt"]
        CR.ANYWHERE_SIMPLE_BLOCKING = CR.ANYWHERE_DOUBLE_BLOCKING = req["anywhere"]
        t0 = time.perf_counter()
        try:
            kbj = req["kb"]
            kb = self.build(kbj, req["logic"])
            if req["q"] is None:
                kb.solve_kb()
                kb.solve_abox()
                answer = "consistent" if kb.optimize(None).is_consistent_kb() else "inconsistent"
            else:
                a, c = kbj["questions"][req["q"]]
                v = self.queries.least_degree(kb, a, self.concept(c, kb))
                answer = "inconsistent" if isinstance(v, self.Solution) else float(v)
        except self.InconsistentOntologyException:
            answer = "inconsistent"
        except ReasoningError as e:
            if "Maximal number of individuals" not in str(e):
                raise
            return {"status": "limit", "error": str(e), "time": time.perf_counter() - t0}
        finally:
            CR.OPTIMIZATIONS, CR.ANYWHERE_SIMPLE_BLOCKING, CR.ANYWHERE_DOUBLE_BLOCKING = saved
            self.constants.KNOWLEDGE_BASE_SEMANTICS = None
        return {"status": "ok", "answer": answer, "time": time.perf_counter() - t0}


# =============================================================== the generator
class Gen:
    """One small knowledge base of a kind; every choice is drawn from rng."""

    def __init__(self, rng, kind):
        self.r, self.kind = rng, kind
        self.kb = {k: [] for k in LIST_KEYS}
        self.names = NAMES[: rng.randint(4, 8)]

    # -- names, roles, concepts
    def nm(self, *avoid):
        return self.r.choice([n for n in self.names if n not in avoid] or self.names)

    def lit(self, *avoid):
        n = self.nm(*avoid)
        return ["not", n] if self.r.random() < 0.3 else n

    def inv(self, x):
        """x's inverse (r <-> ri), declared on first use."""
        base = x[:-1] if len(x) == 2 and x.endswith("i") else x
        if [base, base + "i"] not in self.kb["inverses"]:
            self.kb["inverses"].append([base, base + "i"])
        return base + "i" if x == base else base

    def maybe_inv(self, x, p=0.3):
        return self.inv(x) if self.r.random() < p else x

    def prop(self, key, *candidates):
        """A role with the property key: one already declared, or one of candidates declared."""
        have = [x for x in self.kb[key] if x in candidates]
        if have and self.r.random() < 0.7:
            return self.r.choice(have)
        x = self.r.choice(candidates)
        if x not in self.kb[key]:
            self.kb[key].append(x)
        return x

    def gci(self, c, d):
        self.kb["gcis"].append([c, d, "I", 1.0])

    def ca(self, a, c):
        self.kb["cas"].append([a, c, 1.0])

    def cycle(self, role, a):
        """a isA some(role, a), or a isA some(role, B), B isA some(role', a); gives a."""
        if self.r.random() < 0.5:
            self.gci(a, ["some", role, a])
        else:
            b = self.nm(a)
            filler = b if self.r.random() < 0.7 else ["and", b, self.lit(a, b)]
            self.gci(a, ["some", role, filler])
            self.gci(b, ["some", self.r.choice([role, role, "s"]), a])
        return a

    def entry(self, a, role):
        """One or two assertions on g (or h) that reach the cycle at a."""
        r, e = self.r, self.nm(a)
        forms = [a, ["some", "s", ["some", role, a]], ["some", role, ["some", role, a]],
                 ["some", "s", ["and", e, ["some", role, ["some", role, a]]]],
                 ["some", "s", ["and", ["not", e], ["some", role, ["some", role, a]]]],
                 ["some", role, ["and", ["some", role, a], ["all", role, self.lit()]]],
                 ["some", role, ["some", role, ["some", role, a]]],
                 ["some", "s", ["some", role, ["some", role, a]]]]
        for form in r.sample(forms, r.choice([1, 1, 2])):
            self.ca(r.choice(["g", "g", "g", "h"]), form)

    def question(self, a, role):
        """Mostly a path down one of the assertions whose end is swapped for what the axioms
        say of it (sometimes one role step skipped, a guess that self, reflexive or functional
        roles may make true); else a random chain."""
        r = self.r
        if self.kb["cas"] and r.random() < 0.6:
            ind, c, _ = r.choice(self.kb["cas"])
            path = []
            while isinstance(c, list) and c[0] in ("some", "and") and r.random() < 0.8:
                path += [c[1]] if c[0] == "some" else []
                c = c[2] if c[0] == "some" else r.choice(c[1:])
            told = [d for lhs, d, _, _ in self.kb["gcis"] if lhs == c]
            if told and r.random() < 0.8:
                c = r.choice(told)
                while isinstance(c, list) and c[0] in ("some", "and") and r.random() < 0.7:
                    if c[0] == "some" and r.random() < 0.7:
                        path.append(c[1])
                    c = c[2] if c[0] == "some" else r.choice(c[1:])
            if r.random() < 0.2:
                c = ["and", c, self.nm()]
        else:
            ind = r.choice(sorted({x[0] for x in self.kb["cas"]} | {"g"}))
            c = r.choice([self.nm(), self.nm(), ["and", a, self.nm(a)]])
            roles = [role] * 3 + ["s"] + self.kb["transitive"] + [y for _, y, _ in self.kb["rincl"]]
            path = r.choice([[], [role], [role, role], [role, role, role], ["s", role],
                             ["s", role, role], [r.choice(roles)], [role, r.choice(roles)]])
        for x in reversed(path):
            c = ["some", x, c]
        return [ind, c]

    # -- the kinds: each declares its role box and gives its axioms, drawn a few times
    def nominal(self):
        r = self.r
        main = "r"
        ifr = lambda: self.prop("invfunctional", "r", "r", "q", "u")  # noqa: E731
        if r.random() < 0.3:
            self.prop("functional", "f", "r", "q")
        a = self.nm()

        def two_step():
            e, x = self.nm(), self.nm()
            self.gci(e, ["some", "u", x])
            self.gci(x, ["value", self.r.choice(["q", ifr()]), "o"])

        return main, [
            lambda: self.gci(self.nm(), ["value", ifr(), "o"]),
            lambda: self.gci(self.nm(), ["and", ["value", ifr(), "o"],
                                         ["some", main, ["some", main, a]], ["not", self.nm()]]),
            lambda: self.gci(a, ["some", main, ["value", ifr(), "o"]]),
            lambda: self.gci(self.nm(), ["or", ["value", ifr(), "o"], self.lit()]),
            lambda: self.gci(self.nm(), ["all", self.inv(main), self.lit()]),
            lambda: self.gci(self.nm(), ["all", self.inv(ifr()), self.lit()]),
            two_step,
            lambda: self.gci(a, ["or", (e := self.nm()), ["not", e]]),
            lambda: self.gci(self.nm(), ["not", self.nm()]),
            lambda: self.ca("o", self.lit()),
            lambda: self.kb["ras"].append(["g", ifr(), "o", 1.0]),
        ], a

    def self_(self):
        r = self.r
        z = "z"
        if r.random() < 0.8:
            self.prop("functional", z)
        if r.random() < 0.5:
            self.prop("reflexive", z)
        if r.random() < 0.4:
            self.prop("symmetric", r.choice([z, "r"]))
        a = self.nm()
        return "r", [
            lambda: self.gci(a, ["some", z, self.lit()]),
            lambda: self.gci(self.nm(), ["some", z, self.lit()]),
            lambda: self.gci(self.r.choice([a, self.nm()]), ["self", z]),
            lambda: self.gci(["self", z], self.lit()),
            lambda: self.gci(a, ["or", (c := self.nm()), ["not", c]]),
            lambda: self.gci(self.nm(), ["all", self.maybe_inv(z), self.lit()]),
            lambda: self.gci(a, ["some", self.prop("functional", "f", z), self.lit()]),
            lambda: self.gci(a, ["some", z, ["and", self.nm(), ["some", "r", a]]]),
            lambda: self.gci(self.nm(), ["all", self.maybe_inv("r"), self.lit()]),
            lambda: self.kb["ras"].append(["g", z, self.r.choice(["g", "h"]), 1.0]),
        ], a

    def transitive(self):
        r = self.r
        t = self.prop("transitive", "t", "t", "t", "s")
        if r.random() < 0.8:
            self.kb["rincl"].append(["r", t, None])
        if r.random() < 0.3:
            self.kb["rincl"].append([self.r.choice(["q", "u"]), t, None])
        if r.random() < 0.6:
            self.inv("r")
        if r.random() < 0.4:
            self.inv(t)
        if r.random() < 0.3:
            self.prop("functional", self.inv("f"))
        a, e = self.nm(), self.nm()
        return "r", [
            lambda: self.gci(self.r.choice([a, self.nm()]),
                             ["all", self.maybe_inv(self.r.choice([t, t, "r"])), self.lit()]),
            lambda: self.gci(a, ["or", e, ["not", e]]),
            lambda: self.gci(self.nm(), ["all", "r", e]),
            lambda: self.gci(a, ["some", "r", self.nm()]),
            lambda: self.gci(self.nm(), ["some", "r", a]),
            lambda: self.gci(self.nm(), ["all", self.inv(self.r.choice(["r", t])), self.lit()]),
            lambda: self.gci(["some", self.r.choice([t, self.inv(t)]), self.nm()], self.lit()),
            lambda: self.gci(a, ["some", self.maybe_inv("f", 0.5), self.lit()]),
            lambda: self.kb["ras"].append(["g", self.r.choice(["r", t]), "h", 1.0]),
        ], a

    def merge(self):
        r = self.r
        f = self.prop("functional", "f", "f", "r")
        if r.random() < 0.5:
            self.inv(f)
        if r.random() < 0.4:
            self.prop("invfunctional", "r", "q")
        a = self.nm()
        return "r", [
            lambda: self.gci(a, ["some", f, self.lit()]),
            lambda: self.gci(a, ["some", f, self.lit()]),
            lambda: self.gci(self.nm(), ["some", f, self.lit()]),
            lambda: self.gci(a, ["some", f, ["some", "r", a]]),
            lambda: self.gci(a, ["or", (c := self.nm()), ["not", c]]),
            lambda: self.gci(a, ["or", self.nm(), self.nm()]),
            lambda: self.gci(self.nm(), ["all", f, self.lit()]),
            lambda: self.gci(self.nm(), ["some", self.inv(f), a]),
            lambda: self.gci(a, ["some", "r", ["and", self.nm(), ["all", self.inv("r"), self.lit()]]]),
            lambda: self.kb["ras"].append(["g", f, "h", 1.0]),
        ], a

    def cyclic(self):
        r = self.r
        ri = self.inv("r") if r.random() < 0.9 else "s"
        a, b = self.nm(), self.nm()
        return "r", [
            lambda: self.gci(self.nm(), ["all", ri, a]),
            lambda: self.gci(b, ["some", "r", self.nm()]),
            lambda: self.gci(self.nm(), ["and", self.nm(), ["some", "r", b]]),
            lambda: self.gci(self.nm(), ["or", b, ["not", b]]),
            lambda: self.gci(["some", "r", self.nm()], ["or", self.nm(), b]),
            lambda: self.gci(a, self.nm()),
            lambda: self.gci(["some", self.r.choice(["r", ri]), a], self.nm()),
            lambda: self.kb["equivs"].append([self.nm(), ["some", "r", b]]),
            lambda: self.kb["equivs"].append([self.nm(), ["and", self.nm(), ["all", ri, self.lit()]]]),
            lambda: self.gci(a, ["some", "r", ["and", b, ["all", ri, self.lit()]]]),
        ], a

    def make(self):
        r = self.r
        main, options, a = getattr(self, "self_" if self.kind == "self" else self.kind)()
        head = self.cycle(r.choice([main, main, main, self.maybe_inv(main, 0.5)]),
                          a if r.random() < 0.7 else self.nm())
        self.entry(head, main)
        options[0]()  # each kind's own feature, once at least
        for _ in range(r.randint(1, 5)):
            r.choice(options)()
        if r.random() < 0.25:  # one axiom of another kind
            other = r.choice([k for k in KINDS if k != self.kind])
            sub = Gen(self.r, other)
            sub.kb, sub.names = self.kb, self.names
            r.choice(getattr(sub, "self_" if other == "self" else other)()[1])()
        role_axioms = sum(len(self.kb[k]) for k in LIST_KEYS[6:])
        room = 10 - role_axioms - len(self.kb["equivs"])  # ten axioms at most
        self.kb["gcis"] = self.kb["gcis"][:max(2, room)]
        for _ in range(r.choice([1, 1, 2])):
            q = self.question(head, main)
            if q not in self.kb["questions"]:
                self.kb["questions"].append(q)
        self.simple_roles()
        return {k: v for k, v in self.kb.items() if v or k in ("cas", "ras", "questions")}

    def simple_roles(self):
        """Functional, inverse-functional and self roles must be simple (no transitive role at
        or below them) for the crisp reasoner: drop what is not."""
        inv = {}
        for x, y in self.kb["inverses"]:
            inv[x], inv[y] = y, x
        bad = set(self.kb["transitive"])
        while True:
            more = {inv[x] for x in bad if x in inv}
            more |= {y for x, y, _ in self.kb["rincl"] if x in bad}
            if more <= bad:
                break
            bad |= more
        for key in ("functional", "invfunctional"):
            self.kb[key] = [x for x in self.kb[key] if x not in bad]

        def fix(c):
            if isinstance(c, str):
                return c
            if c[0] == "self" and c[1] in bad:
                return ["self", "z"]
            return [c[0]] + [fix(x) for x in c[1:]]

        for key, at in (("gcis", (0, 1)), ("equivs", (0, 1)), ("cas", (1,)), ("questions", (1,))):
            for item in self.kb[key]:
                for i in at:
                    item[i] = fix(item[i])


def generate(seed_id):
    kind = seed_id.rsplit("-", 2)[1]
    return Gen(random.Random(seed_id), kind).make()


# =============================================================== running one knowledge base
class Pair:
    """A module worker and a crisp reasoner, used by one thread at a time."""

    def __init__(self, args):
        from crisp_oracle import CrispOracle

        self.args = args
        self.log = open(args.worker_log, "ab") if args.worker_log else None
        self.mod = Worker("module", self.log or subprocess.DEVNULL, script=HERE)
        self.orc = CrispOracle(limit=args.oracle_timeout)
        self.stamp = build_stamp()

    def close(self):
        self.mod.stop()
        self.orc.close()

    def check_build(self):
        """Restart the module worker when the package was reinstalled meanwhile."""
        now = build_stamp()
        if now == self.stamp:
            return
        while True:
            time.sleep(10)
            later = build_stamp()
            if later == now:
                break
            now = later
        print("# package reinstalled: module worker restarted", flush=True)
        self.stamp = now
        self.mod.stop()

    def oracle(self, kb):
        t0 = time.monotonic()
        try:
            res = dict(self.orc.answers(oracle_form(kb)), status="ok")
        except TimeoutError:
            res = {"status": "timeout"}
        except Exception as e:  # noqa: BLE001
            res = {"status": "error", "error": f"{type(e).__name__}: {e}"}
        res["time"] = round(time.monotonic() - t0, 3)
        return res

    def module(self, kb, opt, block, logic):
        """The calls of one setting and logic: consistency, then each question."""
        calls = []
        base = {"kb": kb, "logic": logic, "opt": opt, "anywhere": BLOCKING[block]}
        for q in [None] + list(range(len(kb.get("questions", [])))):
            if calls and (calls[0]["status"] != "ok" or calls[0]["answer"] == "inconsistent"):
                calls.append({"status": "skipped"})
                continue
            t0 = time.monotonic()
            res = self.mod.ask(dict(base, q=q), self.args.timeout)
            wall = time.monotonic() - t0
            call = {k: res[k] for k in ("status", "answer", "error", "trace") if k in res}
            call["time"] = round(res.get("time", wall), 3)
            calls.append(call)
        return calls

    def run(self, kb, runs):
        self.check_build()
        t0 = time.monotonic()
        orc = self.oracle(kb)
        module = {f"opt{o}-{b}-{lg}": self.module(kb, o, b, lg) for o, b, lg in runs}
        return {"oracle": orc, "module": module, "build": self.stamp,
                "time": round(time.monotonic() - t0, 3)}


def judge(kb, orc, module, slow):
    """The failures of one base: [{kind, setting, logic, what, module, oracle}]."""
    fails = []
    decided = orc.get("status") == "ok"
    for key, calls in module.items():
        opt, block, logic = key.split("-")
        for i, call in enumerate(calls):
            what = "consistency" if i == 0 else f"q{i - 1}"
            rec = {"setting": f"{opt}-{block}", "logic": logic, "what": what,
                   "module": call.get("answer", call.get("error"))}
            st = call["status"]
            if st == "skipped":
                continue
            if st != "ok":
                fails.append(dict(rec, kind=st if st in ("limit", "timeout") else "error"))
                continue
            if logic == "C" and call["time"] > slow:
                fails.append(dict(rec, kind="slow", module=call["time"]))
            if not decided:
                continue
            a = call["answer"]
            if i == 0:
                o = "consistent" if orc["consistent"] else "inconsistent"
                bad = a != o if logic == "C" else (o == "consistent" and a != o)
            else:
                if not orc["consistent"]:
                    continue
                o = orc["answers"][i - 1]
                m = a if isinstance(a, float) else None
                if logic == "C":
                    bad = m is None or abs(m - o) > TOL
                else:
                    bad = o == 0.0 and (m is None or m > TOL)
            if bad:
                fails.append(dict(rec, kind="wrong", oracle=o))
    return fails


def runs_of(args):
    opts = [1, 0] if args.opt_off else [1]
    return [(o, b, lg) for o in opts for b in args.blocking.split(",")
            for lg in args.logics.split(",")]


def evaluate(pair, item, args, runs=None):
    out = pair.run(item["kb"], runs or runs_of(args))
    fails = judge(item["kb"], out["oracle"], out["module"], args.slow)
    verdict = "fail" if fails else ("agree" if out["oracle"]["status"] == "ok" else "undecided")
    return dict(item, **out, failures=fails, verdict=verdict)


# =============================================================== reduction
def concept_slots(kb):
    for key, at in (("gcis", (0, 1)), ("equivs", (0, 1)), ("defs", (1,)), ("cas", (1,)),
                    ("questions", (1,))):
        for i, item in enumerate(kb.get(key, [])):
            for j in at:
                yield key, i, j


def simpler(c):
    """Concepts one step simpler than c: a sub-concept replaced by a child or a name."""
    if isinstance(c, str):
        return
    op = c[0]
    kids = [c[2]] if op in ("some", "all") else c[1:] if op in ("and", "or", "not") else []
    for k in kids:
        yield k
    names = sorted(atoms_of(c, set()) - set(x for x in kids if isinstance(x, str)))
    yield from names[:2] if names or kids else ["TOP"]
    if op in ("and", "or") and len(kids) > 2:
        for i in range(len(kids)):
            yield [op] + kids[:i] + kids[i + 1:]
    for i, k in enumerate(kids):
        for k2 in simpler(k):
            c2 = list(c)
            c2[(2 if op in ("some", "all") else 1) + i] = k2
            yield c2


def shrinks(kb):
    for key in LIST_KEYS:
        for i in range(len(kb.get(key, []))):
            k2 = copy.deepcopy(kb)
            del k2[key][i]
            if not k2[key]:
                del k2[key]
            yield k2
    for key, i, j in concept_slots(kb):
        for c in simpler(kb[key][i][j]):
            k2 = copy.deepcopy(kb)
            k2[key][i][j] = c
            yield k2


def reduce(pair, rec, args, target):
    """Shrink rec's base while a failure of the kind of target persists under its setting and
    logic."""
    opt, block = target["setting"].split("-")
    runs = [(int(opt[3:]), block, target["logic"])]
    kb, tries = rec["kb"], 0

    def still(k):
        r = evaluate(pair, {"id": "reduce", "kb": k}, args, runs)
        return any(f["kind"] == target["kind"] for f in r["failures"])

    progress = True
    while progress:
        progress = False
        for cand in shrinks(kb):
            tries += 1
            if still(cand):
                kb, progress = cand, True
                print(f"# reduced ({tries} tries): {dumps(kb)}", flush=True)
                break
    return kb


# =============================================================== driver
def items_of(args):
    if args.kb:
        return [{"id": "kb", "kind": "given", "kb": json.loads(args.kb)}]
    if args.id:
        return [{"id": i, "kind": i.rsplit("-", 2)[1], "kb": generate(i)} for i in args.id]
    if args.replay:
        out = []
        for line in open(args.replay):
            if line.strip():
                rec = json.loads(line)
                if "kb" not in rec:
                    rec = {"id": "line", "kind": "given", "kb": rec}
                if not args.only_failures or rec.get("verdict") == "fail":
                    out.append({k: rec[k] for k in ("id", "kind", "kb") if k in rec})
        return out
    kinds = KINDS if args.kind == "all" else [args.kind]
    out = []
    for i in range(args.start, args.start + args.count):
        kind = kinds[i % len(kinds)]
        sid = f"{args.seed}-{kind}-{i}"
        out.append({"id": sid, "kind": kind, "kb": generate(sid)})
    return out


def summary(recs):
    rows = collections.OrderedDict()
    for rec in recs:
        for kind in (rec["kind"], "total"):
            row = rows.setdefault(kind, collections.Counter())
            row["kbs"] += 1
            row["decided"] += rec["oracle"]["status"] == "ok"
            row["agree"] += rec["verdict"] == "agree"
            row["time"] += rec["time"]
            for flag in {f["kind"] for f in rec["failures"]}:
                row[flag] += 1
    if "total" in rows:
        rows.move_to_end("total")
    cols = ["kbs", "decided", "agree"] + FLAGS
    print("\n" + f"{'kind':<11}" + "".join(f"{c:>9}" for c in cols) + f"{'s/kb':>9}")
    for kind, row in rows.items():
        print(f"{kind:<11}" + "".join(f"{row[c]:>9}" for c in cols)
              + f"{row['time'] / max(row['kbs'], 1):>9.1f}")
    failing = [r for r in recs if r["verdict"] == "fail"]
    if failing:
        print("\nfailing:")
    for r in failing:
        kinds = sorted({f"{f['kind']}@{f['setting']}/{f['logic']}" for f in r["failures"]})
        print(f"  {r['id']}: {', '.join(kinds)}")


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--kind", default="all", choices=KINDS + ["all"])
    p.add_argument("--seed", default="1")
    p.add_argument("--start", type=int, default=0)
    p.add_argument("--count", type=int, default=20)
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--out", help="write one JSON line per knowledge base here")
    p.add_argument("--replay", help="re-run the knowledge bases of a JSON-lines file")
    p.add_argument("--only-failures", action="store_true")
    p.add_argument("--kb", help="run one knowledge base given as JSON")
    p.add_argument("--id", nargs="+", help="regenerate and run these ids (seed-kind-index)")
    p.add_argument("--reduce", action="store_true", help="shrink each failing knowledge base")
    p.add_argument("--target", choices=FLAGS, help="the failure kind to keep when reducing")
    p.add_argument("--opt-off", action="store_true", help="also with optimisations off")
    p.add_argument("--blocking", default="anywhere,ancestors")
    p.add_argument("--logics", default="C,L,Z")
    p.add_argument("--timeout", type=float, default=60.0, help="per module call (s)")
    p.add_argument("--oracle-timeout", type=float, default=60.0)
    p.add_argument("--slow", type=float, default=10.0, help="a classical call slower is flagged")
    p.add_argument("--dump", action="store_true", help="only print the generated bases")
    p.add_argument("--worker-log", help="append the module workers' stderr to this file")
    p.add_argument("--hash-seed", help="PYTHONHASHSEED of the module workers (default: random)")
    p.add_argument("--worker", help=argparse.SUPPRESS)
    args = p.parse_args()
    if args.worker:
        return worker_main(args.worker, FuzzModule())
    if str(ORACLE_DIR) not in sys.path:
        sys.path.insert(0, str(ORACLE_DIR))
    if args.hash_seed is not None:
        os.environ["PYTHONHASHSEED"] = args.hash_seed  # Worker passes the environment on
    items = items_of(args)
    if not args.dump:  # compiles the reasoner's helper once, before the jobs start
        from crisp_oracle import CrispOracle

        CrispOracle().close()
    if args.dump:
        for it in items:
            print(it["id"], dumps(it["kb"]))
        return 0
    out = None
    if args.out:
        Path(args.out).parent.mkdir(parents=True, exist_ok=True)
        out = open(args.out, "a")
    local, pairs, lock = threading.local(), [], threading.Lock()

    def one(item):
        if not hasattr(local, "pair"):
            local.pair = Pair(args)
            with lock:
                pairs.append(local.pair)
        return evaluate(local.pair, item, args)

    recs, t0 = [], time.monotonic()
    try:
        with cf.ThreadPoolExecutor(max(1, args.jobs)) as ex:
            for rec in ex.map(one, items):
                recs.append(rec)
                if out:
                    out.write(dumps(rec) + "\n")
                    out.flush()
                if rec["verdict"] == "fail":
                    kinds = sorted({f"{f['kind']}@{f['setting']}/{f['logic']}"
                                    for f in rec["failures"]})
                    print(f"FAIL {rec['id']} ({rec['time']:.1f} s): {', '.join(kinds)}",
                          flush=True)
                elif len(recs) % 20 == 0:
                    print(f"# {len(recs)}/{len(items)} in {time.monotonic() - t0:.0f} s",
                          flush=True)
        if args.reduce:
            pair = pairs[0] if pairs else Pair(args)
            pairs.append(pair)
            order = {k: i for i, k in enumerate(["wrong", "limit", "error", "timeout", "slow"])}
            for rec in recs:
                fails = [f for f in rec["failures"] if not args.target or f["kind"] == args.target]
                if not fails:
                    continue
                target = min(fails, key=lambda f: (order[f["kind"]], f["logic"] != "C"))
                print(f"# reducing {rec['id']}: {target['kind']} at {target['setting']}/"
                      f"{target['logic']} {target['what']}", flush=True)
                small = reduce(pair, rec, args, target)
                print(f"REDUCED {rec['id']} {target['kind']}@{target['setting']}/"
                      f"{target['logic']}: {dumps(small)}", flush=True)
    finally:
        for pair in set(pairs):
            pair.close()
        if out:
            out.close()
    print(f"\n== {len(recs)} knowledge bases in {time.monotonic() - t0:.0f} s, jobs {args.jobs}")
    summary(recs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
