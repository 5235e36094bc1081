"""Reflexive roles: a loop of degree 1.0 on every individual, through add_relation."""

import pytest


@pytest.fixture
def recording(kbm):
    loops = []

    class Recording(kbm.KnowledgeBase):
        def add_relation(self, ind_A, role, ind_B, degree):
            assert ind_A is ind_B and degree.get_numerical_value() == 1.0
            loops.append((str(ind_A), role, degree))

    return Recording(), loops


def test_every_individual_gets_a_loop_per_reflexive_role(recording):
    kb, loops = recording
    kb.solve_reflexive_roles()
    assert loops == []
    for name in "abc":
        kb.get_individual(name)
    kb.reflexive_roles = ["r", "s"]  # a list: the order of the walk is visible
    kb.solve_reflexive_roles()
    assert [(n, r) for n, r, _ in loops] == [
        ("a", "r"),
        ("b", "r"),
        ("c", "r"),
        ("a", "s"),
        ("b", "s"),
        ("c", "s"),
    ]
    assert len({id(degree) for _, _, degree in loops}) == 6  # one degree object per loop


def test_one_individual(kbm, recording):
    kb, loops = recording
    kb.reflexive_roles = ["r", "s"]
    outsider = kbm.Individual("z")  # need not be registered
    kb.solve_reflexive_roles(outsider)
    kb.solve_reflexive_role("r")  # no individuals registered yet
    assert [(n, r) for n, r, _ in loops] == [("z", "r"), ("z", "s")]
