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
