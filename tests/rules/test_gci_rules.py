"""General concept inclusions on one individual, by implication type: the assertions, the
constraint and the counter that each case adds (the general cases' answers are checked end to
end)."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.truth_concept import TruthConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.general_concept_inclusion import GeneralConceptInclusion
from quorvant.vellix.util.constants import SEPARATOR
from quorvant.vellix.util.constants import LogicOperatorType as T

A, B = AtomicConcept("A"), AtomicConcept("B")
TOP, BOTTOM = TruthConcept.get_top(), TruthConcept.get_bottom()
NOT_A_VAR = ("a", "(not A)", "a:(not A)")

CASES = [
    # top in bottom: the constant row 1 = 0, nothing else
    (T.LUKASIEWICZ, TOP, BOTTOM, 0.7, [], [({}, "=", -1.0)], 0, "*bottom* l-subsumes *top* >= 0.7"),
    (T.GOEDEL, TOP, BOTTOM, 0.7, [], [({}, "=", -1.0)], 0, "*bottom* g-subsumes *top* >= 0.7"),
    (T.KLEENE_DIENES, TOP, BOTTOM, 0.7, [("a", "*bottom*", "0.7")], [], 0, None),
    (T.LUKASIEWICZ, TOP, B, 0.7, [("a", "B", "0.7")], [], 0, None),
    # the Zadeh rule never reads the degree
    (T.ZADEH, TOP, B, 0.3, [("a", "B", "1.0")], [], 0, "B z-subsumes *top*"),
    (T.LUKASIEWICZ, A, BOTTOM, 0.7, [("a", "(not A)", "0.7")], [], 0, None),
    (
        T.ZADEH,
        A,
        BOTTOM,
        0.3,
        [NOT_A_VAR, ("a", "*bottom*", "a:*bottom*")],
        [({"a:(not A)": -1.0, "a:*bottom*": -1.0}, "<=", -1.0)],
        1,
        None,
    ),
    # degree one: 1 - x(not A) - x(B) <= 0, that is B >= A
    (
        T.LUKASIEWICZ,
        A,
        B,
        1.0,
        [NOT_A_VAR, ("a", "B", "a:B")],
        [({"a:(not A)": -1.0, "a:B": -1.0}, "<=", -1.0)],
        1,
        None,
    ),
    # another degree: x(not A) + x(B) >= l
    (
        T.LUKASIEWICZ,
        A,
        B,
        0.6,
        [NOT_A_VAR, ("a", "B", "a:B")],
        [({"a:(not A)": 1.0, "a:B": 1.0}, ">=", 0.6)],
        2,
        "B l-subsumes A >= 0.6",
    ),
    (
        T.GOEDEL,
        A,
        B,
        0.6,
        [NOT_A_VAR, ("a", "B", "a:B"), ("a", "(g-implies A B)", "0.6")],
        [],
        0,
        None,
    ),
    (
        T.KLEENE_DIENES,
        A,
        B,
        0.8,
        [("a", "(g-or (not A) B)", "0.8")],
        [],
        0,
        "B kd-subsumes A >= 0.8",
    ),
]


@pytest.mark.parametrize("kind, c, d, l, assertions, constraints, counter, line", CASES)
def test_inclusion_on_one_individual(
    kb, a, rows, added, traces, kind, c, d, l, assertions, constraints, counter, line
):
    kb.solve_gci(a, GeneralConceptInclusion(d, c, DegreeNumeric.get_degree(l), kind))
    assert added() == assertions
    assert rows() == constraints
    assert kb.old_01_variables == counter
    assert (traces[0], traces[-1]) == (
        SEPARATOR + "Applying GCI" + SEPARATOR,
        SEPARATOR + "GCI completed" + SEPARATOR,
    )
    if line:
        assert traces[1] == line
