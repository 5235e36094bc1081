"""The module reads the functions and constants of the package's classes and modules once and
keeps them while nothing is rebound; what is rebound afterwards is what the module uses from
then on."""

import functools

import pytest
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


def test_the_complement_tests_see_their_module_and_code_replaced(kbm, monkeypatch):
    from quorvant.vellix.concept import operator_concept

    solve(kbm, TruthConcept.get_top())
    calls = []
    helper = operator_concept._is_complement_of
    monkeypatch.setattr(
        operator_concept, "_is_complement_of", lambda c, kind: calls.append(kind) or helper(c, kind)
    )
    solve(kbm, TruthConcept.get_top())
    assert calls
    monkeypatch.undo()

    def replaced(c):
        raise LookupError("the test's new code ran")

    monkeypatch.setattr(OperatorConcept.is_not_has_value, "__code__", replaced.__code__)
    with pytest.raises(LookupError, match="new code"):
        solve(kbm, TruthConcept.get_top())
