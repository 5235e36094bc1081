"""The axiom maps: additions without duplicate definitions, equivalences, and removals, all
keeping a key present only with a non-empty set."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.general_concept_inclusion import GeneralConceptInclusion
from quorvant.vellix.primitive_concept_definition import PrimitiveConceptDefinition
from quorvant.vellix.util.constants import LogicOperatorType

A, B, C = (AtomicConcept(name) for name in "ABC")
CONJ = OperatorConcept.and_(B, C)
LUK, GOE = LogicOperatorType.LUKASIEWICZ, LogicOperatorType.GOEDEL


def pcd(definition, type_=LUK, degree=1.0, name="A"):
    return PrimitiveConceptDefinition(name, definition, type_, degree)


def test_equal_definition_and_type_is_not_added_but_raises_the_degree(kb):
    first = pcd(B, GOE, 0.5)
    kb.add_axiom_to_inc("A", first)
    kb.add_axiom_to_inc("A", pcd(B, GOE, 0.4))  # lower degree: nothing changes
    assert kb.t_inclusions == {"A": {first}} and first.get_degree() == 0.5
    kb.add_axiom_to_inc("A", pcd(B, GOE, 0.9))
    (only,) = kb.t_inclusions["A"]
    assert only is first and (first.get_type(), first.get_degree()) == (GOE, 0.9)
    # another type is another axiom: with a:A = 0.95, Goedel 0.9 asks B >= 0.9, Lukasiewicz 0.9
    # only B >= 0.85; it is kept beside the first, which keeps its own degree
    other = pcd(B, LUK, 0.95)
    kb.add_axiom_to_inc("A", other)
    assert kb.t_inclusions == {"A": {first, other}} and first.get_degree() == 0.9


def test_exists_primite_concept_definition_leaves_the_offered_one_unchanged(kb):
    stored, offered = pcd(B, degree=0.3), pcd(B, degree=0.6)
    assert kb.exists_primite_concept_definition({stored}, offered) is True
    assert (stored.get_degree(), offered.get_degree()) == (0.6, 0.6)
    assert kb.exists_primite_concept_definition({stored}, pcd(C)) is False
    assert kb.exists_primite_concept_definition(set(), pcd(C)) is False


@pytest.mark.parametrize(
    "operation", ["add_axiom_to_inc", "add_axiom_to_do_A_is_a_X", "add_axiom_to_A_is_a_C"]
)
def test_redundant_inclusion_creates_no_key(kb, operation):
    extra = (kb.axioms_A_is_a_C,) if operation == "add_axiom_to_A_is_a_C" else ()
    getattr(kb, operation)("A", pcd(TruthConcept.get_top()), *extra)
    getattr(kb, operation)("A", pcd(A), *extra)  # A in A, Lukasiewicz
    for name in (
        "t_inclusions",
        "axioms_to_do_A_is_a_B",
        "axioms_to_do_A_is_a_C",
        "axioms_A_is_a_C",
    ):
        assert getattr(kb, name) == {}


def test_to_do_inclusions_are_filed_by_shape(kb):
    atomic, complex_ = pcd(B), pcd(CONJ)
    kb.add_axiom_to_do_A_is_a_X("A", atomic)
    kb.add_axiom_to_do_A_is_a_X("A", complex_)
    assert kb.axioms_to_do_A_is_a_B == {"A": {atomic}}
    assert kb.axioms_to_do_A_is_a_C == {"A": {complex_}}


def test_add_axiom_to_A_is_a_C_uses_the_given_map_and_key(kb):
    target = {}
    first = pcd(CONJ, name="X")
    kb.add_axiom_to_A_is_a_C("K", first, target)
    kb.add_axiom_to_A_is_a_C("K", pcd(CONJ, degree=0.2), target)
    assert target == {"K": {first}} and kb.axioms_A_is_a_C == {}


def test_equivalences_collect_distinct_concepts(kb):
    kb.add_axiom_to_A_equiv_C("A", CONJ)
    kb.add_axiom_to_A_equiv_C("A", OperatorConcept.and_(B, C))
    assert kb.axioms_A_equiv_C == {"A": {CONJ}}
    kb.add_axiom_to_A_equiv_C("A", B)
    assert kb.axioms_A_equiv_C == {"A": {CONJ, B}}


@pytest.mark.parametrize(
    "disjoints, definitions, expected",
    [({}, {}, False), ({"A": {"B"}}, {"C": C}, False), ({"A": {"B", "C"}}, {"C": B}, True)],
)
def test_disjoint_with_defined_concept(kb, disjoints, definitions, expected):
    kb.t_disjoints.update(disjoints)
    kb.t_definitions.update(definitions)
    assert kb.disjoint_with_defined_concept("A") is expected


@pytest.fixture
def filed(kb):
    """Two inclusions of A in each primitive map, one general inclusion in each GCI map."""
    p = {key: (pcd(B, name=key), pcd(C, name=key)) for key in ("B", "C")}
    kb.axioms_A_is_a_B["A"] = set(p["B"])
    kb.axioms_A_is_a_C["A"] = set(p["C"])
    g = {
        key: GeneralConceptInclusion(x, CONJ, DegreeNumeric.get_degree(1.0), LUK)
        for key, x in (("A", A), ("D", OperatorConcept.or_(A, B)))
    }
    kb.axioms_C_is_a_A[str(CONJ)] = {g["A"]}
    kb.axioms_C_is_a_D[str(CONJ)] = {g["D"]}
    return p, g


@pytest.mark.parametrize("flag, map_name", [(True, "axioms_A_is_a_B"), (False, "axioms_A_is_a_C")])
def test_remove_A_is_a_X_by_flag_drops_the_key_with_its_last_axiom(kb, filed, flag, map_name):
    first, second = filed[0]["B" if flag else "C"]
    other = "axioms_A_is_a_C" if flag else "axioms_A_is_a_B"
    kb.remove_A_is_a_X("A", first, flag)
    assert getattr(kb, map_name) == {"A": {second}}
    kb.remove_A_is_a_X("A", second, flag)
    assert getattr(kb, map_name) == {}
    assert len(getattr(kb, other)["A"]) == 2


def test_remove_A_is_a_X_from_a_given_map(kb):
    x = pcd(B)
    kb.t_inclusions["A"] = {x}
    kb.remove_A_is_a_X("A", x, kb.t_inclusions)
    assert kb.t_inclusions == {}


@pytest.mark.parametrize(
    "third",
    [0, 1, [], {1: set()}, {"A": []}, {"A": {B}}],
    ids=["zero", "one", "list", "int-key", "list-value", "concept-member"],
)
def test_remove_A_is_a_X_rejects_other_third_arguments(kb, filed, third):
    x = filed[0]["B"][0]
    with pytest.raises(ValueError):
        kb.remove_A_is_a_X("A", x, third)
    assert x in kb.axioms_A_is_a_B["A"]


def test_remove_A_is_a_X_from_an_empty_map_fails_on_the_missing_key(kb):
    with pytest.raises((KeyError, AttributeError)):
        kb.remove_A_is_a_X("A", pcd(B), {})


def test_removing_a_missing_axiom_leaves_the_map(kb, filed):
    with pytest.raises(KeyError):  # set.remove of an absent member
        kb.remove_A_is_a_B("A", pcd(CONJ))
    assert len(kb.axioms_A_is_a_B["A"]) == 2


@pytest.mark.parametrize(
    "flag, emptied, kept",
    [
        (True, "axioms_C_is_a_A", "axioms_C_is_a_D"),
        (False, "axioms_C_is_a_D", "axioms_C_is_a_A"),
    ],
)
def test_remove_C_is_a_X_touches_one_map(kb, filed, flag, emptied, kept):
    gci = filed[1]["A" if flag else "D"]
    kb.remove_C_is_a_X(str(CONJ), gci, flag)
    assert getattr(kb, emptied) == {}
    assert len(getattr(kb, kept)[str(CONJ)]) == 1
