"""ABox entry: concept assertions (dropped, posted again or queued), the labels of created
individuals, and role assertions."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.self_concept import SelfConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.relation import Relation
from quorvant.vellix.restriction.has_value_restriction import HasValueRestriction
from quorvant.vellix.restriction.restriction import Restriction
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import CreatedIndividualBlockingType, FuzzyLogic, VariableType

A, B = AtomicConcept("A"), AtomicConcept("B")


def d(x):
    return DegreeNumeric.get_degree(x)


@pytest.fixture
def world(kb):
    a = kb.get_individual("a")
    i1 = CreatedIndividual("i1", a, "r")
    kb.add_created_individual("i1", i1)
    return kb, a, i1


def test_numeric_zero_is_dropped_but_a_variable_degree_is_queued(world):
    kb, a, _ = world
    kb.add_assertion(a, A, d(0.0))
    assert kb.assertions == [] and kb.num_assertions == 0 and kb.milp.constraints == []
    x = kb.milp.get_new_variable(VariableType.SEMI_CONTINUOUS)
    kb.add_assertion(a, A, DegreeVariable.get_degree(x))
    assert len(kb.assertions) == 1 and kb.num_assertions == 1


def test_processed_assertion_is_only_posted_again(world):
    kb, a, _ = world
    ass = Assertion(a, A, d(0.7))
    kb.mark_process_assertion(ass)
    kb.add_assertion(ass)
    assert kb.assertions == [] and kb.num_assertions == 0
    assert len(kb.milp.constraints) == 1


def test_created_individual_label_and_index(world, traces):
    kb, a, i1 = world
    i1.directly_blocked = CreatedIndividualBlockingType.BLOCKED
    kb.add_assertion(i1, A, d(0.5))
    i1.directly_blocked = CreatedIndividualBlockingType.NOT_BLOCKED
    kb.add_assertion(i1, A, d(0.6))
    kb.add_assertion(i1, B, d(0.6))
    kb.add_assertion(i1, TruthConcept.get_top(), d(1.0))  # queued, label untouched
    kb.add_assertion(a, A, d(0.5))  # named: queued, never labelled
    assert kb.num_assertions == 5 and len(kb.assertions) == 5
    assert set(i1.concept_list) == {0, 1} and kb.number_of_concepts == {"A": 0, "B": 1}
    assert i1.directly_blocked == CreatedIndividualBlockingType.UNCHECKED
    assert {k: list(v) for k, v in kb.concept_individual_list.items()} == {0: [i1], 1: [i1]}
    assert traces[:2] == [
        "Adding assertion: " + str(Assertion(i1, A, d(0.5))),
        "Mark node.directly_blocked = i1 as unchecked",
    ]
    assert traces[2].startswith("List of individual for concept ID: 0 descr : A : ")


def test_restrictions_come_back_as_assertions(world):
    kb, a, _ = world
    kb.add_assertion(a, HasValueRestriction("r", "o", d(0.4)))
    kb.add_assertion(a, Restriction("r", B, d(0.3)))
    first, second = kb.assertions
    assert str(first.get_concept()) == str(-HasValueConcept("r", Individual("o")))
    assert first.get_lower_limit().get_numerical_value() == 0.4
    assert str(second.get_concept()) == str(AllSomeConcept.all("r", B))


def test_add_assertions_and_the_index_of_named_individuals(world):
    kb, a, _ = world
    zero = Assertion(a, A, d(0.0))
    kb.add_assertions([zero])
    kb.add_assertions([])
    assert kb.assertions == [zero] and kb.num_assertions == 0
    kb.add_individual_to_concept(3, a)
    assert kb.concept_individual_list == {}


@pytest.fixture
def relations(kbm, monkeypatch):
    """Role assertions reach IndividualHandler.add_relation, replaced here by a recorder."""
    seen = []

    def add_relation(ind, role_name, b, degree, kb):
        seen.append((ind, role_name, b, degree, kb))
        return Relation(role_name, ind, b, degree)

    monkeypatch.setattr(kbm.IndividualHandler, "add_relation", staticmethod(add_relation))
    return seen


def test_add_relation_and_functional_fillers(kbm, relations):
    merged = []

    class Recording(kbm.KnowledgeBase):
        def merge_fillers(self, ind, role):
            merged.append((ind, role))

    kb = Recording()
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.functional_roles.add("f")
    rel = kb.add_relation(a, "f", b, d(0.5))
    assert (rel.get_subject_individual(), rel.get_role_name(), rel.get_object_individual()) == (
        a,
        "f",
        b,
    )
    assert relations[0][:3] == (a, "f", b) and relations[0][4] is kb
    assert kb.abstract_roles == {"f"} and merged == []
    kb.KB_LOADED = True
    kb.add_relation(a, "f", b, d(0.5))
    kb.add_relation(a, "g", b, d(0.5))
    assert merged == [(a, "f")]


def test_a_relation_that_an_override_does_not_record_is_carried_no_further(kbm, monkeypatch):
    """An override of IndividualHandler.add_relation may record no relation and return None:
    once loaded, the knowledge base merges the functional fillers as ever and has no edge to
    carry on to the role's parents and inverses."""
    merged = []

    class Recording(kbm.KnowledgeBase):
        def merge_fillers(self, ind, role):
            merged.append((ind, role))

    monkeypatch.setattr(kbm.IndividualHandler, "add_relation", staticmethod(lambda *args: None))
    kb = Recording()
    kb.role_implies("f", "s")
    kb.add_inverse_roles("f", "g")
    kb.role_is_functional("f")
    kb.solve_kb()
    a, b = kb.get_individual("a"), kb.get_individual("b")
    assert kb.add_relation(a, "f", b, d(0.5)) is None
    assert merged == [(a, "f")] and a.role_relations == {} and b.role_relations == {}


def test_a_relation_with_a_plain_number_for_degree_is_refused_before_anything_changes(kbm):
    kb = kbm.KnowledgeBase()
    a, b = kb.get_individual("a"), kb.get_individual("b")
    with pytest.raises(TypeError, match="the degree of a relation must be a Degree, got 0.7"):
        kb.add_relation(a, "r", b, 0.7)
    assert kb.abstract_roles == set() and a.role_relations == {}


# (a, b):r >= 0.7 stated once the knowledge base is prepared (and, in the second setting,
# expanded), with no preparation after it; the universal restriction reaches the question's
# individual only through the role box. By hand, A >= r there under Lukasiewicz logic, and
# max(1 - r, A) >= 1 with r > 0 gives A = 1 under Zadeh and classical logic.
LATE_EDGES = [
    # r symmetric: b : all r.A meets r(b, a) = r(a, b)
    (lambda kb: kb.role_is_symmetric("r"), ("b", "r"), "a", {"L": 0.7, "Z": 1.0, "C": 1.0}),
    # s the inverse of r: b : all s.A meets s(b, a) = r(a, b)
    (lambda kb: kb.add_inverse_roles("r", "s"), ("b", "s"), "a", {"L": 0.7, "Z": 1.0, "C": 1.0}),
    # r below s: a : all s.A meets s(a, b) >= r(a, b)
    (lambda kb: kb.role_implies("r", "s"), ("a", "s"), "b", {"L": 0.7, "Z": 1.0, "C": 1.0}),
    # r below s at 0.6, t the inverse of s: b : all t.A meets t(b, a) = s(a, b), which is at
    # least 0.6 + 0.7 - 1 = 0.3 under Lukasiewicz logic and above 0 under the others
    (
        lambda kb: (kb.role_implies("r", "s", 0.6), kb.add_inverse_roles("s", "t")),
        ("b", "t"),
        "a",
        {"L": 0.3, "Z": 1.0, "C": 1.0},
    ),
]
LOGICS = {"L": FuzzyLogic.LUKASIEWICZ, "Z": FuzzyLogic.ZADEH, "C": FuzzyLogic.CLASSICAL}


@pytest.mark.parametrize("optimizations", [1, 0], ids=["on", "off"])
@pytest.mark.parametrize("expanded", [False, True], ids=["prepared", "expanded"])
@pytest.mark.parametrize("logic", LOGICS)
@pytest.mark.parametrize(
    "role_box, holder, asked, expected",
    LATE_EDGES,
    ids=["symmetric", "inverse", "sub-role", "inverse-of-a-parent"],
)
def test_a_relation_stated_once_prepared_meets_the_role_box_at_once(
    kbm,
    monkeypatch,
    least_as_stated,
    role_box,
    holder,
    asked,
    expected,
    logic,
    expanded,
    optimizations,
):
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    kb = kbm.KnowledgeBase()
    kb.set_logic(LOGICS[logic])
    role_box(kb)
    a, b = kb.get_individual("a"), kb.get_individual("b")
    name, role = holder
    kb.add_assertion(kb.get_individual(name), AllSomeConcept.all(role, A), d(1.0))
    kb.solve_kb()
    if expanded:
        kb.solve_abox()
    kb.add_relation(a, "r", b, d(0.7))
    assert least_as_stated(kb, asked, A, expanded) == pytest.approx(expected[logic], abs=1e-6)


@pytest.mark.parametrize("logic", LOGICS)
def test_edges_the_rules_make_reach_a_parent_role_once(kbm, logic):
    """The has-value and self rules add their edge through add_relation, which carries it on to
    the parent roles already; the copies are not made a second time."""
    kb = kbm.KnowledgeBase()
    kb.set_logic(LOGICS[logic])
    kb.role_implies("r", "s")
    a = kb.get_individual("a")
    kb.add_assertion(a, HasValueConcept("r", "b"), d(0.6))
    kb.add_assertion(a, SelfConcept("r"), d(0.5))
    kb.solve_kb()
    kb.solve_abox()
    copies = sorted(str(rel.get_object_individual()) for rel in a.role_relations["s"])
    assert copies == ["a", "b"] and kb.num_relations == 4
