"""The module reads the functions and constants of the package's classes and modules once and
keeps them while nothing is rebound; what is rebound afterwards is what the module uses from
then on."""

import builtins
import functools

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.implies_concept import ImpliesConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.util.constants import ConceptType


def solve(kbm, concept):
    kb = kbm.KnowledgeBase()
    kb.add_assertion(kb.get_individual("a"), concept, DegreeNumeric.get_degree(0.7))
    kb.solve_abox()


def counted(calls, function):
    @functools.wraps(function)
    def wrapper(*args):
        calls.append(args)
        return function(*args)

    return staticmethod(wrapper)


def test_a_static_method_replaced_after_use_is_called(kbm, monkeypatch):
    # top is tested for a complemented has-value before its own rule is found
    solve(kbm, TruthConcept.get_top())
    calls = []
    monkeypatch.setattr(
        OperatorConcept, "is_not_has_value", counted(calls, OperatorConcept.is_not_has_value)
    )
    solve(kbm, TruthConcept.get_top())
    assert calls


def test_a_rebound_module_constant_is_read_afresh(kb, monkeypatch):
    from quorvant.vellix.util import constants
    from quorvant.vellix.util.constants import FuzzyLogic

    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    assert kb.get_logic() is FuzzyLogic.LUKASIEWICZ
    monkeypatch.setattr(constants, "KNOWLEDGE_BASE_SEMANTICS", FuzzyLogic.ZADEH)
    assert kb.get_logic() is FuzzyLogic.ZADEH


def counting(calls, original):
    return lambda *args: calls.append(args) or original(*args)


# what the body of a complement test reads, replaced in its module or among the builtins
COMPLEMENT_READS = {
    "helper": lambda mp, module, calls: mp.setattr(
        module, "_is_complement_of", counting(calls, module._is_complement_of)
    ),
    "isinstance in the module": lambda mp, module, calls: mp.setattr(
        module, "isinstance", counting(calls, isinstance), raising=False
    ),
    "isinstance among the builtins": lambda mp, module, calls: mp.setattr(
        builtins, "isinstance", counting(calls, isinstance)
    ),
}


@pytest.mark.parametrize("read", list(COMPLEMENT_READS))
def test_the_complement_tests_see_what_their_body_reads_replaced(kbm, monkeypatch, read):
    from quorvant.vellix.concept import operator_concept

    solve(kbm, TruthConcept.get_top())
    calls = []
    COMPLEMENT_READS[read](monkeypatch, operator_concept, calls)
    solve(kbm, TruthConcept.get_top())
    monkeypatch.undo()
    # the complement test's own question: (top, ConceptType.HAS_VALUE) or (top, OperatorConcept)
    kinds = (ConceptType.HAS_VALUE, OperatorConcept)
    assert any(len(a) == 2 and a[1] in kinds and str(a[0]) == "*top*" for a in calls)


def test_the_complement_tests_see_their_code_replaced(kbm, monkeypatch):
    solve(kbm, TruthConcept.get_top())

    def replaced(c):
        raise LookupError("the test's new code ran")

    monkeypatch.setattr(OperatorConcept.is_not_has_value, "__code__", replaced.__code__)
    with pytest.raises(LookupError, match="new code"):
        solve(kbm, TruthConcept.get_top())


def test_a_function_of_the_module_replaced_on_its_class_after_use_is_called(kbm, monkeypatch):
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept
    from quorvant.vellix.concept.atomic_concept import AtomicConcept

    def chain():
        kb = kbm.KnowledgeBase()
        a, b = kb.get_individual("a"), kb.get_individual("b")
        kb.add_relation(a, "r", b, DegreeNumeric.get_degree(1.0))
        kb.add_assertion(
            a, AllSomeConcept.all("r", AtomicConcept("A")), DegreeNumeric.get_degree(0.7)
        )
        kb.solve_abox()

    chain()
    calls = []
    handler = kbm.IndividualHandler
    monkeypatch.setattr(handler, "add_restriction", counting(calls, handler.add_restriction))
    chain()
    assert calls


def test_a_complement_whose_class_changes_while_it_is_made_is_not_given_again(kbm):
    # Four individuals ask for the complement of one concept in one step; the first request
    # gives the concept's class a new __neg__, which the later requests reach.
    asked = []

    def new_neg(self):
        asked.append(self)
        return AtomicConcept.__neg__(self)

    class Changing(AtomicConcept):
        def __neg__(self):
            Changing.__neg__ = new_neg
            return AtomicConcept.__neg__(self)

    x = Changing("X")
    kb = kbm.KnowledgeBase()
    for name in "abcd":
        implication = ImpliesConcept.goedel_implies(x, AtomicConcept("B"))
        kb.add_assertion(kb.get_individual(name), implication, DegreeNumeric.get_degree(0.5))
    kb.solve_abox()
    assert asked


# Each program runs Python code inside a look-up made while reasoning (a key of a class of its
# own, hashed as the name looked up, fires once) that changes what Python reads afterwards; it
# prints True where everything read since then is what Python reads.
PRELUDE = """
    import builtins
    import warnings
    import quorvant.vellix.knowledge_base as kbm
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.concept.truth_concept import TruthConcept
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric

    warnings.simplefilter("ignore", RuntimeWarning)  # the keys that are not texts

    def key(name, change, when=lambda: True, once=True):
        class Key:
            def __hash__(self):
                return hash(name)

            def __eq__(self, other):
                nonlocal change
                if change and when():
                    done = change
                    change = None if once else change
                    done()
                return False

        return Key()

    def solve(concept, kb=None):
        kb = kb or kbm.KnowledgeBase()
        a = kb.get_individual("a")
        kb.add_assertion(a, concept, DegreeNumeric.get_degree(0.7))
        kb.solve_abox()
        return a

    calls = []
    def counting(f):
        return lambda *args: calls.append(args) or f(*args)

    class Mixin:
        def __str__(self):
            return self.name.upper()

    def labels_as_python_gives(Concept, armed):
        # concepts of a class whose search for __str__ runs the key's change, asserted before and
        # after the expansion: every label entry is the text Python gives the concept
        kb = kbm.KnowledgeBase()
        a = kb.get_individual("a")
        concepts = [Concept(f"c{i}") for i in range(5)]
        for c in concepts:
            kb.add_assertion(a, c, DegreeNumeric.get_degree(0.5))
        armed.append(True)
        kb.solve_kb()
        kb.solve_abox()
        concepts.append(Concept("late"))
        kb.add_assertion(a, concepts[-1], DegreeNumeric.get_degree(0.5))
        kb.solve_assertions()
        return sorted(a.label) == sorted(str(c) for c in concepts)
"""

CHANGED_IN_LOOKUP = {
    # back and forth, the order of classes searched let go of each time and its memory taken by
    # new tuples
    "a concept class given new bases while its namespace is searched": """
        armed, busy, junk = [], [], []
        def flip():
            if busy:
                return
            busy.append(True)
            n = len(Concept.__mro__)
            with_mixin = Mixin in Concept.__bases__
            Concept.__bases__ = (AtomicConcept,) if with_mixin else (AtomicConcept, Mixin)
            junk[:] = [tuple(range(k)) for k in (n - 1, n, n + 1) for _ in range(3000)]
            busy.pop()
        Concept = type("Concept", (AtomicConcept,), {key("__str__", flip, lambda: armed, False): 1})
        print(labels_as_python_gives(Concept, armed))
    """,
    "a concept's __str__ put first while its class is searched": """
        armed = []
        def first():
            Concept.__bases__ = (Mixin, AtomicConcept)
        Concept = type("Concept", (AtomicConcept,), {key("__str__", first, lambda: armed): 1})
        print(labels_as_python_gives(Concept, armed))
    """,
    "a module global bound back while its attribute is read": """
        Original = kbm.DegreeNumeric
        Sub = type("Sub", (Original,), {
            key("get_degree", lambda: setattr(kbm, "DegreeNumeric", Original),
                lambda: kbm.DegreeNumeric is not Original): 0,
            "get_degree": staticmethod(counting(Original.get_degree)),
        })
        kbm.DegreeNumeric = Sub
        kb = kbm.KnowledgeBase()
        kb.zadeh_implies(AtomicConcept("A"), AtomicConcept("B"))
        calls.clear()
        kb.zadeh_implies(AtomicConcept("C"), AtomicConcept("D"))
        print(kbm.DegreeNumeric is Original and not calls)
    """,
    "a complement test's helper replaced while a builtin is looked for": """
        from quorvant.vellix.concept import operator_concept as module

        solve(TruthConcept.get_top())
        replaced = counting(module._is_complement_of)
        module.__dict__[key("isinstance", lambda: setattr(module, "_is_complement_of", replaced))] = 0
        solve(TruthConcept.get_top())
        calls.clear()
        solve(TruthConcept.get_top())
        print(bool(calls))
    """,
    "a program method replaced while a name it reads is looked for": """
        from quorvant.vellix.milp import milp_helper as module

        solve(AtomicConcept("A"))
        replaced = counting(module.MILPHelper.get_variable)
        change = lambda: setattr(module.MILPHelper, "get_variable", replaced)
        module.__dict__[key("len", change)] = 0
        solve(AtomicConcept("A"))
        calls.clear()
        solve(AtomicConcept("A"))
        print(bool(calls))
    """,
    "an attribute of the knowledge base set while its class is searched": """
        name = "solve_one_exist_assertion"
        own = lambda: calls.append(name) or getattr(kbm.KnowledgeBase, name)(kb)
        Sub = type("Sub", (kbm.KnowledgeBase,), {key(name, lambda: setattr(kb, name, own)): 0})
        kb = Sub()
        solve(AllSomeConcept.some("r", AtomicConcept("A")), kb)
        print(name in vars(kb) and bool(calls))
    """,
    "a property set while a degree's namespace is searched": """
        class Degree(DegreeNumeric):
            pass

        d = Degree(0.7)
        change = lambda: setattr(Degree, "value", property(lambda self: 0.25))
        d.__dict__[key("get_numerical_value", change)] = 0
        print(kbm.KnowledgeBase().degree_if_not_one(d) == "0.25")
    """,
    "the module's str bound while the builtins are looked in": """
        from quorvant.vellix.individual import individual as module

        solve(AtomicConcept("A"))
        asked = set()  # the module asked for "str" just before the builtins are
        module.__dict__[key("str", lambda: asked.add(1), once=False)] = 0
        def text(o):
            return "seen:" + builtins.str(o)
        in_builtins = key("str", lambda: setattr(module, "str", text), lambda: asked.pop() if asked else False)
        original = builtins.str
        del builtins.__dict__["str"]  # so that the key is compared before the builtin is found
        builtins.__dict__[in_builtins] = 0
        builtins.__dict__["str"] = original
        solve(AtomicConcept("A"))
        print(list(solve(AtomicConcept("B")).label) == ["seen:B"])
    """,
}


@pytest.mark.parametrize("case", list(CHANGED_IN_LOOKUP))
def test_what_python_code_run_by_a_lookup_changes_is_seen(python, case):
    import textwrap

    code = textwrap.dedent(PRELUDE) + textwrap.dedent(CHANGED_IN_LOOKUP[case])
    assert python(code).strip().endswith("True")
