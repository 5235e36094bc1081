import os
import subprocess
import sys
import textwrap

import pytest


def run_python(code: str, *flags: str) -> subprocess.CompletedProcess:
    """Runs `code` in a fresh interpreter of the same environment (the module is process-wide,
    so import behaviour is observed in a new process)."""
    return subprocess.run(
        [sys.executable, *flags, "-c", textwrap.dedent(code)],
        check=False,
        capture_output=True,
        text=True,
        env=os.environ.copy(),
        timeout=120,
    )


@pytest.fixture
def python():
    def run(code: str, *flags: str) -> str:
        done = run_python(code, *flags)
        assert done.returncode == 0, done.stderr
        return done.stdout

    return run


@pytest.fixture
def kbm():
    import quorvant.vellix.knowledge_base as module

    return module


@pytest.fixture
def kb(kbm):
    return kbm.KnowledgeBase()
