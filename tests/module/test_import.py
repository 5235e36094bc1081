"""Importing the extension: one module object per process, the bound names, failures."""

import importlib
import sys

import pytest

MODULE = "quorvant.vellix.knowledge_base"

# The names a successful import binds, in order, after the module's standard attributes.
STANDARD = ["contextlib", "pickle", "sys", "typing", "deque", "SortedSet"]
CLASSES = [
    "_RestrictedKBUnpickler",
    "KnowledgeBase",
    "DatatypeReasoner",
    "LukasiewiczSolver",
    "ZadehSolver",
    "ClassicalSolver",
    "IndividualHandler",
    "CreatedIndividualHandler",
]


def test_bound_names_in_order(kbm):
    names = [n for n in vars(kbm) if not (n.startswith("__") and n.endswith("__"))]
    assert names[:6] == STANDARD
    assert names[-9:] == ["_PICKLE_ALLOWED_MODULE_PREFIXES", *CLASSES]
    # 82 names of the package between the library names and the constant
    assert len(names) == 6 + 82 + 1 + 8
    assert names[6] == "Assertion" and names[-10] == "class_debugging"
    assert kbm.constants is sys.modules["quorvant.vellix.util.constants"]
    assert kbm.deque is __import__("collections").deque
    assert kbm.__doc__ is None


def test_pickle_prefixes_constant(kbm):
    prefixes = kbm._PICKLE_ALLOWED_MODULE_PREFIXES
    assert type(prefixes) is tuple
    assert prefixes == ("quorvant.", "collections", "sortedcontainers", "builtins", "networkx")


def test_classes_are_plain_and_decorated_results(kbm):
    import pickle

    unpickler = kbm._RestrictedKBUnpickler
    assert unpickler.__bases__ == (pickle.Unpickler,)
    assert type(unpickler) is type(pickle.Unpickler)
    for name in CLASSES[1:]:
        cls = getattr(kbm, name)
        assert cls.__bases__ == (object,) and type(cls) is type
        assert cls.__module__ == MODULE and cls.__qualname__ == name
        assert cls.__doc__ is None
        assert not {"__static_attributes__", "__firstlineno__"} & set(vars(cls))


def test_reimport_and_reload_give_the_same_object(kbm):
    assert importlib.reload(kbm) is kbm
    del sys.modules[MODULE]
    try:
        assert importlib.import_module(MODULE) is kbm
    finally:
        sys.modules[MODULE] = kbm


def test_decorator_called_once_per_class_at_first_import_only(python):
    out = python(
        """
        import importlib, sys
        import quorvant.vellix.util.utils as utils
        calls = []
        original = utils.class_debugging
        def counting():
            calls.append(1)
            return original()
        utils.class_debugging = counting
        import quorvant.vellix.knowledge_base as m
        importlib.reload(m)
        del sys.modules["quorvant.vellix.knowledge_base"]
        import quorvant.vellix.knowledge_base as again
        print(len(calls), again is m)
        """
    )
    assert out.split() == ["7", "True"]


def test_failed_import_leaves_nothing_and_a_retry_runs_again(python):
    out = python(
        """
        import sys, traceback
        import quorvant.vellix.util.utils as utils
        calls = []
        original = utils.class_debugging
        utils.class_debugging = lambda: calls.append(1) or original()

        class Refuse:
            def find_spec(self, name, path=None, target=None):
                if name == "quorvant.vellix.milp.milp_helper":
                    raise ImportError("helper unavailable")
        blocker = Refuse()
        sys.meta_path.insert(0, blocker)
        try:
            import quorvant.vellix.knowledge_base
        except ImportError as e:
            print(e)
            print("init quorvant.vellix.knowledge_base" in "".join(traceback.format_tb(e.__traceback__)))
        print("quorvant.vellix.knowledge_base" in sys.modules, len(calls))
        sys.meta_path.remove(blocker)
        import quorvant.vellix.knowledge_base as m
        print(m.KnowledgeBase().max_depth, len(calls))
        """
    )
    assert out.splitlines() == ["helper unavailable", "True", "False 0", "1 7"]


def test_missing_name_fails_unless_a_submodule_of_that_name_is_loaded(python):
    out = python(
        """
        import sys
        import quorvant.vellix.graph as graph
        import quorvant.vellix.util as util
        import quorvant.vellix.util.constants
        del util.constants  # still loaded as a sub-module: the import binds it from there
        saved = graph.DiGraph
        del graph.DiGraph
        try:
            import quorvant.vellix.knowledge_base
        except ImportError as e:
            print(type(e).__name__, str(e))
        graph.DiGraph = saved
        import quorvant.vellix.knowledge_base as m
        print(m.constants is sys.modules["quorvant.vellix.util.constants"])
        """
    )
    assert out.splitlines() == ["ImportError cannot import name DiGraph", "True"]


def test_second_module_object_is_refused(python):
    out = python(
        """
        import importlib.util
        spec = importlib.util.find_spec("quorvant.vellix.knowledge_base")
        first = importlib.util.module_from_spec(spec)
        second = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(first)
        try:
            spec.loader.exec_module(second)
        except RuntimeError as e:
            print(e)
        spec.loader.exec_module(first)  # the same object again: nothing runs
        print(importlib.util.module_from_spec(spec) is first)
        """
    )
    assert out.splitlines() == [
        "Module 'knowledge_base' has already been imported. Re-initialisation is not supported.",
        "True",
    ]


@pytest.mark.parametrize("main_first", [True, False])
def test_subinterpreters_are_refused_and_the_main_interpreter_keeps_the_module(python, main_first):
    pytest.importorskip("_interpreters")
    out = python(
        f"""
        import _interpreters

        def attempt():
            for config in ("legacy", "isolated"):
                interp = _interpreters.create(config)
                failure = _interpreters.exec(interp, "import quorvant.vellix.knowledge_base")
                _interpreters.destroy(interp)
                print(config, failure.type.__name__, failure.msg)

        if {main_first}:
            import quorvant.vellix.knowledge_base
        attempt()
        from quorvant.vellix.knowledge_base import KnowledgeBase
        kb = KnowledgeBase()
        kb.solve_kb()
        print(kb.KB_LOADED)
        attempt()
        """
    )
    refused = [
        "legacy ImportError Interpreter change detected - this module can only be loaded into one "
        "interpreter per process.",
        f"isolated ImportError module {MODULE} does not support loading in subinterpreters",
    ]
    assert out.splitlines() == [*refused, "True", *refused]


def test_the_program_store_is_refused_in_subinterpreters(python):
    pytest.importorskip("_interpreters")
    out = python(
        """
        import _interpreters
        import quorvant.vellix.milp.milp_helper

        for config in ("legacy", "isolated"):
            interp = _interpreters.create(config)
            failure = _interpreters.exec(interp, "import quorvant.vellix.milp._program")
            _interpreters.destroy(interp)
            print(config, failure.type.__name__, failure.msg)
        """
    )
    store = "quorvant.vellix.milp._program"
    assert out.splitlines() == [
        f"{config} ImportError module {store} does not support loading in subinterpreters"
        for config in ("legacy", "isolated")
    ]


WITHOUT_WATCHERS = """
import sys
import _testcapi

add = {
    "dict": lambda: _testcapi.add_dict_watcher(0),
    "type": lambda: _testcapi.add_type_watcher(0),
    "function": lambda: _testcapi.add_func_watcher(lambda *args: None),
}[sys.argv[1]]
while True:
    try:
        add()
    except Exception:  # the last refusal of the test module is not always a RuntimeError
        break
import quorvant.vellix.knowledge_base as kbm
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term

kb = kbm.KnowledgeBase()
a, b = AtomicConcept("A"), AtomicConcept("B")
kb.implies(a, b, DegreeNumeric.get_degree(1.0))
x = kb.get_individual("x")
kb.add_assertion(x, a, DegreeNumeric.get_degree(0.5))
kb.solve_kb()
kb.solve_abox()
print(kb.optimize(Expression(Term(1.0, kb.milp.get_variable(x, b)))).get_solution())
"""


@pytest.mark.parametrize("kind", ["dict", "type", "function"])
def test_without_a_watcher_to_be_had_every_request_takes_the_helpers_methods(python, kind):
    pytest.importorskip("_testcapi")
    # x is A to 0.5 and A is below B: the least B of x is 0.5
    assert float(python(WITHOUT_WATCHERS.replace("sys.argv[1]", repr(kind)))) == 0.5
