"""Lukasiewicz semantics: the t-norm and t-conorm encoders and the tableau rules built on them.

Expected degrees follow from the semantics: a (x) b = max(0, a + b - 1), a (+) b = min(1, a + b).
"""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.concrete.crisp_concrete_concept import CrispConcreteConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.milp_helper import MILPHelper
from quorvant.vellix.milp.term import Term
from quorvant.vellix.relation import Relation
from quorvant.vellix.restriction.has_value_restriction import HasValueRestriction
from quorvant.vellix.restriction.restriction import Restriction
from quorvant.vellix.util.constants import InequalityType, KnowledgeBaseRules

GE, LE, EQ = InequalityType.GREATER_THAN, InequalityType.LESS_THAN, InequalityType.EQUAL
A, B = AtomicConcept("A"), AtomicConcept("B")
TOL = 1e-6


def d(x: float) -> DegreeNumeric:
    return DegreeNumeric.get_degree(x)


def at_least(milp, var, value):
    milp.add_new_constraint(Expression(Term(1.0, var)), GE, value)


def at_most(milp, var, value):
    milp.add_new_constraint(Expression(Term(1.0, var)), LE, value)


def exactly(milp, var, value):
    milp.add_new_constraint(Expression(Term(1.0, var)), EQ, value)


def minimum(milp, var):
    """min var over the program, None when it has no solution."""
    solution = milp.optimize(Expression(Term(1.0, var)))
    return solution.get_solution() if solution.is_consistent_kb() else None


def maximum(milp, var):
    solution = milp.optimize(Expression(Term(-1.0, var)))
    return -solution.get_solution() if solution.is_consistent_kb() else None


@pytest.fixture
def L(kbm):
    return kbm.LukasiewiczSolver


# --- the t-norm on numbers ------------------------------------------------------------------


@pytest.mark.parametrize(
    "n1, n2, expected, kind",
    [
        (0.75, 0.5, 0.25, float),
        (0.25, 0.5, 0, int),  # below zero: the integer 0
        (0.5, 0.5, 0.0, float),  # exactly zero: the sum itself
        (1, 1, 1, int),  # the interpreter's own arithmetic
        (1.0, 0.3, 0.3, float),
    ],
)
def test_and_on_numbers(L, n1, n2, expected, kind):
    result = L.and_(n1, n2)
    assert type(result) is kind and result == pytest.approx(expected)


# --- encoders whose result variable is fixed by the operands ----------------------------------


def operands(milp, values):
    xs = [milp.get_variable(Individual(f"x{i}"), A) for i in range(len(values))]
    for x, value in zip(xs, values):
        exactly(milp, x, value)
    return xs


def lukasiewicz_and(L, milp, z, values):
    L.and_equation(operands(milp, values), z, milp)


def lukasiewicz_and_number(L, milp, z, values):
    (x1,) = operands(milp, values[:1])
    L.and_equation(z, x1, values[1], milp)


def lukasiewicz_and_variables(L, milp, z, values):
    x1, x2 = operands(milp, values)
    L.and_equation(z, x1, x2, milp)


def lukasiewicz_or(L, milp, z, values):
    L.or_equation(operands(milp, values), z, milp)


@pytest.mark.parametrize(
    "encode, values, expected",
    [
        (lukasiewicz_and, [0.7, 0.6, 0.9], 0.2),  # 2.2 - 2
        (lukasiewicz_and, [0.9] * 5, 0.5),  # 4.5 - 4
        (lukasiewicz_and, [0.3, 0.4], 0.0),  # 0.7 - 1 < 0
        (lukasiewicz_and, [0.5, 0.5], 0.0),  # exactly 0
        (lukasiewicz_and, [0.8], 0.8),  # one operand: itself
        (lukasiewicz_and, [], 1.0),  # empty conjunction: true
        (lukasiewicz_and_number, [0.75, 0.5], 0.25),
        (lukasiewicz_and_number, [0.6, 1.0], 0.6),  # 1 is the unit
        (lukasiewicz_and_number, [0.6, 1], 0.6),  # an int folds in as well
        (lukasiewicz_and_number, [0.6, 0.0], 0.0),  # 0 absorbs
        (lukasiewicz_and_number, [0.3, 0.4], 0.0),
        (lukasiewicz_and_variables, [0.75, 0.5], 0.25),
        (lukasiewicz_and_variables, [0.2, 0.3], 0.0),
        (lukasiewicz_and_variables, [1.0, 1.0], 1.0),
        (lukasiewicz_or, [0.3, 0.4], 0.7),
        (lukasiewicz_or, [0.7, 0.6], 1.0),  # 1.3 capped
        (lukasiewicz_or, [0.2, 0.3, 0.1], 0.6),
        (lukasiewicz_or, [0.9, 0.9, 0.9], 1.0),
        (lukasiewicz_or, [0.5], 0.5),  # one operand: itself
        (lukasiewicz_or, [], 0.0),  # empty disjunction: false
    ],
)
def test_encoders_fix_the_result(L, encode, values, expected):
    milp = MILPHelper()
    z = milp.get_variable(Individual("z"), A)
    encode(L, milp, z, values)
    assert minimum(milp, z) == pytest.approx(expected, abs=TOL)
    assert maximum(milp, z) == pytest.approx(expected, abs=TOL)


@pytest.mark.parametrize("encode", [lukasiewicz_and, lukasiewicz_or])
def test_list_encoders_leave_no_room_for_another_result(L, encode):
    # z pinned away from the value the operands fix: no solution
    milp = MILPHelper()
    z = milp.get_variable(Individual("z"), A)
    encode(L, milp, z, [0.7, 0.6])  # and: 0.3, or: 1.0
    exactly(milp, z, 0.5)
    assert minimum(milp, z) is None


# --- one-sided encoders ---------------------------------------------------------------------


@pytest.mark.parametrize(
    "x1, x2, t_norm",
    [(0.7, 0.6, 0.3), (0.2, 0.3, 0.0), (1.0, 0.45, 0.45)],
)
def test_and_leq_bounds_from_above_only(L, x1, x2, t_norm):
    milp = MILPHelper()
    z = milp.get_variable(Individual("z"), A)
    v1, v2 = operands(milp, [x1, x2])
    L.and_leq_equation(z, v1, v2, milp)
    assert maximum(milp, z) == pytest.approx(t_norm, abs=TOL)
    assert minimum(milp, z) == pytest.approx(0.0, abs=TOL)


@pytest.mark.parametrize("number_form", [False, True])
@pytest.mark.parametrize(
    "x1, x2, t_norm",
    [(0.7, 0.6, 0.3), (0.2, 0.3, 0.0), (0.6, 1.0, 0.6)],
)
def test_and_geq_bounds_from_below_only(L, number_form, x1, x2, t_norm):
    milp = MILPHelper()
    z = milp.get_variable(Individual("z"), A)
    if number_form:
        (v1,) = operands(milp, [x1])
        L.and_geq_equation(z, v1, x2, milp)
    else:
        v1, v2 = operands(milp, [x1, x2])
        L.and_geq_equation(z, v1, v2, milp)
    assert minimum(milp, z) == pytest.approx(t_norm, abs=TOL)
    assert maximum(milp, z) == pytest.approx(1.0, abs=TOL)


def test_encoders_create_one_binary_and_geq_none(L):
    milp = MILPHelper()
    z, x1, x2 = operands(milp, [0.5, 0.5, 0.5])
    calls = [
        lambda: L.and_equation([x1, x2], z, milp),
        lambda: L.and_equation(z, x1, 0.5, milp),
        lambda: L.and_equation(z, x1, x2, milp),
        lambda: L.and_leq_equation(z, x1, x2, milp),
        lambda: L.or_equation([x1], z, milp),
        lambda: L.and_geq_equation(z, x1, x2, milp),
        lambda: L.and_geq_equation(z, x1, 0.5, milp),
    ]
    created = []
    for call in calls:
        before = len(milp.variables)
        call()
        created.append(len(milp.variables) - before)
    assert created == [1, 1, 1, 1, 1, 0, 0]


def test_private_forms_pass_bad_operands_to_the_program(L):
    # no checks of their own: the program's own error comes through, nothing posted before it
    milp = MILPHelper()
    (z,) = operands(milp, [0.5])
    posted = len(milp.constraints)
    with pytest.raises(TypeError):
        L._LukasiewiczSolver__and_equation_2(z, z, "0.5", milp)
    with pytest.raises(TypeError):
        L._LukasiewiczSolver__and_geq_equation_1(z, z, 0.5, milp)
    assert len(milp.constraints) == posted


# --- the tableau rules ----------------------------------------------------------------------


@pytest.fixture
def handler_relations(kbm, monkeypatch):
    """IndividualHandler.add_relation replaced by a recorder that stores the edge."""
    added = []

    def add_relation(ind, role_name, b, degree, kb):
        rel = Relation(role_name, ind, b, degree)
        ind.role_relations.setdefault(role_name, []).append(rel)
        added.append(rel)
        return rel

    monkeypatch.setattr(kbm.IndividualHandler, "add_relation", staticmethod(add_relation))
    return added


@pytest.fixture
def kb(kbm, handler_relations):
    """A knowledge base whose creation, role-box and propagation record are stood in for."""

    class Recording(kbm.KnowledgeBase):
        def __init__(self):
            super().__init__()
            self.created = []
            self.inclusions = []
            self.inclusion_degrees = {}
            self.trans_records = []

        def get_new_individual(self, parent, f_name):
            ind = CreatedIndividual(f"i{len(self.created) + 1}", parent, f_name)
            self.created.append(ind)
            return ind

        def get_new_concrete_individual(self, parent, f_name):
            ind = self.get_new_individual(parent, f_name)
            ind.set_concrete_individual()
            return ind

        def solve_role_inclusion_axioms(self, ind, r):
            self.inclusions.append((ind, r))

        def get_inclusion_degree(self, subsumed, subsumer):
            return self.inclusion_degrees.get((subsumed, subsumer), 0.0)

        def check_trans_role_applied(self, rel, restrict):
            key = f"{rel} {restrict.get_name_without_degree()}"
            applied = key in self.trans_records
            if not applied:
                self.trans_records.append(key)
            return applied

    return Recording()


def counters(kb):
    return kb.old_01_variables, kb.old_binary_variables


def queued(kb):
    return [(str(a.get_individual()), str(a.get_concept())) for a in kb.assertions]


@pytest.mark.parametrize("width", [2, 5])
def test_solve_and_splits_the_conjunction(kb, L, width):
    a = kb.get_individual("a")
    parts = [AtomicConcept(f"C{i}") for i in range(width)]
    ass = Assertion(a, OperatorConcept.lukasiewicz_and(*parts), d(0.8))
    rules = dict(kb.rules_applied)
    L.solve_and(ass, kb)
    assert counters(kb) == (2 * width - 1, width - 1)  # (3, 1) and (9, 4)
    assert kb.rules_applied == rules
    assert queued(kb) == [("a", f"C{i}") for i in range(width)]
    # x(a:C0 (x) ... ) >= 0.8 with the others at most 0.95: C0 >= 0.8 + (w-1) - 0.95 (w-1)
    milp = kb.milp
    at_least(milp, milp.get_variable(ass), 0.8)
    for c in parts[1:]:
        at_most(milp, milp.get_variable(a, c), 0.95)
    expected = 0.8 + (width - 1) * 0.05
    assert minimum(milp, milp.get_variable(a, parts[0])) == pytest.approx(expected, abs=TOL)


def test_solve_or_splits_the_disjunction(kb, L):
    a = kb.get_individual("a")
    ass = Assertion(a, OperatorConcept.lukasiewicz_or(A, B), d(0.8))
    L.solve_or(ass, kb)
    assert counters(kb) == (0, 0)
    assert queued(kb) == [("a", "A"), ("a", "B")]
    # A (+) B >= 0.8 with B at most 0.3: A >= 0.5
    milp = kb.milp
    at_least(milp, milp.get_variable(ass), 0.8)
    at_most(milp, milp.get_variable(a, B), 0.3)
    assert minimum(milp, milp.get_variable(a, A)) == pytest.approx(0.5, abs=TOL)


@pytest.mark.parametrize("rule", ["solve_and", "solve_or"])
def test_operator_rules_refuse_a_concept_without_operands(kb, L, rule):
    ass = Assertion(kb.get_individual("a"), A, d(0.8))
    with pytest.raises(AssertionError):
        getattr(L, rule)(ass, kb)
    assert kb.milp.variables == {} and kb.assertions == [] and counters(kb) == (0, 0)


def test_solve_some_creates_a_filler_and_bounds_the_existential(kb, L, handler_relations):
    a = kb.get_individual("a")
    ass = Assertion(a, AllSomeConcept.some("R", A), d(0.6))
    L.solve_some(ass, kb)
    L.solve_some(ass, kb)  # a new filler on every call for a plain role
    assert [(str(i), str(i.parent), i.role_name) for i in kb.created] == [
        ("i1", "a", "R"),
        ("i2", "a", "R"),
    ]
    assert queued(kb) == [("i1", "A"), ("i2", "A")]
    assert kb.rules_applied[KnowledgeBaseRules.RULE_LUKASIEWICZ_SOME] == 2
    assert counters(kb) == (4, 2)
    first = handler_relations[0]
    assert (str(first), kb.inclusions[0]) == ("(a, i1): R", (a, first))
    # (some R A)(a) >= 0.6 <= A(i1) (x) R(a, i1); with R(a, i1) <= 0.8: A(i1) >= 0.8
    milp = kb.milp
    at_least(milp, milp.get_variable(ass), 0.6)
    at_most(milp, milp.get_variable(first), 0.8)
    assert minimum(milp, milp.get_variable(kb.created[0], A)) == pytest.approx(0.8, abs=TOL)


def test_solve_some_reuses_the_filler_of_a_functional_role(kb, L, handler_relations):
    a, old = kb.get_individual("a"), kb.get_individual("o")
    a.role_relations["F"] = [Relation("F", a, old, d(1.0))]
    kb.functional_roles.add("F")
    L.solve_some(Assertion(a, AllSomeConcept.some("F", A), d(0.6)), kb)
    assert kb.created == []
    assert queued(kb) == [("o", "A")]
    assert [str(r) for r in handler_relations] == ["(a, o): F"]
    assert counters(kb) == (2, 1)


def test_solve_some_with_a_concrete_filler(kb, L):
    a = kb.get_individual("a")
    price = CrispConcreteConcept("cheap", 0, 100, 0, 10)
    L.solve_some(Assertion(a, AllSomeConcept.some("price", price), d(1.0)), kb)
    (filler,) = kb.created
    assert filler.is_concrete() and queued(kb) == [("i1", "cheap")]


def test_solve_some_adds_inverse_edges_of_the_same_degree(kb, L, handler_relations):
    a = kb.get_individual("a")
    kb.inverse_roles["R"] = {"Rinv"}
    L.solve_some(Assertion(a, AllSomeConcept.some("R", A), d(0.6)), kb)
    forward, inverse = handler_relations
    assert str(inverse) == "(i1, a): Rinv"
    # the inverse edge first: the forward edge's inclusions may merge i1 away
    assert [(str(i), str(r)) for i, r in kb.inclusions] == [
        ("i1", "(i1, a): Rinv"),
        ("a", "(a, i1): R"),
    ]
    milp = kb.milp
    at_most(milp, milp.get_variable(inverse), 0.4)
    assert maximum(milp, milp.get_variable(forward)) == pytest.approx(0.4, abs=TOL)


def edge(kb, a, role, b, degree):
    """A stored edge of a, with its degree as a lower bound of its variable."""
    rel = Relation(role, a, b, d(degree))
    a.role_relations.setdefault(role, []).append(rel)
    at_least(kb.milp, kb.milp.get_variable(rel), degree)
    return rel


def restriction(kb, a, restrict, degree):
    at_least(kb.milp, kb.milp.get_variable(a, restrict), degree)
    return restrict


def test_solve_all_bounds_the_filler(kb, L):
    a, b = kb.get_individual("a"), kb.get_individual("b")
    rel = edge(kb, a, "R", b, 0.7)
    L.solve_all(rel, restriction(kb, a, Restriction("R", A, d(0.6)), 0.6), kb)
    assert queued(kb) == [("b", "A")]
    assert kb.rules_applied[KnowledgeBaseRules.RULE_LUKASIEWICZ_ALL] == 1
    assert counters(kb) == (0, 0)  # both degrees numeric
    # A(b) >= R(a, b) (x) (all R A)(a) = 0.7 + 0.6 - 1
    assert minimum(kb.milp, kb.milp.get_variable(b, A)) == pytest.approx(0.3, abs=TOL)


@pytest.mark.parametrize(
    "edge_variable, restriction_variable, counted",
    [(False, False, 0), (True, False, 1), (False, True, 1), (True, True, 1)],
)
def test_solve_all_counts_a_variable_degree_once(
    kb, L, edge_variable, restriction_variable, counted
):
    a, b = kb.get_individual("a"), kb.get_individual("b")

    def degree(variable, value):
        return (
            DegreeVariable.get_degree(kb.milp.get_variable(a, variable)) if variable else d(value)
        )

    rel = Relation("R", a, b, degree(edge_variable and B, 0.7))
    L.solve_all(rel, Restriction("R", A, degree(restriction_variable and A, 0.6)), kb)
    assert counters(kb) == (counted, 0)


def test_solve_all_negated_has_value_excludes_the_individual(kb, L):
    a, b = kb.get_individual("a"), kb.get_individual("b")
    rel = edge(kb, a, "R", b, 0.7)
    restrict = HasValueRestriction("R", "o", d(0.6))
    L.solve_all(rel, restriction(kb, a, restrict, 0.6), kb)
    assert kb.assertions == []
    assert kb.rules_applied[KnowledgeBaseRules.RULE_NOT_HAS_VALUE] == 1
    assert kb.rules_applied[KnowledgeBaseRules.RULE_LUKASIEWICZ_ALL] == 0
    # (not b = o) >= 0.7 + 0.6 - 1 > 0, so b cannot be o
    milp = kb.milp
    assert minimum(milp, milp.get_negated_nominal_variable("b", "o")) is not None
    exactly(milp, milp.get_nominal_variable("b", "o"), 1.0)
    assert minimum(milp, milp.get_negated_nominal_variable("b", "o")) is None


def test_solve_all_over_a_transitive_role_propagates_once(kb, L):
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.transitive_roles.add("R")
    kb.roles_with_trans_children["R"] = ["R"]
    rel = edge(kb, a, "R", b, 0.7)
    restrict = restriction(kb, a, Restriction("R", A, d(0.6)), 0.6)
    L.solve_all(rel, restrict, kb)
    assert queued(kb) == [("b", "A"), ("b", "(all R A)")]
    # (all R A)(b) >= (all R A)(a) (x) R(a, b) = 0.3
    for_all_b = kb.milp.get_variable(b, AllSomeConcept.all("R", A))
    assert minimum(kb.milp, for_all_b) == pytest.approx(0.3, abs=TOL)
    L.solve_all(rel, restrict, kb)  # the pair again: the filler's bound, nothing propagated
    assert queued(kb)[2:] == [("b", "A")]


def test_solve_all_propagates_to_transitive_sub_roles_through_their_edges(kb, L):
    # S1 below R with degree 1.0, S2 with 0.5, both transitive, R not
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.roles_with_trans_children["R"] = ["S1", "S2"]
    kb.inclusion_degrees = {("S1", "R"): 1.0, ("S2", "R"): 0.5}
    edge(kb, a, "S1", b, 0.8)
    edge(kb, a, "S2", b, 0.95)
    rel = edge(kb, a, "R", b, 0.7)
    L.solve_all(rel, restriction(kb, a, Restriction("R", A, d(0.9)), 0.9), kb)
    assert queued(kb) == [("b", "A"), ("b", "(all S1 A)"), ("b", "(all S2 A)")]
    assert counters(kb) == (1, 0)  # S2 only
    milp = kb.milp
    # (all S1 A)(b) >= (all R A)(a) (x) 1.0 (x) S1(a, b) = 0.9 + 0.8 - 1: the S1 edge, not R's
    s1 = milp.get_variable(b, AllSomeConcept.all("S1", A))
    assert minimum(milp, s1) == pytest.approx(0.7, abs=TOL)
    # (all S2 A)(b) >= 0.9 (x) 0.5 (x) S2(a, b) = 0.9 + 0.5 + 0.95 - 2
    s2 = milp.get_variable(b, AllSomeConcept.all("S2", A))
    assert minimum(milp, s2) == pytest.approx(0.35, abs=TOL)


def test_sub_role_propagation_needs_a_sub_role_edge(kb, L):
    # a: all R A, (a, b): R only. A later S edge to b is copied under R with the same text, so
    # the plain R edge must not use up the record of the pair.
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.roles_with_trans_children["R"] = ["S"]
    kb.inclusion_degrees = {("S", "R"): 1.0}
    restrict = restriction(kb, a, Restriction("R", A, d(0.9)), 0.9)
    L.solve_all(edge(kb, a, "R", b, 0.7), restrict, kb)
    assert queued(kb) == [("b", "A")]
    assert kb.trans_records == [] and counters(kb) == (0, 0)
    edge(kb, a, "S", b, 0.8)
    L.solve_all(edge(kb, a, "R", b, 0.8), restrict, kb)
    assert queued(kb)[1:] == [("b", "A"), ("b", "(all S A)")]
    s = kb.milp.get_variable(b, AllSomeConcept.all("S", A))
    assert minimum(kb.milp, s) == pytest.approx(0.7, abs=TOL)  # 0.9 + 0.8 - 1


def test_sub_role_edge_to_another_individual_does_not_count(kb, L):
    a, b, c = (kb.get_individual(n) for n in "abc")
    kb.roles_with_trans_children["R"] = ["S"]
    kb.inclusion_degrees = {("S", "R"): 1.0}
    edge(kb, a, "S", c, 1.0)
    L.solve_all(edge(kb, a, "R", b, 0.7), Restriction("R", A, d(0.9)), kb)
    assert queued(kb) == [("b", "A")]
