"""Edges, loops and nominals reach what the role box and the TBox make of them: a reflexive role's
loop reaches the role's parents and its inverse, a filler merged through a functional parent role
keeps the inverse edges of its existential, two named fillers of a functional role exclude each
other only as far as their edges are up (a self loop among them), and a nominal named only in a
negated has-value restriction is an individual the general inclusions apply to. Answers derived
by hand."""

import pytest
from answer_tables import asked, d, facts, rows
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.self_concept import SelfConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.util.constants import FuzzyLogic, RestrictionType

A, B, C, D = (AtomicConcept(n) for n in "ABCD")
or_ = OperatorConcept.or_
LUK, ZAD, CLA = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH, FuzzyLogic.CLASSICAL
I = "inconsistent"
some, all_ = AllSomeConcept.some, AllSomeConcept.all
TOP = TruthConcept.get_top()


def every(value):
    return dict.fromkeys((LUK, ZAD, CLA), value)


def reflexive_under_a_parent(kb):
    kb.role_is_reflexive("q")
    kb.role_implies("q", "s")
    facts(kb, ("a", all_("s", B), 1.0))


def reflexive_with_an_inverse(kb):
    kb.role_is_reflexive("q")
    kb.add_inverse_roles("s", "q")
    facts(kb, ("a", all_("s", B), 1.0))


def reflexive_under_a_parent_at_a_created_individual(kb):
    kb.role_is_reflexive("q")
    kb.role_implies("q", "s")
    facts(kb, ("a", some("r", OperatorConcept.and_(all_("s", B), -B)), 1.0))


def functional_parent(kb):
    kb.role_is_functional("r")
    kb.role_implies("s", "r")
    kb.add_inverse_roles("s", "si")


def existential_merged_into_a_named_filler(kb):
    functional_parent(kb)
    facts(kb, ("a", some("s", A), 0.7), ("b", all_("si", D), 1.0))
    facts(kb, relations=[("a", "r", "b", 0.5)])


def existential_merged_into_a_created_filler(kb):
    functional_parent(kb)
    facts(kb, ("a", some("r", all_("si", D)), 1.0), ("a", some("s", A), 0.7))


def one_of_two_named_values(kb):
    kb.role_is_functional("r")
    facts(kb, ("x", or_(HasValueConcept("r", "a"), HasValueConcept("r", "b")), 1.0))
    # a and b have edges of their own elsewhere, which say nothing of x's filler
    facts(kb, relations=[("z", "r", "a", 1.0), ("w", "s", "b", 1.0)])


def named_value_or_c_beside_another_filler(kb):
    kb.role_is_functional("r")
    facts(kb, ("x", or_(HasValueConcept("r", "a"), C), 1.0), relations=[("x", "r", "b", 1.0)])


def value_in_an_inclusion_instance(kb):
    kb.role_is_functional("t")
    kb.lukasiewicz_implies(A, HasValueConcept("t", "h"), d(1.0))
    facts(kb, ("h", TOP, 1.0))


def self_loop_beside_a_named_filler(kb):
    kb.role_is_functional("q")
    facts(kb, ("b", SelfConcept("q"), 1.0), relations=[("b", "q", "f", 1.0)])


def self_loop_or_a_beside_a_named_filler(kb):
    kb.role_is_functional("q")
    facts(kb, ("b", or_(SelfConcept("q"), A), 1.0), relations=[("b", "q", "f", 1.0)])


def self_loop_or_a_with_a_symmetric_role(kb):
    kb.role_is_symmetric("q")
    self_loop_or_a_beside_a_named_filler(kb)


def functional_inverse(kb):
    kb.add_inverse_roles("r", "s")
    kb.role_is_functional("s")


def two_values_through_a_functional_inverse(kb):
    functional_inverse(kb)
    facts(kb, ("x1", HasValueConcept("r", "o"), 1.0), ("x2", HasValueConcept("r", "o"), 1.0))


def value_or_a_through_a_functional_inverse(kb):
    functional_inverse(kb)
    facts(kb, ("x1", HasValueConcept("r", "o"), 1.0))
    facts(kb, ("x2", or_(HasValueConcept("r", "o"), A), 1.0))


def negated_value_restriction_of_a_merged_filler(kb):
    kb.define_integer_concrete_feature("f", 0, 100)
    kb.role_is_functional("r")
    at_least_50 = kb.add_datatype_restriction(RestrictionType.AT_LEAST_VALUE, 50, "f")
    exactly_70 = kb.add_datatype_restriction(RestrictionType.EXACT_VALUE, 70, "f")
    facts(kb, ("x", some("r", -at_least_50), 1.0), ("x", HasValueConcept("r", "o"), 1.0))
    facts(kb, ("o", exactly_70, 1.0))


def nominal_only_in_a_negated_has_value(kb):
    kb.lukasiewicz_implies(TOP, -HasValueConcept("s", "o"), d(1.0))
    kb.lukasiewicz_implies(TOP, some("q", TOP), d(1.0))
    kb.add_inverse_roles("s", "q")
    facts(kb, ("a", A, 1.0))


TABLE = [
    # the loop (a, a) of q is one of s: all s.B puts a in B
    (reflexive_under_a_parent, ("least", "a", B), every(1.0)),
    # the inverse of the loop (a, a) of q is the loop of s
    (reflexive_with_an_inverse, ("least", "a", B), every(1.0)),
    # the r-successor has its own s-loop, so all s.B makes it a B against not B
    (reflexive_under_a_parent_at_a_created_individual, ("least", "a", B), every(I)),
    # the s-filler is b (r is functional above s), and its si-edge back to a is the s-edge's
    # degree 0.7: all si.D gives D(a) >= 0.7 (Lukasiewicz), >= 1 where the edge is above 0
    # (Zadeh's implication, classical)
    (
        existential_merged_into_a_named_filler,
        ("least", "a", D),
        {LUK: 0.7, ZAD: 1.0, CLA: 1.0},
    ),
    # a and b are two individuals: x's functional r reaches one of them, which is consistent
    (one_of_two_named_values, ("least", "x", A), every(0.0)),
    # x's r-filler is b, which is not a: the has-value is 0, so C is 1
    (named_value_or_c_beside_another_filler, ("least", "x", C), every(1.0)),
    # h need not be an A, so h may have its t-edge to a: the least not (b-some t a) is 0
    (value_in_an_inclusion_instance, ("least", "h", -HasValueConcept("t", "a")), every(0.0)),
    # b's loop and its edge to f are two q-fillers, b and f, both up
    (self_loop_beside_a_named_filler, ("least", "b", A), every(I)),
    # so the loop is 0 and b is an A; the same with q symmetric (f's edge back to b)
    (self_loop_or_a_beside_a_named_filler, ("least", "b", A), every(1.0)),
    (self_loop_or_a_with_a_symmetric_role, ("least", "b", A), every(1.0)),
    # o's s-edges back to x1 and x2 make both its s-fillers, where s is functional
    (two_values_through_a_functional_inverse, ("least", "x1", A), every(I)),
    # so x2's has-value is 0 and x2 is an A
    (value_or_a_through_a_functional_inverse, ("least", "x2", A), every(1.0)),
    # x's one r-filler is o, whose f is 70, not below 50
    (negated_value_restriction_of_a_merged_filler, ("least", "x", A), every(I)),
    # o is an individual: it has a q-successor, whose inverse s-edge reaches o, which no
    # individual may have
    (nominal_only_in_a_negated_has_value, ("least", "a", A), every(I)),
    # the same with the first filler one that the existential over r created
    (
        existential_merged_into_a_created_filler,
        ("least", "a", D),
        {LUK: 0.7, ZAD: 1.0, CLA: 1.0},
    ),
]


@pytest.mark.parametrize("fill, question, logic, expected, optimizations", rows(TABLE))
def test_answer(kbm, answer, matches, monkeypatch, fill, question, logic, expected, optimizations):
    got = asked(kbm, answer, monkeypatch, fill, question, logic, optimizations)
    assert got == matches(expected)
