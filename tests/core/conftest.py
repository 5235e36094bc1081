import pytest
from quorvant.vellix.util import constants
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.util import Util


@pytest.fixture(autouse=True)
def fresh_logic(monkeypatch):
    """The logic is process-wide: every test starts with none set."""
    monkeypatch.setattr(constants, "KNOWLEDGE_BASE_SEMANTICS", None)


@pytest.fixture
def reports(monkeypatch):
    """Records Util.error and Util.warning texts instead of raising or logging them."""
    seen = []
    monkeypatch.setattr(Util, "error", staticmethod(lambda text: seen.append(("error", text))))
    monkeypatch.setattr(Util, "warning", staticmethod(lambda text: seen.append(("warning", text))))
    return seen


@pytest.fixture
def traces(monkeypatch):
    """Debug printing on; the traces are recorded."""
    seen = []
    monkeypatch.setattr(ConfigReader, "DEBUG_PRINT", True)
    monkeypatch.setattr(Util, "debug", staticmethod(seen.append))
    return seen
