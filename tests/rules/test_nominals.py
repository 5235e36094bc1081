"""Nominal labels: the carriers of a label inherit its concepts as far as they are it, and the
nominal variables are bounded per individual and per shared label."""

from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.constants import InequalityType

A = AtomicConcept("A")


def least(kb, name, pinned):
    """The least value of the variable `name` with each (variable name, value) pinned."""
    milp = kb.milp
    for var, value in pinned:
        milp.add_new_constraint(
            Expression(Term(1.0, milp.variables[var])), InequalityType.EQUAL, value
        )
    return round(milp.optimize(Expression(Term(1.0, milp.variables[name]))).get_solution(), 6)


def test_label_passes_the_concepts_of_its_individual_once(kb, rows, added, traces):
    kb.get_individual("o").add_concept(A)
    kb.add_labels_with_nodes("o", "b")
    assert kb.labels_with_nodes == {"o": {"b"}}
    assert added() == [("b", "A", "b:A")]
    # x(b is o) => x(b:A) >= x(o:A):  1 - x(b is o) + x(b:A) - x(o:A) >= 0
    assert rows() == [({"b:{o}": -1.0, "b:A": 1.0, "o:A": -1.0}, ">=", -1.0)]
    assert "Adding equation b:{o} => b:A >= o:A" in traces

    kb.add_labels_with_nodes("o", "b")
    assert len(kb.milp.constraints) == 1 and len(kb.assertions) == 1
    # nor does the concept handed again, as the nodes of b hand it back
    kb.rule_ass_nom(kb.get_individual("o"), A, "b")
    assert len(kb.milp.constraints) == 1 and len(kb.assertions) == 1


def test_carrier_has_the_labels_degree_only_as_far_as_it_is_the_label(kb):
    kb.rule_ass_nom(kb.get_individual("o"), A, "b")
    assert least(kb, "b:A", [("o:A", 0.8), ("b:{o}", 1.0)]) == 0.8
    kb.milp.constraints.pop()
    assert least(kb, "b:A", [("o:A", 0.8), ("b:{o}", 0.0)]) == 0.0


def test_an_individual_is_at_most_one_of_its_nominals(kb, rows, traces):
    named = {"n0": [], "n1": ["b"], "n2": ["n2"]}
    for name, nominals in named.items():
        kb.get_individual(name).nominal_list = nominals
    for name, nominals in {"i1": ["b"], "i2": ["b", "c"]}.items():
        kb.individuals[name] = CreatedIndividual(name, None, None)
        kb.individuals[name].nominal_list = nominals
    kb.rule_n2()
    # n0: no nominal; n2: only itself, one variable; i1: a created individual never counts
    # itself, one variable
    assert sorted(rows(), key=str) == [
        ({"i2:{b}": 1.0, "i2:{c}": 1.0}, "<=", 1.0),
        ({"n1:{n1}": 1.0, "n1:{b}": 1.0}, "<=", 1.0),
    ]
    assert len([t for t in traces if t.startswith("Rule_n2: ") and t.endswith(" <= 1")]) == 2


def test_a_shared_label_belongs_to_exactly_one_carrier(kb, rows, traces):
    kb.labels_with_nodes.update({"o": {"p", "q"}, "s": {"p"}})
    kb.rule_n3()
    assert rows() == [({"p:{o}": 1.0, "q:{o}": 1.0}, "=", 1.0)]
    assert [t for t in traces if t.startswith("Rule_n3: ")] != []
