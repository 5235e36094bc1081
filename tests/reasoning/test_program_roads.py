"""The module fills the package's own MILP helper directly, without the helper's methods and the
term and expression objects they read. The program must be the one the helper's own methods
build: a helper of a subclass (which the module always leaves to its methods) receives the same
variables, in the same order with the same numbers and types, and the same rows."""

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.milp_helper import MILPHelper
from quorvant.vellix.util.constants import FuzzyLogic

A, B, C, D = (AtomicConcept(n) for n in "ABCD")
some, all_ = AllSomeConcept.some, AllSomeConcept.all


class ByMethods(MILPHelper):
    """The helper's own behaviour, reached only through its methods."""


def d(value):
    return DegreeNumeric.get_degree(value)


def chain(kb):
    kb.set_logic(FuzzyLogic.CLASSICAL)
    kb.implies(A, all_("r", A), d(1.0))
    kb.implies(A, B, d(1.0))
    kb.implies(some("r", B), C, d(1.0))
    ind = [kb.get_individual(f"i{k}") for k in range(4)]
    for k in range(3):
        kb.add_relation(ind[k], "r", ind[k + 1], d(1.0))
    kb.add_assertion(ind[0], A, d(1.0))


def lukasiewicz_ring(kb):
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.lukasiewicz_implies(A, some("r", B), d(0.9))
    kb.lukasiewicz_implies(B, all_("r", C), d(1.0))
    kb.lukasiewicz_implies(OperatorConcept.and_(B, C), OperatorConcept.or_(A, D), d(0.8))
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.add_assertion(a, A, d(0.7))
    kb.add_assertion(b, OperatorConcept.or_(B, -C), d(0.6))
    kb.add_relation(a, "r", b, d(0.5))


def zadeh_connectives(kb):
    kb.set_logic(FuzzyLogic.ZADEH)
    kb.goedel_implies(A, OperatorConcept.or_(B, C, D), d(0.8))
    kb.kleene_dienes_implies(B, some("r", C), d(0.7))
    kb.zadeh_implies(OperatorConcept.and_(C, D), A)
    a = kb.get_individual("a")
    kb.add_assertion(a, A, d(0.9))
    kb.add_assertion(a, OperatorConcept.and_(-B, all_("r", D)), d(0.4))
    kb.add_relation(a, "r", kb.get_individual("b"), d(0.6))


def program(kbm, helper_class, fill):
    kb = kbm.KnowledgeBase()
    kb.milp = helper_class()
    fill(kb)
    kb.solve_kb()
    kb.solve_abox()
    m = kb.milp
    variables = [(name, v.number, str(v.type)) for name, v in m.variables.items()]
    return variables, [str(row) for row in m.constraints]


@pytest.mark.parametrize("fill", [chain, lukasiewicz_ring, zadeh_connectives])
def test_direct_filling_builds_the_helpers_own_program(kbm, fill):
    direct = program(kbm, MILPHelper, fill)
    by_methods = program(kbm, ByMethods, fill)
    assert direct == by_methods
    assert len(direct[1]) > 10  # the case reaches the encoders
