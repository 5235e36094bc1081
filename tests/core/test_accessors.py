"""The knowledge base files variables under the texts of individuals and concepts, which are
what ``str()`` gives for them. Those texts are read without calling the classes' own
``__str__``; whatever replaces that function must still be the one that answers."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.individual import individual as individual_module
from quorvant.vellix.individual.individual import Individual


class Renamed(AtomicConcept):
    def __str__(self):
        return "Q"


def names(kbm, concept, individual="a"):
    kb = kbm.KnowledgeBase()
    kb.add_assertion(kb.get_individual(individual), concept, DegreeNumeric.get_degree(0.7))
    kb.solve_abox()
    return set(kb.milp.variables)


def lower(self):
    return self.name.lower()


def upper(self):
    return self.name.upper()


@pytest.mark.parametrize(
    "replace, expected",
    [
        (lambda mp: None, "a:A"),
        (lambda mp: mp.setattr(Concept, "__str__", lower), "a:a"),
        (lambda mp: mp.setattr(AtomicConcept, "__str__", lower), "a:a"),
        (lambda mp: mp.setattr(Individual, "__str__", upper), "A:A"),
        (lambda mp: mp.setattr(Concept.__str__, "__code__", lower.__code__), "a:a"),
    ],
    ids=["own", "on the base", "on the class", "on individuals", "new code"],
)
def test_a_replaced_str_gives_the_text(kbm, monkeypatch, replace, expected):
    names(kbm, AtomicConcept("A"))  # every class seen once before the change
    replace(monkeypatch)
    assert expected in names(kbm, AtomicConcept("A"))


def test_a_subclass_keeps_its_own_str(kbm):
    assert "a:Q" in names(kbm, Renamed("A"))


def test_a_name_that_is_no_text_is_refused_as_str_refuses_it(kbm):
    concept = AtomicConcept("A")
    concept.name = 7
    with pytest.raises(TypeError, match=r"__str__ returned non-string \(type int\)"):
        names(kbm, concept)


# The getters of assertions are read the same way, also through the assertion's own namespace.


def counting_variants(calls):
    from quorvant.vellix.assertion.assertion import Assertion

    class OnInstance(Assertion):
        def __init__(self, *args):
            super().__init__(*args)
            self.get_individual = lambda: calls.append("instance") or self.individual

    class UnderBuiltName(Assertion):
        # a key made at run time is equal to the method's name but not the same string
        def __init__(self, *args):
            super().__init__(*args)
            name = "".join(["get_", "individual"])
            self.__dict__[name] = lambda: calls.append("built name") or self.individual

    class Overridden(Assertion):
        def get_individual(self):
            calls.append("override")
            return super().get_individual()

    class Described(Assertion):
        # the namespace holds the value too; the property still comes first
        individual = property(
            lambda self: calls.append("property") or self.__dict__["individual"],
            lambda self, value: self.__dict__.__setitem__("individual", value),
        )

    class OwnAccess(Assertion):
        def __getattribute__(self, name):
            if name == "get_individual":
                calls.append("access")
            return super().__getattribute__(name)

    return [OnInstance, UnderBuiltName, Overridden, Described, OwnAccess]


@pytest.mark.parametrize(
    "variant", range(5), ids=["instance", "built name", "override", "property", "access"]
)
def test_a_getter_replaced_anywhere_is_called(kbm, monkeypatch, variant):
    plain = names(kbm, AtomicConcept("A"))
    calls = []
    monkeypatch.setattr(kbm, "Assertion", counting_variants(calls)[variant])
    assert names(kbm, AtomicConcept("A")) == plain
    assert calls


# An individual's label takes the concepts of its assertions, and an assertion's type is its
# concept's: both are done in place of the package's own methods, which are still the ones to
# answer once replaced.

calls = []


class Recording(dict):
    def setdefault(self, key, value):
        calls.append("label")
        return super().setdefault(key, value)


def add_concept(self, concept):
    calls.append("class")
    self.label.setdefault(str(concept), concept)


def lowered(self, concept):
    self.label.setdefault(str(concept).lower(), concept)


def get_type(self):
    calls.append("type")
    return self.concept.type


def counted_str(o):
    calls.append("str")
    return str(o)


def made(change):
    class Changed(Individual):
        def __init__(self, name):
            super().__init__(name)
            change(self)

    return Changed


def relabelled(individual):
    individual.label = Recording()


def on_instance(individual):
    individual.add_concept = lambda concept: calls.append("instance")


# the change, and the label and calls it gives
LABEL_VARIANTS = {
    "on the class": (lambda mp, kbm: mp.setattr(Individual, "add_concept", add_concept), ["A"]),
    "new code": (
        lambda mp, kbm: mp.setattr(Individual.add_concept, "__code__", lowered.__code__),
        ["a"],
    ),
    "label of its own": (lambda mp, kbm: mp.setattr(kbm, "Individual", made(relabelled)), ["A"]),
    "on the instance": (lambda mp, kbm: mp.setattr(kbm, "Individual", made(on_instance)), []),
    "type": (lambda mp, kbm: mp.setattr(kbm.Assertion, "get_type", get_type), ["A"]),
    "str in its module": (
        lambda mp, kbm: mp.setattr(individual_module, "str", counted_str, raising=False),
        ["A"],
    ),
}


def label(kbm):
    kb = kbm.KnowledgeBase()
    kb.add_assertion(kb.get_individual("a"), AtomicConcept("A"), DegreeNumeric.get_degree(0.7))
    kb.solve_abox()
    return list(kb.individuals["a"].label)


@pytest.mark.parametrize("variant", list(LABEL_VARIANTS))
def test_a_replaced_label_method_or_type_is_called(kbm, monkeypatch, variant):
    assert label(kbm) == ["A"]  # every class seen once before the change
    calls.clear()
    replace, expected = LABEL_VARIANTS[variant]
    replace(monkeypatch, kbm)
    assert label(kbm) == expected
    assert calls or variant == "new code"


def test_a_label_is_filled_without_a_namespace_dict(kbm):
    """The individual is read as Python reads it, its label filled and its blockable answer
    asked: no dict of its attributes is made for it."""
    import gc

    def namespace_made():
        return any(
            type(o) is dict and o.get("name") == "no-dict-of-its-own" and "role_relations" in o
            for o in gc.get_objects()
        )

    kb = kbm.KnowledgeBase()
    kb.add_assertion(
        kb.get_individual("no-dict-of-its-own"), AtomicConcept("A"), DegreeNumeric.get_degree(0.7)
    )
    kb.solve_abox()
    assert list(kb.individuals["no-dict-of-its-own"].label) == ["A"]
    assert not namespace_made()


def test_a_descriptor_that_becomes_a_data_descriptor_after_use_is_honoured(kbm, monkeypatch):
    from quorvant.vellix.assertion.assertion import Assertion

    read = []

    class Shadowed:
        """Under an instance's own value as long as it has no __set__."""

        def __get__(self, obj, cls):
            read.append(obj)
            return obj.__dict__["individual"]

    class Shaded(Assertion):
        individual = Shadowed()

        def __init__(self, *args):
            super().__init__(*args)
            self.__dict__["individual"] = args[0]

    monkeypatch.setattr(kbm, "Assertion", Shaded)
    plain = names(kbm, AtomicConcept("A"))
    assert not read
    Shadowed.__set__ = lambda self, obj, value: obj.__dict__.__setitem__("individual", value)
    assert names(kbm, AtomicConcept("A")) == plain and read


# Complements are asked of each concept once per step of reasoning, and afresh in the next.


def test_a_complement_is_asked_once_per_step_and_afresh_after_a_change(kbm, monkeypatch):
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept

    calls = []

    class Counted(AtomicConcept):
        def __neg__(self):
            calls.append("own")
            return super().__neg__()

    def solve(concept):
        kb = kbm.KnowledgeBase()
        one = DegreeNumeric.get_degree(1.0)
        every = AllSomeConcept.all("r", concept)
        for i in range(5):
            a, b = kb.get_individual(f"a{i}"), kb.get_individual(f"b{i}")
            kb.add_assertion(a, every, one)
            kb.add_relation(a, "r", b, one)
        kb.solve_abox()

    concept = Counted("A")
    solve(concept)
    assert calls == ["own"]
    monkeypatch.setattr(Counted, "__neg__", lambda self: calls.append("new") or -AtomicConcept("A"))
    solve(concept)
    assert calls == ["own", "new"]


@pytest.mark.parametrize("created", [False, True], ids=["named", "created"])
def test_a_replaced_blockable_answer_is_asked(kbm, monkeypatch, created):
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept
    from quorvant.vellix.individual.created_individual import CreatedIndividual

    cls = CreatedIndividual if created else Individual
    asked = []
    monkeypatch.setattr(cls, "is_blockable", lambda self: asked.append(self.name) or created)
    names(kbm, AllSomeConcept.some("r", AtomicConcept("A")))
    assert asked


# The getters of an inclusion's record, and a concept's answer whether it is a negated name, are
# read the same way too.


def chain_program(kbm):
    """The rows of a : A, A isA all r.B and (a, b) : r, expanded."""
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept

    kb = kbm.KnowledgeBase()
    one = DegreeNumeric.get_degree(1.0)
    A, B = AtomicConcept("A"), AtomicConcept("B")
    kb.implies(A, AllSomeConcept.all("r", B), one)
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.add_assertion(a, A, one)
    kb.add_relation(a, "r", b, one)
    kb.solve_kb()
    kb.solve_abox()
    return sorted(map(str, kb.milp.constraints))


@pytest.mark.parametrize(
    "owner, method",
    [
        (
            "quorvant.vellix.primitive_concept_definition.PrimitiveConceptDefinition",
            "get_definition",
        ),
        ("quorvant.vellix.primitive_concept_definition.PrimitiveConceptDefinition", "get_type"),
        ("quorvant.vellix.primitive_concept_definition.PrimitiveConceptDefinition", "get_degree"),
        ("quorvant.vellix.concept.concept.Concept", "is_complemented_atomic"),
        ("quorvant.vellix.degree.degree_numeric.DegreeNumeric", "is_number_zero"),
    ],
    ids=lambda part: part.rsplit(".", 1)[-1],
)
def test_a_replaced_getter_of_an_inclusion_or_a_concept_is_called(kbm, monkeypatch, owner, method):
    import functools
    import importlib

    module, name = owner.rsplit(".", 1)
    cls = getattr(importlib.import_module(module), name)
    plain = chain_program(kbm)
    assert any("b:B" in row for row in plain)
    calls = []
    original = getattr(cls, method)

    @functools.wraps(original)
    def counted(self):
        calls.append(method)
        return original(self)

    monkeypatch.setattr(cls, method, counted)
    assert chain_program(kbm) == plain
    assert calls


@pytest.mark.parametrize("value, created", [(0.0, 0), (-0.0, 0), (0.5, 1)])
def test_an_assertion_of_degree_zero_is_dropped(kbm, value, created):
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept

    kb = kbm.KnowledgeBase()
    some = AllSomeConcept.some("r", AtomicConcept("A"))
    kb.add_assertion(kb.get_individual("a"), some, DegreeNumeric.get_degree(value))
    kb.solve_kb()
    kb.solve_abox()
    assert len(kb.individuals) == 1 + created
