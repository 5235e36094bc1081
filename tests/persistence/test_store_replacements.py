"""The store and the pickle of a knowledge base whose program classes were replaced and put back
while it was solved, or whose parts are of classes the reader does not take: the store reads back,
or the write refuses by name and leaves the file as it was."""

import functools
import pickle
import re
import sys
import types
from unittest import mock

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.milp import milp_helper
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.milp_helper import MILPHelper
from quorvant.vellix.milp.term import Term
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.util.constants import FuzzyLogic

A, B = AtomicConcept("A"), AtomicConcept("B")
CLASSES = {cls.__name__: cls for cls in (Term, Expression, Variable, MILPHelper)}


def solved(kb):
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    a = kb.get_individual("a")
    kb.add_assertion(a, A, DegreeNumeric.get_degree(0.7))
    kb.add_assertion(a, B, DegreeNumeric.get_degree(0.6))
    kb.add_relation(a, "r", kb.get_individual("b"), DegreeNumeric.get_degree(0.4))
    kb.solve_kb()
    kb.solve_abox()


def least_of_a_and_b(queries, kb):
    return queries.least_degree(kb, "a", OperatorConcept.and_(A, B))


def passing_through(init):
    @functools.wraps(init)
    def wrapper(*args, **kwargs):
        init(*args, **kwargs)

    return wrapper


def replace(m, kbm, kb, kind, name):
    cls = CLASSES[name]
    if kind == "module global":  # the name the knowledge base module reads
        m.setattr(kbm, name, types.new_class(name, (cls,)))
    elif kind == "defining module":
        m.setattr(sys.modules[cls.__module__], name, types.new_class(name, (cls,)))
    elif kind == "__init__":
        m.setattr(cls, "__init__", passing_through(cls.__init__))
    else:  # the helper's own class
        m.setattr(kb.milp, "__class__", types.new_class(name, (cls,)))


REPLACED = [
    (kind, name) for kind in ("module global", "defining module", "__init__") for name in CLASSES
] + [("helper class", "MILPHelper")]


@pytest.mark.parametrize("kind, name", REPLACED, ids=[f"{n}-{k}" for k, n in REPLACED])
def test_a_replacement_put_back_after_the_solve_leaves_a_store_that_reads_back(
    kbm, kb, queries, tmp_path, monkeypatch, kind, name
):
    with monkeypatch.context() as m:
        replace(m, kbm, kb, kind, name)
        solved(kb)
    pickled = pickle.loads(pickle.dumps(kb, protocol=pickle.HIGHEST_PROTOCOL))
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    stored = kbm.KnowledgeBase.read_object_from_file(str(path))
    # Lukasiewicz: a : A and B >= 0.7 + 0.6 - 1
    for source in (kb, pickled, stored):
        assert least_of_a_and_b(queries, source) == pytest.approx(0.3, abs=1e-6)


class Helper(MILPHelper):
    """A helper of a class of the tests."""


class OwnVariable(Variable):
    """Program variables of a class of the tests."""


class Tagged(set):
    """A set with attributes of its own: pickle makes it by calling its class, then sets them."""


class Masquerading(Individual):
    """An individual that gives its base as its class."""

    @property
    def __class__(self):
        return Individual


@pytest.fixture
def probe(monkeypatch):
    """A module of the admitted prefix, holding the test classes the store may name."""
    space = types.SimpleNamespace()
    monkeypatch.setitem(sys.modules, "quorvant.probe", space)

    def admitted(cls):
        monkeypatch.setattr(cls, "__module__", "quorvant.probe")
        setattr(space, cls.__name__, cls)
        return cls

    return admitted


def test_a_helper_of_an_admitted_subclass_is_stored(kbm, kb, queries, tmp_path, probe):
    kb.milp.__class__ = probe(Helper)
    solved(kb)
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    stored = kbm.KnowledgeBase.read_object_from_file(str(path))
    pickled = pickle.loads(pickle.dumps(kb, protocol=pickle.HIGHEST_PROTOCOL))
    for source in (pickled, stored):
        assert type(source.milp) is Helper
        assert least_of_a_and_b(queries, source) == pytest.approx(0.3, abs=1e-6)


def a_helper_of_another_class(kb, m, probe):
    kb.milp.__class__ = Helper


def variables_made_while_replaced(kb, m, probe):
    with m.context() as replaced:
        replaced.setattr(milp_helper, "Variable", OwnVariable)
        kb.add_assertion(kb.get_individual("c"), A, DegreeNumeric.get_degree(0.5))
        kb.solve_assertions()
    assert any(type(v) is OwnVariable for v in kb.milp.variables.values())


def a_method_kept_as_a_partial(kb, m, probe):
    kb.milp.get_variable = functools.partial(MILPHelper.get_variable, kb.milp)


def a_set_with_attributes(kb, m, probe):
    kb.milp.notes = probe(Tagged)({"x"})
    kb.milp.notes.by = "a test"


def a_stand_in_helper(kb, m, probe):
    kb.milp = mock.Mock(spec=MILPHelper, wraps=kb.milp)


def a_long_chain_whose_end_gives_another_class(kb, m, probe):
    # the default writer runs out of depth down the chain: the one that writes the individuals
    # first meets the last one
    inds = [kb.get_individual(f"i{k}") for k in range(1500)]
    for k in range(len(inds) - 1):
        kb.add_relation(inds[k], "r", inds[k + 1], DegreeNumeric.get_degree(1.0))
    inds[-1].__class__ = Masquerading


def named(cls):
    return re.escape(f"{cls.__module__}.{cls.__qualname__}")


READS_BACK = "^the knowledge base cannot be stored so that it reads back: "
REFUSED = READS_BACK + "it holds {}, a class that the reader refuses$"
# pickle's own refusal of an object that gives another class says only that "args[0] from
# __newobj__ args has the wrong class"
GIVES = "^{} cannot be stored: it gives <class '{}'> as its class, but is of <class '{}'>$"
UNSTORABLE = [
    # (what is done to the solved knowledge base, what the refusal says, whether it pickles)
    (a_helper_of_another_class, REFUSED.format(named(Helper)), True),
    (variables_made_while_replaced, REFUSED.format(named(OwnVariable)), True),
    (a_method_kept_as_a_partial, REFUSED.format(named(functools.partial)), True),
    (
        a_set_with_attributes,
        READS_BACK + r"the store sets attributes of what a call of quorvant\.probe\.Tagged gave$",
        True,
    ),
    (
        a_stand_in_helper,
        GIVES.format(r"<Mock spec='MILPHelper' id='\d+'>", named(MILPHelper), named(mock.Mock)),
        False,
    ),
    (
        a_long_chain_whose_end_gives_another_class,
        GIVES.format("<Masquerading i1499>", named(Individual), named(Masquerading)),
        False,
    ),
]


@pytest.mark.parametrize(
    "change, refusal, pickles",
    UNSTORABLE,
    ids=[change.__name__ for change, _, _ in UNSTORABLE],
)
def test_what_would_not_read_back_is_refused_by_name_and_the_file_stays(
    kbm, kb, queries, tmp_path, monkeypatch, probe, change, refusal, pickles
):
    solved(kb)
    path = tmp_path / "kb.pickle"
    kb.write_object_to_file(str(path))
    old = path.read_bytes()
    change(kb, monkeypatch, probe)
    with pytest.raises(pickle.PicklingError, match=refusal):
        kb.write_object_to_file(str(path))
    # the old store whole, and nothing left beside it
    assert path.read_bytes() == old
    assert [p.name for p in tmp_path.iterdir()] == ["kb.pickle"]
    assert least_of_a_and_b(queries, kbm.KnowledgeBase.read_object_from_file(str(path))) == (
        pytest.approx(0.3, abs=1e-6)
    )
    if pickles:  # in this process, which holds every class it names
        pickled = pickle.loads(pickle.dumps(kb, protocol=pickle.HIGHEST_PROTOCOL))
        assert vars(pickled).keys() == vars(kb).keys()
