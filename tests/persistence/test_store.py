"""The pickle store of a whole knowledge base, and the allow-list unpickler that reads it: a
store may name classes of the admitted modules only, so a crafted file cannot call a function."""

import io
import math
import os
import pickle
import shutil
import stat
import sys
import tempfile
import types

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.util import constants
from quorvant.vellix.util.constants import FuzzyLogic, KnowledgeBaseRules, VariableType

A, B = AtomicConcept("A"), AtomicConcept("B")
REFUSED = "Refusing to unpickle untrusted class "


def filled(kb):
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    a = kb.get_individual("a")
    kb.add_assertion(a, A, DegreeNumeric.get_degree(0.7))
    kb.add_assertion(a, B, DegreeNumeric.get_degree(0.6))
    kb.add_relation(a, "r", kb.get_individual("b"), DegreeNumeric.get_degree(0.4))
    kb.individuals["alias"] = a  # one individual under two names, as after a merge
    return kb


def test_round_trip_gives_an_equal_knowledge_base(kbm, kb, queries, tmp_path):
    filled(kb)
    path = tmp_path / "kb.pickle"
    assert kb.write_object_to_file(str(path)) is None
    back = kbm.KnowledgeBase.read_object_from_file(str(path))
    assert type(back) is kbm.KnowledgeBase and back is not kb
    # the same attributes holding the same graph: both pickle to the same bytes
    assert vars(back).keys() == vars(kb).keys()
    assert pickle.dumps(back, protocol=5) == pickle.dumps(kb, protocol=5)
    assert back.individuals["alias"] is back.individuals["a"]
    # Lukasiewicz: a : A and B >= 0.7 + 0.6 - 1
    for source in (kb, back):
        assert queries.least_degree(source, "a", OperatorConcept.and_(A, B)) == pytest.approx(
            0.3, abs=1e-6
        )


# a name long enough that the new file beside it cannot be named after it
@pytest.mark.parametrize("name", ["kb.pickle", "k" * 250])
def test_a_failed_write_leaves_the_old_store(kbm, kb, tmp_path, name):
    import threading

    filled(kb)
    path = tmp_path / name
    kb.write_object_to_file(str(path))
    stored = path.read_bytes()
    kb.unpicklable = threading.Lock()
    with pytest.raises(TypeError, match="pickle"):
        kb.write_object_to_file(str(path))
    # the old store whole, and nothing left beside it
    assert path.read_bytes() == stored
    assert [p.name for p in tmp_path.iterdir()] == [name]
    assert sorted(kbm.KnowledgeBase.read_object_from_file(str(path)).individuals) == [
        "a",
        "alias",
        "b",
    ]
    # a successful write replaces it, through a link as well
    del kb.unpicklable
    kb.get_individual("c")
    link = tmp_path / "link.pickle"
    link.symlink_to(path)
    kb.write_object_to_file(str(link))
    assert link.is_symlink()
    assert "c" in kbm.KnowledgeBase.read_object_from_file(str(path)).individuals
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(["link.pickle", name])


# Where putting a new file in the old one's place would change what the path names, the store
# is written into what the path names, as open(path, "wb") writes it.


def test_a_pipe_gets_the_store_and_stays_a_pipe(kbm, kb, tmp_path):
    path = tmp_path / "pipe"
    os.mkfifo(path)
    reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)  # the store fits the pipe's buffer
    try:
        kb.write_object_to_file(str(path))
        received = b"".join(iter(lambda: os.read(reader, 1 << 16), b""))
    finally:
        os.close(reader)
    assert stat.S_ISFIFO(path.lstat().st_mode)
    assert type(pickle.loads(received)) is kbm.KnowledgeBase


def test_a_device_is_written_not_replaced(kb, tmp_path):
    if os.geteuid() == 0:  # root could replace /dev/null itself: a null device of the test's own
        path = tmp_path / "null"
        os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(1, 3))
    else:  # the directory /dev takes no new file from a user
        path = "/dev/null"
    kb.write_object_to_file(str(path))
    assert stat.S_ISCHR(os.lstat(path).st_mode)


def test_every_link_of_a_store_sees_the_new_one(kbm, kb, tmp_path):
    path, other = tmp_path / "kb.pickle", tmp_path / "other.pickle"
    kb.write_object_to_file(str(path))
    os.link(path, other)
    kb.get_individual("c")
    kb.write_object_to_file(str(other))
    assert path.stat().st_nlink == 2 and path.samefile(other)
    assert "c" in kbm.KnowledgeBase.read_object_from_file(str(path)).individuals


class Watch:
    """Pickles as an empty set (a class the reader admits), noting on the way the mode and owner
    of each file beside `path`: what the store is written into while it is written."""

    def __init__(self, path):
        self.path, self.seen = path, []

    def __reduce__(self):
        for entry in self.path.parent.iterdir():
            if entry != self.path:
                st = entry.lstat()
                self.seen.append((stat.S_IMODE(st.st_mode), st.st_uid, st.st_gid))
        return set, ()


@pytest.fixture
def umask_027():
    old = os.umask(0o027)
    yield
    os.umask(old)


def test_the_new_file_has_its_mode_and_owner_from_the_start(kb, tmp_path, umask_027):
    path = tmp_path / "kb.pickle"
    kb.watch = Watch(path)
    # a new store: the mode open() gives, 0666 without the umask's bits
    kb.write_object_to_file(str(path))
    st = path.stat()
    assert kb.watch.seen == [(0o640, st.st_uid, st.st_gid)] and stat.S_IMODE(st.st_mode) == 0o640
    # an old one: its mode, and its owner where this process may give a file away
    path.chmod(0o600)
    owner = (1234, 4321) if os.geteuid() == 0 else (st.st_uid, st.st_gid)
    os.chown(path, *owner)
    kb.watch.seen = []
    kb.write_object_to_file(str(path))
    assert kb.watch.seen == [(0o600, *owner)]
    st = path.stat()
    assert (stat.S_IMODE(st.st_mode), st.st_uid, st.st_gid) == (0o600, *owner)


# Run in an interpreter of its own: root writes into any directory, so there a forked child
# gives root up first (the interpreter has one thread, so forking is safe).
SHUT_DIRECTORY = """
import os, sys
import quorvant.vellix.knowledge_base as kbm

directory = sys.argv[1]
store, new = os.path.join(directory, "kb.pickle"), os.path.join(directory, "new.pickle")
kbm.KnowledgeBase().write_object_to_file(store)  # loads all that writing and reading use
kbm.KnowledgeBase.read_object_from_file(store)
if os.geteuid() == 0:
    os.chown(directory, 65534, 65534)
    os.chown(store, 65534, 65534)
    if os.fork():
        sys.exit(os.waitstatus_to_exitcode(os.wait()[1]))
    os.setgid(65534)
    os.setuid(65534)
os.chmod(directory, 0o555)
try:
    kb = kbm.KnowledgeBase()
    kb.get_individual("c")
    kb.write_object_to_file(store)  # the store itself may still be written
    print("c" in kbm.KnowledgeBase.read_object_from_file(store).individuals)
    print(os.listdir(directory))
    try:
        kb.write_object_to_file(new)
    except PermissionError as refused:
        print(refused.filename == new)
finally:
    os.chmod(directory, 0o755)
"""


def test_a_directory_that_takes_no_new_file(python):
    directory = tempfile.mkdtemp()
    try:
        out = python(SHUT_DIRECTORY.replace("sys.argv[1]", repr(directory)))
    finally:
        shutil.rmtree(directory)
    assert out.splitlines() == ["True", "['kb.pickle']", "True"]


def test_a_missing_directory_is_named_as_given(kb, tmp_path):
    path = tmp_path / "missing" / "kb.pickle"
    with pytest.raises(FileNotFoundError) as missing:
        kb.write_object_to_file(str(path))
    assert str(missing.value) == f"[Errno 2] No such file or directory: '{path}'"
    assert list(tmp_path.iterdir()) == []


def test_a_prepared_knowledge_base_reads_back_prepared(kbm, kb, tmp_path):
    filled(kb)
    kb.solve_kb()
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    back = kbm.KnowledgeBase.read_object_from_file(file_path=str(path))
    assert back.KB_LOADED
    assert back.milp is not kb.milp
    assert pickle.dumps(back.milp, protocol=5) == pickle.dumps(kb.milp, protocol=5)


def test_the_logic_in_force_stays(kbm, kb, tmp_path):
    filled(kb)
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    constants.KNOWLEDGE_BASE_SEMANTICS = FuzzyLogic.ZADEH
    kbm.KnowledgeBase.read_object_from_file(str(path))
    assert constants.KNOWLEDGE_BASE_SEMANTICS is FuzzyLogic.ZADEH


STORED = " of the stored knowledge base must be "
CRAFTED = [
    # (what is changed before the store is written, the error of the read)
    (
        lambda kb: setattr(kb, "num_defined_individuals", math.nan),
        "num_defined_individuals" + STORED + "an integer from 0 up, got nan",
    ),
    (
        lambda kb: setattr(kb, "num_defined_concepts", 2.0**60),  # n + 1 == n
        "num_defined_concepts" + STORED + "an integer from 0 up, got 1.152921504606847e+18",
    ),
    (
        lambda kb: kb.rules_applied.update({KnowledgeBaseRules.RULE_BOTTOM: -1}),
        "rules_applied[<KnowledgeBaseRules.RULE_BOTTOM: 2>]"
        + STORED
        + "an integer from 0 up, got -1",
    ),
    # a run flag is True or False: a text "False" is true, and every answer would be that the
    # knowledge base has no model
    (
        lambda kb: setattr(kb, "KB_UNSAT", "False"),
        "KB_UNSAT" + STORED + "True or False, got a str",
    ),
    (
        lambda kb: setattr(kb, "ABOX_EXPANDED", 1),
        "ABOX_EXPANDED" + STORED + "True or False, got 1",
    ),
    (
        lambda kb: setattr(kb.milp, "contradiction", "False"),
        "the contradiction flag of a program must be True or False, got a str",
    ),
    # the flag of binary degrees too: a text "False" made every degree 0 or 1 in any logic
    (
        lambda kb: setattr(kb.milp, "binary_flag", "False"),
        "the binary flag of a program must be True or False, got a str",
    ),
    (
        lambda kb: kb.truth_constants.update(t=math.inf),
        "truth_constants['t']" + STORED + "a finite number, got inf",
    ),
    (
        # read before the bad number is found, the program's own numbers leave the process's
        # counter where it was
        lambda kb: (setattr(kb.milp, "max_number", 10**12), kb.truth_constants.update(t=math.nan)),
        "truth_constants['t']" + STORED + "a finite number, got nan",
    ),
    (
        lambda kb: setattr(kb.assertions[1].degree, "value", -math.inf),
        "assertions[1].degree.value" + STORED + "a finite number, got -inf",
    ),
    (
        # every filler of the feature is kept within its range by the rules
        lambda kb: (
            kb.define_real_concrete_feature("h", 0.0, 10.0),
            kb.concrete_features["h"].set_range(0.0, 1j),
        ),
        "concrete_features['h'].k2" + STORED + "a number, got a complex",
    ),
    # an attribute a store names by something other than a text is named by its type
    (
        lambda kb: kb.__dict__.update({10**1000: math.inf}),
        "<a int>" + STORED + "a finite number, got inf",
    ),
    (
        lambda kb: vars(kb.assertions[1].degree).update({(1, 2): [0.5, math.nan]}),
        "assertions[1].degree.<a tuple>[1]" + STORED + "a finite number, got nan",
    ),
    (
        lambda kb: setattr(kb.milp.variables["(a,b):r"], "upper", math.nan),
        "milp.variables['(a,b):r'].upper" + STORED + "a finite number, got nan",
    ),
    (
        lambda kb: setattr(kb.milp, "max_number", math.inf),
        "the largest variable number of a program must be an integer from -1 up, got inf",
    ),
    (
        # every later fresh variable of the process would be named after it
        lambda kb: setattr(kb.milp, "max_number", 10**5000),
        "the largest variable number of a program must be an integer from -1 up that can be "
        "written out, got one of 16610 bits",
    ),
]


@pytest.mark.parametrize(
    "tamper, error", CRAFTED, ids=[c[1].partition(" must ")[0] for c in CRAFTED]
)
def test_a_store_with_a_bad_number_is_refused_by_name(kbm, kb, tmp_path, tamper, error):
    filled(kb)
    tamper(kb)
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    counter = Variable.VARIABLE_NUMBER
    with pytest.raises(ValueError) as refused:
        kbm.KnowledgeBase.read_object_from_file(str(path))
    assert str(refused.value) == error
    assert Variable.VARIABLE_NUMBER == counter


def test_a_store_holds_unbounded_variables_and_large_counters(
    kbm, kb, queries, tmp_path, monkeypatch
):
    monkeypatch.setattr(Variable, "VARIABLE_NUMBER", Variable.VARIABLE_NUMBER)  # restored after
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    a = kb.get_individual("a")
    kb.add_assertion(a, A, DegreeNumeric.get_degree(0.5))
    kb.add_assertion(a, B, DegreeNumeric.get_degree(0.3))
    free = kb.milp.get_new_variable(VariableType.CONTINUOUS).name  # bounds -inf and inf
    kb.num_defined_individuals = 10**30
    kb.milp.max_number = 2**63  # fresh variables are numbered past what a C long long holds
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    back = kbm.KnowledgeBase.read_object_from_file(str(path))
    assert back.milp.variables[free].lower == -math.inf
    # Lukasiewicz: a : A or B >= min(1, 0.5 + 0.3)
    assert queries.least_degree(back, "a", OperatorConcept.or_(A, B)) == pytest.approx(
        0.8, abs=1e-6
    )


def test_another_root_is_refused(kbm, tmp_path):
    path = tmp_path / "dict.pickle"
    path.write_bytes(pickle.dumps({"a": 1}))
    with pytest.raises(pickle.UnpicklingError, match="^Expected KnowledgeBase, got dict$"):
        kbm.KnowledgeBase.read_object_from_file(str(path))


class Call:
    """Pickles as a call of `target` with `args`: what a crafted store would hold."""

    def __init__(self, target, *args):
        self.target, self.args = target, args

    def __reduce__(self):
        return self.target, self.args


def test_a_store_that_calls_a_function_is_refused(kbm, tmp_path):
    marker = tmp_path / "ran"
    path = tmp_path / "evil.pickle"
    path.write_bytes(pickle.dumps(Call(marker.touch), protocol=5))  # builtins.getattr
    with pytest.raises(pickle.UnpicklingError, match="^" + REFUSED + "builtins.getattr$"):
        kbm.KnowledgeBase.read_object_from_file(str(path))
    assert not marker.exists()


# A function reached through a module that the knowledge base module imports: the name walks
# out of the admitted module unless it is checked.
ESCAPE = (
    b"\x80\x03cquorvant.vellix.knowledge_base\npickle.loads\n"
    + b"C\x04\x80\x02N.\x85R."  # pickle.loads(b"\x80\x02N.")
)


def test_a_dotted_name_cannot_leave_its_module(kbm, tmp_path):
    path = tmp_path / "escape.pickle"
    path.write_bytes(ESCAPE)
    message = "^" + REFUSED + "quorvant.vellix.knowledge_base.pickle.loads$"
    with pytest.raises(pickle.UnpicklingError, match=message):
        kbm.KnowledgeBase.read_object_from_file(str(path))


@pytest.mark.parametrize(
    "module, name",
    [
        ("builtins", "len"),  # a function under builtins
        ("builtins", "eval"),
        ("posix", "system"),  # outside every prefix
        ("contextlib", "nullcontext"),
        ("quorvant", "vellix"),  # the prefix needs its dot
        ("collectionsfoo", "X"),  # not at a name boundary
        ("collections", "namedtuple"),  # a function under an admitted prefix
        ("collections", "__builtins__.get"),
        ("quorvant.vellix.knowledge_base", "KnowledgeBase.save_to_file"),
        ("quorvant.vellix.knowledge_base", "pickle.Unpickler"),  # a class of another module
        ("builtins", "type"),  # classes that make classes
        ("quorvant.vellix.milp.variable", "_Numbered"),
    ],
)
def test_refused_names(kbm, module, name):
    unpickler = kbm._RestrictedKBUnpickler(io.BytesIO())
    with pytest.raises(pickle.UnpicklingError) as refused:
        unpickler.find_class(module, name)
    assert str(refused.value) == f"{REFUSED}{module}.{name}"


@pytest.mark.parametrize(
    "module, name, expected",
    [
        ("quorvant.vellix.knowledge_base", "KnowledgeBase", "KnowledgeBase"),
        ("collections", "deque", "deque"),
        ("collections", "OrderedDict", "OrderedDict"),
        ("sortedcontainers.sortedset", "SortedSet", "SortedSet"),
        ("sortedcontainers", "SortedSet", "SortedSet"),
        ("builtins", "set", "set"),
        ("builtins", "complex", "complex"),
    ],
)
def test_admitted_classes(kbm, module, name, expected):
    found = kbm._RestrictedKBUnpickler(io.BytesIO()).find_class(module, name)
    assert isinstance(found, type) and found.__name__ == expected


def test_the_prefixes_are_read_at_each_call(kbm, monkeypatch):
    unpickler = kbm._RestrictedKBUnpickler(io.BytesIO())
    monkeypatch.setattr(kbm, "_PICKLE_ALLOWED_MODULE_PREFIXES", ("quorvant.",))
    with pytest.raises(pickle.UnpicklingError):
        unpickler.find_class("builtins", "set")


def test_a_stored_attribute_named_after_a_method_is_refused(kbm, kb, tmp_path, monkeypatch):
    filled(kb)
    kb.get_logic = int  # int() is 0: as the process's logic it would change every answer
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    constants.KNOWLEDGE_BASE_SEMANTICS = FuzzyLogic.ZADEH
    with pytest.raises(pickle.UnpicklingError, match="'get_logic'"):
        kbm.KnowledgeBase.read_object_from_file(str(path))
    assert constants.KNOWLEDGE_BASE_SEMANTICS is FuzzyLogic.ZADEH


def test_an_attribute_of_a_stored_part_named_after_a_method_is_refused(kbm, kb, tmp_path):
    from quorvant.vellix.milp.solution import Solution

    filled(kb)
    kb.milp.optimize = Solution  # every solve would answer "consistent"
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    with pytest.raises(pickle.UnpicklingError, match="named after a method: milp.optimize$"):
        kbm.KnowledgeBase.read_object_from_file(str(path))


def test_an_expanded_knowledge_base_with_created_individuals_reads_back(kbm, kb, queries, tmp_path):
    """The blocking maps then hold sorted sets, which keep their inner set's methods as
    attributes of their own: no store's doing, and no reason to refuse it."""
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept

    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    some = AllSomeConcept.some("r", A)
    kb.add_assertion(kb.get_individual("a"), some, DegreeNumeric.get_degree(0.7))
    kb.solve_kb()
    kb.solve_abox()
    assert any(type(s).__name__ == "SortedSet" for s in kb.concept_individual_list.values())
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    back = kbm.KnowledgeBase.read_object_from_file(str(path))
    # the least degree of a : some r.A is the asserted 0.7
    for source in (kb, back):
        assert queries.least_degree(source, "a", some) == pytest.approx(0.7, abs=1e-6)


@pytest.mark.parametrize("protocol", [3, 4, 5])
def test_a_store_of_any_protocol_that_names_the_modules_reads_back(kbm, kb, tmp_path, protocol):
    filled(kb)
    path = tmp_path / "kb.pickle"
    with path.open("wb") as f:
        pickle.dump(kb, f, protocol=protocol)
    back = kbm.KnowledgeBase.read_object_from_file(str(path))
    assert pickle.dumps(back, protocol=5) == pickle.dumps(kb, protocol=5)


def test_an_enumeration_is_handed_out_as_its_members_by_value(kbm):
    from quorvant.vellix.util.constants import FuzzyLogic

    unpickler = kbm._RestrictedKBUnpickler(io.BytesIO())
    member_of = unpickler.find_class("quorvant.vellix.util.constants", "FuzzyLogic")
    assert member_of("zadeh") is FuzzyLogic.ZADEH
    with pytest.raises(TypeError):
        member_of("Made", {"A": 1})  # the functional form would make a class


def text(s):
    return pickle.SHORT_BINUNICODE + bytes([len(s)]) + s.encode()


def named(module, name):
    return text(module) + text(name) + pickle.STACK_GLOBAL


def state(**items):
    """A dict state: each value is given pickled."""
    return pickle.EMPTY_DICT + b"".join(text(k) + v + pickle.SETITEM for k, v in items.items())


def slot_state(**items):
    """(None, {...}): a state that the unpickler applies with setattr, a class's too."""
    return pickle.NONE + state(**items) + pickle.TUPLE2


CONFIG = named("quorvant.vellix.util.config_reader", "ConfigReader")
KB_CLASS = named("quorvant.vellix.knowledge_base", "KnowledgeBase")
PLANT = slot_state(planted=pickle.NEWTRUE) + pickle.BUILD
SWITCH = slot_state(DEBUG_PRINT=pickle.NEWTRUE) + pickle.BUILD
CLASS = "sets attributes of a class"
CALLED = "sets attributes of what a call gave"
FILLS = "fills a class"


def enumeration(name):
    return named("quorvant.vellix.util.constants", name)


@pytest.mark.parametrize(
    "body, error, message",
    [
        pytest.param(CONFIG + SWITCH, pickle.UnpicklingError, CLASS, id="named"),
        pytest.param(
            CONFIG
            + pickle.MEMOIZE
            + pickle.POP
            + pickle.BINGET
            + b"\x00"
            + pickle.DUP
            + pickle.POP
            + SWITCH,
            pickle.UnpicklingError,
            CLASS,
            id="fetched-again",
        ),
        pytest.param(
            pickle.MARK + CONFIG + SWITCH + pickle.LIST, pickle.UnpicklingError, CLASS, id="marked"
        ),
        # an empty fill leaves the class where it was
        pytest.param(
            KB_CLASS + pickle.MARK + pickle.APPENDS + PLANT,
            pickle.UnpicklingError,
            FILLS,
            id="appends",
        ),
        pytest.param(
            KB_CLASS + pickle.MARK + pickle.SETITEMS + PLANT,
            pickle.UnpicklingError,
            FILLS,
            id="setitems",
        ),
        # a member shared by the process, by its value, through __new__, or through the older
        # calls of a class
        pytest.param(
            enumeration("FuzzyLogic")
            + text("zadeh")
            + pickle.TUPLE1
            + pickle.REDUCE
            + state(_value_=text("lukasiewicz"))
            + pickle.BUILD,
            pickle.UnpicklingError,
            CALLED,
            id="member-by-value",
        ),
        pytest.param(
            enumeration("ConceptType")
            + b"K\x05"
            + pickle.TUPLE1
            + pickle.NEWOBJ
            + state(_name_=text("OR"))
            + pickle.BUILD,
            pickle.UnpicklingError,
            "NEWOBJ",
            id="member-by-new",
        ),
        pytest.param(
            pickle.MARK
            + enumeration("FuzzyLogic")
            + text("zadeh")
            + pickle.OBJ
            + state(_value_=text("lukasiewicz"))
            + pickle.BUILD,
            pickle.UnpicklingError,
            CALLED,
            id="member-by-obj",
        ),
        pytest.param(
            pickle.MARK
            + b"K\x05"
            + pickle.INST
            + b"quorvant.vellix.util.constants\nConceptType\n"
            + slot_state(_name_=text("OR"))
            + pickle.BUILD,
            pickle.UnpicklingError,
            CALLED,
            id="member-by-inst",
        ),
        # an enumeration class of the store's own
        pytest.param(
            enumeration("_NamedEnum")
            + text("Made")
            + state(A=b"K\x01")
            + pickle.TUPLE2
            + pickle.REDUCE,
            TypeError,
            "one argument",
            id="functional-enumeration",
        ),
    ],
)
def test_a_store_cannot_change_what_the_process_shares(
    kbm, tmp_path, monkeypatch, body, error, message
):
    from quorvant.vellix.util.config_reader import ConfigReader
    from quorvant.vellix.util.constants import ConceptType, FuzzyLogic

    monkeypatch.setattr(ConfigReader, "DEBUG_PRINT", False)
    path = tmp_path / "crafted.pickle"
    path.write_bytes(pickle.PROTO + b"\x04" + body + pickle.STOP)
    with pytest.raises(error, match=message):
        kbm.KnowledgeBase.read_object_from_file(str(path))
    assert ConfigReader.DEBUG_PRINT is False
    assert not hasattr(kbm.KnowledgeBase, "planted")
    assert FuzzyLogic.ZADEH.value == "zadeh" and str(ConceptType.AND) == "AND"


class EmptyingKey:
    """A counter's key whose text empties the counts it is read from."""

    def __init__(self, counts):
        self.counts = counts

    def __repr__(self):
        self.counts.clear()
        return "EmptyingKey()"


def test_a_bad_counter_is_named_whatever_its_key_does(kbm, kb, tmp_path, monkeypatch):
    # the key's class must be one the store admits
    monkeypatch.setattr(EmptyingKey, "__module__", "quorvant.probe")
    monkeypatch.setitem(
        sys.modules, "quorvant.probe", types.SimpleNamespace(EmptyingKey=EmptyingKey)
    )
    counts = {}
    counts[EmptyingKey(counts)] = -(10**30)
    kb.rules_applied = counts
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    del kb, counts
    with pytest.raises(
        ValueError, match=r"\[EmptyingKey\(\)\].* got -1000000000000000000000000000000$"
    ):
        kbm.KnowledgeBase.read_object_from_file(str(path))


def test_only_the_first_pickle_is_read(kbm, kb, tmp_path):
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    with path.open("ab") as f:
        f.write(pickle.dumps({"a": 1}))  # ignored: the read stops after the first pickle
    assert type(kbm.KnowledgeBase.read_object_from_file(str(path))) is kbm.KnowledgeBase
    path.write_bytes(b"")
    with pytest.raises(EOFError):
        kbm.KnowledgeBase.read_object_from_file(str(path))


def least_on_a_clone(kb, name, concept):
    """The least degree of name : concept, asked of a clone (a deep copy of the whole knowledge
    base recurses down the chain as the default writer does)."""
    from quorvant.vellix.degree.degree_variable import DegreeVariable
    from quorvant.vellix.milp.expression import Expression
    from quorvant.vellix.milp.term import Term

    kb = kb.clone()
    q = DegreeVariable.get_degree(kb.milp.get_new_variable(VariableType.SEMI_CONTINUOUS))
    kb.add_assertion(kb.get_individual(name), -concept, q)
    kb.solve_kb()
    kb.solve_abox()
    if kb.ABOX_EXPANDED:
        kb.solve_assertions()
    return 1.0 + kb.optimize(Expression(Term(-1.0, q.get_variable()))).get_solution()


@pytest.mark.parametrize("ring", [False, True], ids=["chain", "ring"])
@pytest.mark.parametrize("solved", [False, True], ids=["stated", "solved"])
@pytest.mark.parametrize("cloned", [False, True], ids=["", "cloned"])
def test_a_long_chain_of_individuals_is_stored(kbm, kb, tmp_path, ring, solved, cloned):
    """The default writer writes each individual inside the one related to it, a level deeper
    per relation, and runs out of depth some 700 individuals down a chain. A clone's assertions
    are its source's, and reach the source's individuals and their chain."""
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept

    n = 1500
    one = DegreeNumeric.get_degree(1.0)
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.implies(A, AllSomeConcept.all("r", A), one)
    inds = [kb.get_individual(f"i{k}") for k in range(n)]
    for k in range(n - 1 + ring):
        kb.add_relation(inds[k], "r", inds[(k + 1) % n], one)
    kb.add_assertion(inds[0], A, DegreeNumeric.get_degree(0.7))
    if solved:
        kb.solve_kb()
        kb.solve_abox()
    if cloned:
        kb = kb.clone()
    with pytest.raises(RecursionError):
        pickle.dumps(kb, protocol=5)
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    back = kbm.KnowledgeBase.read_object_from_file(str(path))
    # one pickle of the same graph: the plain unpickler reads it too
    with path.open("rb") as f:
        plain = pickle.load(f)
    for source in (back, plain):
        assert vars(source).keys() == vars(kb).keys()
        assert source.ABOX_EXPANDED == kb.ABOX_EXPANDED
        for k in (0, n - 2) + ((n - 1,) if ring else ()):
            (edge,) = source.individuals[f"i{k}"].role_relations["r"]
            assert edge.get_object_individual() is source.individuals[f"i{(k + 1) % n}"]
        assert source.get_individual(f"i{n - 1}") is source.individuals[f"i{n - 1}"]
    # Lukasiewicz, r = 1: A(i_k+1) >= (all r.A)(i_k) >= A(i_k), so down the chain A >= 0.7
    assert least_on_a_clone(back, f"i{n - 1}", A) == pytest.approx(0.7, abs=1e-6)


# A conjunction whose operands lead back to itself, or that nests further than any stack holds:
# a store can spell either (a concept's text is stored, not made from its operands). The
# has-value operand makes the search for nominals walk on. Run in an interpreter of its own, so
# that a crash shows as a failure.
SELF_HOLDING_CONCEPT = """
import quorvant.vellix.knowledge_base as kbm
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.util.constants import ConceptType, FuzzyLogic

kb = kbm.KnowledgeBase()
kb.set_logic(FuzzyLogic.LUKASIEWICZ)
value = HasValueConcept("r", "o")
top = OperatorConcept.and_(value, AtomicConcept("A"))
kb.lukasiewicz_implies(top, AtomicConcept("C"), DegreeNumeric.get_degree(1.0))
if SHAPE == "itself":
    top.concepts[1] = top
else:  # conjunctions nested 100000 deep
    chain = [AtomicConcept("A")]
    for i in range(100_000):
        inner = OperatorConcept.__new__(OperatorConcept)
        inner.type, inner.concepts, inner.name = ConceptType.AND, [value, chain[-1]], f"X{i}"
        chain.append(inner)
    top.concepts[1] = chain[-1]
    # stored first, innermost first, the chain keeps the pickle of the rest shallow
    own = dict(vars(kb))
    vars(kb).clear()
    vars(kb).update({"chain": chain, **own})
kb.write_object_to_file(PATH)
back = kbm.KnowledgeBase.read_object_from_file(PATH)
try:
    back.solve_kb()
except RecursionError:
    print("RecursionError", back.KB_LOADED)
"""


@pytest.mark.parametrize("shape", ["itself", "nested"])
def test_a_concept_that_holds_itself_or_nests_too_deep_fails_cleanly(python, tmp_path, shape):
    script = SELF_HOLDING_CONCEPT.replace("SHAPE", repr(shape))
    script = script.replace("PATH", repr(str(tmp_path / "kb.pickle")))
    assert python(script).split() == ["RecursionError", "False"]


def nested_tuples(levels):
    """A dict keyed by a tuple that holds one tuple twice, which holds another twice, and so on,
    `levels` deep: hashing the key visits 2 ** levels tuples."""
    key = pickle.EMPTY_TUPLE + pickle.MEMOIZE
    for i in range(levels):
        inner = pickle.LONG_BINGET + i.to_bytes(4, "little")
        key += pickle.POP + inner + inner + pickle.TUPLE2 + pickle.MEMOIZE
    return pickle.EMPTY_DICT + key + pickle.NONE + pickle.SETITEM


def nested_slices(levels):
    """A dict keyed by a slice that holds one slice twice, which holds another twice, and so on,
    `levels` deep: a slice's hash hashes what it holds, so hashing the key visits 2 ** levels
    slices, though every tuple the store spells holds two entries."""
    made = named("builtins", "slice") + pickle.MEMOIZE + pickle.NONE + pickle.MEMOIZE
    for i in range(levels):
        inner = pickle.LONG_BINGET + (i + 1).to_bytes(4, "little")
        made += pickle.BINGET + b"\x00" + inner + inner + pickle.TUPLE2 + pickle.REDUCE
        made += pickle.MEMOIZE
    top = pickle.LONG_BINGET + (levels + 1).to_bytes(4, "little")
    return made + pickle.POP + pickle.EMPTY_DICT + top + pickle.NONE + pickle.SETITEM


def call(module, name, *args):
    return named(module, name) + pickle.MARK + b"".join(args) + pickle.TUPLE + pickle.REDUCE


def nested_lists(levels, first):
    """A list that holds one list twice, which holds another twice, and so on, `levels` deep, its
    lists memoised from position `first` on: comparing it with another such, or making its
    text, visits 2 ** levels lists."""
    made = pickle.EMPTY_LIST + pickle.MEMOIZE
    for i in range(first, first + levels):
        inner = pickle.LONG_BINGET + i.to_bytes(4, "little")
        made += pickle.POP + pickle.EMPTY_LIST + pickle.MEMOIZE
        made += pickle.MARK + inner + inner + pickle.APPENDS
    return made


def definition_of_nested_lists(levels):
    """A set of one inclusion whose definition is nested lists: hashing it makes the text of its
    definition."""
    definition = nested_lists(levels, 1)
    inclusion = named("quorvant.vellix.primitive_concept_definition", "PrimitiveConceptDefinition")
    inclusion += pickle.EMPTY_TUPLE + pickle.NEWOBJ
    inclusion += pickle.EMPTY_DICT + text("name") + text("A") + pickle.SETITEM
    inclusion += text("type") + pickle.NONE + pickle.SETITEM
    inclusion += text("definition") + definition + pickle.SETITEM + pickle.BUILD
    return pickle.EMPTY_SET + pickle.MEMOIZE + pickle.MARK + inclusion + pickle.ADDITEMS


HUGE = pickle.LONG1 + b"\x08" + (10**15).to_bytes(8, "little")
ZERO = pickle.BININT1 + b"\x00"
LONG = "the store cannot be read: its tuples hold one another too often"
NESTED = "the store cannot be read: its containers hold one another too often"

# Stores of a few dozen bytes that would keep the read busy for years, with no Ctrl-C heard, or
# fill the memory: refused before anything is made. Run in an interpreter of their own, so that a
# read that does not stop shows as a failure.
BUSY = [
    # a deque of length 0 draws a count of 10 ** 15 out of a range, one by one
    (
        call("collections", "deque", call("builtins", "range", HUGE), ZERO),
        REFUSED + "builtins.range",
    ),
    (call("builtins", "bytes", HUGE), REFUSED + "builtins.bytes"),
    (call("builtins", "bytearray", HUGE), REFUSED + "builtins.bytearray"),
    # str of a list that holds one list twice, and that one another twice, ...: a text longer
    # than any memory
    (call("builtins", "str", pickle.EMPTY_LIST), REFUSED + "builtins.str"),
    (
        call("builtins", "map", named("builtins", "set"), pickle.EMPTY_LIST),
        REFUSED + "builtins.map",
    ),
    (nested_tuples(60), LONG),
    (nested_slices(60), LONG),
    # a sorted list of two such lists compares them through every list they hold
    (
        call(
            "sortedcontainers",
            "SortedList",
            pickle.EMPTY_LIST + pickle.MARK + nested_lists(60, 0) + nested_lists(60, 61),
        )[:-2]
        + pickle.APPENDS
        + pickle.TUPLE
        + pickle.REDUCE,
        NESTED,
    ),
    (definition_of_nested_lists(60), NESTED),
    # the reader would make its memo 2 ** 28 places long (2 GB) for one object
    (
        pickle.NONE + pickle.LONG_BINPUT + (1 << 27).to_bytes(4, "little"),
        "the store cannot be read: a memo position lies past its end",
    ),
]


READ_BUSY = """
import quorvant.vellix.knowledge_base as kbm
try:
    kbm.KnowledgeBase.read_object_from_file(PATH)
except Exception as refused:
    print(type(refused).__name__, refused)
"""


@pytest.mark.parametrize("body, message", BUSY, ids=[m.split()[-1] for _, m in BUSY])
def test_a_store_that_would_keep_the_read_busy_is_refused(python, tmp_path, body, message):
    path = tmp_path / "busy.pickle"
    path.write_bytes(pickle.PROTO + b"\x04" + body + pickle.STOP)
    assert python(READ_BUSY.replace("PATH", repr(str(path)))) == f"UnpicklingError {message}\n"


def chained_functions(levels):
    """A feature function that holds one twice, which holds another twice, and so on: its text
    is 2 ** levels names long."""
    from quorvant.vellix.feature_function import FeatureFunction

    f = FeatureFunction("x")
    for _ in range(levels):
        f = FeatureFunction([f, f])
    return f


def definition_of_chained_functions():
    """A set of one definition, whose definition becomes such a function once it is in it."""
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.primitive_concept_definition import PrimitiveConceptDefinition

    d = PrimitiveConceptDefinition("A", AtomicConcept("B"), None, 1.0)
    held = {d}
    d.definition = chained_functions(60)
    return held


def inclusions_of_a_chained_degree():
    """Two inclusions alike but for their degrees, whose expression holds such a function: the
    set compares their degrees' texts."""
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.degree.degree_expression import DegreeExpression
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric
    from quorvant.vellix.general_concept_inclusion import GeneralConceptInclusion
    from quorvant.vellix.milp.expression import Expression

    a, b = AtomicConcept("A"), AtomicConcept("B")
    made = [GeneralConceptInclusion(a, b, DegreeNumeric(d), None) for d in (0.1, 0.2)]
    held = set(made)
    chained = Expression([])
    chained.terms = [chained_functions(60)]
    for g in made:
        g.degree = DegreeExpression(chained)
    return held


def lists_in_a_ring():
    """Lists that each hold the one before twice and the one after once: a text of the last
    stops only at a list it is already inside, and goes every other way through the ring."""
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.primitive_concept_definition import PrimitiveConceptDefinition

    ring = [[] for _ in range(61)]
    ring[0].append(ring[1])
    for i in range(1, 61):
        ring[i] += [ring[i - 1], ring[i - 1]] + ([ring[i + 1]] if i < 60 else [])
    d = PrimitiveConceptDefinition("A", AtomicConcept("B"), None, 1.0)
    held = {d}
    d.definition = ring[60]
    return [ring[0], held]


# Stores of a few hundred bytes whose objects hold one another so that hashing or comparing them
# as the read puts them in a set would take years: refused before or as they are hashed.
HELD_TOO_OFTEN = [
    (definition_of_chained_functions, "TypeError an axiom holds FeatureFunction where a concept"),
    (inclusions_of_a_chained_degree, "TypeError an inclusion holds DegreeExpression where a"),
    (lists_in_a_ring, "UnpicklingError the store cannot be read: its containers hold one another"),
]


@pytest.mark.parametrize(
    "make, message", HELD_TOO_OFTEN, ids=["definition", "inclusion degree", "ring of lists"]
)
def test_objects_that_hold_one_another_too_often_are_refused(python, tmp_path, make, message):
    path = tmp_path / "busy.pickle"
    path.write_bytes(pickle.dumps(make(), protocol=4))
    assert python(READ_BUSY.replace("PATH", repr(str(path)))).startswith(message)


def test_a_bad_counter_is_named_by_its_type_beyond_numbers(kbm, kb, tmp_path):
    nested = []
    # its text is 2 ** 14 lists long, and twice as long with each level (a few more, and the
    # store is refused for the containers holding one another too often)
    for _ in range(14):
        nested = [nested, nested]
    kb.num_assertions = nested
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    with pytest.raises(ValueError) as refused:
        kbm.KnowledgeBase.read_object_from_file(str(path))
    assert str(refused.value) == "num_assertions" + STORED + "an integer from 0 up, got a list"


def test_a_role_map_that_names_a_parent_by_a_number_fails_the_solve_cleanly(kbm, kb, tmp_path):
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept

    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.role_implies("r", "s", 0.8)
    # the edge to the filler has a variable degree: its copy into the parent role is keyed by
    # the parent's text
    kb.add_assertion(
        kb.get_individual("a"), AllSomeConcept.some("r", A), DegreeNumeric.get_degree(0.7)
    )
    kb.solve_kb()
    kb.roles_with_all_parents["r"] = {10**1000: 0.8}
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    back = kbm.KnowledgeBase.read_object_from_file(str(path))
    with pytest.raises(TypeError, match="^an owner's text must be a str, got 1000"):
        back.solve_abox()
