import os
import pathlib
import subprocess
import sys
import textwrap

import pytest
from quorvant.vellix.util import constants
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.util import Util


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


@pytest.fixture
def expansion_cut_at(kbm, monkeypatch):
    """expansion_cut_at(kb, rule): kb.solve_abox(), cut by an interrupt where the knowledge base
    calls its method `rule`; the method is its own again afterwards."""

    def interrupted(*_):
        raise KeyboardInterrupt

    def cut(kb, rule):
        with monkeypatch.context() as m, pytest.raises(KeyboardInterrupt):
            m.setattr(kbm.KnowledgeBase, rule, interrupted)
            kb.solve_abox()

    return cut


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


@pytest.fixture(scope="session")
def least_as_stated():
    """The least degree of name : concept with no new preparation: 1 minus the greatest q with
    name : not concept >= q, taken up by solve_assertions where the knowledge base is expanded
    and by solve_abox where it is only prepared; None where there is no model."""
    from quorvant.vellix.degree.degree_variable import DegreeVariable
    from quorvant.vellix.milp.expression import Expression
    from quorvant.vellix.milp.term import Term

    def least(kb, name, concept, expanded):
        q = kb.milp.get_new_variable(constants.VariableType.SEMI_CONTINUOUS)
        kb.add_assertion(kb.get_individual(name), -concept, DegreeVariable.get_degree(q))
        kb.solve_assertions() if expanded else kb.solve_abox()
        solution = kb.optimize(Expression(Term(-1.0, q)))
        return 1.0 + solution.get_solution() if solution.is_consistent_kb() else None

    return least


@pytest.fixture(scope="session")
def queries():
    """The instance questions of examples/queries.py (least and greatest degree)."""
    examples = pathlib.Path(__file__).resolve().parents[1] / "examples"
    sys.path.insert(0, str(examples))
    try:
        import queries
    finally:
        sys.path.remove(str(examples))
    return queries


@pytest.fixture(scope="session")
def answer(queries):
    """answer(kb, (kind, individual, concept), fill=None): fills the knowledge base, then asks for
    the least or the greatest degree; "inconsistent" when the knowledge base has no model."""
    from quorvant.vellix.exception.inconsistent_ontology_exception import (
        InconsistentOntologyException,
    )
    from quorvant.vellix.milp.solution import Solution

    def ask(kb, question, fill=None):
        kind, ind_name, concept = question
        degree = queries.least_degree if kind == "least" else queries.greatest_degree
        try:
            if fill is not None:
                fill(kb)
            got = degree(kb, ind_name, concept)
        except InconsistentOntologyException:
            return "inconsistent"
        if isinstance(got, Solution):
            assert not got.is_consistent_kb()
            return "inconsistent"
        return got

    return ask


def expected_degree(expected):
    """What an answer must equal: the text "inconsistent", or the degree within 1e-6."""
    return expected if isinstance(expected, str) else pytest.approx(expected, abs=1e-6)


@pytest.fixture(scope="session")
def matches():
    return expected_degree
