"""The program store takes any Python input without harm: numbers whose conversion runs code
that changes the program, names it does not hold, row types it does not know and crisp sets
whose membership test changes the program are refused or read from what was given, never read
past what is held."""

import gc
import math
import subprocess
import sys
import weakref

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.milp import _program
from quorvant.vellix.milp.inequation import Inequation
from quorvant.vellix.milp.milp_helper import MILPHelper
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.util.constants import InequalityType, VariableType

EQ, GE, LE = InequalityType.EQUAL, InequalityType.GREATER_THAN, InequalityType.LESS_THAN
SEMI = VariableType.SEMI_CONTINUOUS


def store_with(*names):
    store = _program.Store()
    for name in names:
        store.make(name, SEMI)
    return store


class Emptying:
    """A coefficient whose conversion removes the program's rows and empties the caller's lists."""

    def __init__(self, store, *lists):
        self.store, self.lists = store, lists

    def __float__(self):
        del self.store.rows()[:]
        for items in self.lists:
            items.clear()
        return 2.0


def test_a_row_is_posted_as_given_when_a_number_changes_the_program():
    store = store_with("x", "y")
    store.post(0.0, ["y"], [3.0], GE)
    names, coefficients = ["x", "y"], [1.0, None]
    coefficients[1] = Emptying(store, names, coefficients)
    store.post(-1.0, names, coefficients, EQ)
    rows = store.rows()
    assert len(rows) == 1 and names == []  # the conversion did run
    assert (rows[0].constant, rows[0].names, rows[0].coefficients, rows[0].type) == (
        -1.0,
        ("x", "y"),
        (1.0, 2.0),
        EQ,
    )


@pytest.mark.parametrize(
    "names, coefficients, kind, error",
    [
        (["z"], [1.0], GE, KeyError),  # a name the program does not hold
        (["x"], [1.0], "<=", TypeError),  # no row type
        (["x", "y"], [1.0], GE, ValueError),  # fewer coefficients than terms
        (["x"], ["1.0"], GE, TypeError),  # no number
        ([object()], [1.0], GE, TypeError),  # neither a name nor a variable
    ],
)
def test_a_row_the_program_cannot_hold_is_refused_and_nothing_is_posted(
    names, coefficients, kind, error
):
    store = store_with("x", "y")
    with pytest.raises(error):
        store.post(0.0, names, coefficients, kind)
    assert len(store.rows()) == 0


def test_a_nan_in_a_row_is_refused_when_the_model_is_built():
    h = MILPHelper()
    x = h.get_new_variable(SEMI)
    h._post(0.0, [x.name], [math.nan], GE)
    with pytest.raises(ValueError, match="NaN or infinite"):
        h.optimize(None)


def test_a_variable_of_another_program_is_taken_in_as_a_copy_under_its_name():
    other = MILPHelper()
    v = other.get_new_variable(VariableType.INTEGER)
    v.lower, v.upper = 2.0, 5.0
    h = MILPHelper()
    h._store.post(0.0, [v], [1.0], GE)
    own = h.variables[v.name]
    assert own is not v and (own.type, own.lower, own.upper) == (VariableType.INTEGER, 2.0, 5.0)
    assert other.variables[v.name] is v and h.unkeyed == {v.name}


class Meddling(set):
    """A crisp set whose membership test posts rows and makes variables in the program."""

    def __init__(self, helper):
        super().__init__({"A"})
        self.helper = helper

    def __contains__(self, item):
        for _ in range(50):
            self.helper.get_new_variable(SEMI)
        return super().__contains__(item)


def test_a_crisp_set_that_changes_the_program_while_columns_are_read_is_refused():
    h = MILPHelper()
    h.get_new_variable(SEMI)
    h.add_crisp_concept("A")

    h.get_variable(Individual("a"), AtomicConcept("A"))
    h.crisp_concepts = Meddling(h)
    with pytest.raises(RuntimeError, match="changed"):
        h.optimize(None)


def test_the_rows_view_removes_rows_and_compares_by_what_they_say():
    h = MILPHelper()
    x, y = h.get_new_variable(SEMI), h.get_new_variable(SEMI)
    for k in range(4):
        h._post(float(k), [x.name, y.name], [1.0, -1.0], LE)
    rows = h.constraints
    assert rows[-1].constant == 3.0 and [r.constant for r in rows[1:3]] == [1.0, 2.0]
    assert rows.pop().constant == 3.0 and len(rows) == 3
    del rows[0]
    assert [r.constant for r in rows] == [1.0, 2.0]
    assert rows == list(h.constraints) and rows != []
    with pytest.raises(IndexError):
        rows[5]
    with pytest.raises(TypeError):
        rows[0] = rows[1]
    del rows[:]
    assert h.constraints == []


def test_a_variable_of_a_program_keeps_its_name_and_its_identity():
    h = MILPHelper()
    x = h.get_new_variable(SEMI)
    assert h.variables[x.name] is x and isinstance(x, Variable)
    with pytest.raises(AttributeError):
        x.name = "other"
    free = Variable("free", SEMI)
    free.name = "renamed"
    assert str(free) == "renamed"


# ---------------------------------------------------------------------------------------------
# Python code that changes the program while the store is in the middle of a request


class SelfCopy(Variable):
    """Its copy is itself."""

    def __copy__(self):
        return self


class Held(Variable):
    """Its copy is the variable of the same name that another program holds."""

    def __copy__(self):
        return self.program.variables[self.name]


def self_copy():
    return SelfCopy("x", SEMI)


def held_copy():
    v = Held("x", SEMI)
    v.program = store_with("x")
    return v


@pytest.mark.parametrize("variable", [self_copy, held_copy], ids=["itself", "held"])
def test_a_copy_that_is_no_new_variable_is_not_taken_in(variable):
    store = store_with("p")
    v = variable()
    with pytest.raises(TypeError, match="new variable"):
        store.post(0.0, [v], [1.0], GE)
    assert list(store.variables) == ["p"] and store.row_count == 0


class Restoring(Variable):
    """Copying it puts the program back to an earlier snapshot, dropping columns."""

    def __copy__(self):
        self.store.restore(self.snapshot)
        return Restoring(self.name, self.type)


def restoring(store):
    v = Restoring("h", SEMI)
    v.store, v.snapshot = store, store.snapshot()
    for k in range(3):
        store.make(f"p{k}", SEMI)
    return v


def test_a_row_read_while_the_program_drops_columns_is_refused():
    store = _program.Store()
    v = restoring(store)
    with pytest.raises(RuntimeError, match="changed"):
        store.post(0.0, ["p2", v], [1.0, 1.0], EQ)
    assert store.row_count == 0


class Growing(Variable):
    """Copying it makes keyed variables in the program it belongs to."""

    def __copy__(self):
        for k in range(20):
            self.store.bind(("deg", "a", f"C{k}"), self.store.make(f"a:C{k}", SEMI))
        return Growing(self.name, self.type)


def test_a_clone_taken_while_the_program_grows_is_refused():
    store = _program.Store()
    v = Growing("q", SEMI)
    v.store = store
    store.load({"q": v}, {("deg", "a", "C"): "q"}, [], {}, (), 0)
    with pytest.raises(RuntimeError, match="changed"):
        store.clone()


@pytest.mark.parametrize(
    "read, expected",
    [
        (lambda rows, h: rows[::2], [0.0, 2.0]),  # the rows as made, sliced as a list is
        (lambda rows, h: h.__getstate__(), RuntimeError),
        (lambda rows, h: rows.pop(), RuntimeError),
    ],
    ids=["step", "state", "pop"],
)
def test_rows_read_while_the_row_class_removes_rows_are_never_read_past_the_end(
    monkeypatch, read, expected
):

    h = MILPHelper()
    x = h.get_new_variable(SEMI)
    for k in range(5):
        h._post(float(k), [x.name], [1.0], EQ)
    plain = Inequation.__init__

    def removing(self, *args):
        plain(self, *args)
        if len(h.constraints) > 2:
            del h.constraints[-1]

    monkeypatch.setattr(Inequation, "__init__", removing)
    if expected is RuntimeError:
        with pytest.raises(RuntimeError, match="changed"):
            read(h.constraints, h)
    else:
        assert [row.constant for row in read(h.constraints, h)] == expected


def test_a_snapshot_that_cannot_come_back_leaves_the_program_as_it_was():
    a = _program.Store()
    empty = a.snapshot()
    x = a.make("x", SEMI)
    with_x = a.snapshot()
    a.restore(empty)
    b = _program.Store()
    b.load({"x": x}, {}, [], {}, (), 0)  # x now belongs to b
    for name in ("y0", "y1", "y2"):
        a.make(name, SEMI)
    a.post(0.0, ["y2"], [1.0], EQ)
    with pytest.raises(RuntimeError, match="another"):
        a.restore(with_x)
    assert list(a.variables) == ["y0", "y1", "y2"] and a.rows()[0].names == ("y2",)


def test_a_store_used_before_the_helper_module_is_imported_raises():

    script = (
        "from quorvant.vellix.milp import _program\n"
        "from quorvant.vellix.milp.variable import Variable\n"
        "from quorvant.vellix.util.constants import VariableType\n"
        "try:\n"
        "    _program.Store().make('x', VariableType.CONTINUOUS)\n"
        "except RuntimeError:\n"
        "    print('refused')\n"
    )
    done = subprocess.run(
        [sys.executable, "-c", script], check=False, capture_output=True, text=True
    )
    assert (done.returncode, done.stdout) == (0, "refused\n")


def test_a_rows_view_is_made_by_a_store_only():
    with pytest.raises(TypeError):
        _program.Rows.__new__(_program.Rows)  # a view of no store: reading it read nowhere


@pytest.mark.parametrize("table", ["variables", "keys"])
def test_the_tables_of_a_store_are_written_by_the_store_only(table):
    store = store_with("p")
    store.bind(("deg", "a", "C"), store.variables["p"])
    with pytest.raises(TypeError):
        getattr(store, table)["p"] = 1  # a name (key) that finds no variable
    assert list(store.variables) == ["p"] and list(store.keys) == [("deg", "a", "C")]


def test_a_snapshot_that_a_variable_holds_is_collected():

    h = MILPHelper()
    v = h.get_new_variable(SEMI)
    v.snapshot = h._store.snapshot()  # a cycle through the snapshot's columns
    gone = weakref.ref(h)
    del h, v
    gc.collect()
    assert gone() is None


class Watching:
    """A largest number whose release reads the program it was let go of by."""

    def __init__(self, store, seen):
        self.store, self.seen = store, seen

    def __del__(self):
        rows = [row.names for row in self.store.rows()]
        self.seen.append((rows, list(self.store.variables)))


def test_what_a_restore_lets_go_of_finds_the_program_whole():
    store = store_with("x")
    snapshot = store.snapshot()
    for name in ("y0", "y1"):
        store.make(name, SEMI)
    store.post(0.0, ["y1"], [1.0], GE)
    seen = []
    store.max_number = Watching(store, seen)
    store.restore(snapshot)
    # let go of after the rows came back: no row names a column that left
    assert seen == [([], ["x"])]


class Resetting:
    """A largest number whose comparison lets go of the number being compared with it."""

    def __init__(self, variables):
        self.variables = variables

    def __lt__(self, other):
        for v in self.variables():
            v.number = 0
        return True

    def __gt__(self, other):
        return NotImplemented


def test_a_number_let_go_of_while_it_is_compared_is_kept_whole():
    h = MILPHelper()
    v = h.get_new_variable(VariableType.CONTINUOUS)
    v.number = int("123456789012345678901234567890")  # held by v and by the copy alone
    store = _program.Store()
    store.max_number = Resetting(lambda: (v, store.variables[v.name]))
    store.take_in(v)
    assert store.max_number == 123456789012345678901234567890


class RestoringKey:
    """A key equal to ("k",) whose hash puts the program back to the tables of an empty one."""

    def __init__(self, store):
        self.store, self.snapshot = store, _program.Store().snapshot()

    def __hash__(self):
        self.store.restore(self.snapshot)
        return hash(("k",))

    def __eq__(self, other):
        return other == ("k",)


@pytest.mark.parametrize(
    "use",
    [lambda store, key: store.keyed(key), lambda store, key: store.bind(key, Variable("w", SEMI))],
    ids=["keyed", "bind"],
)
def test_a_key_whose_hash_puts_an_earlier_program_back_is_refused(use):
    store = store_with("x")
    store.bind(("k",), store.variables["x"])
    with pytest.raises(RuntimeError, match="changed"):
        use(store, RestoringKey(store))
    assert dict(store.variables) == {} and dict(store.keys) == {}


class Late:
    """A key whose hash, once armed, puts a later program back."""

    snapshot = None

    def __hash__(self):
        if Late.snapshot is not None:
            self.store.restore(Late.snapshot)
            Late.snapshot = None
        return 7


def test_the_state_read_while_a_key_changes_the_program_is_refused():
    store = store_with("x")
    earlier = store.snapshot()
    store.make("y", SEMI)
    store.post(0.0, ["y"], [1.0], GE)
    later = store.snapshot()
    store.restore(earlier)
    key = Late()
    key.store = store
    store.bind(key, store.variables["x"])
    Late.snapshot = later
    # variables of one moment and rows of another could not be loaded again
    with pytest.raises(RuntimeError, match="changed"):
        store.state()


class Swapping(float):
    """An objective constant whose conversion puts back a program holding the same names in
    other columns."""

    def __float__(self):
        self.store.restore(self.snapshot)
        return 0.0


def test_an_objective_read_while_the_program_changes_weighs_the_columns_it_names():
    from quorvant.vellix.milp.expression import Expression
    from quorvant.vellix.milp.term import Term

    h = MILPHelper()
    store = h._store
    empty = store.snapshot()
    store.make("y", VariableType.CONTINUOUS), store.make("x", VariableType.CONTINUOUS)
    swapped = store.snapshot()
    store.restore(empty)
    x, y = store.make("x", VariableType.CONTINUOUS), store.make("y", VariableType.CONTINUOUS)
    x.lower, x.upper, y.lower, y.upper = 0.0, 10.0, 0.0, 10.0
    store.post(-3.0, ["x"], [1.0], GE)
    store.post(-5.0, ["y"], [1.0], GE)
    constant = Swapping(0.0)
    constant.store, constant.snapshot = store, swapped
    # min y over the program whose arrays were read: 5 <= y <= 10 (x's 3 is no value of y)
    assert h.optimize(Expression(constant, Term(1.0, y))).get_solution() == 5.0
