"""TBox preprocessing: the choice of path, the transformation passes and the partition loops.
The transformations and absorptions are scripted recorders here."""

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.general_concept_inclusion import GeneralConceptInclusion
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.primitive_concept_definition import PrimitiveConceptDefinition
from quorvant.vellix.util import constants
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import LogicOperatorType

A, B, C, D = (AtomicConcept(n) for n in "ABCD")
LUK = LogicOperatorType.LUKASIEWICZ


def pcd(name, definition):
    return PrimitiveConceptDefinition(name, definition, LUK, 1.0)


def gci(c, d):
    """c is included in d."""
    return GeneralConceptInclusion(d, c, DegreeNumeric.get_degree(1.0), LUK)


SOME_R_B = AllSomeConcept.some("r", AtomicConcept("B"))
INC_A = pcd("A", AllSomeConcept.some("r", AtomicConcept("C")))
INC_B = pcd("A", AtomicConcept("B"))
INC_B_A = pcd("B", AtomicConcept("A"))

# The stored axiom maps of a TBox (members stand in for axioms) and whether lazy unfolding
# can use it as it is.
LAZY = {
    "empty": ({}, True),
    "inclusion of a complex concept": ({"axioms_C_is_a_A": {"(some r B)": {1}}}, False),
    "inclusion of two complex concepts": ({"axioms_C_is_a_D": {"(some r B)": {1}}}, False),
    "equivalence of complex concepts": ({"axioms_C_equiv_D": [1]}, False),
    "defined and included in an atom": (
        {"axioms_A_equiv_C": {"A": {SOME_R_B}}, "axioms_A_is_a_B": {"A": {INC_B}}},
        False,
    ),
    "defined and included": (
        {"axioms_A_equiv_C": {"A": {SOME_R_B}}, "axioms_A_is_a_C": {"A": {INC_A}}},
        False,
    ),
    # A = B and some r.B makes A isA B redundant
    "defined and included in a conjunct": (
        {
            "axioms_A_equiv_C": {"A": {OperatorConcept.and_(B, SOME_R_B)}},
            "axioms_A_is_a_B": {"A": {INC_B}},
        },
        True,
    ),
    "defined twice": ({"axioms_A_equiv_C": {"A": {1, 2}}}, False),
    "disjoint and both defined": (
        {"axioms_A_equiv_C": {"A": {1}, "B": {2}}, "t_disjoints": {"A": {"B"}}},
        False,
    ),
    "disjoint from an undefined one": (
        {"axioms_A_equiv_C": {"A": {SOME_R_B}}, "t_disjoints": {"A": {"B"}}},
        True,
    ),
    "inclusions of undefined atoms": (
        {"axioms_A_is_a_C": {"A": {INC_A}}, "axioms_A_is_a_B": {"A": {INC_B}}, "t_G": [3]},
        True,
    ),
    # A = some r.B with B isA A: the definition depends on A itself
    "cyclic definition": (
        {"axioms_A_equiv_C": {"A": {SOME_R_B}}, "axioms_A_is_a_B": {"B": {INC_B_A}}},
        False,
    ),
}


@pytest.mark.parametrize("maps, expected", LAZY.values(), ids=LAZY.keys())
def test_lazy_unfoldable_tbox(kb, maps, expected):
    for name, value in maps.items():
        setattr(kb, name, value)
    assert kb.is_lazy_unfoldable() is expected


@pytest.fixture
def recording(kbm):
    """A knowledge base whose TBox services record their calls in `calls`; the transformations
    and absorptions answer from `script` (by method and axiom text; False when absent) and may
    run a side effect from `effects`."""
    calls, script, effects = [], {}, {}

    def recorder(name):
        def method(self, *args):
            calls.append((name, *(a if isinstance(a, bool) else str(a) for a in args)))
            key = (name, str(args[0])) if args else (name,)
            if key in effects:
                effects[key](self)
            return script.get(key, False)

        return method

    services = [
        "represent_tbox_with_gcis",
        "add_axiom_to_inc",
        "solve_domain_and_range_axioms",
        "add_axioms_to_tg",
        "gci_transformation",
        "synonym_absorption_A_is_a_B",
        "synonym_absorption_to_do_A_is_a_B",
        "concept_absorption",
        "role_absorption",
        "definition_absorption",
        "definition_absorption_to_do",
        "exit_condition",
        "solve_gci",
    ]
    methods = {s: recorder(s) for s in services}

    # The axiom store files an axiom that was not transformed back into its map.
    def add_axiom_to_A_is_a_C(self, a, pcd, pcd_dict):
        calls.append(("add_axiom_to_A_is_a_C", a, str(pcd), pcd_dict is self.axioms_A_is_a_C))
        pcd_dict.setdefault(a, set()).add(pcd)

    def filing(name, attribute):
        def add(self, subsumer, subsumed, degree, logic_type):
            calls.append((name, str(subsumer), str(subsumed), str(degree), logic_type))
            tau = GeneralConceptInclusion(subsumer, subsumed, degree, logic_type)
            getattr(self, attribute).setdefault(str(subsumed), set()).add(tau)

        return add

    methods["add_axiom_to_A_is_a_C"] = add_axiom_to_A_is_a_C
    methods["add_axiom_to_C_is_a_A"] = filing("add_axiom_to_C_is_a_A", "axioms_C_is_a_A")
    methods["add_axiom_to_C_is_a_D"] = filing("add_axiom_to_C_is_a_D", "axioms_C_is_a_D")
    Recording = type("Recording", (kbm.KnowledgeBase,), methods)
    return Recording(), calls, script, effects


def test_without_optimisations_the_tbox_becomes_inclusions(recording, traces, monkeypatch):
    kb, calls, _, _ = recording
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", 0)
    kb.atomic_concepts.update(A=A, B=B)
    kb.abstract_roles.add("r")
    for name in ("a", "b", "c"):
        kb.get_individual(name)
    kb.individuals["i1"] = CreatedIndividual("i1", None, None)
    kb.preprocess_tbox()
    assert calls == [("represent_tbox_with_gcis",)]
    assert not hasattr(kb, "lazy_unfoldable") and "No Absorption..." in traces
    assert kb.t_box_information == (
        "\nclasses = 2\nobject properties = 1\ndata properties = 0\nindividuals = 3"
        "\naxioms_A_is_a_C = 0\naxioms_A_equiv_C = 0\ndomain restrictions = 0"
        "\nrange restrictions = 0\nGCIs = 0\ndisjoint concepts = 0"
    )


def test_summary_tells_the_individuals_as_stated(kb, traces):
    # the nominal o of the inclusion is registered by the preparation, after the summary
    kb.axioms_A_is_a_C = {"A": {pcd("A", HasValueConcept("r", "o"))}}
    kb.get_individual("a")
    kb.preprocess_tbox()
    assert "individuals = 1\n" in kb.t_box_information and "o" in kb.individuals


def test_lazy_unfoldable_tbox_is_copied(recording):
    kb, calls, _, _ = recording
    defined, included, atomic = OperatorConcept.and_(B, C), pcd("E", D), pcd("F", B)
    kb.axioms_A_equiv_C = {"A": {defined}}
    kb.axioms_A_is_a_C = {"E": {included}}
    kb.axioms_A_is_a_B = {"F": {atomic}}
    kb.preprocess_tbox()
    assert kb.t_definitions == {"A": defined} and kb.lazy_unfoldable is True
    assert calls == [
        ("add_axiom_to_inc", "E", str(included)),
        ("add_axiom_to_inc", "F", str(atomic)),
        ("solve_domain_and_range_axioms",),
    ]
    assert kb.axioms_A_is_a_C == {"E": {included}} and kb.t_box_information is None


def test_absorption_path(recording, traces):
    kb, calls, script, effects = recording
    a_is_b, a_is_bc, a_is_c = pcd("A", B), pcd("A", OperatorConcept.and_(B, C)), pcd("A", C)
    some_r_b = AllSomeConcept.some("r", B)
    left = gci(some_r_b, A)
    kb.axioms_A_is_a_B = {"A": {a_is_b}}
    kb.axioms_A_is_a_C = {"A": {a_is_bc}}
    kb.axioms_C_is_a_A = {str(some_r_b): {left}}
    kb.get_individual("a"), kb.get_individual("b")
    kb.t_G = [gci(B, C), gci(C, D)]
    # pass 1 splits A <= (B and C), leaving A <= C for pass 2, which keeps it
    script[("gci_transformation", str(a_is_bc))] = True
    effects[("gci_transformation", str(a_is_bc))] = lambda kb: kb.axioms_to_do_tmp_A_is_a_C.update(
        A={a_is_c}
    )
    # the concept absorption of the inclusion of (some r B) makes A <= B for the to-do loop
    script[("concept_absorption", str(left))] = True
    effects[("concept_absorption", str(left))] = lambda kb: kb.axioms_to_do_A_is_a_B.update(
        X={pcd("X", B)}
    )
    script[("role_absorption", str(a_is_c))] = True
    kb.preprocess_tbox()
    to_do_b = pcd("X", B)
    assert calls == [
        ("add_axioms_to_tg",),
        # transformation pass 1, then pass 2
        ("gci_transformation", str(a_is_bc)),
        ("gci_transformation", str(left), True),
        ("add_axiom_to_C_is_a_A", "A", str(some_r_b), str(left.get_degree()), LUK),
        ("gci_transformation", str(a_is_c)),
        ("add_axiom_to_A_is_a_C", "A", str(a_is_c), True),
        # the partition loops: the first absorption that answers true ends the attempts
        ("synonym_absorption_A_is_a_B", str(a_is_b)),
        ("concept_absorption", str(a_is_b), True),
        ("concept_absorption", str(a_is_c), False),
        ("role_absorption", str(a_is_c)),
        ("concept_absorption", str(left), True),
        ("synonym_absorption_to_do_A_is_a_B", str(to_do_b)),
        ("exit_condition",),
        ("solve_gci", "a", str(kb.t_G[0])),
        ("solve_gci", "a", str(kb.t_G[1])),
        ("solve_gci", "b", str(kb.t_G[0])),
        ("solve_gci", "b", str(kb.t_G[1])),
        ("solve_domain_and_range_axioms",),
    ]
    work = ["A_is_a_B", "A_is_a_C", "C_is_a_A", "C_is_a_D", "tmp_A_is_a_C", "tmp_C_is_a_A"]
    assert all(getattr(kb, f"axioms_to_do_{m}") == {} for m in work + ["tmp_C_is_a_D"])
    assert kb.axioms_A_is_a_C == {"A": {a_is_c}} and kb.axioms_A_is_a_B == {"A": {a_is_b}}
    sep = constants.SEPARATOR
    steps = [f"{sep}gci_transformations_{m}{sep}" for m in ("A_is_a_C", "C_is_a_A", "C_is_a_D")]
    assert [t for t in traces if t.startswith(sep)] == steps * 2
