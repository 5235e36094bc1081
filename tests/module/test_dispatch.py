"""The 22 overload dispatchers: count and type assertions, the choice of form, the call through
the stored private name, and the behaviour with assertions disabled.

Implementations are replaced by recorders on their classes, so the tests see exactly which form
was chosen and with which arguments, whatever the implementations do."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.general_concept_inclusion import GeneralConceptInclusion
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.milp.milp_helper import MILPHelper
from quorvant.vellix.milp.term import Term
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.primitive_concept_definition import PrimitiveConceptDefinition
from quorvant.vellix.relation import Relation
from quorvant.vellix.restriction.restriction import Restriction


def blank(cls):
    """An instance for isinstance tests only, hashed by identity."""
    sub = type(cls.__name__, (cls,), {"__hash__": object.__hash__, "__eq__": object.__eq__})
    return sub.__new__(sub)


AS, C, D, GCI, I = (
    blank(Assertion),
    blank(AtomicConcept),
    blank(DegreeNumeric),
    blank(GeneralConceptInclusion),
    blank(Individual),
)
M, PCD, R, RS, T, V = (
    MILPHelper(),
    blank(PrimitiveConceptDefinition),
    blank(Relation),
    blank(Restriction),
    blank(Term),
    blank(Variable),
)
KB = object()  # stands for the knowledge base argument; replaced by a real one in the test

# Families whose dispatcher returns the implementation's result; the others return None.
RETURNING = {
    "concept_absorption",
    "role_absorption",
    "gci_transformation",
    "role_subsumes_bool",
    "get_new_individual",
    "degree_if_not_one",
}
FORMS = {
    ("KnowledgeBase", "add_assertion"): 3,
    ("KnowledgeBase", "add_concepts_disjoint"): 3,
    ("KnowledgeBase", "role_implies"): 2,
    ("KnowledgeBase", "solve_role_inclusion_axioms"): 2,
    ("KnowledgeBase", "solve_gci"): 2,
    ("KnowledgeBase", "solve_reflexive_roles"): 2,
    ("KnowledgeBase", "get_correct_version_of_individual"): 2,
    ("KnowledgeBase", "concept_absorption"): 2,
    ("KnowledgeBase", "role_absorption"): 2,
    ("KnowledgeBase", "gci_transformation"): 2,
    ("KnowledgeBase", "role_subsumes_bool"): 2,
    ("KnowledgeBase", "restrict_range"): 2,
    ("KnowledgeBase", "get_new_individual"): 2,
    ("KnowledgeBase", "remove_A_is_a_X"): 2,
    ("KnowledgeBase", "degree_if_not_one"): 2,
    ("LukasiewiczSolver", "and_equation"): 3,
    ("LukasiewiczSolver", "and_geq_equation"): 2,
    ("ZadehSolver", "and_equation"): 5,
    ("ZadehSolver", "and_geq_equation"): 2,
    ("ZadehSolver", "zadeh_implies_equation"): 2,
    ("ZadehSolver", "or_equation"): 2,
    ("IndividualHandler", "add_restriction"): 2,
}

A, VE = AssertionError, ValueError
AND_TEXT = "Invalid argument type for AND operation"

# (class, family, arguments, outcome): the number of the implementation reached with the
# arguments unchanged, or the exception (with its text where it has one).
CASES = [
    ("KnowledgeBase", "add_assertion", (AS,), 1),
    ("KnowledgeBase", "add_assertion", (I, C, D), 2),
    ("KnowledgeBase", "add_assertion", (I, RS), 3),
    ("KnowledgeBase", "add_assertion", (), A),
    ("KnowledgeBase", "add_assertion", (I, C, 0.5), A),
    ("KnowledgeBase", "add_assertion", (AS, AS, AS, AS), A),
    ("KnowledgeBase", "add_concepts_disjoint", ([C, C],), 1),
    ("KnowledgeBase", "add_concepts_disjoint", ([],), 1),
    ("KnowledgeBase", "add_concepts_disjoint", ("A", "B"), 2),
    ("KnowledgeBase", "add_concepts_disjoint", (C, C), 3),
    ("KnowledgeBase", "add_concepts_disjoint", (C, "B"), VE),
    ("KnowledgeBase", "add_concepts_disjoint", ([C, "B"],), A),
    ("KnowledgeBase", "role_implies", ("r", "s"), 1),
    ("KnowledgeBase", "role_implies", ("r", "s", 0.5), 2),
    ("KnowledgeBase", "role_implies", ("r", "s", 1), 2),
    ("KnowledgeBase", "role_implies", ("r", "s", "x"), A),
    ("KnowledgeBase", "role_implies", ("r",), A),
    ("KnowledgeBase", "solve_role_inclusion_axioms", (), 1),
    ("KnowledgeBase", "solve_role_inclusion_axioms", (I, R), 2),
    ("KnowledgeBase", "solve_role_inclusion_axioms", (R, I), A),
    ("KnowledgeBase", "solve_role_inclusion_axioms", (I,), A),
    ("KnowledgeBase", "solve_gci", (I,), 2),
    ("KnowledgeBase", "solve_gci", (I, GCI), 1),
    ("KnowledgeBase", "solve_gci", (), A),
    ("KnowledgeBase", "solve_gci", (C,), A),
    ("KnowledgeBase", "solve_gci", (I, PCD), A),
    ("KnowledgeBase", "solve_reflexive_roles", (), 2),
    ("KnowledgeBase", "solve_reflexive_roles", (I,), 1),
    ("KnowledgeBase", "solve_reflexive_roles", (I, I), A),
    ("KnowledgeBase", "get_correct_version_of_individual", (AS,), 1),
    ("KnowledgeBase", "get_correct_version_of_individual", (R,), 2),
    ("KnowledgeBase", "get_correct_version_of_individual", (I,), VE),
    ("KnowledgeBase", "get_correct_version_of_individual", (), A),
    ("KnowledgeBase", "concept_absorption", (PCD, True), 1),
    ("KnowledgeBase", "concept_absorption", (GCI, False), 2),
    ("KnowledgeBase", "concept_absorption", (I, True), VE),
    ("KnowledgeBase", "concept_absorption", (PCD, 1), A),
    ("KnowledgeBase", "role_absorption", (PCD,), 1),
    ("KnowledgeBase", "role_absorption", (GCI, True), 2),
    ("KnowledgeBase", "role_absorption", (GCI, 1), A),
    ("KnowledgeBase", "role_absorption", (GCI,), A),
    ("KnowledgeBase", "gci_transformation", (PCD,), 2),
    ("KnowledgeBase", "gci_transformation", (GCI, False), 1),
    ("KnowledgeBase", "gci_transformation", (PCD, False), A),
    ("KnowledgeBase", "role_subsumes_bool", ("r", "s", 0.5), 1),
    ("KnowledgeBase", "role_subsumes_bool", ("r", "s", 1, {}), 2),
    ("KnowledgeBase", "role_subsumes_bool", ("r", "s", 1, {"a": {"b": 0.5}}), 2),
    # inside the nested map only a float is a degree
    ("KnowledgeBase", "role_subsumes_bool", ("r", "s", 1, {"a": {"b": 1}}), A),
    ("KnowledgeBase", "role_subsumes_bool", ("r", "s"), A),
    ("KnowledgeBase", "restrict_range", (V, 0, 1.5), 1),
    ("KnowledgeBase", "restrict_range", (V, V, 0, 1.5), 2),
    ("KnowledgeBase", "restrict_range", (V, V, 0), A),
    ("KnowledgeBase", "restrict_range", (0, 0, 1), A),
    ("KnowledgeBase", "get_new_individual", (), 1),
    ("KnowledgeBase", "get_new_individual", (None, None), 2),
    ("KnowledgeBase", "get_new_individual", (I, "f"), 2),
    ("KnowledgeBase", "get_new_individual", (I,), A),
    ("KnowledgeBase", "get_new_individual", (C, None), A),
    ("KnowledgeBase", "remove_A_is_a_X", ("A", PCD, True), 2),
    ("KnowledgeBase", "remove_A_is_a_X", ("A", PCD, {}), 1),
    ("KnowledgeBase", "remove_A_is_a_X", ("A", PCD, {"A": {PCD}}), 1),
    ("KnowledgeBase", "remove_A_is_a_X", ("A", PCD, {"A": [PCD]}), VE),
    ("KnowledgeBase", "remove_A_is_a_X", ("A", PCD, 0), VE),
    ("KnowledgeBase", "remove_A_is_a_X", (1, PCD, True), A),
    ("KnowledgeBase", "degree_if_not_one", (D,), 1),
    ("KnowledgeBase", "degree_if_not_one", (0.5,), 2),
    ("KnowledgeBase", "degree_if_not_one", ("x",), VE),
    ("KnowledgeBase", "degree_if_not_one", (), A),
    ("LukasiewiczSolver", "and_equation", ([V, V], V, M), 1),
    ("LukasiewiczSolver", "and_equation", (V, V, 0.5, M), 2),
    ("LukasiewiczSolver", "and_equation", (V, V, V, M), 3),
    ("LukasiewiczSolver", "and_equation", (V, V, "x", M), VE),
    ("LukasiewiczSolver", "and_equation", ([V, 1], V, M), A),
    ("LukasiewiczSolver", "and_geq_equation", (V, V, V, M), 1),
    ("LukasiewiczSolver", "and_geq_equation", (V, V, 0.5, M), 2),
    ("LukasiewiczSolver", "and_geq_equation", (V, V, "x", M), (VE, AND_TEXT)),
    ("LukasiewiczSolver", "and_geq_equation", (V, V, V), A),
    ("ZadehSolver", "and_equation", ([V], V, M), 1),
    ("ZadehSolver", "and_equation", ([V], T, M), 2),
    ("ZadehSolver", "and_equation", (V, V, 0.5, M), 3),
    ("ZadehSolver", "and_equation", (V, V, V, M), 4),
    ("ZadehSolver", "and_equation", (V, V, M), 5),
    ("ZadehSolver", "and_equation", ([V], "x", M), VE),
    ("ZadehSolver", "and_equation", ("x", V, M), VE),
    ("ZadehSolver", "and_equation", (V, V, "x", M), VE),
    ("ZadehSolver", "and_equation", (V, V, V), A),
    ("ZadehSolver", "and_geq_equation", (V, V, V, M), 1),
    ("ZadehSolver", "and_geq_equation", (V, V, 1, M), 2),
    ("ZadehSolver", "and_geq_equation", (V, V, "x", M), VE),
    ("ZadehSolver", "zadeh_implies_equation", (V, V, V, M), 1),
    ("ZadehSolver", "zadeh_implies_equation", (0.5, V, V, M), 2),
    ("ZadehSolver", "zadeh_implies_equation", ("x", V, V, M), VE),
    ("ZadehSolver", "zadeh_implies_equation", (V, 0.5, V, M), A),
    ("ZadehSolver", "or_equation", (V, V, 0.5, M), 1),
    ("ZadehSolver", "or_equation", ([V, V], V, M), 2),
    ("ZadehSolver", "or_equation", (V, V, V, M), A),
    ("IndividualHandler", "add_restriction", (I, "r", C, D, KB), 1),
    ("IndividualHandler", "add_restriction", (I, "r", "b", D, KB), 2),
    ("IndividualHandler", "add_restriction", (I, "r", 1, D, KB), VE),
    ("IndividualHandler", "add_restriction", (I, "r", C, D, None), VE),
    ("IndividualHandler", "add_restriction", (I, "r"), A),
]


@pytest.fixture
def recorders(kbm, monkeypatch):
    """Replaces every family implementation by a recorder on its class."""
    calls = []

    def recorder(family, k, takes_self):
        def record(*args):
            calls.append((k, args[1:] if takes_self else args))
            return f"{family} {k}"

        return record

    for (cls_name, family), forms in FORMS.items():
        cls = getattr(kbm, cls_name)
        for k in range(1, forms + 1):
            fn = recorder(family, k, cls_name == "KnowledgeBase")
            if cls_name in ("LukasiewiczSolver", "ZadehSolver"):
                fn = staticmethod(fn)
            monkeypatch.setattr(cls, f"_{cls_name}__{family}_{k}", fn)
    return calls


def dispatch(kbm, kb, cls_name, family, args):
    args = tuple(kb if a is KB else a for a in args)
    if cls_name == "KnowledgeBase":
        return getattr(kb, family)(*args), args
    return getattr(getattr(kbm, cls_name), family)(*args), args


@pytest.mark.parametrize("cls_name, family, args, outcome", CASES)
def test_dispatch(kbm, kb, recorders, cls_name, family, args, outcome):
    if isinstance(outcome, int):
        result, passed = dispatch(kbm, kb, cls_name, family, args)
        assert recorders == [(outcome, passed)]
        assert result == (f"{family} {outcome}" if family in RETURNING else None)
        return
    error, text = outcome if isinstance(outcome, tuple) else (outcome, "")
    with pytest.raises(error) as raised:
        dispatch(kbm, kb, cls_name, family, args)
    assert type(raised.value) is error and str(raised.value) == text
    assert recorders == []


def test_every_family_has_cases():
    assert {(c, f) for c, f, _, _ in CASES} == set(FORMS)


def test_restrict_range_traces_its_arguments_first(kbm, kb, recorders, monkeypatch, capsys):
    from quorvant.vellix.util.config_reader import ConfigReader

    monkeypatch.setattr(ConfigReader, "DEBUG_PRINT", True)
    with pytest.raises(AssertionError):
        kb.restrict_range(1, 2)
    assert capsys.readouterr().out == "Restricting range with arguments: (1, 2)\n"


def test_add_restriction_imports_the_concept_class_at_each_call(kbm, kb, recorders, monkeypatch):
    import quorvant.vellix.concept.concept as concept_module

    class Other:
        pass

    monkeypatch.setattr(concept_module, "Concept", Other)
    kbm.IndividualHandler.add_restriction(I, "r", Other(), D, kb)
    assert recorders[0][0] == 1


# With assertions disabled (python -O) only the choosing tests run. Each line: the call and
# what it gives.
OPTIMISED = """
import quorvant.vellix.knowledge_base as m
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.milp.variable import Variable
kb = m.KnowledgeBase()
V = Variable.__new__(Variable)
for name in ("_KnowledgeBase__add_assertion_1", "_KnowledgeBase__role_implies_1"):
    setattr(m.KnowledgeBase, name, lambda self, *a, name=name: print("reached", name[16:], a))
calls = [
    lambda: kb.add_assertion(1),
    lambda: kb.add_assertion(),
    lambda: kb.role_implies(1, 2),
    lambda: kb.solve_gci(),
    lambda: kb.solve_reflexive_roles(1, 2),
    lambda: kb.role_subsumes_bool("r", "s"),
    lambda: kb.get_new_individual(Individual("a")),
    lambda: kb.concept_absorption(),
    lambda: kb.remove_A_is_a_X("A", 1),
    lambda: m.LukasiewiczSolver.and_equation(V),
    lambda: m.LukasiewiczSolver.and_geq_equation(V, V),
    lambda: m.ZadehSolver.zadeh_implies_equation(),
    lambda: m.IndividualHandler.add_restriction(1),
]
for call in calls:
    try:
        call()
    except Exception as e:
        print(type(e).__name__, str(e))
"""


def test_dispatch_with_assertions_disabled(python):
    assert python(OPTIMISED, "-O").splitlines() == [
        "reached add_assertion_1 (1,)",
        "ValueError ",
        "reached role_implies_1 (1, 2)",
        "ValueError ",
        "TypeError __solve_reflexive_roles_1() takes exactly 2 positional arguments (3 given)",
        "ValueError ",
        "TypeError __get_new_individual_2() takes exactly 3 positional arguments (2 given)",
        "ValueError ",
        "ValueError ",
        "ValueError ",
        "ValueError Invalid argument type for AND operation",
        "ValueError ",
        "ValueError ",
    ]
