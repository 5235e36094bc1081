"""tools/include_layers.py, which make test runs: an include cycle between the subsystems of a
tree is reported with its edges and the files that make them, and fails the check."""

import pathlib
import subprocess
import sys

import pytest

SCRIPT = pathlib.Path(__file__).resolve().parents[1] / "tools" / "include_layers.py"


@pytest.mark.parametrize(
    ("files", "code", "output"),
    [
        # a subsystem's include of itself, or of a directory outside the tree, is no edge
        (
            {
                "low/a.hpp": '#include "low/b.hpp"\n#include "interfaces/x.hpp"\n',
                "high/c.cpp": '#include "low/a.hpp"\n',
            },
            0,
            ["include layers: no cycle between the 2 subsystems"],
        ),
        # a nested file closes the cycle; a subsystem that only reaches it stays out of it
        (
            {
                "low/a.cpp": '#include "mid/b.hpp"\n',
                "mid/sub/b.hpp": '  #  include "low/a.hpp"\n',
                "top/c.cpp": '#include "mid/b.hpp"\n',
            },
            1,
            [
                "include cycle between subsystems: low, mid",
                "  low -> mid: low/a.cpp",
                "  mid -> low: mid/sub/b.hpp",
            ],
        ),
    ],
)
def test_cycle_between_subsystems(tmp_path, files, code, output):
    for name, text in files.items():
        path = tmp_path / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    done = subprocess.run(
        [sys.executable, str(SCRIPT), str(tmp_path)], capture_output=True, text=True, check=False
    )
    assert (done.returncode, done.stdout.splitlines()) == (code, output)
