"""Expansion reads the knowledge base's attributes over and over; what a method rebinds on the
knowledge base in the middle of it is what the next read finds."""

from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.milp_helper import MILPHelper


def test_a_program_swapped_during_expansion_receives_what_follows(kbm):
    class Swapping(kbm.KnowledgeBase):
        def rule_atomic(self, ass):
            if not isinstance(self.milp, Second):
                self.first = self.milp
                self.milp = Second()
            return super().rule_atomic(ass)

    class Second(MILPHelper):
        pass

    kb = Swapping()
    for name in ("a", "b"):
        kb.add_assertion(kb.get_individual(name), AtomicConcept("A"), DegreeNumeric.get_degree(0.7))
    kb.solve_abox()
    # the first visit posts its assertion before its rule runs; everything after goes to the
    # program bound then
    assert "a:A" in kb.first.variables
    assert "b:A" in kb.milp.variables and "b:A" not in kb.first.variables
