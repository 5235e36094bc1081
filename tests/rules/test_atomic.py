"""Lazy unfolding: what an assertion of A or of not A adds to the program and to the ABox from
the inclusions, synonyms, definition and disjoint concepts of A."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.primitive_concept_definition import PrimitiveConceptDefinition
from quorvant.vellix.util.constants import InequalityType, KnowledgeBaseRules, LogicOperatorType

A, B, D, E, S = (AtomicConcept(n) for n in "ABDES")
T = LogicOperatorType


def d(value):
    return DegreeNumeric.get_degree(value)


def extent(kb, var, fixed):
    """Least and greatest value of `var` with each (variable, value) of `fixed` pinned."""
    for v, value in fixed:
        kb.milp.add_new_constraint(Expression(Term(1.0, v)), InequalityType.EQUAL, value)
    low = kb.milp.optimize(Expression(Term(1.0, var)))
    high = kb.milp.optimize(Expression(Term(-1.0, var)))
    return round(low.get_solution(), 6), round(-high.get_solution(), 6)


# A isA B of each type and degree, unfolded on a with x(a:A) pinned to 0.9: the range left to
# x(a:B), the binaries made, the old-calculus counters (rule_atomic's own 1 included).
INCLUSIONS = [
    # Lukasiewicz: B >= A + n - 1 = 0.9 + 0.7 - 1
    (T.LUKASIEWICZ, 0.7, (0.6, 1.0), 0, (2, 1)),
    # Goedel: B >= min(A, n)
    (T.GOEDEL, 0.7, (0.7, 1.0), 1, (2, 1)),
    # Zadeh: B >= A whatever the degree
    (T.ZADEH, 0.4, (0.9, 1.0), 0, (2, 1)),
    # degree one: B >= A under every type, without a binary
    (T.LUKASIEWICZ, 1.0, (0.9, 1.0), 0, (2, 1)),
    (T.GOEDEL, 1.0, (0.9, 1.0), 0, (2, 1)),
]


@pytest.mark.parametrize("kind, n, b_range, binaries, counters", INCLUSIONS)
def test_inclusion_ties_the_subsumer_to_A(kb, a, added, kind, n, b_range, binaries, counters):
    kb.t_inclusions["A"] = {PrimitiveConceptDefinition("A", B, kind, n)}
    kb.rule_atomic(Assertion(a, A, d(0.5)))
    assert added() == [("a", "B", "a:B")]
    assert sum(name.startswith("_y:") for name in kb.milp.variables) == binaries
    assert (kb.old_01_variables, kb.old_binary_variables) == counters
    assert kb.rules_applied[KnowledgeBaseRules.RULE_ATOMIC] == 1
    x = kb.milp.get_variable
    assert extent(kb, x(a, B), [(x(a, A), 0.9)]) == b_range


def test_kleene_dienes_inclusion_is_asserted_as_an_implication(kb, a, added):
    kb.t_inclusions["A"] = {PrimitiveConceptDefinition("A", B, T.KLEENE_DIENES, 0.8)}
    kb.rule_atomic(Assertion(a, A, d(0.5)))
    assert added() == [("a", "(g-or (not A) B)", "0.8")]
    assert kb.milp.constraints == [] and (kb.old_01_variables, kb.old_binary_variables) == (1, 0)


@pytest.fixture
def tbox(kb):
    """A has the synonym S, the definition D, the disjoint concept E and the inclusion A isA B."""
    kb.atomic_concepts["S"] = S
    kb.t_synonyms["A"] = {"S"}
    kb.t_definitions["A"] = D
    kb.t_disjoints["A"] = {"E"}
    kb.t_inclusions["A"] = {PrimitiveConceptDefinition("A", B, T.ZADEH, 1.0)}
    return kb


def test_synonyms_definition_and_disjoints(tbox, a, rows, added, traces):
    kb = tbox
    kb.t_inclusions["E"] = {PrimitiveConceptDefinition("E", B, T.ZADEH, 1.0)}
    ass = Assertion(a, A, d(0.5))
    kb.rule_atomic(ass)
    # E has inclusions only: the exclusion, which only pushes E down, is all that reaches it
    assert added() == [("a", n, f"a:{n}") for n in "BSD"]
    assert rows()[1:3] == [
        ({"a:S": 1.0, "a:A": -1.0}, "=", 0.0),
        ({"a:D": 1.0, "a:A": -1.0}, "=", 0.0),
    ]
    assert kb.disjoint_variables == {"A": {"a:E"}}
    assert [t for t in traces if "nfolding" in t or "with:" in t] == [
        "Lazy unfolding for synonyms: A",
        "Synonym with: S",
        "Lazy unfolding Disjoint axioms: A",
        "Disjoint with: E",
    ]
    # the exclusion: with a in A to 0.5, a is in E to degree 0 at most
    kb.milp.add_new_constraint(ass)
    x = kb.milp.get_variable
    assert extent(kb, x(a, E), []) == (0.0, 0.0)

    # unfolded again: E is counted again, the exclusion is not posted again
    before = (len(kb.milp.constraints), kb.old_binary_variables, len(kb.assertions))
    kb.rule_atomic(ass)
    assert len(kb.milp.constraints) - before[0] == 3  # inclusion, synonym, definition
    assert kb.old_binary_variables - before[1] == 2  # inclusion and disjoint


# What the exclusion asks of the disjoint concept E, by E's own axioms: a definition or a synonym
# must bound E from above too (not E, which unfolds not F); an E without axioms is asserted for
# its label; an E with inclusions only is left to the exclusion.
@pytest.mark.parametrize(
    "tie, last_added",
    [
        ("t_definitions", ("a", "(not E)", "a:(not E)")),
        ("t_synonyms", ("a", "(not E)", "a:(not E)")),
        (None, ("a", "E", "a:E")),
        ("t_inclusions", ("a", "D", "a:D")),
    ],
)
def test_what_the_disjoint_concept_is_asserted_as(tbox, a, added, tie, last_added):
    if tie == "t_definitions":
        tbox.t_definitions["E"] = AtomicConcept("F")
    elif tie == "t_synonyms":
        tbox.t_synonyms["E"] = {"F"}
    elif tie == "t_inclusions":
        tbox.t_inclusions["E"] = {PrimitiveConceptDefinition("E", B, T.ZADEH, 1.0)}
    tbox.rule_atomic(Assertion(a, A, d(0.5)))
    assert added()[-1] == last_added


def test_complement_takes_synonyms_and_definition_only(tbox, a, rows, added):
    # x(a:A) only falls through the tie with not A, and A's inclusions and exclusions ask
    # nothing of a lower A; where a context holds not A down, it expands A through its own
    # complement
    kb = tbox
    kb.rule_complemented_atomic(Assertion(a, -A, d(0.5)))
    assert rows() == [
        ({"a:A": -1.0, "a:(not A)": -1.0}, "=", -1.0),
        ({"a:(not S)": 1.0, "a:(not A)": -1.0}, "=", 0.0),
        ({"a:(not A)": 1.0, "a:(not D)": -1.0}, "=", 0.0),
    ]
    assert added() == [("a", "(not S)", "a:(not S)"), ("a", "(not D)", "a:(not D)")]
    assert kb.rules_applied[KnowledgeBaseRules.RULE_COMPLEMENT] == 1
    assert kb.disjoint_variables == {}
