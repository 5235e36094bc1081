import pytest
from quorvant.vellix.util import constants
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.util import Util


@pytest.fixture(autouse=True)
def fresh_logic(monkeypatch):
    """The logic is process-wide: every test starts with none set."""
    monkeypatch.setattr(constants, "KNOWLEDGE_BASE_SEMANTICS", None)


@pytest.fixture
def traces(monkeypatch):
    """Debug printing on; the traces are recorded."""
    seen = []
    monkeypatch.setattr(ConfigReader, "DEBUG_PRINT", True)
    monkeypatch.setattr(Util, "debug", staticmethod(seen.append))
    return seen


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
