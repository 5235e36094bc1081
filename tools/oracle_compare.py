#!/usr/bin/env python3
"""Compare the module's least and greatest degrees with the independent finite-model checker
(fuzzy_oracle2 in ../shared/oracle) on small random knowledge bases.

    cd /work/main && PYTHONPATH=../shared/oracle .venv/bin/python tools/oracle_compare.py \
        --seed 1 --count 200 --logic all [--kinds disj,defs,thr] [--json out.json]
    ... tools/oracle_compare.py --replay out.json          # re-run the knowledge bases of a file
    ... tools/oracle_compare.py --kb '{"cas": ..}' --logic L   # re-run one knowledge base

Knowledge bases are written in the checker's neutral form (see fuzzy_oracle2's docstring), with
one extra key the checker ignores, "api", that picks which call of the module states an axiom
(e.g. an atomic disjointness through add_atomic_concepts_disjoint or add_concepts_disjoint).

The module and the checker each run in a worker process of their own (line-delimited JSON over
pipes), so that a hang is cut by a timeout and a crash only restarts the worker. Each module
question is asked with optimisations on (1) and off (0); ConfigReader.OPTIMIZATIONS is restored
after every call. A mismatch is re-run once in a fresh module worker, and the record says whether
it shows up there as well ("fresh": true) or only after earlier knowledge bases in the same process.

--kinds takes constructor names (atom not and or gand gor land lor limp kdimp gimp zimp some all
value self w wsum wmax wmin wsumz pthr nthr lmod tmod), groups (conn = and/or/gand/gor/land/lor,
imp = limp/kdimp/gimp/zimp, restr = some/all, nom = value/self, agg = w/wsum/wmax/wmin/wsumz,
thr = pthr/nthr, mod = lmod/tmod) and axiom kinds (gcis defs disj equivs; gcis may be narrowed to
types with gci:L, gci:G, gci:KD, gci:Z, gci:I). Constructor kinds are then the only ones used
above the atoms (one of them is put at the top of most generated concepts); axiom kinds are then
the only axioms generated. Role assertions are always allowed. The kind roles adds a role box to
some knowledge bases (a role inclusion, inverse roles, a transitive or a symmetric role); the
checker then keeps an answer only when it is stable under a larger domain.

--inds N (default 4) lets a knowledge base name up to N individuals (up to 8; more individuals also
get more role assertions) and --depth D (default 2) lets generated concepts nest up to D deep. The
defaults generate the same knowledge bases as before, so earlier seeds replay.
"""
from __future__ import annotations

import argparse
import collections
import json
import os
import random
import select
import subprocess
import sys
import time
import traceback
from pathlib import Path

HERE = Path(__file__).resolve()
ROOT = HERE.parents[1]
ORACLE_DIR = ROOT.parent / "shared" / "oracle"
TOL = 2e-3

NARY = ["and", "or", "gand", "gor", "land", "lor"]
IMP = ["limp", "kdimp", "gimp", "zimp"]
RESTR = ["some", "all"]
NOM = ["value", "self"]
AGG = ["w", "wsum", "wmax", "wmin", "wsumz"]
THR = ["pthr", "nthr"]
MOD = ["lmod", "tmod"]
ALL_OPS = ["not"] + NARY + IMP + RESTR + NOM + AGG + THR + MOD
GROUPS = {"conn": NARY, "imp": IMP, "restr": RESTR, "nom": NOM, "agg": AGG, "thr": THR,
          "mod": MOD, "weighted": AGG, "ops": ALL_OPS}
AXIOMS = ["gcis", "defs", "disj", "equivs"]
GCI_TYPES = ["L", "G", "KD", "Z", "I"]
LOGICS = {"L": "LUKASIEWICZ", "Z": "ZADEH", "C": "CLASSICAL"}
RESTRICTIONS = {"GE": "AT_LEAST_VALUE", "LE": "AT_MOST_VALUE", "EQ": "EXACT_VALUE"}
# statements on one role (or two) and the knowledge base's call for each
ROLE_PROPS = {"trans": "role_is_transitive", "sym": "role_is_symmetric",
              "func": "role_is_functional", "ifunc": "role_is_inverse_functional",
              "refl": "role_is_reflexive", "simil": "add_similarity_relation",
              "equivrel": "add_equivalence_relation"}
ROLE_PAIRS = {"inv": "add_inverse_roles", "sinv": "add_simple_inverse_roles"}
# key of the neutral form -> statement
ROLE_KEYS = {"transitive": "trans", "symmetric": "sym", "functional": "func", "ifunc": "ifunc",
             "refl": "refl", "similarity": "simil", "equivalence": "equivrel"}


def dumps(x):
    return json.dumps(x, separators=(",", ":"))


# =============================================================== workers (separate processes)
def _protocol_streams():
    """The real stdout becomes the protocol channel; fd 1 is pointed at stderr so that anything
    printed by the module (Python or C++) cannot corrupt the protocol."""
    out_fd = os.dup(1)
    os.dup2(2, 1)
    sys.stdout = os.fdopen(1, "w", buffering=1)
    return os.fdopen(out_fd, "w", buffering=1)


def worker_main(kind, handler=None):
    """Answer requests from stdin with handler.run (by default the module or the checker)."""
    out = _protocol_streams()
    if handler is None:
        handler = ModuleSide() if kind == "module" else OracleSide()
    out.write(dumps({"ready": True}) + "\n")
    for line in sys.stdin:
        if not line.strip():
            continue
        req = json.loads(line)
        try:
            res = handler.run(req)
        except Exception as e:  # noqa: BLE001
            res = {"status": "error", "error": f"{type(e).__name__}: {e}",
                   "trace": traceback.format_exc(limit=6)}
        out.write(dumps(res) + "\n")


class OracleSide:
    def __init__(self):
        if str(ORACLE_DIR) not in sys.path:
            sys.path.insert(0, str(ORACLE_DIR))
        import fuzzy_oracle2

        self.o = fuzzy_oracle2

    def run(self, req):
        kb, logic = req["kb"], req["logic"]
        o = self.o
        if logic == "C" and not o.classical_ok(kb):
            return {"status": "declined", "why": "classical_ok is false"}
        try:
            needs = o.needs_stability_check(kb)
            m = o.needed_anonymous(kb)
        except ValueError as e:
            return {"status": "declined", "why": f"{e}"}
        if m > req.get("max_anon", 8):
            return {"status": "declined", "why": f"needs {m} anonymous elements"}
        try:
            if needs:
                res, m, how = o.stable_answers(kb, logic)
            else:
                res, how = o.answers(kb, logic, m), "exact"
        except ValueError as e:
            return {"status": "declined", "why": f"{e}"}
        return {"status": "ok", "consistent": res["consistent"], "answers": res["answers"],
                "how": how, "m": m}


class ModuleSide:
    def __init__(self):
        last = None
        for attempt in range(4):  # the package may be half-installed for a moment
            try:
                self._import()
                return
            except Exception as e:  # noqa: BLE001
                last = e
                for k in [k for k in sys.modules if k.startswith("quorvant") or k == "queries"]:
                    del sys.modules[k]
                time.sleep(40)
        raise last

    def _import(self):
        sys.path.insert(0, str(ROOT / "examples"))
        import queries
        import quorvant.vellix.knowledge_base as kbm
        from quorvant.vellix.concept.all_some_concept import AllSomeConcept
        from quorvant.vellix.concept.atomic_concept import AtomicConcept
        from quorvant.vellix.concept.has_value_concept import HasValueConcept
        from quorvant.vellix.concept.implies_concept import ImpliesConcept
        from quorvant.vellix.concept.modified.linearly_modified_concept import (
            LinearlyModifiedConcept,
        )
        from quorvant.vellix.concept.modified.triangularly_modified_concept import (
            TriangularlyModifiedConcept,
        )
        from quorvant.vellix.concept.operator_concept import OperatorConcept
        from quorvant.vellix.concept.self_concept import SelfConcept
        from quorvant.vellix.concept.threshold_concept import ThresholdConcept
        from quorvant.vellix.concept.truth_concept import TruthConcept
        from quorvant.vellix.concept.weighted_concept import WeightedConcept
        from quorvant.vellix.concept.weighted_max_concept import WeightedMaxConcept
        from quorvant.vellix.concept.weighted_min_concept import WeightedMinConcept
        from quorvant.vellix.concept.weighted_sum_concept import WeightedSumConcept
        from quorvant.vellix.concept.weighted_sum_zero_concept import WeightedSumZeroConcept
        from quorvant.vellix.degree.degree_numeric import DegreeNumeric
        from quorvant.vellix.exception.inconsistent_ontology_exception import (
            InconsistentOntologyException,
        )
        from quorvant.vellix.milp.solution import Solution
        from quorvant.vellix.modifier.linear_modifier import LinearModifier
        from quorvant.vellix.modifier.triangular_modifier import TriangularModifier
        from quorvant.vellix.concept.concrete.crisp_concrete_concept import CrispConcreteConcept
        from quorvant.vellix.concept.concrete.left_concrete_concept import LeftConcreteConcept
        from quorvant.vellix.concept.concrete.right_concrete_concept import RightConcreteConcept
        from quorvant.vellix.concept.concrete.trapezoidal_concrete_concept import (
            TrapezoidalConcreteConcept,
        )
        from quorvant.vellix.concept.concrete.triangular_concrete_concept import (
            TriangularConcreteConcept,
        )
        from quorvant.vellix.concept.value_concept import ValueConcept
        from quorvant.vellix.feature_function import FeatureFunction
        from quorvant.vellix.util import constants
        from quorvant.vellix.util.config_reader import ConfigReader
        from quorvant.vellix.util.constants import FuzzyLogic, RestrictionType

        self.__dict__.update(locals())
        del self.__dict__["self"]

    # -- translation --------------------------------------------------------------------------
    def concept(self, c, kb):
        OC = self.OperatorConcept
        if isinstance(c, str):
            if c == "TOP":
                return self.TruthConcept.get_top()
            if c == "BOT":
                return self.TruthConcept.get_bottom()
            return self.AtomicConcept(c)
        op, f = c[0], (lambda x: self.concept(x, kb))
        if op == "not":
            return -f(c[1])
        if op in NARY:
            build = {"and": OC.and_, "or": OC.or_, "gand": OC.goedel_and, "gor": OC.goedel_or,
                     "land": OC.lukasiewicz_and, "lor": OC.lukasiewicz_or}[op]
            return build(*[f(x) for x in c[1:]])
        IC = self.ImpliesConcept
        if op in IMP:
            build = {"limp": IC.lukasiewicz_implies, "kdimp": IC.kleene_dienes_implies,
                     "gimp": IC.goedel_implies, "zimp": IC.zadeh_implies}[op]
            return build(f(c[1]), f(c[2]))
        if op == "some":
            return self.AllSomeConcept.some(c[1], f(c[2]))
        if op == "all":
            return self.AllSomeConcept.all(c[1], f(c[2]))
        if op == "value":
            return self.HasValueConcept(c[1], c[2])
        if op == "self":
            return self.SelfConcept(c[1])
        if op == "w":
            return self.WeightedConcept(float(c[1]), f(c[2]))
        if op in ("wsum", "wmax", "wmin", "wsumz"):
            cls = {"wsum": self.WeightedSumConcept, "wmax": self.WeightedMaxConcept,
                   "wmin": self.WeightedMinConcept, "wsumz": self.WeightedSumZeroConcept}[op]
            return cls([float(w) for w in c[1]], [f(x) for x in c[2]])
        if op == "pthr":
            return self.ThresholdConcept.pos_threshold(float(c[1]), f(c[2]))
        if op == "nthr":
            return self.ThresholdConcept.neg_threshold(float(c[1]), f(c[2]))
        if op == "lmod":
            name = f"lin_{c[1]}_{c[2]}"
            mod = self.LinearModifier(name, float(c[1]), float(c[2]))
            if kb is not None and name not in kb.modifiers:
                kb.add_modifier(name, mod)
            return self.LinearlyModifiedConcept(f(c[3]), mod)
        if op == "tmod":
            name = f"tri_{c[1]}_{c[2]}_{c[3]}"
            mod = self.TriangularModifier(name, float(c[1]), float(c[2]), float(c[3]))
            if kb is not None and name not in kb.modifiers:
                kb.add_modifier(name, mod)
            return self.TriangularlyModifiedConcept(f(c[4]), mod)
        if op == "dr":  # ["dr", GE|LE|EQ, value | ["ff", feature, k], feature]
            kind = getattr(self.RestrictionType, RESTRICTIONS.get(c[1], c[1]))
            v = c[2]
            if isinstance(v, list):
                FF = self.FeatureFunction
                v = FF([FF(v[1]), FF(float(v[2]))])
            return kb.add_datatype_restriction(kind, v, c[3])
        if op in ("fsome", "fall"):  # ["fsome", feature, [crisp|left|right|tri|trap, name, ...]]
            kind, name, *pts = c[2]
            cls = {"crisp": self.CrispConcreteConcept, "left": self.LeftConcreteConcept,
                   "right": self.RightConcreteConcept, "tri": self.TriangularConcreteConcept,
                   "trap": self.TrapezoidalConcreteConcept}[kind]
            con = cls(name, 0.0, 100.0, *[float(x) for x in pts])
            some_all = self.AllSomeConcept.some if op == "fsome" else self.AllSomeConcept.all
            return some_all(c[1], con)
        if op in ("vge", "vle", "veq"):  # ["vge", feature, value]
            VC = self.ValueConcept
            return {"vge": VC.at_least_value, "vle": VC.at_most_value,
                    "veq": VC.exact_value}[op](c[1], c[2])
        raise ValueError(f"unknown concept {c!r}")

    def new_kb(self, logic, block="default"):
        self.constants.KNOWLEDGE_BASE_SEMANTICS = None
        kb = self.kbm.KnowledgeBase()
        kb.set_logic(getattr(self.FuzzyLogic, LOGICS[logic]))
        if block == "dynamic":
            kb.set_dynamic_blocking()
        return kb

    def build(self, kbj, logic, block="default"):
        kb = self.new_kb(logic, block)
        for st in to_stmts(kbj):
            self.apply_stmt(kb, st)
        return kb

    def apply_stmt(self, kb, s):
        """State one statement of the form to_stmts writes."""
        d = self.DegreeNumeric.get_degree
        C = lambda x: self.concept(x, kb)  # noqa: E731
        k = s[0]
        if k == "feat":
            if s[2] == "real":
                kb.define_real_concrete_feature(s[1], float(s[3]), float(s[4]))
            elif s[2] == "str":
                kb.define_string_concrete_feature(s[1])
            elif s[2] == "bool":
                kb.define_boolean_concrete_feature(s[1])
            else:
                kb.define_integer_concrete_feature(s[1], s[3], s[4])
        elif k == "ind":
            kb.get_individual(s[1])
        elif k == "def":
            kb.define_concept(s[1], C(s[2]))
        elif k == "gci":
            _, c1, c2, t, n = s
            if t == "L":
                kb.lukasiewicz_implies(C(c1), C(c2), d(n))
            elif t == "G":
                kb.goedel_implies(C(c1), C(c2), d(n))
            elif t == "KD":
                kb.kleene_dienes_implies(C(c1), C(c2), d(n))
            elif t == "Z":
                kb.zadeh_implies(C(c1), C(c2))
            elif t == "I":
                kb.implies(C(c1), C(c2), d(n))
            else:
                raise ValueError(t)
        elif k == "disj":
            _, c1, c2, how = s
            atomic = isinstance(c1, str) and isinstance(c2, str) and "TOP" not in (c1, c2) \
                and "BOT" not in (c1, c2)
            if how == "atomic" and atomic:
                kb.add_atomic_concepts_disjoint([c1, c2])
            elif how == "names" and atomic:
                kb.add_concepts_disjoint(c1, c2)
            elif how == "list":
                kb.add_concepts_disjoint([C(c1), C(c2)])
            else:
                kb.add_concepts_disjoint(C(c1), C(c2))
        elif k == "equiv":
            _, c1, c2, how = s
            if how == "define":
                kb.define_equivalent_concepts(C(c1), C(c2))
            else:
                kb.add_equivalent_concepts([C(c1), C(c2)])
        elif k == "rincl":
            if s[3] is None:
                kb.role_implies(s[1], s[2])
            else:
                kb.role_implies(s[1], s[2], s[3])
        elif k in ROLE_PAIRS:
            getattr(kb, ROLE_PAIRS[k])(s[1], s[2])
        elif k in ROLE_PROPS:
            getattr(kb, ROLE_PROPS[k])(s[1])
        elif k == "dom":
            kb.role_domain(s[1], C(s[2]))
        elif k == "rng":
            kb.role_range(s[1], C(s[2]))
        elif k == "dunion":
            kb.add_disjoint_union_concept(list(s[1]))
        elif k == "ca":
            kb.add_assertion(kb.get_individual(s[1]), C(s[2]), d(s[3]))
        elif k == "ra":
            kb.add_relation(kb.get_individual(s[1]), s[2], kb.get_individual(s[3]), d(s[4]))
        else:
            raise ValueError(k)

    def ask(self, kb, a, c, stateless=False):
        """[least, greatest] degree of a : c, or "inconsistent". stateless: the concept is made
        without the knowledge base, so that asking adds nothing to it (no modifier, feature)."""
        out = []
        for fn in (self.queries.least_degree, self.queries.greatest_degree):
            try:
                v = fn(kb, a, self.concept(c, None if stateless else kb))
            except self.InconsistentOntologyException:
                return "inconsistent"
            if isinstance(v, self.Solution):
                if v.is_consistent_kb():
                    raise AssertionError("consistent Solution returned")
                return "inconsistent"
            out.append(float(v))
        return out

    def run(self, req):
        kbj, logic, opt, qi = req["kb"], req["logic"], req["opt"], req["q"]
        saved = self.ConfigReader.OPTIMIZATIONS
        self.ConfigReader.OPTIMIZATIONS = opt
        try:
            kb = self.build(kbj, logic)
            a, c = kbj["questions"][qi]
            return {"status": "ok", "answer": self.ask(kb, a, c)}
        finally:
            self.ConfigReader.OPTIMIZATIONS = saved
            self.constants.KNOWLEDGE_BASE_SEMANTICS = None


class Worker:
    """A worker process driven over pipes; restarted after a timeout or a crash."""

    def __init__(self, kind, log, script=HERE):
        self.kind, self.log, self.proc, self.buf = kind, log, None, b""
        self.script = script

    def start(self):
        env = os.environ.copy()
        env["PYTHONPATH"] = os.pathsep.join(
            [str(ORACLE_DIR)] + ([env["PYTHONPATH"]] if env.get("PYTHONPATH") else []))
        self.proc = subprocess.Popen(
            [sys.executable, str(self.script), "--worker", self.kind], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=self.log, env=env, cwd=str(ROOT))
        self.buf = b""
        first = self._read(300)
        if not first or not first.get("ready"):
            self.stop()
            raise RuntimeError(f"{self.kind} worker did not start")

    def stop(self):
        if self.proc is not None:
            if self.proc.poll() is None:
                self.proc.kill()  # our own child, by its handle
            self.proc.wait()
            self.proc = None

    def _read(self, timeout):
        end = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while b"\n" not in self.buf:
            left = end - time.monotonic()
            if left <= 0:
                return None
            r, _, _ = select.select([fd], [], [], left)
            if not r:
                return None
            chunk = os.read(fd, 1 << 16)
            if not chunk:
                return {"status": "crash", "error": f"worker exited ({self.proc.poll()})"}
            self.buf += chunk
        line, self.buf = self.buf.split(b"\n", 1)
        return json.loads(line)

    def ask(self, req, timeout):
        if self.proc is None or self.proc.poll() is not None:
            self.stop()
            self.start()
        try:
            self.proc.stdin.write((dumps(req) + "\n").encode())
            self.proc.stdin.flush()
        except BrokenPipeError:
            self.stop()
            return {"status": "crash", "error": "broken pipe"}
        res = self._read(timeout)
        if res is None:
            self.stop()
            return {"status": "timeout", "error": f"no answer in {timeout} s"}
        if res.get("status") == "crash":
            self.stop()
        return res


# =============================================================== the neutral form
def concept_ops(c, out):
    if isinstance(c, str):
        return out
    out.add(c[0])
    op = c[0]
    if op == "not":
        kids = [c[1]]
    elif op in NARY or op in ("gimp", "zimp", "limp", "kdimp"):
        kids = c[1:]
    elif op in ("some", "all", "w", "pthr", "nthr"):
        kids = [c[2]]
    elif op in ("wsum", "wmax", "wmin", "wsumz"):
        kids = c[2]
    elif op == "lmod":
        kids = [c[3]]
    elif op == "tmod":
        kids = [c[4]]
    else:
        kids = []
    for k in kids:
        concept_ops(k, out)
    return out


def kb_concepts(kb):
    return ([c for _, c, _ in kb["cas"]] + [c for _, c in kb.get("defs", [])]
            + [x for g in kb.get("gcis", []) for x in g[:2]]
            + [x for p in kb.get("disj", []) for x in p] + [x for p in kb.get("equivs", []) for x in p])


def features(kb):
    """The constructors and axiom kinds a knowledge base uses (for the summary)."""
    f = set()
    for c in kb_concepts(kb):
        concept_ops(c, f)
    for ax in ("defs", "disj", "equivs"):
        if kb.get(ax):
            f.add(ax)
    for g in kb.get("gcis", []):
        f.add("gci:" + g[2])
    if kb.get("ras"):
        f.add("ras")
    return sorted(f)


def individuals_of(kb):
    names = []
    for a in kb["cas"]:
        if a[0] not in names:
            names.append(a[0])
    for a in kb["ras"]:
        for x in (a[0], a[2]):
            if x not in names:
                names.append(x)
    for q in kb.get("questions", []):
        if q[0] not in names:
            names.append(q[0])
    return names


def to_stmts(kb):
    """The statements of a knowledge base in the neutral form, in the order build states them.
    Keys beyond the checker's: "features" ([name, real|int|str|bool, lo, hi]), "functional",
    "ifunc", "refl", "similarity", "equivalence" (role names), "sinv" (role pairs), "dom" and
    "rng" ([role, concept]) and "dunion" (lists of atomic concept names)."""
    st = [["feat"] + f for f in kb.get("features", [])]
    st += [["ind", n] for n in individuals_of(kb)]
    api = kb.get("api", {})
    st += [["def", n, c] for n, c in kb.get("defs", [])]
    st += [["gci", c1, c2, t, n] for c1, c2, t, n in kb.get("gcis", [])]
    for i, (c1, c2) in enumerate(kb.get("disj", [])):
        st.append(["disj", c1, c2, ((api.get("disj") or [])[i:i + 1] or ["pair"])[0]])
    for i, (c1, c2) in enumerate(kb.get("equivs", [])):
        st.append(["equiv", c1, c2, ((api.get("equivs") or [])[i:i + 1] or ["list"])[0]])
    st += [["rincl", r, s, n] for r, s, n in kb.get("rincl", [])]
    st += [["inv", r, s] for r, s in kb.get("inverses", [])]
    st += [["sinv", r, s] for r, s in kb.get("sinv", [])]
    for key, k in ROLE_KEYS.items():
        st += [[k, r] for r in kb.get(key, [])]
    for k in ("dom", "rng"):
        st += [[k, r, c] for r, c in kb.get(k, [])]
    st += [["dunion", names] for names in kb.get("dunion", [])]
    st += [["ca", a, c, d] for a, c, d in kb["cas"]]
    st += [["ra", a, r, b, d] for a, r, b, d in kb["ras"]]
    return st


# =============================================================== the generator
class Gen:
    def __init__(self, rng, kinds, n_inds=4, depth=2):
        self.rng = rng
        self.n_inds, self.depth = n_inds, depth
        self.role_box = False
        ops, axioms, gtypes, other = set(), set(), set(), []
        for k in kinds:
            if k in GROUPS:
                ops |= set(GROUPS[k])
            elif k in ALL_OPS:
                ops.add(k)
            elif k in AXIOMS:
                axioms.add(k)
            elif k.startswith("gci:") and k[4:] in GCI_TYPES:
                axioms.add("gcis")
                gtypes.add(k[4:])
            elif k in ("atom", "atoms"):
                pass
            elif k == "roles":
                self.role_box = True
            else:
                other.append(k)
        if other:
            raise SystemExit(f"unknown kinds: {other}")
        self.focus = sorted(ops)  # constructors asked for explicitly (empty: all)
        self.ops = self.focus or ALL_OPS
        self.axioms = sorted(axioms) or AXIOMS
        self.gtypes = sorted(gtypes) or GCI_TYPES

    def deg(self):
        r = self.rng
        step = r.choice([0.05, 0.1])
        return round(r.randint(1, int(round(1 / step))) * step, 2)

    def w(self, lo=1, hi=9):
        return round(self.rng.randint(lo, hi) / 10, 1)

    def concept(self, depth, top=False):
        r = self.rng
        if depth <= 0 or (not top and r.random() < 0.35):
            if r.random() < 0.04:
                return r.choice(["TOP", "BOT"])
            a = r.choice(self.atoms)
            return ["not", a] if "not" in self.ops and r.random() < 0.2 else a
        op = r.choice(self.ops)
        sub = lambda: self.concept(depth - 1)  # noqa: E731
        if op == "not":
            return ["not", sub()]
        if op in NARY:
            return [op] + [sub() for _ in range(r.choice([2, 2, 2, 3]))]
        if op in IMP:
            return [op, sub(), sub()]
        if op in RESTR:
            return [op, r.choice(self.roles), sub()]
        if op == "value":
            return ["value", r.choice(self.roles), r.choice(self.inds)]
        if op == "self":
            return ["self", r.choice(self.roles)]
        if op == "w":
            return ["w", self.w(), sub()]
        if op in ("wsum", "wmax", "wmin", "wsumz"):
            n = r.choice([2, 2, 3])
            if op in ("wsum", "wsumz"):
                total = r.randint(n, 10)
                cuts = sorted(r.sample(range(1, total), n - 1))
                ws = [round((b - a) / 10, 1) for a, b in zip([0] + cuts, cuts + [total])]
            else:
                ws = [self.w(1, 10) for _ in range(n)]
            return [op, ws, [sub() for _ in range(n)]]
        if op in THR:
            return [op, self.w(0, 10), sub()]
        if op == "lmod":
            return ["lmod", self.w(1, 9), self.w(0, 10), sub()]
        if op == "tmod":
            a, b, c = sorted(r.sample(range(0, 11), 3))
            return ["tmod", a / 10, b / 10, c / 10, sub()]
        raise AssertionError(op)

    def top_concept(self, depth=2):
        """A concept with a focused constructor at the top (or near it) most of the time."""
        r = self.rng
        deep = max(depth, self.depth)
        if self.focus and r.random() < 0.8:
            return self.concept(r.choice([1, deep, deep]), top=True)
        return self.concept(r.choice([0, 1, 1, deep]))

    def kb(self):
        r = self.rng
        self.atoms = list("ABCDEF")[: r.randint(3, 6)]
        self.roles = ["r", "s"][: r.randint(1, 2)]
        self.inds = list("abcdefgh")[: r.randint(2, self.n_inds)]
        kb = {"cas": [], "ras": [], "questions": []}
        api = {}
        defined = set()
        for _ in range(r.randint(1, 4)):
            ax = r.choice(self.axioms)
            if ax == "gcis":
                t = r.choice(self.gtypes)
                n = 1.0 if t == "Z" else r.choice([1.0, 1.0, self.w(1, 10)])
                c1 = r.choice([r.choice(self.atoms), self.top_concept()])
                c2 = r.choice([r.choice(self.atoms), self.top_concept()])
                kb.setdefault("gcis", []).append([c1, c2, t, n])
            elif ax == "defs":
                free = [a for a in self.atoms if a not in defined]
                if not free:
                    continue
                name = r.choice(free)
                for _ in range(10):
                    c = self.top_concept()
                    if not self._reaches(c, name, kb):
                        break
                else:
                    continue
                defined.add(name)
                kb.setdefault("defs", []).append([name, c])
            elif ax == "disj":
                if r.random() < 0.5:
                    c1, c2 = r.sample(self.atoms, 2)
                    how = r.choice(["atomic", "names", "list", "pair"])
                else:
                    c1 = r.choice([r.choice(self.atoms), self.top_concept()])
                    c2 = self.top_concept()
                    if c1 == c2:
                        continue
                    how = r.choice(["list", "pair"])
                kb.setdefault("disj", []).append([c1, c2])
                api.setdefault("disj", []).append(how)
            elif ax == "equivs":
                if r.random() < 0.6:
                    c1, c2 = r.choice(self.atoms), self.top_concept()
                    if r.random() < 0.3:
                        c1, c2 = c2, c1
                else:
                    c1, c2 = self.top_concept(), self.top_concept()
                if c1 == c2:
                    continue
                kb.setdefault("equivs", []).append([c1, c2])
                api.setdefault("equivs", []).append(r.choice(["list", "list", "define"]))
        for _ in range(r.randint(1, 4)):
            c = r.choice([r.choice(self.atoms), self.top_concept(), self.top_concept()])
            kb["cas"].append([r.choice(self.inds), c, self.deg()])
        extra = max(0, self.n_inds - 4)
        # more individuals get more edges; the default draws stay as they were (seeds replay)
        for _ in range(r.choice([0, 1, 1, 2, 3]) + (r.randint(0, extra) if extra else 0)):
            kb["ras"].append([r.choice(self.inds), r.choice(self.roles), r.choice(self.inds),
                              self.deg()])
        named = [i for i in self.inds if i in individuals_of(kb)] or [self.inds[0]]
        used_atoms = set()
        for c in kb_concepts(kb):
            atoms_of(c, used_atoms)
        used_atoms |= {d[0] for d in kb.get("defs", [])}
        qs = []
        for _ in range(r.randint(2, 5)):
            pick = r.random()
            if pick < 0.55 and used_atoms:
                c = r.choice(sorted(used_atoms))
            elif pick < 0.75 and kb_concepts(kb):
                c = r.choice(kb_concepts(kb))
            else:
                c = self.top_concept()
            q = [r.choice(named), c]
            if q not in qs:
                qs.append(q)
        kb["questions"] = qs
        if api:
            kb["api"] = api
        if self.role_box:
            self.add_role_box(kb)
        return kb

    def add_role_box(self, kb):
        """One role axiom, or one of each, on the roles of the knowledge base and a fresh one."""
        r = self.rng
        roles = sorted({ra[1] for ra in kb["ras"]} | set(self.roles) | {"t"})
        pick = r.choice(["rincl", "inverses", "transitive", "symmetric", "all"])
        if pick in ("rincl", "all"):
            sub, sup = r.sample(roles, 2)
            kb["rincl"] = [[sub, sup, r.choice([None, 0.8])]]
        if pick in ("inverses", "all"):
            kb["inverses"] = [r.sample(roles, 2)]
        if pick in ("transitive", "all"):
            kb["transitive"] = [r.choice(roles)]
        if pick in ("symmetric", "all"):
            kb["symmetric"] = [r.choice(roles)]

    def _reaches(self, c, name, kb, depth=0):
        if depth > 30:
            return True
        s = set()
        atoms_of(c, s)
        defs = dict((n, d) for n, d in kb.get("defs", []))
        return any(a == name or (a in defs and self._reaches(defs[a], name, kb, depth + 1))
                   for a in s)


def atoms_of(c, out):
    if isinstance(c, str):
        if c not in ("TOP", "BOT"):
            out.add(c)
        return out
    op = c[0]
    if op in ("value", "self"):
        return out
    if op in ("some", "all", "w", "pthr", "nthr"):
        return atoms_of(c[2], out)
    if op in ("wsum", "wmax", "wmin", "wsumz"):
        for x in c[2]:
            atoms_of(x, out)
        return out
    if op == "lmod":
        return atoms_of(c[3], out)
    if op == "tmod":
        return atoms_of(c[4], out)
    for x in c[1:]:
        atoms_of(x, out)
    return out


# =============================================================== comparison
def fmt(x):
    if isinstance(x, list):
        return "[" + ", ".join(f"{v:.4f}" for v in x) + "]"
    return str(x)


def close(x, y, tol=TOL):
    """Whether two answers agree: numbers within tol, place by place where both are pairs
    ([least, greatest]); anything else ("inconsistent", "inc", an error) only when equal."""
    if not (isinstance(x, (list, tuple)) and isinstance(y, (list, tuple))):
        return x == y
    return all(
        a == b if isinstance(a, str) or isinstance(b, str) else abs(a - b) <= tol
        for a, b in zip(x, y)
    )


def differs(mod, orc):
    """(kind, differs?) for one question: mod is [least, greatest] or "inconsistent" or an error
    dict; orc is [least, greatest] or "inconsistent"."""
    if isinstance(mod, dict):
        return mod.get("status", "error"), True
    if mod == "inconsistent" or orc == "inconsistent":
        return "inconsistency", mod != orc
    return "value", not close(mod, orc)


def build_stamp():
    """The newest modification time among the installed package's files (a reinstall by
    `make install` changes it); None when the package is not found."""
    try:
        import quorvant.vellix as pkg  # the package's __init__ only, not the extension

        bases = list(pkg.__path__)
    except Exception:  # noqa: BLE001
        return None
    newest = 0.0
    for base in bases:
        for dirpath, _, files in os.walk(base):
            for f in files:
                if f.endswith((".so", ".py")):
                    try:
                        newest = max(newest, os.stat(os.path.join(dirpath, f)).st_mtime)
                    except OSError:
                        pass
    return newest


class Runner:
    def __init__(self, args):
        self.args = args
        self.log = open(args.worker_log, "ab") if args.worker_log else subprocess.DEVNULL
        self.mod = Worker("module", self.log)
        self.orc = Worker("oracle", self.log)
        self.mismatches = []
        self.stats = collections.Counter()
        self.summary = collections.Counter()
        self.kinds_total = collections.Counter()
        self.stamp = build_stamp()

    def check_build(self, tag):
        """Restart the module worker when the package was reinstalled since it started."""
        now = build_stamp()
        if now == self.stamp:
            return
        while True:  # wait until the installation has settled
            time.sleep(10)
            later = build_stamp()
            if later == now:
                break
            now = later
        print(f"# package reinstalled (stamp {now:.0f}) before {tag}: module worker restarted",
              flush=True)
        self.stamp = now
        self.mod.stop()

    def module_answers(self, kb, logic, opt, worker=None):
        worker = worker or self.mod
        out = []
        for qi in range(len(kb["questions"])):
            res = worker.ask({"kb": kb, "logic": logic, "opt": opt, "q": qi}, self.args.timeout)
            if res.get("status") == "ok":
                out.append(res["answer"])
            else:
                out.append({k: res.get(k) for k in ("status", "error", "trace") if res.get(k)})
        return out

    def oracle_answers(self, kb, logic):
        res = self.orc.ask({"kb": kb, "logic": logic, "max_anon": self.args.max_anon},
                           self.args.oracle_timeout)
        if res.get("status") != "ok":
            return None, res
        if not res["consistent"]:
            return ["inconsistent"] * len(kb["questions"]), res
        return res["answers"], res

    def compare(self, kb, tag, logics, opts):
        self.check_build(tag)
        feats = features(kb)
        found = []
        for logic in logics:
            orc, info = self.oracle_answers(kb, logic)
            if orc is None:
                self.stats[(logic, "declined")] += 1
                if info.get("status") in ("timeout", "error", "crash"):
                    self.stats[(logic, "oracle " + info["status"])] += 1
                    if self.args.verbose:
                        print(f"# {tag} {logic} oracle {info.get('status')}: {info.get('error')}")
                continue
            self.stats[(logic, "compared")] += 1
            if orc and orc[0] == "inconsistent":
                self.stats[(logic, "inconsistent")] += 1
            for opt in opts:
                mod = self.module_answers(kb, logic, opt)
                bad_kinds = set()
                for qi, (m, o) in enumerate(zip(mod, orc)):
                    kind, bad = differs(m, o)
                    if not bad:
                        continue
                    rec = {"tag": tag, "build": self.stamp, "logic": logic, "opt": opt, "kind": kind,
                           "question": kb["questions"][qi], "qi": qi, "module": m, "oracle": o,
                           "oracle_how": info.get("how"), "features": feats, "kb": kb}
                    found.append(rec)
                    bad_kinds.add(kind)
                for kind in bad_kinds:
                    self.stats[(logic, opt, "kb mismatch")] += 1
                    for f in feats:
                        self.summary[(logic, opt, kind, f)] += 1
                if bad_kinds:
                    self.stats[(logic, opt, "kbs with mismatch")] += 1
        if found and not self.args.no_fresh:
            fresh = Worker("module", self.log)
            try:
                cache = {}
                for rec in found:
                    k = (rec["logic"], rec["opt"])
                    if k not in cache:
                        cache[k] = self.module_answers(kb, *k, worker=fresh)
                    again = cache[k][rec["qi"]]
                    rec["fresh"] = differs(again, rec["oracle"])[1] and (
                        again == rec["module"] or not isinstance(again, list) or
                        (isinstance(rec["module"], list) and
                         all(abs(a - b) <= TOL for a, b in zip(again, rec["module"]))))
                    if not rec["fresh"]:
                        rec["fresh_module"] = again
            finally:
                fresh.stop()
        for rec in found:
            self.report(rec)
        self.mismatches += found
        return found

    def report(self, rec):
        m = rec["module"]
        if isinstance(m, dict):
            m = f"{m.get('status')}: {m.get('error')}"
        print(f"MISMATCH {rec['tag']} logic={rec['logic']} opt={rec['opt']} kind={rec['kind']} "
              f"fresh={rec.get('fresh', '?')} q={dumps(rec['question'])} "
              f"module={fmt(m)} oracle={fmt(rec['oracle'])} ({rec.get('oracle_how')})")
        print(f"  kb={dumps(rec['kb'])}")
        sys.stdout.flush()

    def close(self):
        self.mod.stop()
        self.orc.stop()

    def print_summary(self, n_kbs, t0):
        print(f"\n== {n_kbs} knowledge bases in {time.monotonic() - t0:.0f} s")
        logics = sorted({k[0] for k in self.stats})
        for lg in logics:
            comp = self.stats[(lg, "compared")]
            dec = self.stats[(lg, "declined")]
            line = [f"logic {lg}: compared {comp} (checker: {self.stats[(lg, 'inconsistent')]} "
                    f"inconsistent), declined by the checker {dec}"]
            for extra in ("oracle timeout", "oracle error", "oracle crash"):
                if self.stats[(lg, extra)]:
                    line.append(f"{extra} {self.stats[(lg, extra)]}")
            for opt in (1, 0):
                kbs = self.stats[(lg, opt, "kbs with mismatch")]
                qs = sum(1 for r in self.mismatches if r["logic"] == lg and r["opt"] == opt)
                line.append(f"opt {opt}: {kbs} KBs / {qs} questions differ")
            print("; ".join(line))
        by = collections.Counter((r["logic"], r["opt"], r["kind"]) for r in self.mismatches)
        if by:
            print("questions by (logic, opt, kind):")
            for k, v in sorted(by.items(), key=str):
                print(f"  {k}: {v}")
        if self.summary:
            print("KBs with a mismatch, by (logic, opt, kind, constructor/axiom used):")
            for k, v in sorted(self.summary.items(), key=lambda kv: (-kv[1], str(kv[0]))):
                print(f"  {k[0]} opt={k[1]} {k[2]:<13} {k[3]:<8} {v}")


# =============================================================== main
def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--start", type=int, default=0, help="first index (with --seed)")
    p.add_argument("--count", type=int, default=20)
    p.add_argument("--logic", default="all", help="L, Z, C, all, or a list such as L,Z")
    p.add_argument("--opt", default="both", help="1, 0 or both")
    p.add_argument("--kinds", default="", help="comma-separated constructors/groups/axioms")
    p.add_argument("--json", help="write every mismatch record to this file")
    p.add_argument("--replay", help="re-run the knowledge bases of a JSON file of records")
    p.add_argument("--kb", help="re-run one knowledge base given as JSON")
    p.add_argument("--timeout", type=float, default=20.0, help="per module question (s)")
    p.add_argument("--oracle-timeout", type=float, default=60.0)
    p.add_argument("--max-anon", type=int, default=8, help="skip KBs needing more elements")
    p.add_argument("--time-budget", type=float, default=0, help="stop after this many seconds")
    p.add_argument("--no-fresh", action="store_true", help="no re-check in a fresh worker")
    p.add_argument("--worker-log", help="append the workers' stderr to this file")
    p.add_argument("--show", action="store_true", help="print every answer (with --kb/--replay)")
    p.add_argument("--dump", action="store_true", help="only print the generated knowledge bases")
    p.add_argument("--inds", type=int, default=4, help="most named individuals per KB")
    p.add_argument("--depth", type=int, default=2, help="deepest nesting of generated concepts")
    p.add_argument("-v", "--verbose", action="store_true")
    p.add_argument("--worker", help=argparse.SUPPRESS)
    args = p.parse_args()
    if args.worker:
        return worker_main(args.worker)
    logics, opts = parse_logics(args.logic), parse_opts(args.opt)
    kinds = [k for k in args.kinds.split(",") if k]
    runner = Runner(args)
    t0 = time.monotonic()
    n = 0
    try:
        if args.kb or args.replay:
            items = []
            if args.kb:
                items.append(("kb", json.loads(args.kb), logics))
            else:
                recs = json.load(open(args.replay))
                recs = recs["mismatches"] if isinstance(recs, dict) else recs
                seen = {}
                for rec in recs:
                    kb = rec.get("kb", rec)
                    k = dumps(kb)
                    seen.setdefault(k, (rec.get("tag", "replay"), kb, []))
                    lg = rec.get("logic")
                    if lg and lg not in seen[k][2] and (args.logic == "all" or lg in logics):
                        seen[k][2].append(lg)
                items = [(t, kb, lgs or logics) for t, kb, lgs in seen.values()]
            for tag, kb, lgs in items:
                n += 1
                runner.compare(kb, tag, lgs, opts)
                if args.show:
                    show(runner, kb, lgs, opts)
        else:
            for i in range(args.start, args.start + args.count):
                if args.time_budget and time.monotonic() - t0 > args.time_budget:
                    print(f"# time budget reached after {n} knowledge bases")
                    break
                rng = random.Random(f"{args.seed}:{i}:{','.join(kinds)}")
                kb = Gen(rng, kinds, args.inds, args.depth).kb()
                tag = f"seed={args.seed} index={i}" + (f" kinds={args.kinds}" if kinds else "")
                if args.dump:
                    print(tag, dumps(kb))
                    continue
                n += 1
                runner.compare(kb, tag, logics, opts)
                if args.verbose and n % 10 == 0:
                    print(f"# {n} KBs, {time.monotonic() - t0:.0f} s", flush=True)
    finally:
        runner.close()
        runner.print_summary(n, t0)
        if args.json:
            with open(args.json, "w") as fh:
                json.dump({"args": vars(args), "mismatches": runner.mismatches}, fh, indent=1)
            print(f"mismatches written to {args.json}")


def parse_logics(text):
    """--logic: L, Z, C, all, or a list such as L,Z."""
    return ["L", "Z", "C"] if text == "all" else text.split(",")


def parse_opts(text):
    """--opt: 1, 0, both, or a list such as 1,0."""
    return [1, 0] if text == "both" else [int(x) for x in text.split(",")]


def show(runner, kb, logics, opts):
    for logic in logics:
        orc, info = runner.oracle_answers(kb, logic)
        print(f"-- logic {logic}: checker {info.get('status')} {info.get('how', '')} "
              f"{info.get('why', '') or info.get('error', '')}")
        mods = {opt: runner.module_answers(kb, logic, opt) for opt in opts}
        for qi, q in enumerate(kb["questions"]):
            row = "  ".join(f"opt{opt}={fmt(mods[opt][qi])}" for opt in opts)
            print(f"   {dumps(q)}: checker={fmt(orc[qi]) if orc else '-'}  {row}")


if __name__ == "__main__":
    sys.exit(main())
