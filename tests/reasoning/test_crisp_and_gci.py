"""Crisp declarations, and general concept inclusions applied to one individual."""

from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concrete.crisp_concrete_concept import CrispConcreteConcept
from quorvant.vellix.concept.modified.triangularly_modified_concept import (
    TriangularlyModifiedConcept,
)
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.general_concept_inclusion import GeneralConceptInclusion
from quorvant.vellix.modifier.triangular_modifier import TriangularModifier
from quorvant.vellix.util.constants import FuzzyLogic, LogicOperatorType

A, B = AtomicConcept("A"), AtomicConcept("B")


def test_crisp_declarations(kb):
    kb.set_crisp_role("r")
    kb.set_crisp_concept(A)
    assert kb.is_crisp_role("r") and not kb.is_crisp_role("s")
    assert kb.is_crisp_concept("A") and not kb.is_crisp_concept("B")
    assert kb.is_atomic_crisp_concept(A) and not kb.is_atomic_crisp_concept(B)
    kb.set_crisp_concept(OperatorConcept.and_(A, B))
    assert kb.is_atomic_crisp_concept(OperatorConcept.and_(A, B)) is False
    kb.set_logic(FuzzyLogic.CLASSICAL)
    assert kb.is_crisp_role("s") is True and kb.is_crisp_concept("B") is True
    kb.set_dynamic_blocking()
    assert kb.blocking_dynamic is True


def gci(c, d, kind):
    return GeneralConceptInclusion(d, c, DegreeNumeric.get_degree(1.0), kind)


def test_each_inclusion_goes_to_the_rule_of_its_type(kbm):
    applied = []

    class Recording(kbm.KnowledgeBase):
        pass

    for rule in ("lukasiewicz", "goedel", "kleene_dienes", "zadeh"):
        setattr(
            Recording,
            f"solve_{rule}_gci",
            lambda self, ind, g, rule=rule: applied.append((rule, str(ind), g)),
        )
    kb = Recording()
    a = kb.get_individual("a")
    concrete = CrispConcreteConcept("c", 0, 10, 2, 4)
    modified = TriangularlyModifiedConcept(concrete, TriangularModifier("m", 0.1, 0.5, 0.9))
    kb.t_G = [gci(A, B, t) for t in LogicOperatorType] + [gci(modified, B, LogicOperatorType.ZADEH)]
    kb.solve_gci(a)
    assert [(r, i) for r, i, _ in applied] == [
        ("lukasiewicz", "a"),
        ("goedel", "a"),
        ("kleene_dienes", "a"),
        ("zadeh", "a"),
    ]
    assert [g for _, _, g in applied] == kb.t_G[:4]
