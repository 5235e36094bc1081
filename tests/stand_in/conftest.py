"""Run these tests against the installed package, or against python/ in the tree."""

import importlib.util
import sys
from pathlib import Path

if importlib.util.find_spec("quorvant") is None:
    sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "python"))
