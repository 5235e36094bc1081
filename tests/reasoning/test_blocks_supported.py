"""A blocked individual stands for a copy of its blocker's subtree, which meets the blocked one's
existential and universal concepts only where the blocker carries at least its degrees for them.
Labels hold concepts, not degrees: a label match may block an individual by one whose degrees the
solved program holds lower, and that solution extends to no model. Answers derived by hand."""

import pytest
from answer_tables import d
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import FuzzyLogic

C, E, G = (AtomicConcept(n) for n in "CEG")
some, all_ = AllSomeConcept.some, AllSomeConcept.all
LUK, ZAD, CLA = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH, FuzzyLogic.CLASSICAL


def successors_of_g(first, second):
    def fill(kb):
        kb.implies(G, some("v", C), d(1.0))
        kb.implies(C, all_("v", -G), d(1.0))
        kb.role_is_transitive("v")
        g = kb.get_individual("g")
        for concept in (first, second):
            kb.add_assertion(g, concept, d(1.0))

    return fill


# g's v-successor y is G, so y has a v-successor z that is C, and z is g's v-successor too (v is
# transitive). Let t be G(z): z is a witness of some v.(C and not G) to 1 - t. Where t is above 0,
# z has a v-successor w of C, which z's all v.(not G) (C(z) is 1) keeps out of G, and w is a
# witness too.
# - Classical: t is 0 or 1, and either way there is a witness: 1.
# - Zadeh (the inclusions read as Goedel's implication, the universal one as Kleene-Dienes'):
#   some v.C(z) >= t gives w an edge and C of at least t, and the edge up makes G(w) 0: w is a
#   witness to t, z to 1 - t; the least of max(1 - t, t) is 0.5.
# - Lukasiewicz: some v.C(z) >= t gives e + C(w) - 1 >= t for w's edge e, and all v.(not G) at z
#   gives G(w) <= 1 - e: w is a witness to at least e + C(w) - 1 + (1 - G(w)) - 1 >= 2t - 1, z
#   to 1 - t; the least of max(1 - t, 2t - 1) is 1/3, at t = 2/3.
# E's branch of g holds G, C and the restrictions in its label too (the question's negation
# reaches every v-successor), with degrees the program may set to 0: a label match there lends a
# blocker that carries none of the degrees of the G-branch's individual.
EXPECTED = {CLA: 1.0, LUK: 1.0 / 3.0, ZAD: 0.5}
ORDERS = {
    "E first": successors_of_g(some("v", E), some("v", G)),
    "G first": successors_of_g(some("v", G), some("v", E)),
}
# (optimisations, anywhere simple blocking): anywhere set blocking, set blocking along the
# ancestors, pairwise blocking
BLOCKINGS = {"anywhere": (1, True), "ancestors": (1, False), "pairwise": (0, True)}


@pytest.mark.parametrize("logic", [CLA, LUK, ZAD], ids=lambda logic: logic.name)
@pytest.mark.parametrize("order", ORDERS)
@pytest.mark.parametrize("blocking", BLOCKINGS)
def test_a_block_the_solution_does_not_carry_is_withdrawn(
    kbm, answer, matches, monkeypatch, logic, order, blocking
):
    optimizations, anywhere = BLOCKINGS[blocking]
    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    monkeypatch.setattr(ConfigReader, "ANYWHERE_SIMPLE_BLOCKING", anywhere)
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    question = ("least", "g", some("v", OperatorConcept.and_(C, -G)))
    assert answer(kb, question, ORDERS[order]) == matches(EXPECTED[logic])
