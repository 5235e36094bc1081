import pytest


@pytest.fixture
def solved(kbm, monkeypatch):
    """The universal rules of the three solvers and the unblocking entry, as recorders."""
    seen = []
    for solver in ("LukasiewiczSolver", "ZadehSolver", "ClassicalSolver"):

        def solve_all(rel, restrict, kb, solver=solver):
            seen.append((solver, rel, restrict))

        monkeypatch.setattr(getattr(kbm, solver), "solve_all", staticmethod(solve_all))

    def unblock(current_individual, kb):
        seen.append(("unblock", current_individual))

    monkeypatch.setattr(kbm.CreatedIndividualHandler, "unblock", staticmethod(unblock))
    return seen
