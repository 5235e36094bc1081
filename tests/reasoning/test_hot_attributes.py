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


def test_a_method_set_on_the_knowledge_base_during_expansion_is_called(kbm):
    calls = []

    class Rebinding(kbm.KnowledgeBase):
        def rule_atomic(self, ass):
            if "rule_atomic" not in vars(self):
                # from now on the instance's own function answers
                def counted(ass):
                    calls.append(ass)
                    return Rebinding.rule_atomic(self, ass)

                self.rule_atomic = counted
            return super().rule_atomic(ass)

    kb = Rebinding()
    for name in ("a", "b", "c"):
        kb.add_assertion(kb.get_individual(name), AtomicConcept("A"), DegreeNumeric.get_degree(0.7))
    kb.solve_abox()
    assert len(calls) == 2


def test_a_method_replaced_on_the_class_during_expansion_is_called(kbm, monkeypatch):
    calls = []

    class Replacing(kbm.KnowledgeBase):
        def rule_atomic(self, ass):
            def counted(self, ass):
                calls.append(ass)
                return kbm.KnowledgeBase.rule_atomic(self, ass)

            monkeypatch.setattr(Replacing, "rule_atomic", counted)
            return super().rule_atomic(ass)

    kb = Replacing()
    for name in ("a", "b", "c"):
        kb.add_assertion(kb.get_individual(name), AtomicConcept("A"), DegreeNumeric.get_degree(0.7))
    kb.solve_abox()
    assert len(calls) == 2
