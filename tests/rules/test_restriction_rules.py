"""Has-value and universal restrictions, and top: what the rules leave on individuals and in
the program beyond the degrees that the end-to-end table checks."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.restriction.has_value_restriction import HasValueRestriction
from quorvant.vellix.util.constants import KnowledgeBaseRules

HAS_O = HasValueConcept("r", "o")


def d(value):
    return DegreeNumeric.get_degree(value)


@pytest.fixture
def ab(kb, a):
    """a with the edge (a, b):r >= 0.3."""
    b = kb.get_individual("b")
    kb.add_relation(a, "r", b, d(0.3))
    return a, b


def test_nominal_of_a_functional_role_meets_its_named_filler_as_a_second_filler(kb, ab):
    a, b = ab
    kb.role_is_functional("r")
    kb.KB_LOADED = True  # the main loop runs on a loaded knowledge base
    ass = Assertion(a, HAS_O, d(0.7))
    kb.milp.add_new_constraint(ass)  # the bound the main loop posts before queueing
    kb.rule_some(ass)
    # o is a second filler (a, o):r >= x(a : r value o) >= 0.7 beside (a, b):r >= 0.3; named
    # individuals are never one, so the two edges exclude each other and the program has no
    # solution
    assert [str(r.get_object_individual()) for r in a.role_relations["r"]] == ["b", "o"]
    assert kb.individuals["o"] is not b
    assert not kb.milp.optimize(
        Expression(Term(1.0, kb.milp.get_variable(a, b, "r")))
    ).is_consistent_kb()
    assert kb.rules_applied[KnowledgeBaseRules.RULE_HAS_VALUE] == 1


def test_nominal_of_a_plain_role_is_a_new_edge(kb, ab, added):
    a, b = ab
    kb.rule_some(Assertion(a, HAS_O, d(0.7)))
    o = kb.individuals["o"]
    # the edge's degree is the membership's own variable, which the main loop bounds by 0.7 and
    # by every later assertion of r value o on a, and a question raises
    membership = str(kb.milp.get_variable(a, HAS_O))
    assert [
        (str(r.get_object_individual()), str(r.get_degree())) for r in a.role_relations["r"]
    ] == [
        ("b", "0.3"),
        ("o", membership),
    ]
    assert o is not b and kb.labels_with_nodes == {}
    assert kb.rules_applied[KnowledgeBaseRules.RULE_HAS_VALUE] == 1


def test_denied_nominal_is_stored_by_name(kb, a):
    kb.rule_complemented_has_value(Assertion(a, -HAS_O, d(0.6)))
    [restriction] = a.role_restrictions["r"]
    assert isinstance(restriction, HasValueRestriction)
    assert restriction.get_individual() == "o" and str(restriction.get_degree()) == "0.6"


def test_universal_over_top_is_a_plain_top_assertion(kb, a, added):
    kb.rule_all(Assertion(a, AllSomeConcept.all("r", TruthConcept.get_top()), d(0.6)))
    assert added() == [("a", "*top*", "0.6")] and a.role_restrictions == {}


def test_top_takes_the_full_degree(kb, a, rows):
    kb.rule_top(Assertion(a, TruthConcept.get_top(), d(0.3)))
    assert rows() == [({"a:*top*": 1.0}, ">=", 1.0)]
