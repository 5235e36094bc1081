"""A small knowledge base asked a few instance questions under each of the three logics.

Each cell shows the least and the greatest degree to which the individual belongs to the
concept, as "least .. greatest".
"""

from queries import greatest_degree, least_degree
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.knowledge_base import KnowledgeBase
from quorvant.vellix.milp.solution import Solution
from quorvant.vellix.util.constants import FuzzyLogic

TALL, YOUNG, KIND, CAT = (AtomicConcept(n) for n in ("Tall", "Young", "Kind", "Cat"))

FACTS = [
    ("ann", TALL, 0.8),
    ("ann", YOUNG, 0.6),
    ("ann", AllSomeConcept.all("friendOf", KIND), 0.9),
    ("ann", AllSomeConcept.some("owns", CAT), 0.7),
]
EDGES = [("ann", "friendOf", "bob", 0.7)]

QUESTIONS = [
    ("ann", OperatorConcept.and_(TALL, YOUNG)),
    ("ann", OperatorConcept.or_(TALL, YOUNG)),
    ("ann", -YOUNG),
    ("bob", KIND),
    ("ann", AllSomeConcept.some("owns", CAT)),
]

LOGICS = [FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH, FuzzyLogic.CLASSICAL]


def build(logic: FuzzyLogic) -> KnowledgeBase:
    kb = KnowledgeBase()
    kb.set_logic(logic)
    for name, concept, degree in FACTS:
        kb.add_assertion(kb.get_individual(name), concept, DegreeNumeric.get_degree(degree))
    for subject, role, filler, degree in EDGES:
        kb.add_relation(
            kb.get_individual(subject),
            role,
            kb.get_individual(filler),
            DegreeNumeric.get_degree(degree),
        )
    return kb


def shown(degree: float | Solution) -> str:
    if isinstance(degree, Solution):
        return "inconsistent"
    return f"{round(degree, 6) + 0.0:.2f}"


def main() -> None:
    print("Knowledge base:")
    for name, concept, degree in FACTS:
        print(f"  {name} : {concept} >= {degree}")
    for subject, role, filler, degree in EDGES:
        print(f"  ({subject}, {filler}) : {role} >= {degree}")
    print()
    header = f"{'question':34}" + "".join(f"{logic.name.lower():>16}" for logic in LOGICS)
    print(header)
    print("-" * len(header))
    for name, concept in QUESTIONS:
        cells = []
        for logic in LOGICS:
            kb = build(logic)
            low = shown(least_degree(kb, name, concept))
            high = shown(greatest_degree(kb, name, concept))
            cells.append(low if low == high else f"{low} .. {high}")
        print(f"{name + ' : ' + str(concept):34}" + "".join(f"{c:>16}" for c in cells))


if __name__ == "__main__":
    main()
