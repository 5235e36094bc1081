"""The expressivity name of a knowledge base and the blocking type chosen for it."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.general_concept_inclusion import GeneralConceptInclusion
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.primitive_concept_definition import PrimitiveConceptDefinition
from quorvant.vellix.util import constants
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import BlockingDynamicType as B
from quorvant.vellix.util.constants import LogicOperatorType

A = AtomicConcept("A")
NOMINAL = HasValueConcept("r", "o")


def gci(subsumer, subsumed):
    return GeneralConceptInclusion(
        subsumer, subsumed, DegreeNumeric.get_degree(1.0), LogicOperatorType.ZADEH
    )


@pytest.fixture
def recording(kbm):
    """The acyclicity test of the axiom store, answering `acyclic` and recording each call."""

    class Recording(kbm.KnowledgeBase):
        acyclic = True

        def is_tbox_acyclic(self):
            self.asked = True
            return self.acyclic

    return Recording


def fill(kb, **containers):
    for name, value in containers.items():
        setattr(kb, name, value)
    return kb


@pytest.mark.parametrize(
    "containers, language, nominal_variables",
    [
        ({}, "ALC", False),
        # functional, but not among the abstract roles: no nominal variables
        ({"transitive_roles": {"t"}, "functional_roles": {"f"}}, "SF", False),
        ({"functional_roles": {"f"}, "abstract_roles": {"f"}}, "ALCF", True),
        ({"symmetric_roles": {"s"}}, "ALCHI", False),
        ({"inverse_functional_roles": {"g"}}, "ALCIF", False),
        ({"roles_with_parents": {"r": {"s": 1.0}}, "inverse_roles": {"r": {"q"}}}, "ALCHI", False),
        (
            {"assertions": [Assertion(Individual("a"), NOMINAL, DegreeNumeric.get_degree(1.0))]},
            "ALCB",
            True,
        ),
        # the subsumer of an inclusion C is-a A is not searched
        ({"axioms_C_is_a_A": {"(b-some r o)": {gci(NOMINAL, A)}}}, "ALC", False),
        ({"axioms_C_is_a_D": {"A": {gci(NOMINAL, A)}}}, "ALCB", True),
        (
            {
                "t_inclusions": {
                    "A": {PrimitiveConceptDefinition("A", NOMINAL, LogicOperatorType.ZADEH, 1.0)}
                }
            },
            "ALCB",
            True,
        ),
        (
            {
                "transitive_roles": {"t"},
                "symmetric_roles": {"s"},
                "t_G": [gci(NOMINAL, A)],
                "functional_roles": {"f"},
                "concrete_fuzzy_concepts": True,
            },
            "SHBIF(D)",
            True,
        ),
    ],
)
def test_language(kb, containers, language, nominal_variables):
    fill(kb, **containers)
    kb.milp.nominal_variables = not nominal_variables
    assert kb.get_language() == ""
    kb.compute_language()
    assert kb.get_language() == language
    assert kb.milp.nominal_variables is nominal_variables


def test_language_is_written_as_it_is_built(kbm):
    """Each letter is written when its test holds: the nominal test sees "S" and "H" already,
    and a failure there leaves the name as far as it got."""

    class Failing(kbm.KnowledgeBase):
        def has_nominals_in_tbox(self):
            self.seen = self.get_language()
            raise RuntimeError("nominal test")

    kb = fill(Failing(), transitive_roles={"t"}, symmetric_roles={"s"})
    with pytest.raises(RuntimeError, match="nominal test"):
        kb.compute_language()
    assert (kb.seen, kb.get_language()) == ("SH", "SH")


class Made:
    """An assertion whose concept is made afresh each time it is asked for, and let go after."""

    def __init__(self, make):
        self.make = make

    def get_concept(self):
        return self.make()


def test_nominals_found_among_concepts_made_afresh(kb):
    """Equal concepts are looked into once, but a concept is not known by its address alone:
    the places of the equal ones let go are taken by the next ones, and the nominal last is
    still looked into."""
    kb.assertions = [Made(lambda: AtomicConcept("A")) for _ in range(200)]
    kb.assertions.append(Made(lambda: HasValueConcept("r", "o")))
    assert kb.has_nominals_in_abox()


def test_language_trace(kb, traces):
    kb.compute_language()
    assert traces == ["Expressivity = ALC"]


@pytest.mark.parametrize(
    "switches, containers, acyclic, blocking_type, dynamic, asked",
    [
        # optimisations off: whatever the knowledge base holds
        ({"OPTIMIZATIONS": 0}, {"transitive_roles": {"t"}}, True, B.DOUBLE_BLOCKING, True, False),
        # an inverse and a functional role: pairwise, even with an acyclic TBox
        (
            {"ANYWHERE_DOUBLE_BLOCKING": False},
            {"inverse_roles": {"r": {"q"}}, "functional_roles": {"f"}},
            True,
            B.DOUBLE_BLOCKING,
            True,
            False,
        ),
        (
            {},
            {"inverse_roles": {"r": {"q"}}, "functional_roles": {"f"}},
            True,
            B.ANYWHERE_DOUBLE_BLOCKING,
            True,
            False,
        ),
        # no inclusion left and acyclic: no blocking, dynamic blocking kept as set before
        ({}, {"inverse_roles": {"r": {"q"}}}, True, B.NO_BLOCKING, True, True),
        # but a functional role between individuals makes fillers take each other's concepts
        ({}, {"functional_roles": {"r"}}, True, B.ANYWHERE_SET_BLOCKING, False, True),
        ({}, {"inverse_functional_roles": {"r"}}, True, B.ANYWHERE_SUBSET_BLOCKING, False, True),
        (
            {},
            {"functional_roles": {"f"}, "concrete_roles": {"f"}},
            True,
            B.NO_BLOCKING,
            True,
            True,
        ),
        # a cyclic TBox, no transitive or functional role
        ({}, {}, False, B.ANYWHERE_SUBSET_BLOCKING, False, True),
        ({}, {"inverse_roles": {"r": {"q"}}}, False, B.ANYWHERE_SET_BLOCKING, True, True),
        (
            {"ANYWHERE_SIMPLE_BLOCKING": False},
            {"domain_restrictions": {"r": {A}}},
            False,
            B.SUBSET_BLOCKING,
            True,
            True,
        ),
        # general inclusions left: the acyclicity test is not made
        (
            {},
            {"t_G": [gci(A, A)], "functional_roles": {"f"}},
            True,
            B.ANYWHERE_SET_BLOCKING,
            False,
            False,
        ),
        (
            {"ANYWHERE_SIMPLE_BLOCKING": False},
            {"t_G": [gci(A, A)], "transitive_roles": {"t"}, "domain_restrictions": {"r": {A}}},
            True,
            B.SET_BLOCKING,
            True,
            False,
        ),
    ],
)
def test_blocking_type(
    recording, monkeypatch, switches, containers, acyclic, blocking_type, dynamic, asked
):
    for name, value in switches.items():
        monkeypatch.setattr(ConfigReader, name, value)
    kb = fill(recording(), **containers)
    kb.acyclic = acyclic
    kb.set_dynamic_blocking()
    kb.compute_blocking_type()
    assert kb.blocking_type is blocking_type
    assert kb.blocking_dynamic is dynamic
    assert getattr(kb, "asked", False) is asked


def test_blocking_type_traces(recording, traces):
    kb = fill(recording(), transitive_roles={"t"}, domain_restrictions={"r": {A}})
    kb.acyclic = False
    kb.compute_blocking_type()
    banner = constants.SEPARATOR + "Blocking Type" + constants.SEPARATOR
    assert traces == [banner, "Dynamic Blocking = True", "ANYWHERE_SET_BLOCKING"]
