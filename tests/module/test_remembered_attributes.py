"""The module reads the functions and constants of the package's classes and modules once and
keeps them while nothing is rebound; what is rebound afterwards is what the module uses from
then on."""

import functools

from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric


def solve(kbm, concept):
    kb = kbm.KnowledgeBase()
    kb.add_assertion(kb.get_individual("a"), concept, DegreeNumeric.get_degree(0.7))
    kb.solve_abox()


def counted(calls, function):
    @functools.wraps(function)
    def wrapper(*args):
        calls.append(args)
        return function(*args)

    return staticmethod(wrapper)


def test_a_static_method_replaced_after_use_is_called(kbm, monkeypatch):
    # top is tested for a complemented has-value before its own rule is found
    solve(kbm, TruthConcept.get_top())
    calls = []
    monkeypatch.setattr(
        OperatorConcept, "is_not_has_value", counted(calls, OperatorConcept.is_not_has_value)
    )
    solve(kbm, TruthConcept.get_top())
    assert calls


def test_a_rebound_module_constant_is_read_afresh(kb, monkeypatch):
    from quorvant.vellix.util import constants
    from quorvant.vellix.util.constants import FuzzyLogic

    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    assert kb.get_logic() is FuzzyLogic.LUKASIEWICZ
    monkeypatch.setattr(constants, "KNOWLEDGE_BASE_SEMANTICS", FuzzyLogic.ZADEH)
    assert kb.get_logic() is FuzzyLogic.ZADEH
