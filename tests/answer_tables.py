"""What the tables of hand-derived answers share: degrees, facts, and one row per knowledge base,
question, logic and optimisation setting, asked of a fresh knowledge base."""

import pytest
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.util.config_reader import ConfigReader


def d(value):
    return DegreeNumeric.get_degree(value)


def facts(kb, *assertions, relations=()):
    for name, concept, degree in assertions:
        kb.add_assertion(kb.get_individual(name), concept, d(degree))
    for subject, role, obj, degree in relations:
        kb.add_relation(kb.get_individual(subject), role, kb.get_individual(obj), d(degree))


def rows(table):
    """(fill, question, {logic: expected}) entries as parameters, with optimisations on and off."""
    return [
        pytest.param(
            fill,
            question,
            logic,
            expected,
            optimizations,
            id=f"{fill.__name__}-"
            f"{question[0]}-{question[1]}-{logic.name}-{'on' if optimizations else 'off'}",
        )
        for fill, question, expectations in table
        for logic, expected in expectations.items()
        for optimizations in (1, 0)
    ]


def asked(kbm, answer, monkeypatch, fill, question, logic, optimizations):
    """The answer to the question once `fill` has filled a fresh knowledge base of the logic."""
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    return answer(kb, question, fill)


# (optimisations, anywhere blocking): the preparation's choice with the anywhere switches on and
# off; with optimisations off, pairwise blocking along the ancestors
BLOCKING_SETTINGS = {"anywhere": (1, True), "ancestors": (1, False), "off": (0, True)}


def consistency(kb):
    """ "consistent" or "inconsistent": whether the knowledge base's program has a model."""
    from quorvant.vellix.milp.solution import Solution

    kb.solve_kb()
    kb.solve_abox()
    solution = kb.optimize(None)
    assert isinstance(solution, Solution)
    return "consistent" if solution.is_consistent_kb() else "inconsistent"


def answered_under(kbm, answer, monkeypatch, logic, setting, fill):
    """What `fill` asks of a fresh knowledge base of the logic under one of BLOCKING_SETTINGS:
    its consistency where it returns ("consistent",), else the answer to its question."""
    optimizations, anywhere = BLOCKING_SETTINGS[setting]
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    monkeypatch.setattr(ConfigReader, "ANYWHERE_SIMPLE_BLOCKING", anywhere)
    monkeypatch.setattr(ConfigReader, "ANYWHERE_DOUBLE_BLOCKING", anywhere)
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    question = fill(kb)
    return consistency(kb) if question == ("consistent",) else answer(kb, question)
