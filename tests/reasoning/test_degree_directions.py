"""Every degree the program can move carries its concept's rules in the direction it moves it: a
degree raised through the tie with a complement, held down by an exclusion, bounded from above by
a threshold or a modifier, read by a count or by a complemented aggregation, raised after its
rule ran (by a later assertion, a definition or a question: a has-value's edge and an
approximation's restrictions follow it). Each answer is derived by hand from the semantics of
the logic (beside each case) and holds with optimisations on and off."""

import pytest
from answer_tables import asked, d, facts, rows
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.approximation_concept import ApproximationConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.choquet_integral import ChoquetIntegral
from quorvant.vellix.concept.concrete.right_concrete_concept import RightConcreteConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.implies_concept import ImpliesConcept
from quorvant.vellix.concept.modified.linearly_modified_concept import LinearlyModifiedConcept
from quorvant.vellix.concept.modified.triangularly_modified_concept import (
    TriangularlyModifiedConcept,
)
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.owa_concept import OwaConcept
from quorvant.vellix.concept.qowa_concept import QowaConcept
from quorvant.vellix.concept.quasi_sugeno_integral import QsugenoIntegral
from quorvant.vellix.concept.self_concept import SelfConcept
from quorvant.vellix.concept.sigma_concept import SigmaConcept
from quorvant.vellix.concept.sugeno_integral import SugenoIntegral
from quorvant.vellix.concept.threshold_concept import ThresholdConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.concept.weighted_max_concept import WeightedMaxConcept
from quorvant.vellix.concept.weighted_min_concept import WeightedMinConcept
from quorvant.vellix.concept.weighted_sum_concept import WeightedSumConcept
from quorvant.vellix.concept.weighted_sum_zero_concept import WeightedSumZeroConcept
from quorvant.vellix.modifier.linear_modifier import LinearModifier
from quorvant.vellix.modifier.triangular_modifier import TriangularModifier
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import FuzzyLogic

A, B, C, D, E, G, H, K, X = (AtomicConcept(n) for n in "ABCDEGHKX")
LUK, ZAD, CLA = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH, FuzzyLogic.CLASSICAL
I = "inconsistent"
and_, or_ = OperatorConcept.and_, OperatorConcept.or_
some, all_ = AllSomeConcept.some, AllSomeConcept.all
neg_threshold, pos_threshold = ThresholdConcept.neg_threshold, ThresholdConcept.pos_threshold


def every(value, logics=(LUK, ZAD, CLA)):
    return dict.fromkeys(logics, value)


def count_of(concept):
    """The sigma count of r-successors among b in the concept, as a degree in [0, 1]."""
    return SigmaConcept(concept, "r", ["b"], RightConcreteConcept("sr", 0, 1, 0, 1))


# ---- knowledge bases ----------------------------------------------------------------------


def defined_disjunction_held_down(kb):
    kb.define_concept("G", or_(-D, H))
    kb.add_concepts_disjoint([G, K])
    kb.lukasiewicz_implies(D, X, d(1.0))
    facts(kb, ("a", K, 1.0))


def defined_disjunction_with_disjoint_subsumed(kb):
    defined_disjunction_held_down(kb)
    kb.add_concepts_disjoint([A, D])
    facts(kb, ("a", or_(A, B), 1.0))


def negative_threshold_over_a_complement(kb):
    kb.lukasiewicz_implies(D, X, d(1.0))
    facts(kb, ("a", neg_threshold(0.5, -D), 0.3))


def negative_threshold_with_disjoint_subsumed(kb):
    negative_threshold_over_a_complement(kb)
    kb.add_concepts_disjoint([A, D])
    facts(kb, ("a", or_(A, B), 1.0))


def disjoint_from_a_defined_existential(kb):
    kb.define_concept("A", some("r", B))
    kb.add_concepts_disjoint([A, D])
    facts(kb, ("b", B, 1.0), relations=[("a", "r", "b", 0.6)])


def disjoint_names_with_a_defined_concept(kb):
    kb.add_concepts_disjoint("D", "A")
    kb.define_concept("D", or_(-C, B))
    facts(kb, ("a", A, 0.9))


def defined_concept_with_a_subsumed_synonym(kb):
    kb.define_concept("D", A)
    kb.define_concept("A", -C)
    kb.lukasiewicz_implies(D, B, d(1.0))
    facts(kb, ("b", -C, 1.0))


def self_restriction_asserted_again_higher(kb):
    facts(kb, ("a", SelfConcept("r"), 0.45), ("a", SelfConcept("r"), 0.7))


def self_restriction_or_its_complement(kb):
    facts(kb, ("a", SelfConcept("r"), 0.45))


def value(o):
    return HasValueConcept("r", o)


def value_asserted_again_higher(kb):
    kb.role_implies("r", "s")
    facts(kb, ("b", value("a"), 0.1), ("b", value("a"), 0.35), ("a", B, 1.0))


def value_under_a_restriction(kb):
    facts(kb, ("b", value("a"), 0.1), ("b", all_("r", B), 0.5), ("a", -B, 0.8))


def value_raised_by_a_definition(kb):
    kb.define_concept("A", value("a"))
    facts(kb, ("b", value("a"), 0.1), ("b", A, 0.6), ("a", B, 1.0))


upper, tight_lower = ApproximationConcept.upper_approx, ApproximationConcept.tight_lower_approx


def upper_approximation_under_its_dual(kb):
    facts(kb, ("a", upper("r", C), 0.3), ("a", -upper("r", C), 0.5))


def tight_lower_approximation_under_its_dual(kb):
    facts(kb, ("a", tight_lower("r", C), 0.3), ("a", -tight_lower("r", C), 0.6))


def upper_approximation_raised_by_a_definition(kb):
    kb.define_concept("X", upper("r", C))
    facts(kb, ("a", upper("r", C), 0.3), ("a", X, 0.8))


def complemented_weighted_sum_of_a_conjunction(kb):
    facts(kb, ("a", A, 1.0), ("a", B, 1.0))
    facts(kb, ("a", -WeightedSumConcept([0.5, 0.5], [and_(A, B), C]), 0.9))


def complemented_goedel_implication_into_a_conjunction(kb):
    facts(kb, ("a", A, 1.0), ("a", B, 1.0), ("a", E, 1.0))
    facts(kb, ("a", -ImpliesConcept.goedel_implies(E, and_(A, B)), 0.5))


def negative_threshold_below(kb):
    facts(kb, ("b", neg_threshold(0.7, B), 0.2))


def complemented_aggregation(kind):
    weights = [1.0, 0.0] if kind is OwaConcept else [1.0, 1.0]

    def fill(kb):
        facts(kb, ("a", A, 1.0), ("a", B, 1.0), ("a", -kind(weights, [and_(A, B), C]), 0.9))

    fill.__name__ = f"complemented_{kind.__name__}_of_a_conjunction"
    return fill


def complemented_quantified_owa_of_an_existential(kb):
    # the identity quantifier weighs the sorted members 1/2, 1/2
    qowa = QowaConcept(RightConcreteConcept("q", 0, 1, 0, 1), [some("r", B), C])
    facts(kb, ("b", B, 0.8), ("a", -qowa, 0.5), relations=[("a", "r", "b", 1.0)])


def negative_threshold_over_an_existential(kb):
    facts(kb, ("b", B, 1.0), ("a", neg_threshold(0.5, some("r", B)), 0.3))
    facts(kb, relations=[("a", "r", "b", 1.0)])


def complemented_positive_threshold_over_an_existential(kb):
    facts(kb, ("b", B, 1.0), ("a", -pos_threshold(0.5, some("r", B)), 0.6))
    facts(kb, relations=[("a", "r", "b", 1.0)])


def complemented_linear_modifier_over_an_existential(kb):
    modified = LinearlyModifiedConcept(some("r", B), LinearModifier("l", 0.5, 0.5))
    facts(kb, ("b", B, 1.0), ("a", -modified, 0.6), relations=[("a", "r", "b", 1.0)])


def triangular_modifier_over_a_self_loop(kb):
    modified = TriangularlyModifiedConcept(SelfConcept("r"), TriangularModifier("t", 0, 0.4, 1))
    facts(kb, ("b", modified, 0.7), relations=[("b", "r", "b", 0.8)])


def atomic_concept_disjoint_with_itself(kb):
    kb.add_atomic_concepts_disjoint(["A", "A"])
    facts(kb, ("a", A, 0.5))


def concept_disjoint_with_itself(kb):
    kb.add_concepts_disjoint(some("r", B), some("r", B))
    facts(kb, ("a", some("r", B), 0.5))


def inclusion_of_degree_zero(implies):
    def fill(kb):
        getattr(kb, implies)(A, some("r", C), d(0.0))
        kb.lukasiewicz_implies(some("r", C), A, d(1.0))
        facts(kb, ("a", A, 1.0))

    fill.__name__ = f"{implies}_of_degree_zero_beside_its_converse"
    return fill


def unused_weighted_maximum(kb):
    kb.define_concept("H", WeightedMaxConcept([1.0, 0.6], [A, C]))
    facts(kb, ("b", A, 0.9), ("b", C, 1.0))


def sigma_count_of_an_excluded_conjunction(kb):
    facts(kb, ("b", -A, 1.0), ("a", count_of(and_(A, B)), 0.5))
    facts(kb, relations=[("a", "r", "b", 1.0)])


def complemented_sigma_count_of_a_conjunction(kb):
    facts(kb, ("b", A, 1.0), ("b", B, 1.0), ("a", -count_of(and_(A, B)), 0.5))
    facts(kb, relations=[("a", "r", "b", 1.0)])


def sigma_count_of_a_subsumed_concept(kb):
    kb.implies(A, D, d(1.0))
    facts(kb, ("b", -D, 1.0), ("a", count_of(A), 0.5))
    facts(kb, relations=[("a", "r", "b", 1.0)])


def sigma_count_of_a_defined_concept_at_a_value(kb):
    # b is named only by the has-value, whose rule may run after the count's
    kb.define_concept("A", and_(B, C))
    facts(kb, ("a", HasValueConcept("r", "b"), 1.0), ("a", all_("r", -B), 1.0))


def sigma_count_over_every_named_individual(kb):
    # b is named only by the has-value, which comes after the count
    over_all = SigmaConcept(B, "r", [], RightConcreteConcept("sr", 0, 1, 0, 1))
    facts(kb, ("a", over_all, 0.5), ("a", HasValueConcept("r", "b"), 1.0))


def goedel_inclusion_of_a_complement_into_bottom(kb):
    kb.get_individual("a")
    kb.goedel_implies(-C, TruthConcept.get_bottom(), d(0.5))


def goedel_inclusion_into_bottom_of_an_asserted_concept(kb):
    kb.goedel_implies(B, TruthConcept.get_bottom(), d(0.5))
    facts(kb, ("a", B, 0.3))


def definitions_under_an_exclusion_of_connectives(kb):
    # B = C or A and A = C (x) C, with two connective concepts stated disjoint; the solver's
    # presolve once reported a worse optimum as optimal for this program
    kb.define_concept("B", or_(C, A))
    kb.define_concept("A", OperatorConcept.lukasiewicz_and(C, C))
    kb.add_concepts_disjoint(
        OperatorConcept.goedel_and(
            OperatorConcept.goedel_and(B, C, A), OperatorConcept.lukasiewicz_and(C, A)
        ),
        OperatorConcept.goedel_or(
            C, ImpliesConcept.kleene_dienes_implies(A, B), OperatorConcept.lukasiewicz_and(A, B)
        ),
    )
    facts(
        kb,
        ("a", OperatorConcept.lukasiewicz_or(C, -A), 0.8),
        ("b", ImpliesConcept.lukasiewicz_implies(-C, A), 0.85),
    )


def goedel_implication_from_a_threshold_of_its_consequent(kb):
    # the solver's presolve once reported 0.699 as the greatest b:B for this program
    facts(kb, ("b", ImpliesConcept.goedel_implies(pos_threshold(0.7, B), B), 0.1))


def members_of_a_quasi_sugeno_pinned(kb):
    # B in [0.6, 0.9], C = 0.2, D <= 0.5; the solver's probing in presolve once reported 0 as the
    # greatest degree of the sum below
    facts(kb, ("a", B, 0.6), ("a", -B, 0.1), ("a", C, 0.2), ("a", -C, 0.8), ("a", -D, 0.5))


def definitions_through_a_weighted_sum_and_a_recursive_conjunction(kb):
    # C = B ->G 0.3 A + 0.3 A and D equivalent to A (x) (C or D); nothing holds A down at b. The solver's
    # aggregator in presolve once reported 0.625 as the greatest b:A
    kb.define_concept("C", ImpliesConcept.goedel_implies(B, WeightedSumConcept([0.3, 0.3], [A, A])))
    kb.define_equivalent_concepts(D, OperatorConcept.lukasiewicz_and(A, or_(C, D)))
    facts(
        kb,
        ("c", A, 0.55),
        ("c", D, 0.2),
        relations=[("a", "r", "c", 0.2), ("b", "r", "a", 0.1), ("a", "s", "c", 0.9)],
    )


def weighted_min_of_a_name_and_its_complement_defined(kb):
    # B is equivalent to the weighted min of not A and A at 0.2 each, and A is (>= 0.7 B); the
    # individuals are named first. The solver's presolve once called the program of the question
    # below infeasible
    for name in "abd":
        kb.get_individual(name)
    kb.define_concept("A", pos_threshold(0.7, B))
    kb.define_equivalent_concepts(WeightedMinConcept([0.2, 0.2], [-A, A]), B)
    facts(kb, ("b", B, 0.2))


def goedel_conjunction_below_a_weighted_maximum(kb):
    # min(C, A) <= the weighted maximum of C and A at 0.5 each (a Zadeh inclusion), with
    # weighted and modified has-values on a and b. The solver (HiGHS 1.15.1, under the options
    # of the solver path) reported 0.6 as the optimum of the question below for some seeds
    kb.add_assertion(kb.get_individual("b"), WeightedMaxConcept([1.0, 0.6], [D, B]), d(1.0))
    kb.add_assertion(
        kb.get_individual("a"),
        WeightedSumConcept([0.5, 0.25], [HasValueConcept("s", "o"), D]),
        d(0.6),
    )
    kb.add_assertion(
        kb.get_individual("b"),
        LinearlyModifiedConcept(HasValueConcept("s", "o"), LinearModifier("m", 0.5, 0.8)),
        d(0.5),
    )
    kb.add_assertion(kb.get_individual("b"), OperatorConcept.goedel_and(D, C), d(0.8))
    kb.zadeh_implies(OperatorConcept.goedel_and(C, A), WeightedMaxConcept([0.5, 0.5], [C, A]))


# quasi-Sugeno over D, not B, C with weights 0.3 each: mu = 0.3, 0.6, 0.9 for the top one, two
# and three members, and the integral the greatest of y(k) (x) mu(k) (Lukasiewicz)
QUASI_SUGENO = QsugenoIntegral([0.3, 0.3, 0.3], [D, -B, C])


# ---- the table: knowledge base, question and the answer under each logic ------------------

TABLE = [
    # K = 1 excludes G, so (not D or H) = 0: D = 1 and X >= D
    (defined_disjunction_held_down, ("least", "a", X), every(1.0)),
    (defined_disjunction_with_disjoint_subsumed, ("least", "a", X), every(1.0)),
    # the negative threshold at 0.3 needs not D <= 0.5: D >= 0.5 and X >= D
    (negative_threshold_over_a_complement, ("least", "a", X), every(0.5, (LUK, ZAD))),
    (negative_threshold_with_disjoint_subsumed, ("least", "a", X), every(0.5, (LUK, ZAD))),
    # A(a) = some r.B (a) >= r(a, b) (x) B(b) = 0.6 in every logic (1 classically): D(a) = 0
    (disjoint_from_a_defined_existential, ("greatest", "a", D), every(0.0)),
    # the names D, A stated disjoint: A = 0.9 leaves D = (not C or B) = 0, so C = 1
    (disjoint_names_with_a_defined_concept, ("least", "a", C), every(1.0)),
    # A = not C = 1 at b, so its synonym D is 1 and D isA B makes B = 1
    (defined_concept_with_a_subsumed_synonym, ("least", "b", B), every(1.0)),
    # r(a, a) >= max(0.45, 0.7); classically the loop is there
    (
        self_restriction_asserted_again_higher,
        ("least", "a", SelfConcept("r")),
        {LUK: 0.7, ZAD: 0.7, CLA: 1.0},
    ),
    # max(r(a, a), 1 - r(a, a)) >= 0.5 whatever the loop (Zadeh max; Lukasiewicz sum 1)
    (
        self_restriction_or_its_complement,
        ("least", "a", OperatorConcept.goedel_or(SelfConcept("r"), -SelfConcept("r"))),
        {LUK: 0.5, ZAD: 0.5, CLA: 1.0},
    ),
    # the has-value is the edge, r(b, a) >= max(0.1, 0.35), and so is the edge of s above r: all
    # r.not B and all s.not B are at most 1 - 0.35 with B(a) = 1 (Lukasiewicz min(1, 1 - r + 0),
    # Zadeh max(1 - r, 0)); classically the edge is there
    (
        value_asserted_again_higher,
        ("greatest", "b", all_("r", -B)),
        {LUK: 0.65, ZAD: 0.65, CLA: 0.0},
    ),
    (
        value_asserted_again_higher,
        ("greatest", "b", all_("s", -B)),
        {LUK: 0.65, ZAD: 0.65, CLA: 0.0},
    ),
    # a question raises the has-value with its edge: B(a) <= 0.2, so all r.B >= 0.5 bounds r(b, a)
    # by 0.2 + 0.5 (Lukasiewicz min(1, 1 - r + B)), by 0.5 (Zadeh max(1 - r, B)); classically
    # B(a) = 0 and the edge is there
    (value_under_a_restriction, ("greatest", "b", value("a")), {LUK: 0.7, ZAD: 0.5, CLA: I}),
    # A = r value a at 0.6 is the edge at 0.6, so some r.B >= min(0.6, B(a) = 1)
    (value_raised_by_a_definition, ("least", "b", some("r", B)), {LUK: 0.6, ZAD: 0.6, CLA: 1.0}),
    # an approximation is its restrictions: the upper one is some r.C, its dual (lower, of not C)
    # all r.not C = 1 - some r.C >= 0.5, so the question cannot raise it above 0.5; the tight
    # lower one is all r.all r.C, its dual (loose upper, of not C) some r.some r.not C = 1 - it;
    # classically both are 1 against their duals
    (
        upper_approximation_under_its_dual,
        ("greatest", "a", upper("r", C)),
        {LUK: 0.5, ZAD: 0.5, CLA: I},
    ),
    (
        tight_lower_approximation_under_its_dual,
        ("greatest", "a", tight_lower("r", C)),
        {LUK: 0.4, ZAD: 0.4, CLA: I},
    ),
    # X = ua r C at 0.8 is some r.C at 0.8
    (
        upper_approximation_raised_by_a_definition,
        ("least", "a", some("r", C)),
        {LUK: 0.8, ZAD: 0.8, CLA: 1.0},
    ),
    # (A and B) = 1: not WS = 1 - 0.5 - 0.5 C <= 0.5 < 0.9
    (complemented_weighted_sum_of_a_conjunction, ("least", "a", A), every(I, (LUK, ZAD))),
    # E <= (A and B) = 1 makes the Goedel implication 1, its complement 0 < 0.5
    (
        complemented_goedel_implication_into_a_conjunction,
        ("least", "a", A),
        every(I, (LUK, ZAD)),
    ),
    # the negative threshold at 0.2 needs B <= 0.7, so WS(not B) = 1 - B >= 0.3
    (
        negative_threshold_below,
        ("least", "b", WeightedSumConcept([1.0], [-B])),
        every(0.3, (LUK, ZAD)),
    ),
    # (A and B) = 1 is the greatest member: each aggregate is 1, its complement 0 < 0.9
    *[
        (complemented_aggregation(kind), ("least", "a", A), every(I, (LUK, ZAD)))
        for kind in (OwaConcept, ChoquetIntegral, SugenoIntegral, QsugenoIntegral)
    ],
    # some r.B (a) >= r(a, b) t-norm B(b) = 0.8 in both logics; the quantified OWA is
    # (some + C) / 2 <= 1 - 0.5, so C <= 1 - 0.8
    (
        complemented_quantified_owa_of_an_existential,
        ("greatest", "a", C),
        every(0.2, (LUK, ZAD)),
    ),
    # some r.B (a) = 1 lies above the negative threshold 0.5: the threshold concept is 0 < 0.3
    (negative_threshold_over_an_existential, ("least", "a", A), every(I, (LUK, ZAD))),
    # some r.B (a) = 1 reaches the positive threshold: its complement is 0 < 0.6
    (
        complemented_positive_threshold_over_an_existential,
        ("least", "a", A),
        every(I, (LUK, ZAD)),
    ),
    # the modifier through (0.5, 0.5) is the identity: some r.B (a) = 1, its complement 0 < 0.6
    (
        complemented_linear_modifier_over_an_existential,
        ("least", "a", A),
        every(I, (LUK, ZAD)),
    ),
    # self r (b) = r(b, b) >= 0.8, where the modifier falling from 0.4 to 1 gives <= 1/3 < 0.7
    (triangular_modifier_over_a_self_loop, ("least", "b", A), every(I, (LUK, ZAD))),
    # min(A, A) = 0 leaves A no degree
    (atomic_concept_disjoint_with_itself, ("least", "a", A), every(I)),
    (concept_disjoint_with_itself, ("least", "a", A), every(I)),
    # an inclusion of degree 0 says nothing: a need have no r-successor in C
    *[
        (inclusion_of_degree_zero(implies), ("least", "a", some("r", C)), every(0.0, (CLA,)))
        for implies in ("lukasiewicz_implies", "goedel_implies", "kleene_dienes_implies")
    ],
    # only membership degrees are crisp classically: H is max(min(1, A), min(0.6, C)), unused
    (unused_weighted_maximum, ("least", "b", A), every(1.0, (CLA,))),
    # (A and B)(b) = 0, so the count is 0 and the right shoulder gives 0 < 0.5
    (sigma_count_of_an_excluded_conjunction, ("least", "a", B), every(I)),
    # (A and B)(b) = 1, so the count is 1, the degree 1 and its complement 0 < 0.5
    (complemented_sigma_count_of_a_conjunction, ("least", "a", B), every(I)),
    # A(b) <= D(b) = 0: the count is 0 < 0.5
    (sigma_count_of_a_subsumed_concept, ("least", "a", B), every(I)),
    # r(a, b) = 1 and B(b) = 0, so A(b) = B(b) and C(b) = 0: the count and its degree are 0
    (sigma_count_of_a_defined_concept_at_a_value, ("greatest", "a", count_of(A)), every(0.0)),
    # the named individuals are a and b, r(a, b) = 1: B(b) = 1 makes the count at least 1
    (sigma_count_over_every_named_individual, ("greatest", "b", B), every(1.0)),
    # C ->G bottom is 1 where C = 0, else 0: at 0.5 it asks C = 0 everywhere, so not C is 0
    # and C is 1 at a; and B = 0 leaves a : B >= 0.3 no model
    (goedel_inclusion_of_a_complement_into_bottom, ("least", "a", C), every(1.0, (LUK, ZAD))),
    (goedel_inclusion_into_bottom_of_an_asserted_concept, ("least", "a", A), every(I, (LUK, ZAD))),
    # Lukasiewicz, C(a) = 2/3: A = max(0, 2C - 1) = 1/3 and B = min(1, C + A) = 1; the first
    # excluded concept is min(B, C, A, max(0, C + A - 1)) = 0, so the exclusion holds; C (+) not A
    # = min(1, 2/3 + 2/3) = 1 >= 0.8. So greatest B(a) = 1
    (definitions_under_an_exclusion_of_connectives, ("greatest", "a", B), every(1.0, (LUK,))),
    # B(b) = 1: the threshold at 0.7 is 1 too, and 1 <= 1 makes the Goedel implication 1 >= 0.1
    (
        goedel_implication_from_a_threshold_of_its_consequent,
        ("greatest", "b", B),
        every(1.0, (LUK, ZAD)),
    ),
    # D <= 0.5 and not B <= 0.4 keep y(1) + 0.3 and y(2) + 0.6 at most 1; the least member is at
    # most C = 0.2, so the integral is at most 0.2 + 0.9 - 1 = 0.1, reached with D, not B >= 0.2;
    # both members above 0, the sum is 0.5 * 0.1 + 0.5 * 0.5
    # A(b) = 1 with D(b) = 1 (x) max(C(b), D(b)) = 1
    (
        definitions_through_a_weighted_sum_and_a_recursive_conjunction,
        ("greatest", "b", A),
        every(1.0, (LUK,)),
    ),
    # min(max(0.8, 1 - A), max(0.8, A)) = 0.8 whatever A: B = 0.8 everywhere
    (
        weighted_min_of_a_name_and_its_complement_defined,
        ("least", "d", B),
        every(0.8, (LUK, ZAD)),
    ),
    (
        members_of_a_quasi_sugeno_pinned,
        ("greatest", "a", WeightedSumZeroConcept([0.5, 0.5], [QUASI_SUGENO, D])),
        every(0.3, (LUK, ZAD)),
    ),
    # C(a) = 1 and A(a) = 0 meet every statement (min(C, A) = 0 at a; D(b) = 1, C(b) >= 0.8,
    # A(b) = 0, s(a, o) = s(b, o) = 1 and D(a) = 0.4), and make max(1 - D(a), C(a)) = 1
    (
        goedel_conjunction_below_a_weighted_maximum,
        ("greatest", "a", ImpliesConcept.kleene_dienes_implies(D, C)),
        every(1.0, (LUK, ZAD)),
    ),
]


@pytest.mark.parametrize("fill, question, logic, expected, optimizations", rows(TABLE))
def test_answer(kbm, answer, matches, monkeypatch, fill, question, logic, expected, optimizations):
    got = asked(kbm, answer, monkeypatch, fill, question, logic, optimizations)
    assert got == matches(expected)


@pytest.mark.parametrize("logic", [LUK, ZAD, CLA], ids=lambda logic: logic.name)
def test_disjoint_concepts_stay_in_labels_for_blocking(kbm, monkeypatch, logic):
    # with optimisations off a concept disjoint with another is asserted where the other is, so
    # that blocking compares it: the expansion below ends (after a few hundred individuals)
    # instead of reaching the limit of individuals
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", 0)
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    kb.add_concepts_disjoint([A, E])
    kb.goedel_implies(B, D, d(0.7))
    kb.define_equivalent_concepts(some("r", A), all_("r", -D))
    kb.define_concept("E", all_("s", C))
    facts(kb, ("b", all_("s", E), 1.0))
    kb.solve_kb()
    kb.solve_abox()
    assert kb.num_defined_individuals < ConfigReader.MAX_INDIVIDUALS
