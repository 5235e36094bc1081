"""Absorption of stored axioms: what each absorption takes out of which map and what it records
in its place. Axioms are placed straight into the maps, under the keys the intake uses."""

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.implies_concept import ImpliesConcept
from quorvant.vellix.concept.negated_nominal import NegatedNominal
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.general_concept_inclusion import GeneralConceptInclusion
from quorvant.vellix.primitive_concept_definition import PrimitiveConceptDefinition
from quorvant.vellix.util.constants import FuzzyLogic, LogicOperatorType

A, B, C, D, E, X = (AtomicConcept(n) for n in "ABCDEX")
LUK, GOE, KD, ZAD = (
    LogicOperatorType.LUKASIEWICZ,
    LogicOperatorType.GOEDEL,
    LogicOperatorType.KLEENE_DIENES,
    LogicOperatorType.ZADEH,
)
TOP = TruthConcept.get_top()


def gci(subsumed, subsumer, degree=1.0, kind=LUK):
    return GeneralConceptInclusion(subsumer, subsumed, DegreeNumeric.get_degree(degree), kind)


def pcd(name, definition, degree=1.0, kind=LUK):
    return PrimitiveConceptDefinition(name, definition, kind, degree)


def stored(kb, attribute, key, axiom):
    getattr(kb, attribute).setdefault(key, set()).add(axiom)
    return axiom


def only(axioms):
    (axiom,) = axioms
    return axiom


def as_text(pcd_):
    return (
        pcd_.get_defined_concept(),
        str(pcd_.get_definition()),
        pcd_.get_type(),
        pcd_.get_degree(),
    )


@pytest.fixture
def debug_lines(monkeypatch):
    from quorvant.vellix.util.config_reader import ConfigReader
    from quorvant.vellix.util.util import Util

    lines = []
    monkeypatch.setattr(ConfigReader, "DEBUG_PRINT", True)
    monkeypatch.setattr(Util, "debug", staticmethod(lambda text: lines.append(str(text))))
    return lines


@pytest.fixture
def kb(kbm):
    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    return kb


# ---- concept absorption -------------------------------------------------------------------


def test_inclusion_of_undefined_name_moves_to_lazy_unfolding(kb):
    tau = stored(kb, "axioms_A_is_a_C", "A", pcd("A", -B, 0.4, KD))
    assert kb.concept_absorption(tau, False) is True
    assert kb.axioms_A_is_a_C == {} and kb.t_inclusions == {"A": {tau}}


def test_inclusion_of_defined_name_stays(kb):
    kb.t_definitions["A"] = C
    tau = stored(kb, "axioms_A_is_a_B", "A", pcd("A", B))
    assert kb.concept_absorption(tau, True) is False
    assert kb.axioms_A_is_a_B == {"A": {tau}} and kb.t_inclusions == {}


def test_complemented_atom_subsumer_gives_inclusion_of_its_atom(kb):
    # C ⊑ ¬A in full degree: A ⊑ ¬C, degree 1.0 and the given type.
    subsumed = OperatorConcept.or_(C, D)
    tau = stored(kb, "axioms_C_is_a_D", str(subsumed), gci(subsumed, -A, 1.0, GOE))
    assert kb.concept_absorption(tau, False) is True
    new = only(kb.t_inclusions["A"])
    assert as_text(new) == ("A", str(-subsumed), GOE, 1.0)
    assert kb.axioms_C_is_a_D == {}
    assert only(kb.axioms_to_do_A_is_a_C["A"]) == new


def test_disjunction_skips_operand_whose_atom_is_defined(kb):
    # C ⊑ ¬A ⊔ ¬B ⊔ E, A defined: B ⊑ ¬A ⊔ ¬C ⊔ E, operands in place.
    kb.t_definitions["A"] = D
    subsumer = OperatorConcept.or_(-A, -B, E)
    tau = stored(kb, "axioms_C_is_a_D", "C", gci(C, subsumer, 0.8))
    assert kb.concept_absorption(tau, False) is True
    new = only(kb.t_inclusions["B"])
    assert str(new.get_definition()) == str(OperatorConcept.or_(-A, -C, E))
    assert new.get_degree() == 0.8 and "C" not in kb.axioms_C_is_a_D


def test_conjunction_gives_implication_of_first_undefined_atom(kb):
    # A ⊓ B ⊑ D (AND): A ⊑ and_(B) ⇒Ł D.
    subsumed = OperatorConcept.and_(A, B)
    tau = stored(kb, "axioms_C_is_a_A", str(subsumed), gci(subsumed, D, 0.9, ZAD))
    assert kb.concept_absorption(tau, True) is True
    new = only(kb.t_inclusions["A"])
    expected = ImpliesConcept.lukasiewicz_implies(OperatorConcept.and_(B), D)
    assert as_text(new) == ("A", str(expected), ZAD, 0.9)
    assert "B" not in kb.t_inclusions and kb.axioms_C_is_a_A == {}


@pytest.mark.parametrize(
    "build, kind, degree, absorbed_type",
    [
        (OperatorConcept.lukasiewicz_and, LUK, 0.5, LUK),
        (OperatorConcept.lukasiewicz_and, GOE, 1.0, None),
        (OperatorConcept.goedel_and, GOE, 0.5, GOE),
        (OperatorConcept.goedel_and, ZAD, 0.5, LUK),
        (OperatorConcept.goedel_and, LUK, 1.0, LUK),
        (OperatorConcept.goedel_and, LUK, 0.8, None),
        (OperatorConcept.goedel_and, KD, 1.0, None),
    ],
)
def test_conjunction_pairs(kb, build, kind, degree, absorbed_type):
    subsumed = build(A, B)
    tau = stored(kb, "axioms_C_is_a_A", str(subsumed), gci(subsumed, D, degree, kind))
    absorbed = absorbed_type is not None
    assert kb.concept_absorption(tau, True) is absorbed
    assert (kb.axioms_C_is_a_A == {}) is absorbed
    if absorbed:
        assert only(kb.t_inclusions["A"]).get_type() == absorbed_type


@pytest.mark.parametrize(
    "build, kind, absorbed",
    [
        (OperatorConcept.lukasiewicz_or, ZAD, True),
        (OperatorConcept.lukasiewicz_or, LUK, True),
        (OperatorConcept.lukasiewicz_or, GOE, False),
        (OperatorConcept.goedel_or, KD, True),
        (OperatorConcept.goedel_or, LUK, False),
        # the plain disjunction is the bounded sum under Lukasiewicz logic, where Kleene-Dienes
        # is not symmetric in C and not A: C = 0.5, A = 0.8, E = 0.3 give 0.5 against 0.8
        (OperatorConcept.or_, LUK, True),
        (OperatorConcept.or_, KD, False),
    ],
)
def test_disjunction_pairs(kb, build, kind, absorbed):
    # the subsumed concept ∃r.C offers nothing to the conjunction case
    subsumed = AllSomeConcept.some("r", C)
    tau = stored(kb, "axioms_C_is_a_D", str(subsumed), gci(subsumed, build(-A, E), 1.0, kind))
    assert kb.concept_absorption(tau, False) is absorbed
    assert ("A" in kb.t_inclusions) is absorbed


def test_goedel_implication_subsumer(kb):
    # C ⊑ (A ⇒G E), Gödel: A ⊑ (C ⇒G E); with Łukasiewicz type nothing applies.
    subsumed = AllSomeConcept.some("r", C)
    subsumer = ImpliesConcept.goedel_implies(A, E)
    tau = stored(kb, "axioms_C_is_a_D", str(subsumed), gci(subsumed, subsumer, 0.6, GOE))
    other = gci(subsumed, subsumer, 0.6, LUK)
    assert kb.concept_absorption(other, False) is False
    assert kb.concept_absorption(tau, False) is True
    new = only(kb.t_inclusions["A"])
    assert as_text(new) == ("A", str(ImpliesConcept.goedel_implies(subsumed, E)), GOE, 0.6)


def test_concept_absorption_rejects_other_axioms(kb):
    with pytest.raises(ValueError):
        kb.concept_absorption(A, True)


def test_concept_absorption_traces(kb, debug_lines):
    tau = stored(kb, "axioms_A_is_a_C", "A", pcd("A", -B))
    kb.concept_absorption(tau, False)
    assert debug_lines == [f"Absorbed axioms_A_is_a_C CA0, FA0: {tau}"]


# ---- role absorption ----------------------------------------------------------------------


def test_universal_definition_becomes_domain(kb):
    # Łukasiewicz logic, r not crisp, Łukasiewicz type: ∃r.¬X ⇒G ¬A for the domain of r.
    tau = stored(kb, "axioms_A_is_a_C", "A", pcd("A", AllSomeConcept.all("r", X)))
    assert kb.role_absorption(tau) is True
    expected = ImpliesConcept.goedel_implies(AllSomeConcept.some("r", -X), -A)
    assert {str(c) for c in kb.domain_restrictions["r"]} == {str(expected)}
    assert kb.axioms_A_is_a_C == {}


@pytest.mark.parametrize("degree, kind", [(0.5, LUK), (1.0, KD)])
def test_universal_definition_not_absorbed(kb, degree, kind):
    tau = stored(kb, "axioms_A_is_a_C", "A", pcd("A", AllSomeConcept.all("r", X), degree, kind))
    assert kb.role_absorption(tau) is False
    assert kb.domain_restrictions == {} and kb.axioms_A_is_a_C == {"A": {tau}}


@pytest.mark.parametrize(
    "subsumed, subsumer, kind, role_map, expected",
    [
        (AllSomeConcept.some("r", TOP), D, LUK, "domain_restrictions", D),
        (TOP, AllSomeConcept.all("r", X), LUK, "range_restrictions", X),
        (TOP, -HasValueConcept("r", "o"), LUK, "range_restrictions", NegatedNominal("o")),
        (
            AllSomeConcept.some("r", C),
            D,
            LUK,
            "domain_restrictions",
            ImpliesConcept.goedel_implies(AllSomeConcept.some("r", C), D),
        ),
        # the whole conjunction: an r-edge need not reach an X, so B and some s.C alone would
        # make every individual with an edge a D
        (
            OperatorConcept.and_(B, AllSomeConcept.some("r", X), AllSomeConcept.some("s", C)),
            D,
            LUK,
            "domain_restrictions",
            ImpliesConcept.goedel_implies(
                OperatorConcept.and_(B, AllSomeConcept.some("r", X), AllSomeConcept.some("s", C)),
                D,
            ),
        ),
    ],
    ids=["existential-top", "range", "negated-nominal", "existential", "conjunct"],
)
def test_inclusion_becomes_restriction(kb, subsumed, subsumer, kind, role_map, expected):
    atomic = subsumer.is_atomic()
    attribute = "axioms_C_is_a_A" if atomic else "axioms_C_is_a_D"
    tau = stored(kb, attribute, str(subsumed), gci(subsumed, subsumer, 1.0, kind))
    assert kb.role_absorption(tau, atomic) is True
    assert {str(c) for c in getattr(kb, role_map)["r"]} == {str(expected)}
    assert getattr(kb, attribute) == {}


@pytest.mark.parametrize(
    "subsumed",
    [
        AllSomeConcept.some("r", TOP),
        AllSomeConcept.some("r", C),
        OperatorConcept.and_(-B, AllSomeConcept.some("r", X)),
    ],
    ids=["existential-top", "existential", "conjunct"],
)
def test_kleene_dienes_inclusion_gives_no_domain(kb, subsumed):
    # max(1 - C, D) >= 1 asks D = 1 wherever C > 0; a domain only asks D >= the edge's degree
    tau = stored(kb, "axioms_C_is_a_A", str(subsumed), gci(subsumed, D, 1.0, KD))
    assert kb.role_absorption(tau, True) is False
    assert kb.domain_restrictions == {} and len(kb.axioms_C_is_a_A) == 1


def test_universal_subsumer_with_kleene_dienes_falls_to_conjunct_test(kb):
    # neither crisp nor matching logic, no existential conjunct: nothing recorded
    subsumed = OperatorConcept.goedel_and(B, C)
    tau = stored(
        kb, "axioms_C_is_a_D", str(subsumed), gci(subsumed, AllSomeConcept.all("r", X), 1.0, KD)
    )
    assert kb.role_absorption(tau, False) is False
    assert kb.domain_restrictions == {} and kb.range_restrictions == {}


# ---- GCI transformation -------------------------------------------------------------------


def test_conjunctive_subsumer_split(kb):
    # the plain conjunction is the minimum under Zadeh logic
    kb.set_logic(FuzzyLogic.ZADEH)
    subsumed = AllSomeConcept.some("r", C)
    complex_part = AllSomeConcept.all("s", E)
    tau = gci(subsumed, OperatorConcept.and_(B, complex_part), 0.7)
    assert kb.gci_transformation(tau, True) is True
    key = str(subsumed)
    assert str(only(kb.axioms_to_do_tmp_C_is_a_A[key]).get_subsumer()) == "B"
    part = only(kb.axioms_to_do_tmp_C_is_a_D[key])
    assert str(part.get_subsumer()) == str(complex_part)
    assert part.get_degree().get_numerical_value() == 0.7 and part.get_type() == LUK


def test_disjunctive_subsumed_split(kb):
    # A ⊔ (B ⊓ E) ⊑ D: A ⊑ D as an inclusion, (B ⊓ E) ⊑ D for the next pass
    kb.set_logic(FuzzyLogic.ZADEH)
    inner = OperatorConcept.and_(B, E)
    tau = gci(OperatorConcept.or_(A, inner), D, 0.7)
    assert kb.gci_transformation(tau, False) is True
    assert as_text(only(kb.axioms_A_is_a_B["A"])) == ("A", "D", LUK, 0.7)
    assert str(only(kb.axioms_to_do_tmp_C_is_a_A[str(inner)]).get_subsumed()) == str(inner)


@pytest.mark.parametrize(
    "logic, build_and, build_or, splits",
    [
        (FuzzyLogic.LUKASIEWICZ, OperatorConcept.and_, OperatorConcept.or_, False),
        (FuzzyLogic.LUKASIEWICZ, OperatorConcept.goedel_and, OperatorConcept.goedel_or, True),
        (FuzzyLogic.CLASSICAL, OperatorConcept.and_, OperatorConcept.or_, True),
    ],
)
def test_split_only_minimum_and_maximum(kbm, logic, build_and, build_or, splits):
    # Lukasiewicz: C <= B (x) E asks more than C <= B and C <= E (C = B = E = 0.5)
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    some_c = AllSomeConcept.some("r", C)
    assert kb.gci_transformation(gci(some_c, build_and(B, E)), True) is splits
    assert kb.gci_transformation(gci(build_or(B, E), some_c), False) is splits
    assert kb.gci_transformation(pcd("A", build_and(B, E))) is splits


def test_definition_conjunction_split(kb):
    complex_part = AllSomeConcept.all("s", E)
    tau = pcd("A", OperatorConcept.goedel_and(B, complex_part), 0.6, GOE)
    assert kb.gci_transformation(tau) is True
    assert as_text(only(kb.axioms_A_is_a_B["A"])) == ("A", "B", GOE, 0.6)
    assert as_text(only(kb.axioms_to_do_tmp_A_is_a_C["A"])) == ("A", str(complex_part), GOE, 0.6)


@pytest.mark.parametrize(
    "tau",
    [
        gci(C, OperatorConcept.lukasiewicz_and(B, E)),
        gci(OperatorConcept.lukasiewicz_or(A, B), D),
        gci(OperatorConcept.and_(A, B), OperatorConcept.or_(D, E)),
    ],
)
def test_other_shapes_not_split(kb, tau):
    assert kb.gci_transformation(tau, False) is False
    assert kb.axioms_to_do_tmp_C_is_a_A == {} and kb.axioms_to_do_tmp_C_is_a_D == {}


# ---- nominal absorption -------------------------------------------------------------------


def test_has_value_inclusion_becomes_assertion(kb):
    inverse = "r" + AtomicConcept.SPECIAL_STRING + "inverse"
    degree = DegreeNumeric.get_degree(0.3)
    assert kb.nominal_absorption(D, HasValueConcept("r", "o"), degree) is True
    assert kb.nominal_absorption(E, HasValueConcept("r", "p"), degree) is True
    assert inverse in kb.abstract_roles and kb.inverse_roles["r"] == {inverse}
    assertions = [(str(a.get_individual()), str(a.get_concept())) for a in kb.assertions]
    assert assertions == [
        ("o", str(AllSomeConcept.all(inverse, D))),
        ("p", str(AllSomeConcept.all(inverse, E))),
    ]


def test_declared_inverse_is_used(kb):
    kb.add_inverse_roles("r", "s")
    roles = set(kb.abstract_roles)
    assert kb.nominal_absorption(D, HasValueConcept("r", "o"), DegreeNumeric.get_degree(1.0))
    assert set(kb.abstract_roles) == roles
    assert str(kb.assertions[-1].get_concept()) == str(AllSomeConcept.all("s", D))


def test_other_subsumed_not_nominal(kb):
    assert kb.nominal_absorption(D, AllSomeConcept.some("r", C), DegreeNumeric.get_one()) is False
    assert list(kb.assertions) == []


# ---- synonym absorption -------------------------------------------------------------------


def test_converse_inclusions_become_synonyms(kb):
    ab = stored(kb, "axioms_A_is_a_B", "A", pcd("A", B, 1.0, GOE))
    stored(kb, "axioms_A_is_a_B", "B", pcd("B", A, 1.0, ZAD))
    assert kb.synonym_absorption_A_is_a_B(ab) is True
    assert kb.axioms_A_is_a_B == {}
    assert kb.t_synonyms["A"] == {"B"} and kb.t_synonyms["B"] == {"A"}


def test_separator_read_only_for_a_trace(kb, monkeypatch):
    from quorvant.vellix.util import constants

    monkeypatch.delattr(constants, "SEPARATOR")
    ab = stored(kb, "axioms_A_is_a_B", "A", pcd("A", B))
    stored(kb, "axioms_A_is_a_B", "B", pcd("B", A))
    assert kb.synonym_absorption_A_is_a_B(ab) is True


def test_synonym_traces(kb, debug_lines):
    from quorvant.vellix.util import constants

    ab = stored(kb, "axioms_A_is_a_B", "A", pcd("A", B))
    stored(kb, "t_inclusions", "B", pcd("B", A))
    kb.synonym_absorption_A_is_a_B(ab)
    cd = stored(kb, "axioms_to_do_A_is_a_B", "C", pcd("C", D))
    stored(kb, "axioms_to_do_A_is_a_B", "D", pcd("D", C))
    kb.synonym_absorption_to_do_A_is_a_B(cd)
    assert debug_lines == [
        constants.SEPARATOR + "Synonym absorption from t_inc: A = B",
        "Synonym absorption from axioms_to_do_A_is_a_B: C = D",
    ]


def test_converse_in_lazy_unfolding(kb):
    ab = stored(kb, "axioms_A_is_a_B", "A", pcd("A", B))
    stored(kb, "t_inclusions", "B", pcd("B", A))
    assert kb.synonym_absorption_A_is_a_B(ab) is True
    assert kb.axioms_A_is_a_B == {} and "B" not in kb.t_inclusions


@pytest.mark.parametrize(
    "first, converse",
    [
        ((B, 0.8, LUK), (A, 1.0, LUK)),
        ((B, 1.0, KD), (A, 1.0, LUK)),
        ((B, 1.0, LUK), (A, 0.9, LUK)),
        ((A, 1.0, LUK), (A, 1.0, LUK)),
    ],
    ids=["degree", "kleene-dienes", "converse-degree", "self"],
)
def test_synonyms_need_full_degree(kb, first, converse):
    ab = stored(kb, "axioms_A_is_a_B", "A", pcd("A", *first))
    stored(kb, "axioms_A_is_a_B", "B", pcd("B", *converse))
    assert kb.synonym_absorption_A_is_a_B(ab) is False
    assert kb.t_synonyms == {} and len(kb.axioms_A_is_a_B) == 2


def test_classical_logic_ignores_degrees(kbm):
    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.CLASSICAL)
    ab = stored(kb, "axioms_A_is_a_B", "A", pcd("A", B, 0.3, KD))
    stored(kb, "axioms_A_is_a_B", "B", pcd("B", A, 0.5))
    assert kb.synonym_absorption_A_is_a_B(ab) is True


def test_to_do_pair_leaves_lazy_unfolding_alone(kb):
    ab = stored(kb, "axioms_to_do_A_is_a_B", "A", pcd("A", B))
    stored(kb, "axioms_to_do_A_is_a_B", "B", pcd("B", A))
    stored(kb, "t_inclusions", "A", pcd("A", B))
    assert kb.synonym_absorption_to_do_A_is_a_B(ab) is True
    assert kb.axioms_to_do_A_is_a_B == {} and "A" in kb.t_inclusions


# The partition loops walk copies: the to-do inclusion may already have left t_inclusions and
# its to-do map through an earlier absorption. Its own removals tolerate that; the partner, just
# found, is removed as always.
@pytest.mark.parametrize(
    "partner_map", ["axioms_A_is_a_B", "t_inclusions", "axioms_to_do_A_is_a_B"]
)
def test_to_do_synonym_whose_inclusion_already_left_the_maps(kb, partner_map):
    ab = pcd("A", B)  # in no map any more
    stored(kb, partner_map, "B", pcd("B", A))
    assert kb.synonym_absorption_to_do_A_is_a_B(ab) is True
    assert kb.t_synonyms == {"A": {"B"}, "B": {"A"}}
    assert getattr(kb, partner_map) == {}


# ---- definition absorption ----------------------------------------------------------------


def test_pair_in_lazy_unfolding_becomes_definition(kb):
    concept = AllSomeConcept.some("r", C)
    tau = stored(kb, "axioms_C_is_a_A", str(concept), gci(concept, A, 1.0, GOE))
    stored(kb, "t_inclusions", "A", pcd("A", concept))
    assert kb.definition_absorption(tau) is True
    assert str(kb.t_definitions["A"]) == str(concept)
    assert kb.t_inclusions == {} and kb.axioms_C_is_a_A == {}


@pytest.mark.parametrize("degree, kind", [(0.5, LUK), (1.0, ZAD), (1.0, KD)])
def test_definition_needs_full_inclusion(kb, degree, kind):
    concept = AllSomeConcept.some("r", C)
    tau = stored(kb, "axioms_C_is_a_A", str(concept), gci(concept, A, degree, kind))
    stored(kb, "t_inclusions", "A", pcd("A", concept))
    assert kb.definition_absorption(tau) is False
    assert kb.t_definitions == {}


def test_second_kept_inclusion_blocks_definition(kb):
    concept = AllSomeConcept.some("r", C)
    tau = stored(kb, "axioms_C_is_a_A", str(concept), gci(concept, A))
    stored(kb, "t_inclusions", "A", pcd("A", concept))
    stored(kb, "t_inclusions", "A", pcd("A", D))
    assert kb.definition_absorption(tau) is False


def test_to_do_definition(kb):
    concept = AllSomeConcept.some("r", C)
    todo = stored(kb, "axioms_to_do_A_is_a_C", "A", pcd("A", concept))
    stored(kb, "t_inclusions", "A", pcd("A", concept))
    stored(kb, "axioms_C_is_a_A", str(concept), gci(concept, B))
    stored(kb, "axioms_C_is_a_A", str(concept), gci(concept, A))
    assert kb.definition_absorption_to_do(todo) is True
    assert str(kb.t_definitions["A"]) == str(concept)
    assert kb.axioms_to_do_A_is_a_C == {} and kb.t_inclusions == {}
    assert [str(g.get_subsumer()) for g in kb.axioms_C_is_a_A[str(concept)]] == ["B"]


@pytest.mark.parametrize("degree, kind", [(0.5, LUK), (1.0, KD)])
def test_definition_needs_full_candidate(kb, degree, kind):
    # A isA some r.C read with a degree below 1 or as Kleene-Dienes is no half of A = some r.C
    concept = AllSomeConcept.some("r", C)
    todo = stored(kb, "axioms_to_do_A_is_a_C", "A", pcd("A", concept, degree, kind))
    stored(kb, "t_inclusions", "A", pcd("A", concept, degree, kind))
    tau = stored(kb, "axioms_C_is_a_A", str(concept), gci(concept, A))
    assert kb.definition_absorption_to_do(todo) is False
    assert kb.definition_absorption(tau) is False
    assert kb.t_definitions == {}


def test_definition_refused_beside_a_defined_disjoint_concept(kb):
    kb.t_definitions["D"] = AllSomeConcept.some("s", E)
    kb.t_disjoints.update({"A": {"D"}, "D": {"A"}})
    concept = AllSomeConcept.some("r", C)
    todo = stored(kb, "axioms_to_do_A_is_a_C", "A", pcd("A", concept))
    stored(kb, "t_inclusions", "A", pcd("A", concept))
    tau = stored(kb, "axioms_C_is_a_A", str(concept), gci(concept, A))
    assert kb.definition_absorption_to_do(todo) is False
    assert kb.definition_absorption(tau) is False
    assert set(kb.t_definitions) == {"D"}


def test_to_do_definition_whose_kept_inclusion_already_left_lazy_unfolding(kb):
    concept = AllSomeConcept.some("r", C)
    todo = stored(kb, "axioms_to_do_A_is_a_C", "A", pcd("A", concept))
    stored(kb, "axioms_C_is_a_A", str(concept), gci(concept, A))
    assert kb.definition_absorption_to_do(todo) is True
    assert str(kb.t_definitions["A"]) == str(concept)
    assert kb.axioms_to_do_A_is_a_C == {} and kb.axioms_C_is_a_A == {} and kb.t_inclusions == {}


def test_to_do_definition_refused_beside_another_kept_inclusion(kb):
    # A = some r.C beside A isA D would lose some r.C isA D
    concept = AllSomeConcept.some("r", C)
    todo = stored(kb, "axioms_to_do_A_is_a_C", "A", pcd("A", concept))
    stored(kb, "t_inclusions", "A", pcd("A", D))
    stored(kb, "axioms_C_is_a_A", str(concept), gci(concept, A))
    assert kb.definition_absorption_to_do(todo) is False
    assert kb.t_definitions == {}
