"""The module fills the package's own MILP helper directly, without the helper's methods and the
term and expression objects they read. The program must be the one the helper's own methods
build: a helper of a subclass (which the module always leaves to its methods) receives the same
variables, in the same order with the same numbers and types, and the same rows."""

import builtins
import functools
import gc
import importlib
import pathlib
import sys
import types
import weakref

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.degree.degree import Degree
from quorvant.vellix.degree.degree_expression import DegreeExpression
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.milp import milp_helper
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.milp_helper import MILPHelper
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.util.constants import FuzzyLogic, VariableType

A, B, C, D = (AtomicConcept(n) for n in "ABCD")
some, all_ = AllSomeConcept.some, AllSomeConcept.all


class ByMethods(MILPHelper):
    """The helper's own behaviour, reached only through its methods."""


def d(value):
    return DegreeNumeric.get_degree(value)


def chain(kb):
    kb.set_logic(FuzzyLogic.CLASSICAL)
    kb.implies(A, all_("r", A), d(1.0))
    kb.implies(A, B, d(1.0))
    kb.implies(some("r", B), C, d(1.0))
    ind = [kb.get_individual(f"i{k}") for k in range(4)]
    for k in range(3):
        kb.add_relation(ind[k], "r", ind[k + 1], d(1.0))
    kb.add_assertion(ind[0], A, d(1.0))


def lukasiewicz_ring(kb):
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.lukasiewicz_implies(A, some("r", B), d(0.9))
    kb.lukasiewicz_implies(B, all_("r", C), d(1.0))
    kb.lukasiewicz_implies(OperatorConcept.and_(B, C), OperatorConcept.or_(A, D), d(0.8))
    kb.role_domain("r", D)  # its rows for an edge are marked as made
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.add_assertion(a, A, d(0.7))
    kb.add_assertion(b, OperatorConcept.or_(B, -C), d(0.6))
    kb.add_relation(a, "r", b, d(0.5))


def zadeh_connectives(kb):
    kb.set_logic(FuzzyLogic.ZADEH)
    kb.goedel_implies(A, OperatorConcept.or_(B, C, D), d(0.8))
    kb.kleene_dienes_implies(B, some("r", C), d(0.7))
    kb.zadeh_implies(OperatorConcept.and_(C, D), A)
    a = kb.get_individual("a")
    kb.add_assertion(a, A, d(0.9))
    kb.add_assertion(a, OperatorConcept.and_(-B, all_("r", D)), d(0.4))
    kb.add_relation(a, "r", kb.get_individual("b"), d(0.6))


def program(kbm, helper_class, fill, prepare=None):
    kb = kbm.KnowledgeBase()
    kb.milp = helper_class()
    if prepare is not None:
        prepare(kb.milp)
    fill(kb)
    kb.solve_kb()
    kb.solve_abox()
    m = kb.milp
    variables = [(name, v.number, str(v.type)) for name, v in m.variables.items()]
    tables = (dict(m.keys), dict(m.owners), set(m.unkeyed), set(m.marks))
    return variables, [str(row) for row in m.constraints], tables


@pytest.mark.parametrize("fill", [chain, lukasiewicz_ring, zadeh_connectives])
def test_direct_filling_builds_the_helpers_own_program(kbm, fill):
    direct = program(kbm, MILPHelper, fill)
    by_methods = program(kbm, ByMethods, fill)
    assert direct == by_methods
    assert len(direct[1]) > 10  # the case reaches the encoders


def nominal_name_taken(kb):
    """The degree of b in a concept named "{b}" is named "b:{b}", as x(b is b) would be."""
    b = kb.get_individual("b")
    kb.milp.get_variable(b, AtomicConcept("{b}"))
    kb.add_relation(kb.get_individual("a"), "r", b, d(0.6))


def test_a_nominal_variable_whose_name_is_taken_is_made_as_the_helper_makes_it(kbm):
    direct = program(kbm, MILPHelper, nominal_name_taken)
    assert direct == program(kbm, ByMethods, nominal_name_taken)
    names = [name for name, _, _ in direct[0]]
    assert "b:{b}" in names and "b:{b}#2" in names
    keys = direct[2][0]
    assert keys[("deg", "b", "{b}")] == "b:{b}" and keys[("nom", "b", "b")] == "b:{b}#2"


@pytest.mark.parametrize("shared", [False, True])
def test_a_store_set_on_the_helper_after_use_is_filled(kbm, shared):
    # The road keeps the store it found until the namespace tells of a change. A namespace
    # shared with another helper is set through that one, whose attributes may be kept beside
    # it, untold: such a namespace is never kept.
    kb = kbm.KnowledgeBase()
    other = MILPHelper()
    if shared:
        kb.milp.__dict__ = vars(other)
    kb.add_relation(kb.get_individual("a"), "r", kb.get_individual("b"), d(0.6))
    kb.solve_abox()
    (other if shared else kb.milp)._store = MILPHelper()._store
    gc.collect()
    kb.add_relation(kb.get_individual("c"), "r", kb.get_individual("e"), d(0.6))
    kb.solve_abox()
    assert "e:{e}" in kb.milp.variables and "b:{b}" not in kb.milp.variables


def test_the_helpers_method_finds_the_nominal_variable_made_on_the_road(kbm):
    kb = kbm.KnowledgeBase()
    kb.add_relation(kb.get_individual("a"), "r", kb.get_individual("b"), d(0.6))
    kb.solve_abox()
    made = kb.milp.variables["b:{b}"]
    count = len(kb.milp.variables)
    assert kb.milp.get_nominal_variable("b") is made
    assert kb.milp.get_nominal_variable("b", "b") is made
    assert len(kb.milp.variables) == count


def counting(calls, name, function):
    """A wrapper of `function` that copies its name and records each call."""

    @functools.wraps(function)
    def wrapper(*args, **kwargs):
        calls[name] = calls.get(name, 0) + 1
        return function(*args, **kwargs)

    return wrapper


ROAD_FUNCTIONS = [
    "get_variable",
    "add_new_constraint",
    "get_new_variable",
    "get_nominal_variable",
    "_make",
    "_post",
    "has_mark",
    "set_mark",
]


@pytest.mark.parametrize("name", ROAD_FUNCTIONS)
def test_a_wrapper_on_the_class_is_called_and_builds_the_same_program(kbm, monkeypatch, name):
    direct = program(kbm, MILPHelper, lukasiewicz_ring)
    calls = {}
    monkeypatch.setattr(MILPHelper, name, counting(calls, name, getattr(MILPHelper, name)))
    assert program(kbm, MILPHelper, lukasiewicz_ring) == direct
    assert calls.get(name, 0) > 0


@pytest.mark.parametrize("name", ROAD_FUNCTIONS)
def test_a_function_set_on_the_instance_is_called_and_builds_the_same_program(kbm, name):
    direct = program(kbm, MILPHelper, lukasiewicz_ring)
    calls = {}

    def wrap(m):
        setattr(m, name, counting(calls, name, getattr(m, name)))

    assert program(kbm, MILPHelper, lukasiewicz_ring, wrap) == direct
    assert calls.get(name, 0) > 0


def test_attribute_access_of_the_helpers_class_is_run(kbm, monkeypatch):
    direct = program(kbm, MILPHelper, lukasiewicz_ring)
    read = set()

    def reading(self, name):
        read.add(name)
        return object.__getattribute__(self, name)

    monkeypatch.setattr(MILPHelper, "__getattribute__", reading, raising=False)
    assert program(kbm, MILPHelper, lukasiewicz_ring) == direct
    assert {"get_variable", "add_new_constraint"} <= read


@pytest.mark.parametrize(
    "cls, name, replacement",
    [
        (DegreeNumeric, "get_numerical_value", lambda self: 0.25),
        (DegreeNumeric, "is_numeric", lambda self: False),
        (Degree, "is_numeric", lambda self: True),
        (DegreeVariable, "get_variable", lambda self: self.variable),
    ],
    ids=["numeric-value", "numeric-not-numeric", "variable-numeric", "variable"],
)
def test_a_degree_method_replaced_is_asked_as_the_helper_asks_it(
    kbm, monkeypatch, cls, name, replacement
):
    calls = {}
    monkeypatch.setattr(cls, name, counting(calls, name, replacement))

    def fill(kb):
        lukasiewicz_ring(kb)
        q = kb.milp.get_new_variable(VariableType.SEMI_CONTINUOUS)
        kb.add_assertion(kb.get_individual("a0"), B, DegreeVariable(q))

    def outcome(helper_class):
        try:
            return program(kbm, helper_class, fill)
        except Exception as e:  # a degree that is no number nor variable is refused alike
            return type(e)

    direct = outcome(MILPHelper)
    by_methods_calls = dict(calls)
    calls.clear()
    assert outcome(ByMethods) == direct
    assert by_methods_calls == calls and calls


def in_place(calls, name, function):
    """Code for `function` that records each call and runs the function's own code; it reads
    what it calls from the function's module, as the code it replaces would."""
    original = types.FunctionType(
        function.__code__, function.__globals__, name, function.__defaults__, function.__closure__
    )
    original.__kwdefaults__ = function.__kwdefaults__

    def call(self, *args, **kwargs):
        calls[name] = calls.get(name, 0) + 1
        return original(self, *args, **kwargs)

    space = {}
    exec(
        f"def {name}(self, *args, **kwargs):\n    return _in_place_{name}(self, *args, **kwargs)",
        space,
    )
    return call, space[name].__code__


@pytest.mark.parametrize("name", ROAD_FUNCTIONS)
def test_new_code_in_a_function_after_use_is_run(kbm, monkeypatch, name):
    direct = program(kbm, MILPHelper, lukasiewicz_ring)
    calls = {}
    call, code = in_place(calls, name, getattr(MILPHelper, name))
    monkeypatch.setattr(milp_helper, f"_in_place_{name}", call, raising=False)
    monkeypatch.setattr(getattr(MILPHelper, name), "__code__", code)
    assert program(kbm, MILPHelper, lukasiewicz_ring) == direct
    assert calls.get(name, 0) > 0


# A name the helper's methods read in their module, rebound after the road was taken: the
# module's own function, a builtin shadowed in the module (both wrapped, and called), a constant
# given another value. The program is the one the helper's own methods build under the change.
MODULE_REBINDINGS = {
    "_name": lambda calls: counting(calls, "_name", milp_helper._name),
    "isinstance": lambda calls: counting(calls, "isinstance", builtins.isinstance),
    "_GE": lambda calls: milp_helper.InequalityType.LESS_THAN,
}


@pytest.mark.parametrize("name", list(MODULE_REBINDINGS))
def test_a_name_the_helpers_module_finds_rebound_after_use_is_read(kbm, monkeypatch, name):
    program(kbm, MILPHelper, lukasiewicz_ring)
    calls = {}
    monkeypatch.setattr(milp_helper, name, MODULE_REBINDINGS[name](calls), raising=False)
    on_road = program(kbm, MILPHelper, lukasiewicz_ring)
    assert calls.get(name, 0) > 0 or name == "_GE"  # counted before the methods' own run
    assert on_road == program(kbm, ByMethods, lukasiewicz_ring)


def test_watching_the_helpers_module_runs_no_code_of_a_key(kbm):
    # A key's own __hash__ or __eq__ run from the watcher would run in the middle of the
    # dict's own update, which they could change under it.
    program(kbm, MILPHelper, chain)
    hashed = []

    class Key(str):
        def __hash__(self):
            hashed.append(self)
            return str.__hash__(self)

    space = vars(milp_helper)
    key = Key("_a_name_of_its_own")
    space[key] = "a value"
    try:
        assert len(hashed) == 1  # the dict's own insertion
        assert program(kbm, MILPHelper, chain) == program(kbm, ByMethods, chain)
    finally:
        del space[key]


@pytest.mark.parametrize("name", ROAD_FUNCTIONS[:4])  # the helper's public methods
def test_a_function_set_on_the_instance_after_use_is_called(kbm, name):
    # set through the attribute, as a caller sets it: the store reaches the instance's
    # namespace even where its attributes are kept beside it
    calls = {}

    def wrap(m):
        setattr(m, name, counting(calls, name, getattr(m, name)))

    def fill_then_wrap(kb):
        lukasiewicz_ring(kb)  # the relations it adds are posted at once, on the road
        wrap(kb.milp)

    assert program(kbm, MILPHelper, fill_then_wrap) == program(kbm, ByMethods, lukasiewicz_ring)
    assert calls.get(name, 0) > 0


CONSTRUCTED = """
import functools, sys
sys.path.insert(0, {tests!r})
import quorvant.vellix.knowledge_base as kbm
from quorvant.vellix.milp.{module} import {cls} as cls
from reasoning.test_program_roads import ByMethods, MILPHelper, in_place, lukasiewicz_ring, program

if {warm}:
    program(kbm, MILPHelper, lukasiewicz_ring)
calls = {{}}
init = cls.__init__
if {in_place}:  # new code in the function itself
    call, code = in_place(calls, "__init__", init)
    setattr(sys.modules[cls.__module__], "_in_place___init__", call)
    init.__code__ = code
else:

    @functools.wraps(init)
    def counted(*args, **kwargs):
        calls["__init__"] = calls.get("__init__", 0) + 1
        init(*args, **kwargs)

    cls.__init__ = counted
made = []
for helper in (MILPHelper, ByMethods):  # the second makes every object through the class
    calls.clear()
    program(kbm, helper, lukasiewicz_ring)
    made.append(calls.get("__init__", 0))
print(*made)
"""


@pytest.mark.parametrize("warm", [False, True])
@pytest.mark.parametrize("in_place", [False, True])
@pytest.mark.parametrize("module, cls", [("term", "Term"), ("expression", "Expression")])
def test_a_constructor_replaced_makes_every_object(python, module, cls, in_place, warm):
    tests = str(pathlib.Path(__file__).resolve().parent.parent)
    script = CONSTRUCTED.format(tests=tests, module=module, cls=cls, warm=warm, in_place=in_place)
    on_road, by_methods = map(int, python(script).split())
    assert by_methods > 0 and on_road == by_methods


def test_a_subclass_bound_in_the_helpers_place_keeps_its_own_methods(kbm, monkeypatch):
    made = []

    class Recording(MILPHelper):
        def _make(self, name, type):
            made.append(name)
            return super()._make(name, type)

    monkeypatch.setattr(milp_helper, "MILPHelper", Recording)
    monkeypatch.setattr(kbm, "MILPHelper", Recording)
    kb = kbm.KnowledgeBase()
    kb.milp = Recording()
    lukasiewicz_ring(kb)
    kb.solve_kb()
    kb.solve_abox()
    assert made and set(made) == set(kb.milp.variables)


def test_a_variable_class_with_its_own_new_is_made_through_it(kbm, monkeypatch):
    made = []

    class Counted(Variable):
        def __new__(cls, *args, **kwargs):
            made.append(args[0])
            return super().__new__(cls)

    monkeypatch.setattr(milp_helper, "Variable", Counted)
    kb = kbm.KnowledgeBase()
    lukasiewicz_ring(kb)
    kb.solve_kb()
    kb.solve_abox()
    assert made and all(type(v) is Counted for v in kb.milp.variables.values())


def test_what_a_caller_attaches_to_variables_and_rows_is_collected(kbm):
    kb = kbm.KnowledgeBase()
    lukasiewicz_ring(kb)
    kb.solve_kb()
    kb.solve_abox()
    for var in kb.milp.variables.values():
        var.owner = kb
    for row in kb.milp.constraints:
        row.owner = kb
    gone = weakref.ref(kb)
    del kb, var, row
    gc.collect()
    assert gone() is None


WITHOUT_A_FUNCTION_WATCHER = """
import ctypes, sys
sys.path.insert(0, {tests!r})
Callback = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
add, clear = ctypes.pythonapi.PyFunction_AddWatcher, ctypes.pythonapi.PyFunction_ClearWatcher
add.argtypes, add.restype = [Callback], ctypes.c_int
clear.argtypes, clear.restype = [ctypes.c_int], ctypes.c_int
quiet = Callback(lambda *args: 0)
taken = []
try:
    while True:  # every function watcher the interpreter has
        taken.append(add(quiet))
except RuntimeError:
    pass
import quorvant.vellix.knowledge_base as kbm

for watcher in taken:
    clear(watcher)
from reasoning.test_program_roads import MILPHelper, in_place, lukasiewicz_ring, milp_helper, program

program(kbm, MILPHelper, lukasiewicz_ring)
calls = {{}}
call, code = in_place(calls, "_make", MILPHelper._make)
milp_helper._in_place__make = call
MILPHelper._make.__code__ = code
program(kbm, MILPHelper, lukasiewicz_ring)
print(calls.get("_make", 0) > 0)
"""


def test_a_module_imported_without_a_function_watcher_takes_the_helpers_methods(python):
    # nothing could tell of a function's code replaced: the direct road is never taken, even
    # once watchers are to be had again, and the helper's own _make makes every variable
    tests = str(pathlib.Path(__file__).resolve().parent.parent)
    assert python(WITHOUT_A_FUNCTION_WATCHER.format(tests=tests)).split() == ["True"]


def constructed_by_the_knowledge_base(kbm, helper_class, cls):
    """How many objects of `cls` the knowledge base made (not the helper's methods) while it
    filled a helper of `helper_class`."""
    made = 0

    def count(frame, event, arg):
        nonlocal made
        if event == "call" and frame.f_code is cls.__init__.__code__:
            made += frame.f_back.f_globals.get("__name__") != milp_helper.__name__

    sys.setprofile(count)
    try:
        program(kbm, helper_class, lukasiewicz_ring)
    finally:
        sys.setprofile(None)
    return made


@pytest.mark.parametrize("module", ["term", "expression"])
def test_a_name_a_constructor_reads_rebound_after_use_makes_every_object(kbm, monkeypatch, module):
    space = importlib.import_module(f"quorvant.vellix.milp.{module}")
    cls = getattr(space, module.capitalize())
    program(kbm, MILPHelper, lukasiewicz_ring)
    monkeypatch.setattr(
        space, "isinstance", counting({}, "isinstance", builtins.isinstance), raising=False
    )
    made = constructed_by_the_knowledge_base(kbm, MILPHelper, cls)
    assert made > 0 and made == constructed_by_the_knowledge_base(kbm, ByMethods, cls)


def test_the_texts_of_an_assertion_are_read_in_the_helpers_order(kbm):
    # an individual's text before its concept's, as the helper's methods read them
    log = []

    class Loud(AtomicConcept):
        def __str__(self):
            log.append("C")
            return self.name

    def texts(helper_class):
        kb = kbm.KnowledgeBase()
        kb.milp = helper_class()
        a = kb.get_individual("a")

        class LoudIndividual(type(a)):
            def __str__(self):
                log.append("I")
                return self.name

        a.__class__ = LoudIndividual
        kb.add_assertion(a, Loud("A"), d(0.5))
        # a degree the module's road does not post: the helper's methods read everything once
        half = Expression(0.5)
        kb.add_assertion(a, Loud("B"), DegreeExpression(half))
        log.clear()
        kb.solve_kb()
        kb.solve_abox()
        return list(log)

    by_methods = texts(ByMethods)
    assert texts(MILPHelper) == by_methods
    assert "C" in by_methods


def test_a_store_the_class_reads_through_a_property_after_use_is_filled(kbm, monkeypatch):
    kb = kbm.KnowledgeBase()
    kb.add_relation(kb.get_individual("a"), "r", kb.get_individual("b"), d(0.6))
    kb.solve_abox()
    elsewhere = MILPHelper()._store
    # a data descriptor on the class wins over the instance's own `_store`
    monkeypatch.setattr(MILPHelper, "_store", property(lambda self: elsewhere), raising=False)
    kb.add_relation(kb.get_individual("c"), "r", kb.get_individual("e"), d(0.6))
    kb.solve_abox()
    assert sorted(elsewhere.variables) == ["(c,e):r", "e:{e}"]


class Rebinding:
    """A key equal to ("deg", "a", "A") whose hash has the knowledge base ask for x(a:A)."""

    def __init__(self, ask):
        self.ask = ask

    def __hash__(self):
        self.ask()
        return hash(("deg", "a", "A"))

    def __eq__(self, other):
        return other == ("deg", "a", "A")


def test_a_key_bound_while_the_knowledge_base_asks_for_it_reaches_the_new_variable(kbm):
    kb = kbm.KnowledgeBase()
    a, store = kb.get_individual("a"), kb.milp._store

    def ask(degree):
        kb.add_assertion(a, A, d(degree))
        kb.solve_assertions()

    store.bind(("deg", "a", "A"), Variable("w", VariableType.SEMI_CONTINUOUS))  # the key holds w
    store.bind(Rebinding(lambda: ask(0.6)), Variable("v", VariableType.SEMI_CONTINUOUS))
    gc.collect()
    ask(0.7)
    assert [str(row) for row in store.rows()] == ["1.0*w + -0.6 >= 0", "1.0*v + -0.7 >= 0"]


class Undoing(str):
    """A concept name whose hash, once the program holds x(a:<name>), puts back the program as it
    was before: the variable just made is let go of by the program while its key is bound."""

    def __hash__(self):
        store = self.store
        if store is not None and f"a:{self}" in store.variables:
            store.restore(self.snapshot)
        return str.__hash__(self)

    __eq__ = str.__eq__


def test_a_key_whose_hash_drops_the_variable_being_keyed_is_refused(kbm):
    kb = kbm.KnowledgeBase()
    name = Undoing("C")
    name.store = None
    kb.add_assertion(kb.get_individual("a"), AtomicConcept(name), d(0.5))
    store = kb.milp._store
    name.store, name.snapshot = store, store.snapshot()
    with pytest.raises(RuntimeError, match="changed"):
        kb.solve_abox()
    name.store = None
    gc.collect()
    assert "a:C" not in store.variables and ("deg", "a", "C") not in store.keys


def counted_degrees(kbm, monkeypatch, calls, replace):
    """The program the chain builds with DegreeVariable's making replaced as `replace` says; each
    replacement records its calls in `calls`."""
    space = sys.modules[DegreeVariable.__module__]
    if replace == "get_degree":
        made = counting(calls, replace, DegreeVariable.get_degree)
        monkeypatch.setattr(DegreeVariable, "get_degree", staticmethod(made))
    elif replace == "__init__":
        monkeypatch.setattr(
            DegreeVariable, "__init__", counting(calls, replace, DegreeVariable.__init__)
        )
    elif replace == "__init__ code":
        call, code = in_place(calls, "__init__", DegreeVariable.__init__)
        monkeypatch.setattr(space, "_in_place___init__", call, raising=False)
        monkeypatch.setattr(DegreeVariable.__init__, "__code__", code)
    elif replace == "isinstance":
        monkeypatch.setattr(
            space, "isinstance", counting(calls, replace, isinstance), raising=False
        )
    elif replace == "subclass":

        class Counted(DegreeVariable):
            @staticmethod
            def get_degree(variable):
                calls[replace] = calls.get(replace, 0) + 1
                return Counted(variable)

        monkeypatch.setattr(kbm, "DegreeVariable", Counted)
    elif replace == "get_degree in place":  # the same static method, calling another function
        factory = vars(DegreeVariable)["get_degree"]
        original = factory.__func__
        factory.__init__(counting(calls, replace, original))
        try:
            return program(kbm, MILPHelper, chain)
        finally:
            factory.__init__(original)
    return program(kbm, MILPHelper, chain)


@pytest.mark.parametrize(
    "replace", ["__init__", "__init__ code", "isinstance", "subclass", "get_degree in place"]
)
def test_a_degree_of_a_variable_is_made_through_what_replaces_its_making(kbm, monkeypatch, replace):
    untouched = program(kbm, MILPHelper, chain)
    reference = {}
    with monkeypatch.context() as patch:  # every degree the chain makes, counted at its factory
        assert counted_degrees(kbm, patch, reference, "get_degree") == untouched
    calls = {}
    assert counted_degrees(kbm, monkeypatch, calls, replace) == untouched
    key = "__init__" if replace == "__init__ code" else replace
    assert reference["get_degree"] > 0 and calls.get(key, 0) == reference["get_degree"]


def test_a_degree_of_a_variable_is_made_through_a_new_of_its_base(python):
    # __new__ set on a base class cannot be taken back in the process: a fresh one sees it
    out = python(
        """
        import sys
        sys.path.insert(0, %r)
        from quorvant.vellix import knowledge_base as kbm
        from quorvant.vellix.degree.degree import Degree
        from quorvant.vellix.degree.degree_variable import DegreeVariable
        from test_program_roads import MILPHelper, chain, program

        made, factory = [], vars(DegreeVariable)["get_degree"]

        def counted(variable):
            made.append("factory")
            return factory.__func__(variable)

        def new(cls, *args):
            if cls is DegreeVariable:
                made.append("new")
            return object.__new__(cls)

        DegreeVariable.get_degree = staticmethod(counted)
        program(kbm, MILPHelper, chain)
        DegreeVariable.get_degree = factory
        Degree.__new__ = new
        program(kbm, MILPHelper, chain)
        print(made.count("factory"), made.count("new"))
        """
        % str(pathlib.Path(__file__).parent)
    )
    factory, new = map(int, out.split())
    assert factory > 0 and new == factory
