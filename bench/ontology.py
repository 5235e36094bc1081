"""A generated ontology shaped like a tutorial OWL ontology: what one classical question costs.

About 100 classes in a tree whose siblings are declared disjoint; 20 named subclasses of P, each
with 3 to 6 existential restrictions over pairwise disjoint leaf toppings and one closing
universal restriction; P isA some b.B with b functional; r under a transitive role with an
inverse; has-value restrictions to 5 named individuals; 4 defined classes. The whole TBox is
built twice: with n-ary conjunctions and disjunctions, and with the same written as nested
binary ones.

Per question (satisfiability of every class: a fresh individual x : C; a few subsumptions by
refutation: x : C and not D) it records the answer, the created individuals and the time. The
table gives, per form, the questions, the total time, the slowest question, and the created
individuals against the existential restrictions that reach a class through its told
subsumers (the goal: at most twice as many).

A second family holds definitions on the absorption path: n definitions ``P_i = A and some
r_i.TOP`` with ``range(r_i) = A``, one disjointness of B and ``some s.C`` (which alone sends the
TBox down the absorption path), and an ABox of 30 individuals of A linked through the r_i. Its
questions ask the satisfiability of each P_i on a fresh individual and the least degree of each
ABox individual in P_0; the table gives the created individuals and the time per question.

Run as ``python bench/ontology.py`` (``make bench``); ``--json file`` stores the rows.
"""

from __future__ import annotations

import argparse
import json
import random
import sys
import time
from functools import reduce
from pathlib import Path

from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.exception.inconsistent_ontology_exception import (
    InconsistentOntologyException,
)
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.knowledge_base import KnowledgeBase
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.util.constants import FuzzyLogic

ONE = DegreeNumeric.get_degree(1.0)
some, all_ = AllSomeConcept.some, AllSomeConcept.all


def conjunction(operands, nested):
    if nested:
        return reduce(lambda x, y: OperatorConcept.and_(x, y), operands)
    return OperatorConcept.and_(*operands)


def disjunction(operands, nested):
    if nested:
        return reduce(lambda x, y: OperatorConcept.or_(x, y), operands)
    return OperatorConcept.or_(*operands)


class Ontology:
    """The axioms as plain data, replayed into a fresh knowledge base per question."""

    def __init__(self, seed: int = 7) -> None:
        rng = random.Random(seed)
        self.parents: dict[str, str] = {}  # class -> told parent
        self.siblings: list[list[str]] = []  # groups declared pairwise disjoint
        self.existentials: dict[str, list[tuple[str, str]]] = {}  # class -> (role, filler)
        self.closures: dict[str, list[str]] = {}  # class -> fillers of its closing universal
        self.values: dict[str, tuple[str, str]] = {}  # class -> (role, individual)
        self.definitions: dict[str, tuple[list[str], list[str], list[str]]] = {}

        def group(parent: str, names: list[str]) -> None:
            for name in names:
                self.parents[name] = parent
            self.siblings.append(names)

        group("Thing", ["Food", "Base", "Topping", "Country"])
        group("Food", ["P", "Dish"])
        group("Base", ["ThinBase", "DeepBase", "StuffedBase"])
        kinds = ["Cheese", "Meat", "Fish", "Veg", "Sauce", "Herb", "Nut", "Fruit"]
        group("Topping", [f"{k}T" for k in kinds])
        self.leaves: dict[str, list[str]] = {}
        for k in kinds:
            leaves = [f"{k}{i}" for i in range(6)]
            group(f"{k}T", leaves)
            self.leaves[k] = leaves
        group("Dish", ["Soup", "Salad", "Stew"])
        pizzas = [f"Pz{j}" for j in range(20)]
        group("P", pizzas)
        all_leaves = [leaf for leaves in self.leaves.values() for leaf in leaves]
        self.countries = [f"c{i}" for i in range(5)]
        self.existentials["P"] = [("b", "Base")]
        for j, pizza in enumerate(pizzas):
            fillers = rng.sample(all_leaves, rng.randint(3, 6))
            self.existentials[pizza] = [("r", t) for t in fillers]
            self.closures[pizza] = fillers
            self.values[pizza] = ("origin", self.countries[j % 5])
        for dish in ("Soup", "Salad", "Stew"):
            self.existentials[dish] = [("t", rng.choice(all_leaves))]
        # V = P and not (some r Meat) and not (some r Fish), and three more of that shape
        self.definitions["Vegetarian"] = (["P"], [], ["MeatT", "FishT"])
        self.definitions["Cheesy"] = (["P"], ["CheeseT"], [])
        self.definitions["Meaty"] = (["P"], ["MeatT"], ["FishT"])
        self.definitions["Nutty"] = (["P"], ["NutT", "FruitT"], ["CheeseT"])

    def classes(self) -> list[str]:
        return list(self.parents) + list(self.definitions)

    def told_subsumers(self, name: str) -> list[str]:
        chain = []
        while name in self.parents:
            chain.append(name)
            name = self.parents[name]
        return chain

    def reaching_existentials(self, name: str) -> int:
        if name in self.definitions:
            told = [c for p in self.definitions[name][0] for c in self.told_subsumers(p)]
            return sum(len(self.existentials.get(c, [])) for c in told) + len(
                self.definitions[name][1]
            )
        return sum(len(self.existentials.get(c, [])) for c in self.told_subsumers(name))

    def fill(self, kb: KnowledgeBase, nested: bool) -> None:
        atom = AtomicConcept
        kb.set_logic(FuzzyLogic.CLASSICAL)
        for child, parent in self.parents.items():
            if parent != "Thing":
                kb.lukasiewicz_implies(atom(child), atom(parent), ONE)
        for names in self.siblings:
            kb.add_concepts_disjoint([atom(n) for n in names])
        for name, pairs in self.existentials.items():
            for role, filler in pairs:
                kb.lukasiewicz_implies(atom(name), some(role, atom(filler)), ONE)
        for name, fillers in self.closures.items():
            closing = disjunction([atom(f) for f in fillers], nested)
            kb.lukasiewicz_implies(atom(name), all_("r", closing), ONE)
        for name, (role, value) in self.values.items():
            kb.lukasiewicz_implies(atom(name), HasValueConcept(role, value), ONE)
        for name, (positive, present, absent) in self.definitions.items():
            operands = [atom(p) for p in positive]
            operands += [some("r", atom(t)) for t in present]
            operands += [-some("r", atom(t)) for t in absent]
            kb.define_concept(name, conjunction(operands, nested))
        kb.role_implies("r", "t")
        kb.role_is_transitive("t")
        kb.add_inverse_roles("t", "ti")
        kb.role_is_functional("b")


class Definitions:
    """n definitions P_i = A and some r_i.TOP, their ranges, one complex disjointness and an
    ABox of `individuals` individuals of A in an r_i ring."""

    def __init__(self, n: int, individuals: int = 30) -> None:
        self.n = n
        self.individuals = individuals

    def fill(self, kb: KnowledgeBase, nested: bool) -> None:
        atom = AtomicConcept
        kb.set_logic(FuzzyLogic.CLASSICAL)
        for i in range(self.n):
            defining = conjunction([atom("A"), some(f"r{i}", TruthConcept.get_top())], nested)
            kb.add_equivalent_concepts([atom(f"P{i}"), defining])
            kb.role_range(f"r{i}", atom("A"))
        kb.add_concepts_disjoint([atom("B"), some("s", atom("C"))])
        names = [f"a{j}" for j in range(self.individuals)]
        for j, name in enumerate(names):
            kb.add_assertion(kb.get_individual(name), atom("A"), ONE)
            following = kb.get_individual(names[(j + 1) % len(names)])
            kb.add_relation(kb.get_individual(name), f"r{j % self.n}", following, ONE)


def definition_questions(onto: Definitions) -> list[tuple[str, str, object]]:
    """(label, individual, concept): P_i on a fresh x, and P_0 of each ABox individual."""
    atom = AtomicConcept
    rows = [(f"x : P{i}", "x", atom(f"P{i}")) for i in range(onto.n)]
    rows += [(f"a{j} : P0", f"a{j}", -atom("P0")) for j in range(onto.individuals)]
    return rows


def run_definitions(sizes: list[int]) -> list[dict]:
    rows = []
    for n in sizes:
        onto = Definitions(n)
        for label, individual, concept in definition_questions(onto):
            rows.append(
                {"family": f"definitions n={n}", "question": label}
                | ask(onto, False, concept, individual)
            )
    return rows


def definitions_summary(rows: list[dict]) -> None:
    print(
        f"{'family':>18} {'questions':>9} {'total s':>8} {'max s':>7} {'created':>8}"
        f" {'max created':>11}"
    )
    for family in dict.fromkeys(r["family"] for r in rows):
        mine = [r for r in rows if r["family"] == family]
        print(
            f"{family:>18} {len(mine):>9} {sum(r['seconds'] for r in mine):>8.2f}"
            f" {max(r['seconds'] for r in mine):>7.3f} {sum(r['created'] for r in mine):>8}"
            f" {max(r['created'] for r in mine):>11}"
        )


def consistency(kb: KnowledgeBase) -> bool:
    """Whether the knowledge base is consistent, once prepared and expanded."""
    try:
        kb.solve_kb()
        kb.solve_abox()
        return kb.optimize(Expression(0.0)).is_consistent_kb()
    except InconsistentOntologyException:
        return False


def ask(onto: Ontology | Definitions, nested: bool, concept, individual: str = "x") -> dict:
    """individual : concept to degree 1: consistent or not, created individuals, seconds."""
    start = time.perf_counter()
    kb = KnowledgeBase()
    onto.fill(kb, nested)
    kb.add_assertion(kb.get_individual(individual), concept, ONE)
    consistent = consistency(kb)
    created = sum(isinstance(i, CreatedIndividual) for i in kb.individuals.values())
    return {"consistent": consistent, "created": created, "seconds": time.perf_counter() - start}


def questions(onto: Ontology) -> list[tuple[str, object, int]]:
    """(label, concept, existential restrictions reaching it) for every question."""
    atom = AtomicConcept
    rows = [(c, atom(c), onto.reaching_existentials(c)) for c in onto.classes()]
    for sub, sup in [("Pz0", "P"), ("Vegetarian", "P"), ("Pz1", "Base"), ("Cheese0", "Topping")]:
        concept = OperatorConcept.and_(atom(sub), -atom(sup))
        rows.append((f"{sub} isA {sup}", concept, onto.reaching_existentials(sub)))
    return rows


def run(forms: list[bool]) -> list[dict]:
    onto = Ontology()
    rows = []
    for nested in forms:
        for label, concept, reaching in questions(onto):
            answer = ask(onto, nested, concept)
            rows.append(
                {"form": "nested" if nested else "n-ary", "question": label, "reaching": reaching}
                | answer
            )
    return rows


def summary(rows: list[dict]) -> None:
    print(
        f"{'form':>7} {'questions':>9} {'total s':>8} {'max s':>7} {'max created':>11}"
        f" {'over 2x':>7} {'unsat':>5}"
    )
    for form in ("n-ary", "nested"):
        mine = [r for r in rows if r["form"] == form]
        if not mine:
            continue
        over = [r for r in mine if r["created"] > 2 * max(r["reaching"], 1)]
        print(
            f"{form:>7} {len(mine):>9} {sum(r['seconds'] for r in mine):>8.2f}"
            f" {max(r['seconds'] for r in mine):>7.3f} {max(r['created'] for r in mine):>11}"
            f" {len(over):>7} {sum(not r['consistent'] for r in mine):>5}"
        )
        for r in sorted(mine, key=lambda r: -r["created"])[:3]:
            print(
                f"{'':>7} {r['question']:>20}: {r['created']} created,"
                f" {r['reaching']} existentials reach it, {r['seconds']:.3f} s"
            )


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--form", choices=["n-ary", "nested", "both"], default="both")
    parser.add_argument("--family", choices=["pizza", "definitions", "both"], default="both")
    parser.add_argument("--json", type=Path, help="store the rows in this file")
    args = parser.parse_args()
    forms = {"n-ary": [False], "nested": [True], "both": [False, True]}[args.form]
    sys.setrecursionlimit(10_000)
    rows = []
    if args.family in ("pizza", "both"):
        rows += run(forms)
        summary(rows)
    if args.family in ("definitions", "both"):
        defined = run_definitions([1, 3, 10])
        definitions_summary(defined)
        rows += defined
    if args.json:
        args.json.write_text(json.dumps(rows, indent=1))


if __name__ == "__main__":
    main()
