"""Two published ontologies, reduced to what the knowledge base expresses: what questions cost.

The pizza tutorial ontology (TBox only) and the W3C OWL Guide's wine and food ontology (TBox and
ABox), as JSON files of statements (each file's "form" says how an entry is stated). Classical
logic, optimisations on. Questions, each on a fresh knowledge base holding the whole TBox:
- every named class's satisfiability: a fresh individual x : C >= 1;
- a handful of subsumptions by refutation: x : C and not D;
- on wine, the whole ontology's consistency with its ABox, and a few instance questions by
  refutation (a : not C with the ABox).

Per question it records the answer (consistent or not), the individuals the expansion created,
the program's variables and rows after the expansion, the general inclusions left for every
individual (t_G) and the seconds. A question is cut off after --timeout seconds; one that runs
into ConfigReader.MAX_INDIVIDUALS is counted as such. Any change to absorption, expansion,
merging or blocking is measured with it before and after.

Run as ``python bench/real_ontologies.py`` (``make bench``); the files are looked for in
../shared/data beside the checkout, or in --data. ``--json file`` stores the rows.
"""

from __future__ import annotations

import argparse
import json
import signal
import statistics
import sys
import time
from pathlib import Path

from ontology import consistency  # bench/ontology.py, beside this script
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.exception.reasoning_error import ReasoningError
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.knowledge_base import KnowledgeBase
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import FuzzyLogic

ONE = DegreeNumeric.get_degree(1.0)
DEFAULT_DATA = Path(__file__).resolve().parents[2] / "shared" / "data"

SUBSUMPTIONS = {
    "pizza": [
        ("American", "NamedPizza"),
        ("American", "MeatyPizza"),
        ("Margherita", "VegetarianPizza"),
        ("Napoletana", "Pizza"),
        ("SpicyPizza", "SpicyPizzaEquivalent"),
        ("VegetarianPizzaEquivalent1", "VegetarianPizzaEquivalent2"),
    ],
    "wine": [
        ("Burgundy", "TableWine"),
        ("Margaux", "Bordeaux"),
        ("WhiteBurgundy", "WhiteWine"),
        ("DryWhiteWine", "DryWine"),
        ("RedMeatCourse", "MealCourse"),
        ("Meursault", "Burgundy"),
    ],
}
INSTANCES = {"wine": [("BeefCurry", "RedMeat"), ("Chicken", "Fowl"), ("Oysters", "Seafood")]}


def concept(form):
    """The concept a JSON form stands for."""
    if isinstance(form, str):
        if form == "TOP":
            return TruthConcept.get_top()
        if form == "BOT":
            return TruthConcept.get_bottom()
        return AtomicConcept(form)
    head, *rest = form
    if head == "not":
        return -concept(rest[0])
    if head == "and":
        return OperatorConcept.and_(*[concept(c) for c in rest])
    if head == "or":
        return OperatorConcept.or_(*[concept(c) for c in rest])
    if head == "some":
        return AllSomeConcept.some(rest[0], concept(rest[1]))
    if head == "all":
        return AllSomeConcept.all(rest[0], concept(rest[1]))
    if head == "value":
        return HasValueConcept(rest[0], rest[1])
    raise ValueError(f"unknown concept form {form!r}")


def state(kb: KnowledgeBase, entry) -> None:
    """One statement of a file, as its "form" says."""
    kind, *args = entry
    if kind == "sub":
        kb.implies(concept(args[0]), concept(args[1]), ONE)
    elif kind == "eq":
        kb.add_equivalent_concepts([concept(c) for c in args])
    elif kind == "disj":
        kb.add_concepts_disjoint([concept(c) for c in args])
    elif kind == "domain":
        kb.role_domain(args[0], concept(args[1]))
    elif kind == "range":
        kb.role_range(args[0], concept(args[1]))
    elif kind == "func":
        kb.role_is_functional(args[0])
    elif kind == "trans":
        kb.role_is_transitive(args[0])
    elif kind == "sym":
        kb.role_is_symmetric(args[0])
    elif kind == "inv":
        kb.add_inverse_roles(args[0], args[1])
    elif kind == "rsub":
        kb.role_implies(args[0], args[1])
    elif kind == "ca":
        kb.add_assertion(kb.get_individual(args[0]), concept(args[1]), ONE)
    elif kind == "ra":
        kb.add_relation(kb.get_individual(args[0]), args[1], kb.get_individual(args[2]), ONE)
    else:
        raise ValueError(f"unknown statement {kind!r}")


def named_classes(data: dict) -> list[str]:
    names: dict[str, None] = {}

    def walk(form) -> None:
        if isinstance(form, str):
            if form not in ("TOP", "BOT"):
                names[form] = None
        elif form[0] in ("some", "all"):
            walk(form[2])
        elif form[0] != "value":
            for c in form[1:]:
                walk(c)

    for entry in data["tbox"]:
        if entry[0] in ("sub", "eq", "disj"):
            for form in entry[1:]:
                walk(form)
        elif entry[0] in ("domain", "range"):
            walk(entry[2])
    return list(names)


def questions(name: str, data: dict) -> list[tuple[str, bool, list]]:
    """(label, with the ABox, assertions as (individual, form))."""
    rows = [(f"sat {c}", False, [("x", c)]) for c in named_classes(data)]
    rows += [
        (f"{c} isA {d}", False, [("x", ["and", c, ["not", d]])])
        for c, d in SUBSUMPTIONS.get(name, [])
    ]
    if "abox" in data:
        rows.append(("consistency with the ABox", True, []))
        rows += [(f"{a} : {c}", True, [(a, ["not", c])]) for a, c in INSTANCES.get(name, [])]
    return rows


class Timeout(Exception):
    pass


def on_alarm(signum, frame):
    raise Timeout


def ask(data: dict, abox: bool, assertions: list, timeout: float) -> dict:
    start = time.perf_counter()
    kb = KnowledgeBase()
    kb.set_logic(FuzzyLogic.CLASSICAL)
    for entry in data["tbox"]:
        state(kb, entry)
    if abox:
        for entry in data["abox"]:
            state(kb, entry)
    for individual, form in assertions:
        kb.add_assertion(kb.get_individual(individual), concept(form), ONE)
    outcome = ""
    consistent = None
    signal.setitimer(signal.ITIMER_REAL, timeout)
    try:
        consistent = consistency(kb)
    except Timeout:
        outcome = "timeout"
    except ReasoningError:  # the limit of created individuals
        outcome = "limit"
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
    seconds = time.perf_counter() - start
    created = sum(isinstance(i, CreatedIndividual) for i in kb.individuals.values())
    if created >= ConfigReader.MAX_INDIVIDUALS and not outcome:
        outcome = "limit"
    return {
        "consistent": consistent,
        "outcome": outcome or "answered",
        "created": created,
        "variables": len(kb.milp.variables),
        "rows": len(kb.milp.constraints),
        "t_G": len(kb.t_G),
        "seconds": seconds,
    }


def summary(name: str, rows: list[dict]) -> None:
    seconds = [r["seconds"] for r in rows]
    created = [r["created"] for r in rows]
    variables = [r["variables"] for r in rows]
    unanswered = [r for r in rows if r["outcome"] != "answered"]
    print(
        f"{name}: {len(rows)} questions, t_G of {max(r['t_G'] for r in rows)},"
        f" {len(unanswered)} unanswered, {sum(r['consistent'] is False for r in rows)} inconsistent"
    )
    print(
        f"  seconds: median {statistics.median(seconds):.3f}, max {max(seconds):.3f},"
        f" total {sum(seconds):.1f}"
    )
    print(
        f"  created: median {statistics.median(created)}, max {max(created)}, total {sum(created)}"
    )
    print(f"  variables: median {statistics.median(variables)}, max {max(variables)}")
    for r in sorted(rows, key=lambda r: -r["created"])[:5]:
        print(
            f"    {r['question']}: {r['created']} created, {r['variables']} variables,"
            f" {r['rows']} rows, {r['seconds']:.3f} s ({r['outcome']})"
        )
    for r in unanswered[:10]:
        print(f"    unanswered: {r['question']} ({r['outcome']})")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", type=Path, default=DEFAULT_DATA)
    parser.add_argument("--ontology", choices=["pizza", "wine", "both"], default="both")
    parser.add_argument("--timeout", type=float, default=60.0, help="seconds per question")
    parser.add_argument("--only", help="ask only the questions whose label holds this text")
    parser.add_argument("--json", type=Path, help="store the rows in this file")
    args = parser.parse_args()
    files = {"pizza": "pizza-tbox.json", "wine": "wine.json"}
    chosen = list(files) if args.ontology == "both" else [args.ontology]
    if not all((args.data / files[name]).exists() for name in chosen):
        print(f"no ontologies in {args.data}: nothing measured")
        return
    sys.setrecursionlimit(10_000)
    signal.signal(signal.SIGALRM, on_alarm)
    rows = []
    for name in chosen:
        data = json.loads((args.data / files[name]).read_text())
        mine = []
        for label, abox, assertions in questions(name, data):
            if args.only and args.only not in label:
                continue
            mine.append(
                {"ontology": name, "question": label} | ask(data, abox, assertions, args.timeout)
            )
        if mine:
            summary(name, mine)
        rows += mine
    if args.json:
        args.json.write_text(json.dumps(rows, indent=1))


if __name__ == "__main__":
    main()
