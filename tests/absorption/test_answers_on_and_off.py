"""Absorption and lazy unfolding only make reasoning cheaper: every knowledge base below answers
the same with optimisations on and off, under each logic, and the answer is the one derived by
hand from the semantics of the logic (written beside each case)."""

import pytest
from answer_tables import asked, d, facts, rows
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.implies_concept import ImpliesConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.concept_equivalence import ConceptEquivalence
from quorvant.vellix.util.constants import FuzzyLogic

A, B, C, D, E, X = (AtomicConcept(n) for n in "ABCDEX")
LUK, ZAD, CLA = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH, FuzzyLogic.CLASSICAL
INCONSISTENT = "inconsistent"
and_, or_ = OperatorConcept.and_, OperatorConcept.or_
some, all_ = AllSomeConcept.some, AllSomeConcept.all


# ---- knowledge bases ----------------------------------------------------------------------


def disjunction_subsumed(kb):
    kb.lukasiewicz_implies(or_(B, C), A, d(1.0))
    facts(kb, ("a", B, 0.5), ("a", C, 0.4))


def conjunction_subsumer(kb):
    kb.lukasiewicz_implies(A, and_(B, C), d(1.0))
    facts(kb, ("a", A, 0.8), ("a", -C, 0.1))


def conjunction_kleene_dienes(kb):
    kb.kleene_dienes_implies(and_(A, B), D, d(1.0))
    facts(kb, ("a", A, 1.0), ("a", B, 0.5))


def conjunction_goedel(kb):
    kb.goedel_implies(and_(A, B), D, d(0.8))
    facts(kb, ("a", A, 1.0), ("a", B, 0.9))


def conjunction_zadeh(kb):
    kb.zadeh_implies(and_(A, C), B)
    facts(kb, ("a", A, 0.8), ("a", C, 0.7))


def disjunction_kleene_dienes(kb):
    kb.kleene_dienes_implies(C, or_(-A, E), d(0.6))
    facts(kb, ("a", C, 0.5), ("a", A, 0.8))


def domain_kleene_dienes(kb):
    kb.kleene_dienes_implies(some("r", TruthConcept.get_top()), D, d(1.0))
    facts(kb, relations=[("a", "r", "b", 0.6)])


def range_of_universal(kb):
    kb.lukasiewicz_implies(TruthConcept.get_top(), all_("r", X), d(1.0))
    facts(kb, relations=[("a", "r", "b", 0.6)])


def conjunction_with_existential(kb):
    kb.lukasiewicz_implies(and_(-B, some("r", X)), D, d(1.0))
    facts(kb, ("a", -B, 1.0), relations=[("a", "r", "b", 1.0)])


def nominal_subsumed(kb):
    kb.lukasiewicz_implies(HasValueConcept("r", "o"), D, d(1.0))
    facts(kb, relations=[("a", "r", "o", 0.6)])


def nominal_kleene_dienes(kb):
    kb.kleene_dienes_implies(HasValueConcept("r", "o"), D, d(1.0))
    facts(kb, relations=[("a", "r", "o", 0.6)])


def nominal_definition(kb):
    kb.define_concept("A", HasValueConcept("r", "b"))
    kb.lukasiewicz_implies(some("s", C), D, d(1.0))
    facts(kb, relations=[("a", "r", "b", 1.0)])


def nominal_disjunction(kb):
    kb.lukasiewicz_implies(or_(HasValueConcept("r", "b"), HasValueConcept("s", "b")), A, d(0.7))
    facts(kb, relations=[("a", "r", "b", 1.0)])


def weak_definition_candidate(kb):
    kb.lukasiewicz_implies(A, some("r", B), d(0.3))
    kb.lukasiewicz_implies(some("r", B), A, d(1.0))
    facts(kb, ("a", A, 0.8))


def disjoint_definitions(kb):
    kb.define_concept("A", some("r", B))
    kb.define_concept("D", some("s", E))
    kb.add_concepts_disjoint([A, D])
    facts(kb, ("a", some("r", B), 1.0), ("a", some("s", E), 1.0))


def equivalence_with_atomic_side(kb):
    kb.axioms_C_equiv_D.append(ConceptEquivalence(A, some("r", B)))
    facts(kb, ("a", some("r", B), 1.0), ("b", A, 1.0))


def cyclic_definition(kb):
    kb.define_concept("C", -and_(D, C))
    facts(kb, ("a", D, 1.0))


def cyclic_definition_through_inclusion(kb):
    kb.define_concept("A", -B)
    kb.lukasiewicz_implies(B, A, d(1.0))
    facts(kb, ("a", D, 1.0))


def disjoint_from_a_defined_concept(kb):
    kb.define_concept("D", some("s", E))
    kb.lukasiewicz_implies(A, some("r", B), d(1.0))
    kb.add_concepts_disjoint([A, D])
    facts(kb, ("a", A, 1.0), ("a", some("s", E), 1.0))


def disjoint_from_a_concept_with_inclusions(kb):
    kb.lukasiewicz_implies(B, some("r", C), d(1.0))
    kb.add_concepts_disjoint([A, B])
    facts(kb, ("a", A, 0.7))


def nested_conjunction(kb):
    kb.lukasiewicz_implies(and_(and_(-B, C), E), D, d(1.0))
    facts(kb, ("a", -B, 0.9), ("a", C, 0.8), ("a", E, 0.7))


def definition_beside_a_complex_disjointness(kb, redundant=False):
    kb.add_equivalent_concepts([D, and_(A, some("r", TruthConcept.get_top()))])
    kb.role_range("r", A)
    if redundant:
        kb.lukasiewicz_implies(D, A, d(1.0))
    kb.add_concepts_disjoint([B, some("s", C)])
    facts(kb, ("a", A, 0.8), ("c", A, 1.0), relations=[("a", "r", "b", 0.6)])


def definition_and_an_inclusion_it_implies(kb):
    definition_beside_a_complex_disjointness(kb, redundant=True)


def defined_and_disjoint_with_itself(kb):
    kb.define_concept("A", or_(E, C))
    kb.add_atomic_concepts_disjoint(["A", "A"])
    facts(kb, ("a", X, 0.5))


def defined_and_disjoint_with_a_synonym(kb):
    kb.define_equivalent_concepts(A, B)
    kb.add_equivalent_concepts([A, or_(E, C)])
    kb.add_atomic_concepts_disjoint(["B", "A"])
    facts(kb, ("a", X, 0.5))


def defined_conjunction_disjoint_with_itself(kb):
    kb.define_concept("A", and_(E, C))
    kb.add_atomic_concepts_disjoint(["A", "A"])
    facts(kb, ("a", C, 1.0))


def synonyms_of_two_defined_concepts_disjoint(kb):
    g, h = AtomicConcept("G"), AtomicConcept("H")
    kb.define_concept("A", or_(E, X))
    kb.define_concept("G", or_(h, D))
    kb.add_equivalent_concepts([A, B])
    kb.add_equivalent_concepts([g, C])
    kb.add_atomic_concepts_disjoint(["B", "C"])
    facts(kb, ("a", h, 0.7))


def synonym_of_a_defined_concept_in_an_inclusion(kb):
    kb.define_concept("A", or_(E, X))
    kb.define_concept("B", A)
    kb.lukasiewicz_implies(and_(B, C), D, d(1.0))
    facts(kb, ("a", E, 1.0), ("a", C, 1.0))


def one_sided_synonym_of_a_defined_concept(kb):
    kb.define_concept("A", and_(C, D))
    kb.define_synonym("A", "B")
    facts(kb, ("a", C, 0.7), ("a", D, 0.8))


def one_sided_synonym_asserted_from_its_second_name(kb):
    kb.define_synonym("A", "E")
    kb.lukasiewicz_implies(A, X, d(1.0))
    facts(kb, ("a", E, 0.5))


def one_sided_synonym_stated_after_the_expansion(kb):
    kb.lukasiewicz_implies(A, X, d(1.0))
    facts(kb, ("a", E, 0.5))
    kb.solve_kb()
    kb.solve_abox()
    kb.define_synonym("A", "E")


P, Q, R, V, N, W = (AtomicConcept(n) for n in "PQRVNW")


def definitions_split_on_a_cycle(kb):
    # V = P and Q and N = P and R, disjoint: P and R isA N, absorbed into P, closes the cycle
    # V -> P -> N -> V, and V's definition is given up for its two inclusions
    kb.add_equivalent_concepts([V, and_(P, Q)])
    kb.add_equivalent_concepts([N, and_(P, R)])
    kb.add_concepts_disjoint([N, V])
    facts(kb, ("a", P, 0.8), ("a", Q, 0.7))


def inclusion_of_a_definition_given_up(kb):
    # V and W isA E finds no name to be absorbed into while V and W are defined; V is given up
    # afterwards
    definitions_split_on_a_cycle(kb)
    kb.add_equivalent_concepts([W, some("s", X)])
    kb.lukasiewicz_implies(and_(V, W), E, d(1.0))
    facts(kb, ("a", some("s", X), 0.9))


# ---- the table: knowledge base, question and the answer under each logic ------------------

TABLE = [
    # Luk: B (+) C = 0.9 <= A; Zadeh: max(0.5, 0.4); classical: B = C = 1
    (disjunction_subsumed, ("least", "a", A), {LUK: 0.9, ZAD: 0.5, CLA: 1.0}),
    # C <= 0.9: Luk B + C - 1 >= 0.8 gives B >= 0.9; Zadeh min(B, C) >= 0.8; classical
    # A forces C = 1 against not C
    (conjunction_subsumer, ("least", "a", B), {LUK: 0.9, ZAD: 0.8, CLA: INCONSISTENT}),
    # max(1 - (A and B), D) >= 1 with A and B = 0.5 under both fuzzy logics
    (conjunction_kleene_dienes, ("least", "a", D), {LUK: 1.0, ZAD: 1.0, CLA: 1.0}),
    # Goedel 0.8: D >= (A and B) or D >= 0.8, with A and B = 0.9 (Luk) or 0.9 (Zadeh)
    (conjunction_goedel, ("least", "a", D), {LUK: 0.8, ZAD: 0.8, CLA: 1.0}),
    # A and C <= B: Luk 0.8 + 0.7 - 1; Zadeh min(0.8, 0.7)
    (conjunction_zadeh, ("least", "a", B), {LUK: 0.5, ZAD: 0.7, CLA: 1.0}),
    # max(1 - C, not A or E) >= 0.6 with C = 0.5 chosen: Luk 1 - 0.8 + E >= 0.6;
    # Zadeh max(0.5, 0.2, E) >= 0.6
    (disjunction_kleene_dienes, ("least", "a", E), {LUK: 0.4, ZAD: 0.6, CLA: 1.0}),
    # max(1 - some r.top, D) >= 1 with some r.top = 0.6
    (domain_kleene_dienes, ("least", "a", D), {LUK: 1.0, ZAD: 1.0, CLA: 1.0}),
    # a is all r.X fully: Luk X(b) >= 0.6; Zadeh max(1 - 0.6, X(b)) >= 1
    (range_of_universal, ("least", "b", X), {LUK: 0.6, ZAD: 1.0, CLA: 1.0}),
    # b need not be an X, so nothing makes a a D
    (conjunction_with_existential, ("least", "a", D), {LUK: 0.0, ZAD: 0.0, CLA: 0.0}),
    # D(a) >= r(a, o) = 0.6 under both fuzzy logics
    (nominal_subsumed, ("least", "a", D), {LUK: 0.6, ZAD: 0.6, CLA: 1.0}),
    # max(1 - r(a, o), D(a)) >= 1
    (nominal_kleene_dienes, ("least", "a", D), {LUK: 1.0, ZAD: 1.0, CLA: 1.0}),
    # A = r(a, b), the edge asserted before preprocessing made the inverse of r
    (nominal_definition, ("least", "a", A), {LUK: 1.0, ZAD: 1.0, CLA: 1.0}),
    # A >= (r(a, b) or s(a, b)) + 0.7 - 1 with the disjunction 1 in both fuzzy logics
    (nominal_disjunction, ("least", "a", A), {LUK: 0.7, ZAD: 0.7, CLA: 1.0}),
    # (1 - A) + some r.B >= 0.3 with A >= 0.8: some r.B >= 0.1
    (weak_definition_candidate, ("least", "a", some("r", B)), {LUK: 0.1, ZAD: 0.1, CLA: 1.0}),
    # a is fully an A and fully a D, which are disjoint
    (disjoint_definitions, ("least", "a", A), dict.fromkeys((LUK, ZAD, CLA), INCONSISTENT)),
    # A = some r.B read both ways
    (equivalence_with_atomic_side, ("least", "a", A), {LUK: 1.0, ZAD: 1.0, CLA: 1.0}),
    (equivalence_with_atomic_side, ("least", "b", some("r", B)), {LUK: 1.0, ZAD: 1.0, CLA: 1.0}),
    # some s.E makes a a D, which A excludes
    (
        disjoint_from_a_defined_concept,
        ("least", "a", A),
        dict.fromkeys((LUK, ZAD, CLA), INCONSISTENT),
    ),
    # min(A, B) = 0 with A = 0.7
    (
        disjoint_from_a_concept_with_inclusions,
        ("greatest", "a", B),
        dict.fromkeys((LUK, ZAD, CLA), 0.0),
    ),
    # Luk 0.9 + 0.8 + 0.7 - 2; Zadeh min(0.9, 0.8, 0.7)
    (nested_conjunction, ("least", "a", D), {LUK: 0.4, ZAD: 0.7, CLA: 1.0}),
    # C = not (D and C): classically, were anything not a C it would be a C, so all is C and
    # not D; with D = 1 both fuzzy logics only ask C = 1 - C
    (cyclic_definition, ("least", "a", D), {LUK: 1.0, ZAD: 1.0, CLA: INCONSISTENT}),
    # A = not B and B isA A: B <= 1 - B, so B <= 0.5 and A >= 0.5; classically nothing is a B
    # and everything an A
    (cyclic_definition_through_inclusion, ("least", "a", A), {LUK: 0.5, ZAD: 0.5, CLA: 1.0}),
    # D = A and some r.top: Luk 0.8 + 0.6 - 1; Zadeh min(0.8, 0.6); c has no r-edge
    (definition_beside_a_complex_disjointness, ("least", "a", D), {LUK: 0.4, ZAD: 0.6, CLA: 1.0}),
    (
        definition_beside_a_complex_disjointness,
        ("least", "c", D),
        dict.fromkeys((LUK, ZAD, CLA), 0.0),
    ),
    (definition_and_an_inclusion_it_implies, ("least", "a", D), {LUK: 0.4, ZAD: 0.6, CLA: 1.0}),
    # A shares no individual with itself, so A = 0; E or C <= A, so E = 0 (Luk E + C <= 0,
    # Zadeh max(E, C), classical alike)
    (defined_and_disjoint_with_itself, ("greatest", "a", E), dict.fromkeys((LUK, ZAD, CLA), 0.0)),
    # B = A and B disjoint A: A = 0, and E = 0 as above
    (
        defined_and_disjoint_with_a_synonym,
        ("greatest", "a", E),
        dict.fromkeys((LUK, ZAD, CLA), 0.0),
    ),
    # A = 0 with C = 1: Luk E + 1 - 1, Zadeh min(E, 1), classical alike
    (
        defined_conjunction_disjoint_with_itself,
        ("greatest", "a", E),
        dict.fromkeys((LUK, ZAD, CLA), 0.0),
    ),
    # C = G >= H = 0.7 (Luk H + D, Zadeh max(H, D), classical H = 1), so B = A = 0 and E = 0
    (
        synonyms_of_two_defined_concepts_disjoint,
        ("greatest", "a", E),
        dict.fromkeys((LUK, ZAD, CLA), 0.0),
    ),
    # E = 1 makes A = E or X = 1 (Luk, Zadeh, classical alike), so its synonym B = 1 and
    # B and C = 1 <= D
    (
        synonym_of_a_defined_concept_in_an_inclusion,
        ("least", "a", D),
        dict.fromkeys((LUK, ZAD, CLA), 1.0),
    ),
    # B = A = C and D, stated from A's side only: Luk 0.7 + 0.8 - 1; Zadeh min(0.7, 0.8)
    (
        one_sided_synonym_of_a_defined_concept,
        ("least", "a", B),
        {LUK: 0.5, ZAD: 0.7, CLA: 1.0},
    ),
    # V = P and Q: Luk 0.8 + 0.7 - 1; Zadeh min(0.8, 0.7); classical P = Q = 1
    (definitions_split_on_a_cycle, ("least", "a", V), {LUK: 0.5, ZAD: 0.7, CLA: 1.0}),
    # V > 0 leaves N = P and R = 0 (min(N, V) = 0): Luk 0.8 + R <= 1; Zadeh min(P, R) = 0
    # with P >= 0.8; classical alike
    (definitions_split_on_a_cycle, ("greatest", "a", R), {LUK: 0.2, ZAD: 0.0, CLA: 0.0}),
    # W = some s.X >= 0.9, so E >= V and W: Luk 0.5 + 0.9 - 1; Zadeh min(0.7, 0.9)
    (inclusion_of_a_definition_given_up, ("least", "a", E), {LUK: 0.4, ZAD: 0.7, CLA: 1.0}),
    # A = E >= 0.5 and A isA X: X >= 0.5 (Luk and Zadeh alike); classical: E = 1, so X = 1
    *(
        (fill, ("least", "a", X), {LUK: 0.5, ZAD: 0.5, CLA: 1.0})
        for fill in (
            one_sided_synonym_asserted_from_its_second_name,
            one_sided_synonym_stated_after_the_expansion,
        )
    ),
]


@pytest.mark.parametrize("fill, question, logic, expected, optimizations", rows(TABLE))
def test_same_answer_with_and_without_optimisations(
    kbm, answer, matches, monkeypatch, fill, question, logic, expected, optimizations
):
    got = asked(kbm, answer, monkeypatch, fill, question, logic, optimizations)
    assert got == matches(expected)


def test_nested_connectives_are_absorbed_as_n_ary_ones(kbm):
    # (B and C) and not E isA D offers no atomic operand at its top level; read as the one
    # conjunction B and C and not E it is absorbed into B, and nothing is left to apply to every
    # individual
    kb = kbm.KnowledgeBase()
    kb.set_logic(LUK)
    kb.lukasiewicz_implies(and_(and_(B, C), -E), D, d(1.0))
    kb.add_assertion(kb.get_individual("a"), B, d(1.0))
    kb.solve_kb()
    assert kb.t_G == []
    assert [str(p.get_definition()) for p in kb.t_inclusions["B"]] == [
        str(ImpliesConcept.lukasiewicz_implies(and_(C, -E), D))
    ]


def defined_roles(kb, n, disjointness, redundant):
    """D_i = A and some r_i.top with range(r_i) = A, and x : A."""
    for i in range(n):
        defined = AtomicConcept(f"D{i}")
        kb.add_equivalent_concepts([defined, and_(A, some(f"r{i}", TruthConcept.get_top()))])
        kb.role_range(f"r{i}", A)
        if redundant:
            kb.lukasiewicz_implies(defined, A, d(1.0))
    if disjointness:
        kb.add_concepts_disjoint([B, some("s", C)])
    facts(kb, ("x", A, 1.0))


@pytest.mark.parametrize("redundant", [False, True])
@pytest.mark.parametrize("disjointness", [False, True])
@pytest.mark.parametrize("n", [1, 3])
def test_definitions_create_nothing_an_atom_does_not_need(kbm, n, disjointness, redundant):
    # x is an A and nothing more: no definition D_i is unfolded, so no r_i-filler is made, on
    # the lazy path and on the absorption path that the complex disjointness takes
    kb = kbm.KnowledgeBase()
    kb.set_logic(CLA)
    defined_roles(kb, n, disjointness, redundant)
    kb.solve_kb()
    kb.solve_abox()
    assert sorted(kb.t_definitions) == [f"D{i}" for i in range(n)]
    assert [str(i) for i in kb.individuals.values() if i.is_blockable()] == []


@pytest.mark.parametrize(
    "v, n",
    [(and_(P, Q), and_(P, R)), (and_(P, all_("t", -X)), and_(P, some("t", X)))],
    ids=["conjunctions", "restrictions"],
)
def test_a_definition_given_up_is_absorbed_as_its_inclusions(kbm, v, n):
    # V = v and N = n, disjoint, P isA some b.B, x : X: V is given up for a cycle, and v isA V
    # is absorbed into P like an inclusion stated so; nothing is left for every individual, and
    # x, which is no P, needs no b-filler
    kb = kbm.KnowledgeBase()
    kb.set_logic(CLA)
    kb.add_equivalent_concepts([V, v])
    kb.add_equivalent_concepts([N, n])
    kb.add_concepts_disjoint([N, V])
    kb.lukasiewicz_implies(P, some("b", B), d(1.0))
    facts(kb, ("x", X, 1.0))
    kb.solve_kb()
    kb.solve_abox()
    assert kb.t_G == []
    assert "V" not in kb.t_definitions
    assert [str(i) for i in kb.individuals.values() if i.is_blockable()] == []


@pytest.mark.parametrize(
    "fill", [inclusion_of_a_definition_given_up, definition_and_an_inclusion_it_implies]
)
def test_nothing_absorbable_is_left_for_every_individual(kbm, fill):
    # an inclusion left in its map while its name was defined, the name given up afterwards;
    # an inclusion a kept definition implies
    kb = kbm.KnowledgeBase()
    kb.set_logic(LUK)
    fill(kb)
    kb.solve_kb()
    assert kb.t_G == []
