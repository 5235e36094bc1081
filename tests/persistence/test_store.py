"""The pickle store of a whole knowledge base, and the allow-list unpickler that reads it: a
store may name classes of the admitted modules only, so a crafted file cannot call a function."""

import io
import math
import pickle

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


def test_a_failed_write_leaves_the_old_store(kbm, kb, tmp_path):
    import threading

    filled(kb)
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    stored = path.read_bytes()
    kb.unpicklable = threading.Lock()
    with pytest.raises(TypeError, match="pickle"):
        kb.write_object_to_file(str(path))
    # the old store whole, and nothing left beside it
    assert path.read_bytes() == stored
    assert [p.name for p in tmp_path.iterdir()] == ["kb.pickle"]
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
    (
        lambda kb: kb.truth_constants.update(t=math.inf),
        "truth_constants['t']" + STORED + "a finite number, got inf",
    ),
    (
        lambda kb: setattr(kb.assertions[1].degree, "value", -math.inf),
        "assertions[1].degree.value" + STORED + "a finite number, got -inf",
    ),
    (
        lambda kb: setattr(kb.milp.variables["(a,b):r"], "upper", math.nan),
        "milp.variables['(a,b):r'].upper" + STORED + "a finite number, got nan",
    ),
    (
        lambda kb: setattr(kb.milp, "max_number", math.inf),
        "the largest variable number of a program must be an integer from -1 up, got inf",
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
        ("quorvant.vellix.util.constants", "FuzzyLogic", "FuzzyLogic"),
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


def test_only_the_first_pickle_is_read(kbm, kb, tmp_path):
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    with path.open("ab") as f:
        f.write(pickle.dumps({"a": 1}))  # ignored: the read stops after the first pickle
    assert type(kbm.KnowledgeBase.read_object_from_file(str(path))) is kbm.KnowledgeBase
    path.write_bytes(b"")
    with pytest.raises(EOFError):
        kbm.KnowledgeBase.read_object_from_file(str(path))
