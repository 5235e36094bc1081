"""Reports, switches and the class hook that the extension calls."""

import logging

import pytest
from quorvant.vellix.exception.reasoning_error import ReasoningError
from quorvant.vellix.util import constants
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.util import Util
from quorvant.vellix.util.utils import class_debugging


def test_error_raises_with_the_exact_text() -> None:
    text = "Error: Concrete feature f is not defined"
    with pytest.raises(ReasoningError) as info:
        Util.error(text)
    assert str(info.value) == text
    assert isinstance(info.value, Exception)


def test_error_can_be_replaced_on_the_class(monkeypatch: pytest.MonkeyPatch) -> None:
    seen: list[str] = []
    monkeypatch.setattr(Util, "error", staticmethod(seen.append))
    Util.error("Error: Maximal number of individuals created: 0")
    assert seen == ["Error: Maximal number of individuals created: 0"]


@pytest.mark.parametrize(
    "text", ["Warning: A is the name of both a concept and a role.", "Warning: 100%s done %d"]
)
def test_warning_logs_text_unchanged(caplog: pytest.LogCaptureFixture, text: str) -> None:
    with caplog.at_level(logging.WARNING, logger="quorvant.vellix"):
        Util.warning(text)
    assert [(r.name, r.levelno, r.getMessage()) for r in caplog.records] == [
        ("quorvant.vellix", logging.WARNING, text)
    ]


def test_debug_prints_one_line(capsys: pytest.CaptureFixture[str]) -> None:
    Util.debug("x y")
    assert capsys.readouterr() == ("x y\n", "")


@pytest.mark.parametrize(
    ("n", "bits"), [(0, 0), (1, 0), (2, 1), (3, 2), (4, 2), (5, 3), (8, 3), (9, 4), (1024, 10)]
)
def test_log2_is_the_ceiling(n: int, bits: int) -> None:
    assert Util.log2(n) == bits


def test_config_defaults() -> None:
    assert (
        ConfigReader.DEBUG_PRINT,
        ConfigReader.OPTIMIZATIONS,
        ConfigReader.EPSILON,
        ConfigReader.MAX_INDIVIDUALS,
        ConfigReader.ANYWHERE_SIMPLE_BLOCKING,
        ConfigReader.ANYWHERE_DOUBLE_BLOCKING,
    ) == (False, 1, 0.001, 5000, True, True)


def test_epsilon_survives_solver_tolerance_and_big_m_leak() -> None:
    # Up to three big-M binaries sit in one row, each off its value by up to 1e-9.
    leak = 3 * constants.MAXVAL2 * 1e-9
    assert ConfigReader.EPSILON > 1.5 * leak
    assert constants.MAXVAL2 >= 2 * constants.MAXVAL


def test_class_debugging_returns_the_class_itself() -> None:
    class Probe:
        pass

    assert class_debugging()(Probe) is Probe
