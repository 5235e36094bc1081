"""The program of a knowledge base: variable keys, constraints, solving, copying and storing."""

from __future__ import annotations

import hashlib
import io
import math
import os
import pickle
import subprocess
import sys
from collections.abc import Callable

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.sigma_count import SigmaCount
from quorvant.vellix.degree.degree_expression import DegreeExpression
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.exception.reasoning_error import ReasoningError
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.milp_helper import MILPHelper, build_model
from quorvant.vellix.milp.solution import Solution
from quorvant.vellix.milp.term import Term
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.relation import Relation
from quorvant.vellix.restriction.restriction import Restriction
from quorvant.vellix.util import constants
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import InequalityType, VariableType

GE, LE, EQ = InequalityType.GREATER_THAN, InequalityType.LESS_THAN, InequalityType.EQUAL
A = AtomicConcept("A")
a, b = Individual("a"), Individual("b")


def d(x: float) -> DegreeNumeric:
    return DegreeNumeric.get_degree(x)


def e(*terms: tuple[float, Variable], constant: float = 0.0) -> Expression:
    return Expression(constant, *(Term(c, v) for c, v in terms))


@pytest.fixture(autouse=True)
def fresh_counter() -> None:
    Variable.VARIABLE_NUMBER = 0


@pytest.fixture
def h() -> MILPHelper:
    return MILPHelper()


def minimum(h: MILPHelper, objective: Expression | None) -> float | None:
    """The optimum, or None for an inconsistent program."""
    solution = h.optimize(objective)
    return solution.get_solution() if solution.is_consistent_kb() else None


# --- small programs whose optimum is known by hand ------------------------------------------
# Each case posts on h and returns the objective to minimise.


def lower_bound(h: MILPHelper) -> Expression:
    x = h.get_variable(a, A)
    h.add_new_constraint(e((1.0, x)), GE, 0.3)
    return e((1.0, x))  # x >= 0.3 -> 0.3


def upper_bound(h: MILPHelper) -> Expression:
    x = h.get_variable(a, A)
    h.add_new_constraint(e((1.0, x)), LE, 0.4)
    return e((-1.0, x))  # max x with x <= 0.4 -> -0.4


def objective_constant(h: MILPHelper) -> Expression:
    x = h.get_variable(a, A)
    h.add_new_constraint(e((1.0, x)), GE, 0.2)
    return e((1.0, x), constant=0.5)  # 0.5 + 0.2


def variable_degree(h: MILPHelper) -> Expression:
    x, y = h.get_variable(a, A), h.get_variable(b, A)
    h.add_new_constraint(e((1.0, y)), GE, 0.7)
    h.add_new_constraint(e((1.0, x)), GE, DegreeVariable.get_degree(y))
    return e((1.0, x))  # x >= y >= 0.7


def expression_degree(h: MILPHelper) -> Expression:
    x, y = h.get_variable(a, A), h.get_variable(b, A)
    h.add_new_constraint(e((1.0, y)), GE, 0.5)
    h.add_new_constraint(e((1.0, x)), GE, DegreeExpression(e((1.0, y), constant=0.2)))
    return e((1.0, x))  # x >= 0.2 + y >= 0.7


def assertion_bound(h: MILPHelper) -> Expression:
    h.add_new_constraint(Assertion(a, A, d(0.6)))
    return e((1.0, h.get_variable(a, A)))  # x(a:A) >= 0.6


def assertion_explicit_bound(h: MILPHelper) -> Expression:
    h.add_new_constraint(Assertion(a, A, d(0.6)), 1.0)
    return e((1.0, h.get_variable(a, A)))  # the explicit 1.0 replaces 0.6


def repeated_terms(h: MILPHelper) -> Expression:
    x = h.get_variable(a, A)
    h.add_new_constraint(Expression(Term(1.0, x), Term(1.0, x)), GE, 0.6)
    return e((1.0, x))  # 2x >= 0.6 -> 0.3


def equality(h: MILPHelper) -> Expression:
    x, y = h.get_variable(a, A), h.get_variable(b, A)
    h.add_new_constraint(e((1.0, x), (1.0, y), constant=-1.0), EQ)
    h.add_new_constraint(e((1.0, x)), GE, 0.25)
    return e((-1.0, y))  # y = 1 - x <= 0.75


def binary_choice(h: MILPHelper) -> Expression:
    x, z = h.get_variable(a, A), h.get_new_variable(VariableType.BINARY)
    h.add_new_constraint(e((1.0, x), (0.6, z)), GE, 0.6)
    # z = 0 forces x >= 0.6 (cost 0.6); z = 1 frees x (cost 0.5)
    return e((1.0, x), (0.5, z))


def infeasible(h: MILPHelper) -> Expression:
    x = h.get_variable(a, A)
    h.add_new_constraint(e((1.0, x)), GE, 0.7)
    h.add_new_constraint(e((1.0, x)), LE, 0.5)
    return e((1.0, x))


def contradiction(h: MILPHelper) -> Expression:
    x = h.get_variable(a, A)
    h.add_contradiction()
    return e((1.0, x))


def one_equals_zero(h: MILPHelper) -> Expression:
    h.add_new_constraint(Expression(1.0), EQ, d(0.0))
    return e((1.0, h.get_variable(a, A)))


def one_at_least_zero(h: MILPHelper) -> Expression:
    h.add_new_constraint(Expression(1.0), GE, d(0.0))  # true, dropped
    return e((1.0, h.get_variable(a, A)))  # nothing bounds x from below: 0


def cancelled_terms(h: MILPHelper) -> Expression:
    x = h.get_variable(a, A)
    h.add_new_constraint(e((1.0, x), (-1.0, x)), GE, 0.1)  # 0 >= 0.1
    return e((1.0, x))


def cancelled_terms_hold(h: MILPHelper) -> Expression:
    x = h.get_variable(a, A)
    h.add_new_constraint(e((1.0, x), (-1.0, x)), GE, -0.1)  # 0 >= -0.1: no bound on x
    return e((1.0, x))


def partly_cancelled(h: MILPHelper) -> Expression:
    x, y = h.get_variable(a, A), h.get_variable(b, A)
    h.add_new_constraint(e((1.0, x), (1.0, y), (-1.0, x)), GE, 0.4)  # y >= 0.4, x free in [0, 1]
    return e((1.0, x), (1.0, y))


def classical(h: MILPHelper) -> Expression:
    h.set_binary_variables()  # before the variable exists: it still applies
    x = h.get_variable(a, A)
    h.add_new_constraint(e((1.0, x)), GE, 0.3)
    return e((1.0, x))  # x in {0, 1} and x >= 0.3 -> 1


def classical_keeps_encoder_values(h: MILPHelper) -> Expression:
    h.set_binary_variables()
    w = h.get_new_variable(VariableType.SEMI_CONTINUOUS)  # an encoding's own value, no degree
    h.add_new_constraint(e((1.0, w)), GE, 0.3)
    return e((1.0, w))  # only degrees of memberships and edges are 0 or 1 -> 0.3


def crisp_role_declared_late(h: MILPHelper) -> Expression:
    x = h.get_variable(a, b, "s")
    h.add_crisp_role("s")
    h.add_new_constraint(e((1.0, x)), GE, 0.2)
    return e((1.0, x))  # integral when solved -> 1


def big_m_leak(h: MILPHelper) -> Expression:
    u, v = h.get_variable(Individual("u")), h.get_variable(Individual("v"))
    u.set_datatype_filler_variable()
    v.set_datatype_filler_variable()
    y = h.get_new_variable(VariableType.BINARY)
    h.add_new_constraint(e((1.0, u), (-1.0, v), (constants.MAXVAL2, y)), GE, ConfigReader.EPSILON)
    h.add_new_constraint(e((1.0, u), (-1.0, v)), EQ)
    # u = v leaves EPSILON <= MAXVAL2 * y: y = 1, not a fraction of 1e-9 leaked by tolerance
    return e((1.0, y))


def strict_gap(h: MILPHelper) -> Expression:
    u, v = h.get_variable(Individual("u")), h.get_variable(Individual("v"))
    h.add_new_constraint(e((1.0, u), (-1.0, v)), GE, ConfigReader.EPSILON)
    h.add_new_constraint(e((1.0, u), (-1.0, v)), LE, 0.0005)  # below EPSILON
    return e((1.0, u))


def negated_nominal(h: MILPHelper) -> Expression:
    w = h.get_negated_nominal_variable("a", "b")
    h.add_new_constraint(e((1.0, w)), GE, 0.6)
    return e((1.0, w))  # w = 1 - x(a is b), x binary -> w = 1


def negated_nominal_clash(h: MILPHelper) -> Expression:
    w = h.get_negated_nominal_variable("a", "b")
    h.add_new_constraint(e((1.0, w)), GE, 0.6)
    h.add_new_constraint(e((1.0, h.get_nominal_variable("a", "b"))), GE, 0.5)
    return e((1.0, w))  # nominal must be 1, then w = 0 < 0.6


def merged_nominals(h: MILPHelper) -> Expression:
    x_aa, x_bb = h.get_nominal_variable("a"), h.get_nominal_variable("b", "b")
    h.add_new_constraint(e((1.0, x_aa), (1.0, x_bb), constant=-1.0), LE)
    h.add_new_constraint(e((1.0, x_aa)), GE, 0.5)
    h.add_new_constraint(e((1.0, x_bb)), GE, 0.5)
    return e((1.0, x_aa))  # both binaries 1, sum 2 > 1


def edge_below_nominal(h: MILPHelper) -> Expression:
    x_rel, x_bb = h.get_variable(a, b, "r"), h.get_nominal_variable("b")
    h.add_new_constraint(e((1.0, x_bb), (-1.0, x_rel)), GE)
    h.add_new_constraint(e((1.0, x_rel)), GE, 0.4)
    return e((1.0, x_bb))  # binary >= 0.4 -> 1


PROGRAMS: list[tuple[Callable[[MILPHelper], Expression], float | None]] = [
    (lower_bound, 0.3),
    (upper_bound, -0.4),
    (objective_constant, 0.7),
    (variable_degree, 0.7),
    (expression_degree, 0.7),
    (assertion_bound, 0.6),
    (assertion_explicit_bound, 1.0),
    (repeated_terms, 0.3),
    (equality, -0.75),
    (binary_choice, 0.5),
    (infeasible, None),
    (contradiction, None),
    (one_equals_zero, None),
    (one_at_least_zero, 0.0),
    (cancelled_terms, None),
    (cancelled_terms_hold, 0.0),
    (partly_cancelled, 0.4),
    (classical, 1.0),
    (classical_keeps_encoder_values, 0.3),
    (crisp_role_declared_late, 1.0),
    (big_m_leak, 1.0),
    (strict_gap, None),
    (negated_nominal, 1.0),
    (negated_nominal_clash, None),
    (merged_nominals, None),
    (edge_below_nominal, 1.0),
]


@pytest.mark.parametrize(("build", "expected"), PROGRAMS, ids=[p.__name__ for p, _ in PROGRAMS])
def test_small_programs_reach_their_known_optimum(
    h: MILPHelper, build: Callable[[MILPHelper], Expression], expected: float | None
) -> None:
    result = minimum(h, build(h))
    if expected is None:
        assert result is None
    else:
        assert result == pytest.approx(expected, abs=1e-6)


def test_inconsistent_solution_carries_no_number(h: MILPHelper) -> None:
    h.add_contradiction()
    solution = h.optimize(None)
    assert not solution.is_consistent_kb()
    assert str(solution) == "Inconsistent KB"
    with pytest.raises(ReasoningError):
        solution.get_solution()


def test_feasibility_check_and_variable_objective(h: MILPHelper) -> None:
    x = h.get_variable(a, A)
    h.add_new_constraint(e((1.0, x)), GE, 0.4)
    assert h.optimize(None).get_solution() == 0.0
    assert h.optimize(x).get_solution() == pytest.approx(0.4, abs=1e-6)


def test_solving_leaves_the_program_unchanged(h: MILPHelper) -> None:
    x = h.get_variable(a, A)
    h.add_new_constraint(e((1.0, x)), GE, 0.3)
    before = (dict(h.variables), list(h.constraints))
    first = h.optimize(e((1.0, x))).get_showed_variables()
    second = h.optimize(e((1.0, x))).get_showed_variables()
    assert first == pytest.approx(second)
    assert (dict(h.variables), list(h.constraints)) == before
    pickle.dumps(h, protocol=5)  # nothing of the solver stays behind


def test_unbounded_program_raises_with_the_status(h: MILPHelper) -> None:
    u = h.get_variable(Individual("u"))  # a value: unbounded until bounded
    with pytest.raises(RuntimeError, match="[Uu]nbounded"):
        h.optimize(e((1.0, u)))


def test_posted_row_is_a_snapshot(h: MILPHelper) -> None:
    x, y = h.get_variable(a, A), h.get_variable(b, A)
    row = e((1.0, x))
    h.add_new_constraint(row, GE, 0.5)
    row.set_constant(-10.0)
    row.add_term(Term(1.0, y))
    assert minimum(h, e((1.0, x))) == pytest.approx(0.5, abs=1e-6)


def test_assertion_bounded_by_its_own_variable_posts_nothing(h: MILPHelper) -> None:
    x = h.get_variable(a, A)
    h.add_new_constraint(Assertion(a, A, DegreeVariable.get_degree(x)))
    assert h.constraints == []


# --- keys ------------------------------------------------------------------------------------


def test_assertion_shares_the_individual_and_concept_variable(h: MILPHelper) -> None:
    x = h.get_variable(a, A)
    assert (x.get_name(), x.get_type()) == ("a:A", VariableType.SEMI_CONTINUOUS)
    assert h.get_variable(a, "A") is x
    assert h.get_variable(Assertion(a, A, d(0.3))) is x
    assert h.get_variable(Assertion(Individual("a"), AtomicConcept("A"), d(0.9))) is x
    assert h.get_variable(a, AtomicConcept("B")) is not x


def test_relation_shares_the_edge_of_its_three_names(h: MILPHelper) -> None:
    """Rule F5: a stronger re-assertion of an edge lands on the variable already bounded."""
    r1 = Relation("r", a, b, d(0.5))
    r2 = Relation("r", Individual("a"), b, d(0.8))
    x = h.get_variable(r1)
    assert x.get_name() == "(a,b):r"
    assert h.get_variable(r2) is x
    assert h.get_variable(a, b, "r") is x
    assert h.exists_variable(a, b, "r") and not h.exists_variable(b, a, "r")
    assert h.get_variable(Relation("s", a, b, d(0.5))) is not x


# (type made, type asked for, type after): CONTINUOUS -> INTEGER -> BINARY, never back; a degree in
# [0, 1] asked for as an integer can only be 0 or 1
RAISES = [
    (VariableType.SEMI_CONTINUOUS, VariableType.INTEGER, VariableType.BINARY, (0.0, 1.0)),
    (
        VariableType.SEMI_CONTINUOUS,
        VariableType.CONTINUOUS,
        VariableType.SEMI_CONTINUOUS,
        (0.0, 1.0),
    ),
    (
        VariableType.CONTINUOUS,
        VariableType.SEMI_CONTINUOUS,
        VariableType.SEMI_CONTINUOUS,
        (0.0, 1.0),
    ),
    (
        VariableType.INTEGER,
        VariableType.SEMI_CONTINUOUS,
        VariableType.INTEGER,
        (-math.inf, math.inf),
    ),
    (VariableType.BINARY, VariableType.INTEGER, VariableType.BINARY, (0.0, 1.0)),
]


@pytest.mark.parametrize("made, asked, after, bounds", RAISES)
def test_a_typed_request_raises_the_type_by_its_rank(
    h: MILPHelper, made, asked, after, bounds
) -> None:
    var = h.get_new_variable(made)
    assert h.get_variable(var.name, asked) is var
    assert (var.get_type(), (var.lower, var.upper)) == (after, bounds)


def test_typed_and_untyped_keys_share_and_only_raise_the_type(h: MILPHelper) -> None:
    edge = h.get_variable(a, b, "f")
    assert h.get_variable(a, b, "f", VariableType.BINARY) is edge
    assert edge.get_type() is VariableType.BINARY

    i1 = CreatedIndividual("i1", a, "f")
    value = h.get_variable(i1, VariableType.INTEGER)
    assert h.get_variable(i1) is value
    assert (value.get_name(), value.get_type()) == ("i1", VariableType.INTEGER)
    # a later continuous request must not undo what a stronger rule made of it
    h.get_variable(i1, VariableType.BINARY)
    assert h.get_variable(i1, VariableType.CONTINUOUS).get_type() is VariableType.BINARY
    assert h.get_variable("i1") is value and h.has_variable("i1")


def test_restriction_shares_the_variable_of_its_concept(h: MILPHelper) -> None:
    x = h.get_variable(a, Restriction("r", A, d(0.5)))
    assert h.get_variable(a, AllSomeConcept.all("r", A)) is x


def test_crisp_concept_variables_are_binary(h: MILPHelper) -> None:
    h.add_crisp_concept("C")
    assert h.is_crisp_concept("C") and not h.is_crisp_concept("A")
    assert h.get_variable(a, "C").get_type() is VariableType.BINARY
    assert h.get_variable(a, "A").get_type() is VariableType.SEMI_CONTINUOUS


def test_lone_variable_type_gives_a_new_variable(h: MILPHelper) -> None:
    """Rule F2: a shared selector would couple every linear concrete concept."""
    y1, y2 = h.get_variable(VariableType.BINARY), h.get_variable(VariableType.BINARY)
    assert y1 is not y2 and y1.get_name() != y2.get_name()
    assert y1.get_type() is y2.get_type() is VariableType.BINARY


def test_nominal_variable_names_and_types(h: MILPHelper) -> None:
    assert h.get_nominal_variable("a", "b").get_name() == "a:{b}"
    assert h.get_nominal_variable("a").get_name() == "a:{a}"
    assert h.get_nominal_variable("a", "b").get_type() is VariableType.BINARY
    w = h.get_negated_nominal_variable("a", "b")
    assert (w.get_name(), w.get_type()) == ("a:(not {b})", VariableType.SEMI_CONTINUOUS)
    assert h.get_negated_nominal_variable("a", "b") is w
    assert len(h.constraints) == 1  # the tie is posted once


def test_fresh_names_stay_unique_after_counter_resets(h: MILPHelper) -> None:
    """Rule F1: every new or cloned knowledge base resets the shared counter."""
    first = [h.get_new_variable(VariableType.BINARY) for _ in range(3)]
    Variable.VARIABLE_NUMBER = 0
    second = [h.get_new_variable(VariableType.BINARY) for _ in range(3)]
    names = {v.get_name() for v in first + second}
    assert len(names) == 6 and len(h.variables) == 6
    assert all(n.startswith("_y:") for n in names)  # ":" keeps them out of statements

    copy = h.clone()
    Variable.VARIABLE_NUMBER = 0
    more = [copy.get_new_variable(VariableType.SEMI_CONTINUOUS) for _ in range(3)]
    assert not {v.get_name() for v in more} & names


def test_coinciding_texts_of_different_keys_stay_apart(h: MILPHelper) -> None:
    x = h.get_variable(Individual("a:b"), "C")
    y = h.get_variable(a, "b:C")
    assert x is not y and x.get_name() != y.get_name()


# --- assertion numbers (rule F4) -------------------------------------------------------------


def number(h: MILPHelper, ind: Individual, concept: AtomicConcept, degree: float) -> int:
    return h.get_number_for_assertion(Assertion(ind, concept, d(degree)))


@pytest.mark.parametrize(
    "ind, concept",
    [
        ("a", "A"),
        ("é", "Ω"),  # characters counted, not bytes
        ("x" * 60, "C" * 60),  # "60:" + 60 + ":" + 60: 124 bytes, one block
        ("x" * 61, "C" * 63),  # 128 bytes: exactly one full block
        ("x" * 61, "C" * 64),  # 129 bytes: a second block of one byte
        ("ind", "(and A (some r B))" * 40),  # several blocks
    ],
)
def test_assertion_number_is_the_blake2b_digest_of_the_texts(
    h: MILPHelper, ind: str, concept: str
) -> None:
    text = f"{len(ind)}:{ind}:{concept}".encode()
    expected = int.from_bytes(hashlib.blake2b(text, digest_size=8).digest(), "big")
    assert number(h, Individual(ind), AtomicConcept(concept), 0.5) == expected


def test_assertion_numbers_asked_again_among_many_stay_the_digest(h: MILPHelper) -> None:
    pairs = [(f"i{k % 97}", f"C{k}") for k in range(6000)]
    expected = {
        p: int.from_bytes(
            hashlib.blake2b(f"{len(p[0])}:{p[0]}:{p[1]}".encode(), digest_size=8).digest(), "big"
        )
        for p in pairs
    }
    for p in [*pairs, *reversed(pairs), *pairs[::7]]:
        assert number(h, Individual(p[0]), AtomicConcept(p[1]), 1.0) == expected[p], p


def test_assertion_number_depends_on_individual_and_concept_only(h: MILPHelper) -> None:
    n = number(h, a, A, 0.3)
    assert n == number(h, Individual("a"), A, 0.9)
    # b"1:a:A": the individual's length, the individual, the concept
    assert n == int.from_bytes(hashlib.blake2b(b"1:a:A", digest_size=8).digest(), "big")
    assert n != number(h, a, AtomicConcept("B"), 0.3)
    assert n != number(h, b, A, 0.3)
    assert number(h, Individual("a:b"), AtomicConcept("C"), 1.0) != number(
        h, a, AtomicConcept("b:C"), 1.0
    )
    h.get_variable(a, A)
    assert MILPHelper().get_number_for_assertion(Assertion(a, A, d(0.5))) == n
    assert h.clone().get_number_for_assertion(Assertion(a, A, d(0.5))) == n
    assert pickle.loads(pickle.dumps(h)).get_number_for_assertion(Assertion(a, A, d(0.5))) == n


def test_assertion_number_is_the_same_in_other_processes() -> None:
    script = (
        "from quorvant.vellix.milp.milp_helper import MILPHelper\n"
        "from quorvant.vellix.assertion.assertion import Assertion\n"
        "from quorvant.vellix.individual.individual import Individual\n"
        "from quorvant.vellix.concept.atomic_concept import AtomicConcept\n"
        "from quorvant.vellix.degree.degree_numeric import DegreeNumeric\n"
        "print(MILPHelper().get_number_for_assertion("
        "Assertion(Individual('a'), AtomicConcept('A'), DegreeNumeric(0.3))))\n"
    )
    outputs = set()
    for seed in ("1", "2"):
        env = {**os.environ, "PYTHONHASHSEED": seed}
        run = subprocess.run(
            [sys.executable, "-c", script], env=env, capture_output=True, text=True, check=True
        )
        outputs.add(run.stdout)
    expected = int.from_bytes(hashlib.blake2b(b"1:a:A", digest_size=8).digest(), "big")
    assert outputs == {f"{expected}\n"}


# --- string codes (rule F7) ------------------------------------------------------------------


def test_string_code_c_stands_for_value_c_plus_one(h: MILPHelper) -> None:
    # ranks a = 1, b = 2, c = 3 are registered as codes rank - 1, b twice; range 0..4
    for text, code in [("b", 1), ("a", 0), ("b", 1), ("c", 2)]:
        h.add_string_value(text, code)
    assert [h.get_string_value(v) for v in (1.0, 2.0, 3.0)] == ["a", "b", "c"]
    assert h.get_string_value(0.0) is None and h.get_string_value(4.0) is None
    assert h.get_string_value(2.0000000004) == "b"


# --- ordered permutation ---------------------------------------------------------------------


def fixed_degrees(h: MILPHelper, values: list[float]) -> list[Variable]:
    xs = [h.get_variable(Individual(f"m{i}"), A) for i in range(len(values))]
    for x, value in zip(xs, values):
        h.add_new_constraint(e((1.0, x)), EQ, value)
    return xs


@pytest.mark.parametrize(
    ("values", "expected"),
    [([0.2, 0.9, 0.5], [0.9, 0.5, 0.2]), ([0.4, 0.4, 0.1], [0.4, 0.4, 0.1]), ([0.6], [0.6])],
)
def test_ordered_permutation_sorts_down(
    h: MILPHelper, values: list[float], expected: list[float]
) -> None:
    xs = fixed_degrees(h, values)
    ys = h.get_ordered_permutation(xs)
    assert not set(ys) & set(xs)
    assert all(y.get_type() is VariableType.SEMI_CONTINUOUS for y in ys)
    # every y is pinned: its minimum and its maximum are the sorted value
    for y, value in zip(ys, expected):
        assert minimum(h, e((1.0, y))) == pytest.approx(value, abs=1e-6)
        assert minimum(h, e((-1.0, y))) == pytest.approx(-value, abs=1e-6)


def test_ordered_permutation_marks_positions_in_the_callers_z(h: MILPHelper) -> None:
    xs = fixed_degrees(h, [0.2, 0.9, 0.5])
    z = [[h.get_new_variable(VariableType.BINARY) for _ in range(3)] for _ in range(3)]
    h.get_ordered_permutation(xs, z)
    values = h.optimize(None).get_showed_variables()
    # 0.9 (x1) stands first, 0.5 (x2) second, 0.2 (x0) third
    zeros = {(i, j) for i in range(3) for j in range(3) if round(values[z[i][j].name]) == 0}
    assert zeros == {(1, 0), (2, 1), (0, 2)}


# --- renaming after a merge ------------------------------------------------------------------


def test_merge_aliases_missing_keys(h: MILPHelper) -> None:
    x_b = h.get_variable(b, A)
    h.add_new_constraint(e((1.0, x_b)), GE, 0.6)
    h.change_variable_names("b", "a", False)
    assert h.get_variable(a, A) is x_b


def test_merge_ties_existing_keys(h: MILPHelper) -> None:
    x_a, x_b = h.get_variable(a, A), h.get_variable(b, A)
    h.add_new_constraint(e((1.0, x_a)), GE, 0.2)
    h.add_new_constraint(e((1.0, x_b)), GE, 0.6)
    h.change_variable_names("b", "a", True)
    assert minimum(h, e((1.0, h.get_variable(a, A)))) == pytest.approx(0.6, abs=1e-6)


def test_merge_renames_edges_but_not_nominals(h: MILPHelper) -> None:
    c = Individual("c")
    x_cb = h.get_variable(c, b, "r")
    h.add_new_constraint(e((1.0, x_cb)), GE, 0.5)
    x_aa, x_bb = h.get_nominal_variable("a"), h.get_nominal_variable("b")
    h.add_new_constraint(e((1.0, x_aa), (1.0, x_bb), constant=-1.0), LE)
    h.change_variable_names("b", "a", False)
    assert minimum(h, e((1.0, h.get_variable(c, a, "r")))) == pytest.approx(0.5, abs=1e-6)
    assert minimum(h, e((-1.0, h.get_nominal_variable("a")))) == pytest.approx(-1.0, abs=1e-6)
    assert h.get_nominal_variable("b") is x_bb


# --- copying ---------------------------------------------------------------------------------


def test_clone_is_independent_and_leaves_the_counter(h: MILPHelper) -> None:
    x = h.get_variable(a, A)
    h.add_new_constraint(e((1.0, x)), GE, 0.3)
    h.add_crisp_role("s")
    Variable.VARIABLE_NUMBER = 17
    copy = h.clone()
    assert Variable.VARIABLE_NUMBER == 17
    x2 = copy.get_variable(a, A)
    assert x2 is not x and x2.get_name() == x.get_name() and copy.is_crisp_role("s")
    x2.set_binary_variable()
    copy.add_new_constraint(e((1.0, x2)), LE, 0.5)
    assert x.get_type() is VariableType.SEMI_CONTINUOUS and len(h.constraints) == 1
    assert minimum(copy, e((1.0, x2))) is None  # binary, >= 0.3 and <= 0.5
    assert minimum(h, e((1.0, x))) == pytest.approx(0.3, abs=1e-6)


def test_variables_of_another_program_resolve_by_name(h: MILPHelper) -> None:
    """A cloned knowledge base shares assertions whose variables belong to the source, and a
    copy without the ABox keeps queued assertions whose variables its program never saw."""
    source = MILPHelper()
    x_a, x_b = source.get_variable(a, A), source.get_variable(b, A)
    own_a = h.get_variable(a, A)
    h.add_new_constraint(e((1.0, x_a)), GE, 0.4)  # known here by name
    h.add_new_constraint(e((1.0, x_b)), GE, 0.8)  # unknown here until now
    own_b = h.get_variable(b, A)
    assert own_b.get_name() == "b:A" and own_b is not x_b and len(h.variables) == 2
    values = h.optimize(e((1.0, own_a), (1.0, own_b))).get_showed_variables()
    assert values == pytest.approx({"a:A": 0.4, "b:A": 0.8}, abs=1e-6)


# --- storing (rules F6, F8) ------------------------------------------------------------------

ADMITTED = ("quorvant.", "collections", "sortedcontainers", "builtins")


class RestrictedUnpickler(pickle.Unpickler):
    """The store's read rules: these prefixes only, and classes only."""

    def find_class(self, module: str, name: str) -> object:
        if module.startswith(ADMITTED):
            found = super().find_class(module, name)
            if isinstance(found, type):
                return found
        raise pickle.UnpicklingError(f"Refusing to unpickle untrusted class {module}.{name}")


def filled_helper() -> MILPHelper:
    h = MILPHelper()
    x = h.get_variable(a, A)
    h.add_new_constraint(Assertion(a, A, d(0.3)))
    h.get_negated_nominal_variable("a", "b")
    h.get_ordered_permutation([x, h.get_variable(b, A)])
    h.add_crisp_concept("C")
    h.add_string_feature("name")
    h.add_string_value("x", 0)
    h.set_binary_variables()
    h.add_cardinality_list(SigmaCount(h.get_new_variable(VariableType.CONTINUOUS), a, [b], "r", A))
    h.show_vars.add_abstract_role_fillers_to_show("r", "a")
    h.change_variable_names("b", "a", False)
    h.optimize(e((1.0, x)))
    return h


def test_filled_helper_round_trips_through_the_restricted_store() -> None:
    h = filled_helper()
    data = pickle.dumps(h, protocol=5)
    for forbidden in (b"copyreg", b"functools", b"highspy", b"logging", b"numpy"):
        assert forbidden not in data
    loaded = RestrictedUnpickler(io.BytesIO(data)).load()
    assert set(loaded.variables) == set(h.variables)
    assert loaded.get_variable(a, A) is loaded.variables["a:A"]
    assert loaded.show_vars.show_abstract_role_fillers("r", "a")
    assert minimum(loaded, e((1.0, loaded.get_variable(a, A)))) == pytest.approx(1.0, abs=1e-6)


def test_a_program_is_stored_as_plain_containers_and_read_back_from_them() -> None:
    """Stores written before the tables moved into the program store read the same."""
    Variable.VARIABLE_NUMBER = 0
    h = MILPHelper()
    x = h.get_variable(Individual("a"), AtomicConcept("A"))
    h.add_new_constraint(Expression(Term(1.0, x)), GE, 0.4)
    state = h.__getstate__()
    assert list(state)[:6] == [
        "variables",
        "keys",
        "constraints",
        "crisp_concepts",
        "crisp_roles",
        "owners",
    ]
    assert list(state)[-6:] == [
        "unkeyed",
        "nominal_variables",
        "binary_flag",
        "contradiction",
        "max_number",
        "show_vars",
    ]
    assert state["variables"] == {"a:A": x} and state["variables"]["a:A"] is x
    assert state["keys"] == {("deg", "a", "A"): "a:A"}
    assert state["owners"] == {"a:A": ("concept", "A")} and state["unkeyed"] == set()
    [row] = state["constraints"]
    assert (row.constant, row.names, row.coefficients, row.type) == (-0.4, ("a:A",), (1.0,), GE)
    assert state["max_number"] == 0
    assert x.__getstate__() == {
        "name": "a:A",
        "type": VariableType.SEMI_CONTINUOUS,
        "number": 0,
        "datatype_filler": False,
        "lower": 0.0,
        "upper": 1.0,
    }
    back = MILPHelper.__new__(MILPHelper)
    back.__setstate__(state)
    assert back.__getstate__().keys() == state.keys()
    assert back.__getstate__()["constraints"] == state["constraints"]
    # a variable that the rest of a store holds is the loaded program's column, as stored
    loaded, degree = pickle.loads(pickle.dumps((h, DegreeVariable.get_degree(x))))
    assert loaded.get_variable(Individual("a"), AtomicConcept("A")) is degree.get_variable()


def test_loading_raises_the_counter_above_every_number_held() -> None:
    """Rule F6: a read in a fresh process must not hand out numbers already used."""
    h = MILPHelper()
    for _ in range(40):
        h.get_new_variable(VariableType.BINARY)
    assert h.max_number == 39
    data = pickle.dumps(h, protocol=5)
    Variable.VARIABLE_NUMBER = 0
    loaded = pickle.loads(data)
    assert Variable.VARIABLE_NUMBER >= 40
    fresh = loaded.get_new_variable(VariableType.BINARY)
    assert fresh.number >= 40 and list(loaded.variables).count(fresh.get_name()) == 1


# --- bad input -------------------------------------------------------------------------------


WRONG_CALLS: dict[str, Callable[[MILPHelper], object]] = {
    "no key": lambda h: h.get_variable(),
    "number key": lambda h: h.get_variable(1.5),
    "number as concept": lambda h: h.get_variable(a, 3),
    "concept as role": lambda h: h.get_variable(a, b, A),
    "text as constraint": lambda h: h.add_new_constraint("x >= 0"),
    "text as relation": lambda h: h.add_new_constraint(Expression(), ">="),
    "text as right side": lambda h: h.add_new_constraint(Expression(), GE, "0.5"),
    "text as type": lambda h: h.get_new_variable("BINARY"),
    "number as objective": lambda h: h.optimize(0.5),
    "number as nominal": lambda h: h.get_nominal_variable(3),
}


@pytest.mark.parametrize("call", WRONG_CALLS.values(), ids=WRONG_CALLS.keys())
def test_wrong_types_raise_type_errors(h: MILPHelper, call: Callable[[MILPHelper], object]) -> None:
    with pytest.raises(TypeError):
        call(h)


def test_type_error_names_what_was_given(h: MILPHelper) -> None:
    with pytest.raises(TypeError, match=r"\(Individual, int\)"):
        h.get_variable(a, 3)
    with pytest.raises(TypeError, match="right side .*'0.5'"):
        h.add_new_constraint(Expression(Term(1.0, h.get_variable(a, A))), GE, "0.5")


def test_solution_values_by_name() -> None:
    solution = Solution(True, 0.25, {"a:A": 0.25})
    assert solution.get_value("a:A") == 0.25 and str(solution) == "0.25"
    assert pickle.loads(pickle.dumps(solution)).get_showed_variables() == {"a:A": 0.25}


# A solution as a version that named its values at once stored it.
STORED_SOLUTION = (
    b"\x80\x04\x95\x80\x00\x00\x00\x00\x00\x00\x00\x8c\x1dquorvant.vellix.milp.solution"
    b"\x94\x8c\x08Solution\x94\x93\x94)\x81\x94}\x94(\x8c\nconsistent\x94\x88\x8c\x05value"
    b"\x94G?\xe0\x00\x00\x00\x00\x00\x00\x8c\x06values\x94}\x94(\x8c\x03a:A\x94G?\xd0\x00"
    b"\x00\x00\x00\x00\x00\x8c\x03b:B\x94G?\xf0\x00\x00\x00\x00\x00\x00uub."
)


@pytest.mark.parametrize("read_first", [False, True])
def test_values_named_when_read_are_the_pairs_and_store_as_before(read_first) -> None:
    names, values = ["a:A", "b:B", "a:A"], [0.75, 1.0, 0.25]  # a name again: the last pair holds
    solution = Solution.named_when_read(0.5, names, values)
    if read_first:
        assert solution.get_value("a:A") == 0.25
    assert pickle.dumps(solution) == STORED_SOLUTION
    assert solution.get_showed_variables() == {"a:A": 0.25, "b:B": 1.0}
    loaded = pickle.loads(STORED_SOLUTION)
    assert loaded.get_solution() == 0.5 and loaded.values == {"a:A": 0.25, "b:B": 1.0}
    solution.values = {"c:C": 0.0}  # set by a caller: nothing is named over it
    assert solution.get_showed_variables() == {"c:C": 0.0}


def test_values_whose_naming_is_cut_short_are_named_on_the_next_read() -> None:
    class Once(str):
        """A name whose first hash is interrupted."""

        cut = True

        def __hash__(self):
            if Once.cut:
                Once.cut = False
                raise KeyboardInterrupt
            return str.__hash__(self)

    solution = Solution.named_when_read(0.5, ["a:A", Once("b:B")], [0.25, 1.0])
    with pytest.raises(KeyboardInterrupt):
        solution.get_showed_variables()
    assert solution.get_showed_variables() == {"a:A": 0.25, "b:B": 1.0}


def test_an_objective_that_grows_the_program_while_read(h: MILPHelper) -> None:
    x = h.get_variable(a, A)
    h.add_new_constraint(e((1.0, x), constant=-0.3), GE)

    class GrowingTerm(Term):
        """Reading its variable adds a variable to the program."""

        @property
        def variable(self):
            h.get_new_variable(VariableType.SEMI_CONTINUOUS)
            return self._variable

        @variable.setter
        def variable(self, value):
            self._variable = value

    objective = Expression(0.0, GrowingTerm(1.0, x))
    # every array counts the columns of one table: x only
    model = build_model(h, objective)
    assert len(model.cost) == len(model.lower) == len(model.integral) == len(model.names) == 1
    # the least x with x >= 0.3
    assert minimum(h, objective) == pytest.approx(0.3)


@pytest.mark.parametrize(
    "rows, binary, least, greatest, handed",
    [
        # a row of one term, coefficient 1 or -1, on a continuous column is handed as its bound
        ([(1.0, GE, 0.3), (1.0, LE, 0.8)], False, 0.3, 0.8, 0),
        ([(-1.0, GE, -0.6)], False, 0.0, 0.6, 0),
        ([(1.0, EQ, 0.25)], False, 0.25, 0.25, 0),
        # bounds that would cross stay rows, and the solver finds no value
        ([(1.0, GE, 0.7), (1.0, LE, 0.4)], False, None, None, 2),
        # another coefficient, or an integer column, keeps its row
        ([(2.0, GE, 1.0)], False, 0.5, 1.0, 1),
        ([(1.0, GE, 0.5)], True, 1.0, 1.0, 1),
    ],
)
def test_a_row_of_one_term(h: MILPHelper, rows, binary, least, greatest, handed) -> None:
    x = h.get_new_variable(VariableType.BINARY) if binary else h.get_variable(a, A)
    for coefficient, kind, right in rows:
        h.add_new_constraint(e((coefficient, x)), kind, right)
    assert len(build_model(h, e((1.0, x))).row_lower) == handed
    assert minimum(h, e((1.0, x))) == (None if least is None else pytest.approx(least))
    highest = minimum(h, e((-1.0, x)))
    assert (None if highest is None else -highest) == (
        None if greatest is None else pytest.approx(greatest)
    )


INF = float("inf")


@pytest.mark.parametrize(
    "kind, bounds, consistent",
    [
        (VariableType.CONTINUOUS, (0.0, 1.0), True),
        (VariableType.CONTINUOUS, (-INF, 5.0), True),
        (VariableType.CONTINUOUS, (-INF, INF), True),
        (VariableType.INTEGER, (-2.0, 3.0), True),
        (VariableType.INTEGER, (0.5, 2.5), True),
        # no value lies within: the program has none either
        (VariableType.CONTINUOUS, (2.0, 1.0), False),
        (VariableType.INTEGER, (0.5, 0.7), False),
    ],
)
def test_a_column_that_no_row_holds(h: MILPHelper, kind, bounds, consistent) -> None:
    x = h.get_variable(a, A)
    h.add_new_constraint(e((1.0, x)), GE, 0.3)
    z = h.get_new_variable(kind)
    z.lower, z.upper = bounds
    solution = h.optimize(e((1.0, x)))
    assert solution.is_consistent_kb() is consistent
    if consistent:
        value = solution.values[z.name]
        assert solution.get_solution() == pytest.approx(0.3)
        assert bounds[0] <= value <= bounds[1]
        assert kind is VariableType.CONTINUOUS or value == int(value)


@pytest.mark.parametrize("kind", [VariableType.CONTINUOUS, VariableType.INTEGER])
@pytest.mark.parametrize("bound", [INF, -INF])
def test_a_column_that_no_row_holds_and_no_number_fits_is_the_solvers_to_refuse(
    h: MILPHelper, kind, bound
) -> None:
    x = h.get_variable(a, A)
    z = h.get_new_variable(kind)
    z.lower = z.upper = bound
    with pytest.raises(RuntimeError, match="refused"):
        h.optimize(e((1.0, x)))


def test_a_program_whose_columns_no_row_holds_is_its_objectives_constant(h: MILPHelper) -> None:
    z = h.get_new_variable(VariableType.CONTINUOUS)
    y = h.get_new_variable(VariableType.BINARY)
    solution = h.optimize(e((0.0, z), (0.0, y), constant=0.4))
    assert solution.is_consistent_kb() and solution.get_solution() == pytest.approx(0.4)
    assert set(solution.values) == {z.name, y.name}


def market_split(m: MILPHelper) -> list[Variable]:
    """Five equations over forty binaries: a long search for any solver. Its variables."""
    import random

    rnd = random.Random(1)
    xs = [m.get_new_variable(VariableType.BINARY) for _ in range(40)]
    for _ in range(5):
        coefs = [rnd.randint(0, 99) for _ in xs]
        m.add_new_constraint(
            Expression(-(sum(coefs) // 2), *(Term(float(c), x) for c, x in zip(coefs, xs))), EQ
        )
    return xs


def ctrl_c_raises():
    """Python's own Ctrl-C handling for the test's time: a process started in the background by a
    shell that has no job control (make bench under nohup, say) ignores SIGINT from the start,
    and Python then leaves it ignored."""
    import signal

    return signal.signal(signal.SIGINT, signal.default_int_handler)


def test_ctrl_c_stops_a_long_solve_and_the_knowledge_base_stays_usable(kbm) -> None:
    import signal
    import threading

    kb = kbm.KnowledgeBase()
    kb.set_logic(constants.FuzzyLogic.LUKASIEWICZ)
    ind = kb.get_individual("a")
    kb.add_assertion(ind, A, d(0.3))
    kb.solve_kb()
    kb.solve_abox()
    held = len(kb.milp.constraints)
    market_split(kb.milp)
    previous = ctrl_c_raises()
    timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            kb.optimize(None)
    finally:
        timer.cancel()
        signal.signal(signal.SIGINT, previous)
    # without the equations the knowledge base answers as before: a : A >= 0.3
    del kb.milp.constraints[held:]
    x = kb.milp.get_variable(ind, A)
    assert kb.optimize(e((1.0, x))).get_solution() == pytest.approx(0.3)


def test_ctrl_c_given_to_another_thread_stops_a_solve(h) -> None:
    """The system may hand a process's Ctrl-C to any of its threads, the solver's among them:
    Python runs the handler in the main thread all the same, and the solve stops."""
    import signal
    import threading

    xs = market_split(h)

    def ctrl_c_here() -> None:
        signal.pthread_kill(threading.get_ident(), signal.SIGINT)

    previous = ctrl_c_raises()
    timer = threading.Timer(0.2, ctrl_c_here)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            minimum(h, e((1.0, xs[0])))
    finally:
        timer.cancel()
        signal.signal(signal.SIGINT, previous)
    # the helper solves again
    del h.constraints[:]
    assert minimum(h, e((1.0, xs[0]))) == pytest.approx(0.0)


def test_ctrl_c_during_the_first_import_of_the_solver_leaves_it_whole(python) -> None:
    """A Ctrl-C that lands while the first solve imports numpy is raised once numpy is imported
    whole: the process goes on with a numpy that has all of itself."""
    out = python(
        """
        import importlib.abc, signal, sys
        from quorvant.vellix.milp.expression import Expression
        from quorvant.vellix.milp.milp_helper import MILPHelper
        from quorvant.vellix.milp.term import Term
        from quorvant.vellix.util.constants import InequalityType, VariableType

        class CtrlC(importlib.abc.MetaPathFinder):
            def find_spec(self, name, path, target=None):
                if name == "numpy.matrixlib":
                    sys.meta_path.remove(self)
                    signal.raise_signal(signal.SIGINT)
                return None

        assert "numpy" not in sys.modules
        signal.signal(signal.SIGINT, signal.default_int_handler)
        sys.meta_path.insert(0, CtrlC())
        h = MILPHelper()
        x = h.get_new_variable(VariableType.BINARY)
        h.add_new_constraint(Expression(-1.0, Term(1.0, x)), InequalityType.GREATER_THAN)
        try:
            h.optimize(Expression(Term(1.0, x)))
        except KeyboardInterrupt:
            # numpy is whole already: the Ctrl-C is raised after its import, not inside it, where
            # the modules it had made would keep a half-made numpy
            numpy = sys.modules.get("numpy")
            print("interrupted", hasattr(numpy, "matrix"))
        print(h.optimize(Expression(Term(1.0, x))).get_solution())
        """
    )
    assert out.split() == ["interrupted", "True", "1.0"]


@pytest.mark.parametrize("own_handler", [True, False])
def test_ctrl_c_during_a_solve_goes_to_the_installed_handler(h, monkeypatch, own_handler) -> None:
    """Python's own handling stops the solve; a caller's handler that does not raise lets it end."""
    import signal

    from quorvant.vellix.milp import milp_helper

    class Signalled:
        """The solver of one solve, with a Ctrl-C arriving as it starts."""

        def __init__(self, highs) -> None:
            self.highs = highs

        def __getattr__(self, name: str):
            return getattr(self.highs, name)

        def run(self):
            signal.raise_signal(signal.SIGINT)
            return self.highs.run()

    # without presolve the solver reaches its interrupt checks even on a small program
    load = milp_helper.load_model
    monkeypatch.setattr(milp_helper, "load_model", lambda m: Signalled(load(m, presolve=False)))
    # the least 3x + 5y + 4z with 2x + 3y + 3z >= 4 over binaries: 7 (x and y)
    xs = [h.get_new_variable(VariableType.BINARY) for _ in range(3)]
    h.add_new_constraint(e(*zip((2.0, 3.0, 3.0), xs), constant=-4.0), GE)
    objective = e(*zip((3.0, 5.0, 4.0), xs))
    received: list[int] = []

    def own(signum: int, frame) -> None:
        received.append(signum)

    previous = signal.signal(signal.SIGINT, own if own_handler else signal.default_int_handler)
    try:
        if own_handler:
            assert minimum(h, objective) == pytest.approx(7.0)
            assert received == [signal.SIGINT]
        else:
            with pytest.raises(KeyboardInterrupt):
                minimum(h, objective)
    finally:
        signal.signal(signal.SIGINT, previous)


@pytest.mark.parametrize("own_ctrl_c", [False, True])
def test_what_another_signals_handler_raises_during_a_solve_stops_it(h, own_ctrl_c) -> None:
    """The handler runs in the main thread while the solver searches; what it raises comes out of
    the solve, with Python's Ctrl-C handling or a caller's own."""
    import signal
    import threading

    xs = market_split(h)

    def late(signum: int, frame) -> None:
        raise TimeoutError("time is up")

    def quiet(signum: int, frame) -> None:
        pass

    ctrl_c = quiet if own_ctrl_c else signal.default_int_handler
    previous_ctrl_c = signal.signal(signal.SIGINT, ctrl_c)
    previous = signal.signal(signal.SIGUSR1, late)
    timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGUSR1))
    timer.start()
    try:
        with pytest.raises(TimeoutError, match="time is up"):
            minimum(h, e((1.0, xs[0])))
        assert signal.getsignal(signal.SIGUSR1) is late
        assert signal.getsignal(signal.SIGINT) is ctrl_c
    finally:
        timer.cancel()
        signal.signal(signal.SIGUSR1, previous)
        signal.signal(signal.SIGINT, previous_ctrl_c)


def test_a_solve_leaves_the_signal_handlers_alone(h, monkeypatch) -> None:
    """Installing a handler, even to put it back, would reset what the caller set for it (a
    restarting signal)."""
    import signal

    installed = []
    install = signal.signal
    monkeypatch.setattr(signal, "signal", lambda *a: (installed.append(a), install(*a))[1])
    xs = [h.get_new_variable(VariableType.BINARY) for _ in range(2)]
    h.add_new_constraint(e(*zip((1.0, 1.0), xs), constant=-1.0), GE)
    assert minimum(h, e(*zip((1.0, 2.0), xs))) == pytest.approx(1.0)
    assert installed == []


# (status reported, whether a run reports it: by presolve and random seed, the answer, the
# presolve setting of each run); the least 3x + 5y + 4z with 2x + 3y + 3z >= 4 over binaries is 7
SOLVER_FAULTS = [
    # presolve fails on some models that the solver solves without it
    *(
        (error, lambda presolve, seed: presolve, 7.0, [True, False])
        for error in ("kSolveError", "kPresolveError", "kPostsolveError")
    ),
    # infeasible is the answer of the one run (HiGHS 1.16 under these options: no program of
    # the test suite or of the differential check is called infeasible that SCIP solves)
    ("kInfeasible", lambda presolve, seed: presolve, None, [True]),
]


@pytest.mark.parametrize(
    "status, reported, expected, loaded_with",
    SOLVER_FAULTS,
    ids=[
        "solve error",
        "presolve error",
        "postsolve error",
        "infeasible",
    ],
)
def test_a_solve_the_solver_fails_is_solved_again_without_presolve(
    h, monkeypatch, status, reported, expected, loaded_with
) -> None:
    import highspy
    from quorvant.vellix.milp import milp_helper

    class Faulty:
        """A solver that reports `status` where `reported` says, and its own status elsewhere."""

        def __init__(self, highs, presolve: bool) -> None:
            self.highs, self.presolve, self.seed = highs, presolve, 0

        def __getattr__(self, name: str):
            return getattr(self.highs, name)

        def setOptionValue(self, option, value):  # noqa: N802
            if option == "random_seed":
                self.seed = value
            return self.highs.setOptionValue(option, value)

        def getModelStatus(self):  # noqa: N802
            if reported(self.presolve, self.seed):
                return getattr(highspy.HighsModelStatus, status)
            return self.highs.getModelStatus()

    loaded: list[bool] = []
    load = milp_helper.load_model

    def faulty(model, objective=True, presolve=True):
        loaded.append(presolve)
        return Faulty(load(model, objective, presolve), presolve)

    monkeypatch.setattr(milp_helper, "load_model", faulty)
    xs = [h.get_new_variable(VariableType.BINARY) for _ in range(3)]
    h.add_new_constraint(e(*zip((2.0, 3.0, 3.0), xs), constant=-4.0), GE)
    assert minimum(h, e(*zip((3.0, 5.0, 4.0), xs))) == pytest.approx(expected)
    assert loaded == loaded_with
