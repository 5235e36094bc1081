"""Minimum/maximum solver: the encoders, checked by solving small programs whose optima follow
from the semantics, and the tableau rules on a knowledge base whose neighbours are recorded."""

import math

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.milp_helper import MILPHelper
from quorvant.vellix.milp.term import Term
from quorvant.vellix.relation import Relation
from quorvant.vellix.restriction.has_value_restriction import HasValueRestriction
from quorvant.vellix.restriction.restriction import Restriction
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import (
    FuzzyLogic,
    InequalityType,
    KnowledgeBaseRules,
    VariableType,
)

EQ, GE = InequalityType.EQUAL, InequalityType.GREATER_THAN
A, B, C = AtomicConcept("A"), AtomicConcept("B"), AtomicConcept("C")


def d(value):
    return DegreeNumeric.get_degree(value)


def fix(h, v, value, relation=EQ):
    h.add_new_constraint(Expression(Term(1.0, v)), relation, value)


def degree(h, value=None):
    """A new [0, 1] variable, fixed to `value` when one is given."""
    v = h.get_new_variable(VariableType.SEMI_CONTINUOUS)
    if value is not None:
        fix(h, v, value)
    return v


def extent(h, v):
    """(smallest, largest) value of v over the program, to the solver's precision; None when the
    program has no solution."""
    low = h.optimize(Expression(Term(1.0, v)))
    if not low.is_consistent_kb():
        return None
    high = h.optimize(Expression(Term(-1.0, v)))
    return round(low.get_solution(), 6), round(-high.get_solution(), 6)


@pytest.fixture
def Z(kbm):
    return kbm.ZadehSolver


@pytest.fixture
def h():
    return MILPHelper()


# ---- n-ary minimum and maximum ---------------------------------------------------------------
# Each list puts its extremes at positions whose selector codes matter: code 3 of three members
# and codes 5-7 of five name no member and must be excluded, otherwise the minimum could fall
# to 0 (no row binds it from below) or the maximum rise to 1.
MEMBERS = [
    [0.4],  # no selector at all
    [0.7, 0.2],
    [0.5, 0.3, 0.9],  # min at code 1, max at code 2
    [0.6, 0.8, 0.1, 0.9],  # max at code 3
    [0.6, 0.9, 0.7, 0.8, 0.2],  # min at code 4 (binary 100)
    [0.5, 0.6, 0.7, 0.8, 0.85, 0.95, 0.1, 0.9],  # min at 6 (110), max at 5 (101)
    [0.3, 0.8, 0.3, 0.8],  # two members share each extreme
]


@pytest.mark.parametrize("values", MEMBERS, ids=lambda v: f"{len(v)} members")
@pytest.mark.parametrize("name, extreme", [("and_equation", min), ("or_equation", max)])
def test_list_form_is_the_extreme_of_the_members(Z, h, values, name, extreme):
    xs = [degree(h, v) for v in values]
    z = degree(h)
    before = len(h.variables)
    getattr(Z, name)(xs, z, h)
    assert extent(h, z) == (extreme(values), extreme(values))
    # the member is named by a binary code: ceil(log2 N) selectors, not one per member
    assert len(h.variables) - before == (len(values) - 1).bit_length()


@pytest.mark.parametrize(
    "name, scale, neutral",
    [("and_equation", None, 1.0), ("and_equation", 2.0, 0.5), ("or_equation", None, 0.0)],
)
def test_list_form_of_no_member_is_the_neutral_degree(Z, h, name, scale, neutral):
    # an empty conjunction, or a weighted minimum or maximum of no member, reaches these: the
    # minimum of nothing is 1 (so 2 z = 1 for the term 2 z) and the maximum 0, as under
    # Lukasiewicz, never a program without a solution
    z = degree(h)
    getattr(Z, name)([], z if scale is None else Term(scale, z), h)
    assert extent(h, z) == (neutral, neutral)


@pytest.mark.parametrize("logic", ["ZADEH", "CLASSICAL"])
@pytest.mark.parametrize(
    "connective, degree_of_a",
    [(OperatorConcept.and_, 1.0), (OperatorConcept.goedel_and, 1.0), (OperatorConcept.or_, 0.0)],
)
def test_connective_without_operands(kbm, queries, logic, connective, degree_of_a):
    # top and bottom: the knowledge base keeps its model
    kb = kbm.KnowledgeBase()
    kb.set_logic(getattr(FuzzyLogic, logic))
    kb.add_assertion(kb.get_individual("a"), A, d(0.3))
    assert queries.least_degree(kb, "a", connective()) == pytest.approx(degree_of_a, abs=1e-6)
    assert queries.greatest_degree(kb, "a", connective()) == pytest.approx(degree_of_a, abs=1e-6)


def test_list_forms_with_a_repeated_variable_and_a_term(Z, h):
    x, y = degree(h, 0.4), degree(h, 0.6)
    low, high, half = degree(h), degree(h), degree(h)
    Z.and_equation([x, x, y], low, h)
    Z.or_equation([y, x, y], high, h)
    Z.and_equation([y, x], Term(2.0, half), h)  # 2 * half = min(0.6, 0.4)
    assert extent(h, low) == (0.4, 0.4)
    assert extent(h, high) == (0.6, 0.6)
    assert extent(h, half) == (0.2, 0.2)


# ---- two operands: z = f(x1, x2) exactly ------------------------------------------------------
TWO_OPERANDS = [
    # function, x1, x2, x2 a number?, value
    ("and_equation", 0.3, 0.8, False, 0.3),
    ("and_equation", 0.8, 0.3, False, 0.3),
    ("and_equation", 0.5, 0.5, False, 0.5),  # either selector value works
    ("and_equation", 0.8, 0.3, True, 0.3),
    ("and_equation", 0.3, 1.0, True, 0.3),  # the fourth row's constant is 0.0
    ("and_equation", 0.6, 0, True, 0.0),  # an int is a number too
    ("and_negated_equation", 0.2, 0.5, True, 0.5),  # min(1 - 0.2, 0.5)
    ("and_negated_equation", 0.7, 0.5, True, 0.3),  # min(1 - 0.7, 0.5)
    ("and_negated_equation", 0.4, 1.0, True, 0.6),  # min(1 - 0.4, 1)
    ("or_equation", 0.3, 0.8, True, 0.8),
    ("or_equation", 0.8, 0.3, True, 0.8),
    ("or_equation", 0.5, 0.5, True, 0.5),
    ("or_negated_equation", 0.2, 0.5, True, 0.8),  # max(1 - 0.2, 0.5)
    ("or_negated_equation", 0.9, 0.5, True, 0.5),  # max(1 - 0.9, 0.5)
]


@pytest.mark.parametrize("name, v1, v2, number, value", TWO_OPERANDS)
def test_two_operand_forms(Z, h, name, v1, v2, number, value):
    z = degree(h)
    x2 = v2 if number else degree(h, v2)
    getattr(Z, name)(z, degree(h, v1), x2, h)
    assert extent(h, z) == (value, value)


# ---- one-sided bounds: the range that is left to z ---------------------------------------------
BOUNDS = [
    ("and_leq_equation", 0.7, 0.4, False, (0.0, 0.4)),  # z <= min
    ("and_geq_equation", 0.7, 0.4, False, (0.4, 1.0)),  # z >= min
    ("and_geq_equation", 0.3, 0.9, True, (0.3, 1.0)),
    ("kleene_dienes_implies_equation", 0.8, 0.3, False, (0.0, 0.3)),  # max(0.2, 0.3)
    ("kleene_dienes_implies_equation", 0.3, 0.8, False, (0.0, 0.8)),  # max(0.7, 0.8)
    ("kleene_dienes_implies_equation", 0.6, 0.2, False, (0.0, 0.4)),  # max(0.4, 0.2)
    ("kleene_dienes_implies_equation", 0.0, 0.0, False, (0.0, 1.0)),
    ("kleene_dienes_implies_equation", 1.0, 0.0, False, (0.0, 0.0)),
    ("zadeh_implies_leq_equation", 0.8, 0.3, False, (0.0, 0.5)),  # 1 - 0.8 + 0.3
    ("zadeh_implies_leq_equation", 0.3, 0.8, False, (0.0, 1.0)),
]


@pytest.mark.parametrize("name, v1, v2, number, bounds", BOUNDS)
def test_one_sided_bounds(Z, h, name, v1, v2, number, bounds):
    z = degree(h)
    x2 = v2 if number else degree(h, v2)
    getattr(Z, name)(z, degree(h, v1), x2, h)
    assert extent(h, z) == bounds


@pytest.mark.parametrize("v1, bounds", [(0.4, (0.0, 0.0)), (0.0, (0.0, 1.0))])
def test_pair_form_keeps_one_of_two_at_zero(Z, h, v1, bounds):
    x1, x2 = degree(h, v1), degree(h)
    Z.and_equation(x1, x2, h)
    assert extent(h, x2) == bounds
    fix(h, x2, 0.1)
    assert (extent(h, x1) is None) == (v1 > 0)


def test_and_of_numbers(Z):
    assert Z.and_(0.8, 0.3) == 0.3 and Z.and_(n1=0.3, n2=0.8) == 0.3
    assert type(Z.and_(1, 1.0)) is int  # equal values: the first
    assert math.isnan(Z.and_(math.nan, 0.2)) and Z.and_(0.2, math.nan) == 0.2


# ---- implications and negation with the EPSILON margin -----------------------------------------
def eps(k):
    return k * ConfigReader.EPSILON


# x1 = x2 + EPSILON/2 is neither ordered nor far enough apart: no solution
IMPLICATIONS = [
    # function, x1, x2, value of z (None: no solution)
    ("goedel_implies_equation", 0.8, 0.3, 0.3),
    ("goedel_implies_equation", 0.3, 0.8, 1.0),
    ("goedel_implies_equation", 0.5, 0.5, 1.0),
    ("goedel_implies_equation", lambda: 0.3 + eps(0.5), 0.3, None),
    ("goedel_implies_equation", lambda: 0.3 + eps(2), 0.3, 0.3),
    ("zadeh_implies_equation", 0.8, 0.3, 0.0),
    ("zadeh_implies_equation", 0.3, 0.8, 1.0),
    ("zadeh_implies_equation", 0.5, 0.5, 1.0),
    ("zadeh_implies_equation", lambda: 0.3 + eps(0.5), 0.3, None),
    ("zadeh_implies_equation", lambda: 0.3 + eps(2), 0.3, 0.0),
]


@pytest.mark.parametrize("name, v1, v2, value", IMPLICATIONS)
def test_implications(Z, h, name, v1, v2, value):
    z = degree(h)
    getattr(Z, name)(z, degree(h, v1() if callable(v1) else v1), degree(h, v2), h)
    assert extent(h, z) == (None if value is None else (value, value))


@pytest.mark.parametrize(
    "z, v1, v2, feasible",
    [
        (1.0, 0.3, 0.8, True),  # z = 1 demands x1 <= x2
        (1, 0.8, 0.3, False),
        (0.0, 0.8, 0.3, True),  # z = 0 demands x1 >= x2 + EPSILON
        (0.0, 0.3, 0.8, False),
        (0.0, lambda: 0.3 + eps(0.5), 0.3, False),
        (0.0, lambda: 0.3 + eps(2), 0.3, True),
        (0.5, 0.3, 0.8, False),  # the selector is binary
    ],
)
def test_zadeh_implication_with_a_number(Z, h, z, v1, v2, feasible):
    x2 = degree(h, v2)
    Z.zadeh_implies_equation(z, degree(h, v1() if callable(v1) else v1), x2, h)
    assert (extent(h, x2) is not None) == feasible


def test_epsilon_is_read_at_each_call(Z, h, monkeypatch):
    monkeypatch.setattr(ConfigReader, "EPSILON", 0.1)
    z = degree(h)
    Z.goedel_implies_equation(z, degree(h, 0.35), degree(h, 0.3), h)  # 0.05 apart < 0.1
    assert extent(h, z) is None


@pytest.mark.parametrize(
    "value, negation",
    [(0.0, 1.0), (0.4, 0.0), (lambda: eps(2), 0.0), (lambda: eps(0.5), None)],
)
def test_goedel_negation(Z, h, value, negation):
    y = degree(h)  # continuous until the encoder makes it binary
    Z.goedel_not_equation(y, degree(h, value() if callable(value) else value), h)
    assert y.get_type() == VariableType.BINARY
    assert extent(h, y) == (None if negation is None else (negation, negation))


# ---- tableau rules -----------------------------------------------------------------------------
@pytest.fixture
def kb(kbm, monkeypatch):
    """Creation of individuals, the role box and the edge store recorded; the record of
    transitive propagations kept as the driver keeps it."""

    class Recording(kbm.KnowledgeBase):
        def get_new_individual(self, parent, f_name):
            self.calls.append(("new", str(parent), f_name))
            return CreatedIndividual(f"i{len(self.calls)}", parent, f_name)

        def get_new_concrete_individual(self, parent, f_name):
            self.calls.append(("new concrete", str(parent), f_name))
            return CreatedIndividual(f"i{len(self.calls)}", parent, f_name)

        def is_concrete_type(self, c):
            return c is CONCRETE

        def solve_role_inclusion_axioms(self, ind, r):
            self.calls.append(("inclusion", str(ind), str(r)))

        def check_trans_role_applied(self, rel, restrict):
            key = f"{rel} {restrict.get_name_without_degree()}"
            done = key in self.applied_trans_role_rules
            if not done:
                self.applied_trans_role_rules.append(key)
            return done

    def add_relation(ind, role_name, b, degree, kb):
        rel = Relation(role_name, ind, b, degree)
        ind.role_relations.setdefault(role_name, []).append(rel)
        kb.calls.append(("edge", str(rel), degree.get_variable()))
        return rel

    monkeypatch.setattr(kbm.IndividualHandler, "add_relation", staticmethod(add_relation))
    kb = Recording()
    kb.calls = []
    return kb


CONCRETE = AtomicConcept("concrete")


def x(kb, *key):
    return kb.milp.get_variable(*key)


def queued(kb):
    """(individual, concept) of every queued assertion; each degree is a program variable."""
    assert all(isinstance(a.get_lower_limit(), DegreeVariable) for a in kb.assertions)
    return [(str(a.get_individual()), str(a.get_concept())) for a in kb.assertions]


def test_conjunction_and_disjunction(Z, kb):
    a = kb.get_individual("a")
    both = Assertion(a, OperatorConcept.and_(A, B, C), d(0.5))
    either = Assertion(a, OperatorConcept.or_(A, B, C), d(0.5))
    Z.solve_and(both, kb)
    assert (kb.old_01_variables, kb.old_binary_variables) == (0, 0)
    Z.solve_or(either, kb)
    assert (kb.old_01_variables, kb.old_binary_variables) == (5, 2)  # 2N - 1 and N - 1
    assert queued(kb) == [("a", "A"), ("a", "B"), ("a", "C")] * 2
    for concept, value in [(A, 0.9), (B, 0.6), (C, 0.8)]:
        fix(kb.milp, x(kb, a, concept), value)
    assert extent(kb.milp, x(kb, both)) == (0.6, 0.6)
    assert extent(kb.milp, x(kb, either)) == (0.9, 0.9)


def test_connective_rules_need_operands(Z, kb):
    with pytest.raises(AssertionError):
        Z.solve_or(Assertion(kb.get_individual("a"), A, d(0.5)), kb)


def test_existential_creates_a_filler_and_bounds_the_degree(Z, kb):
    a = kb.get_individual("a")
    ass = Assertion(a, AllSomeConcept.some("R", A), d(0.5))
    Z.solve_some(ass, kb)
    assert kb.calls == [
        ("new", "a", "R"),
        ("edge", "(a, i1): R", x(kb, "a", "i1", "R")),
        ("inclusion", "a", "(a, i1): R"),
    ]
    assert queued(kb) == [("i1", "A")]
    assert kb.rules_applied[KnowledgeBaseRules.RULE_GOEDEL_SOME] == 1
    assert kb.old_01_variables == 0
    # x(ass) <= min(filler degree, edge degree): an upper bound only
    fix(kb.milp, x(kb, "i1", A), 0.9)
    fix(kb.milp, x(kb, a, "i1", "R"), 0.5)
    assert extent(kb.milp, x(kb, ass)) == (0.0, 0.5)


@pytest.mark.parametrize(
    "functional, filler, first_call",
    [
        (True, A, None),  # the first edge's filler b is reused
        (False, A, ("new", "a", "R")),
        (True, CONCRETE, None),
        (False, CONCRETE, ("new concrete", "a", "R")),
    ],
)
def test_existential_filler(Z, kb, functional, filler, first_call):
    a, b = kb.get_individual("a"), kb.get_individual("b")
    a.role_relations["R"] = [Relation("R", a, b, d(1.0))]
    if functional:
        kb.functional_roles.add("R")
    Z.solve_some(Assertion(a, AllSomeConcept.some("R", filler), d(0.5)), kb)
    filler_name = "b" if first_call is None else "i1"
    if first_call is not None:
        assert kb.calls[0] == first_call
    assert ("edge", f"(a, {filler_name}): R", x(kb, a, filler_name, "R")) in kb.calls
    assert queued(kb) == [(filler_name, str(filler))]


def test_inverse_edges_carry_the_forward_variable(Z, kb):
    a = kb.get_individual("a")
    kb.inverse_roles["R"] = {"P", "Q"}
    Z.solve_some(Assertion(a, AllSomeConcept.some("R", A), d(0.5)), kb)
    # the inverse edges come before the forward edge's inclusions, which may merge i1 away
    assert kb.calls[:2] == [("new", "a", "R"), ("edge", "(a, i1): R", x(kb, "a", "i1", "R"))]
    forward = x(kb, a, "i1", "R")
    pairs = {tuple(kb.calls[i : i + 2]) for i in (2, 4)}
    assert pairs == {
        (("edge", f"(i1, a): {r}", forward), ("inclusion", "i1", f"(i1, a): {r}")) for r in "PQ"
    }
    assert kb.calls[6] == ("inclusion", "a", "(a, i1): R")


@pytest.fixture
def edge(kb):
    """a -R-> b with a numeric degree, its variable bounded as add_relation bounds it."""

    def make(role, degree_value, subject="a", obj="b"):
        a, b = kb.get_individual(subject), kb.get_individual(obj)
        rel = Relation(role, a, b, d(degree_value))
        a.role_relations.setdefault(role, []).append(rel)
        fix(kb.milp, x(kb, rel), degree_value, GE)
        return rel

    return make


def holds_at(kb, restrict, value, subject="a"):
    """The restriction holds at its subject to at least `value`."""
    fix(kb.milp, x(kb, subject, restrict), value, GE)
    return restrict


def lowest(kb, v):
    return extent(kb.milp, v)[0]


@pytest.mark.parametrize(
    "edge_degree, lower",
    [
        (0.7, 0.6),  # 0.6 <= max(1 - 0.7, x) leaves x >= 0.6 = min(0.7, 0.6)
        (1.0, 0.6),
        (0.3, 0.0),  # 1 - 0.3 already reaches 0.6
    ],
)
def test_universal_restriction_bounds_the_filler(Z, kb, edge, edge_degree, lower):
    rel = edge("R", edge_degree)
    Z.solve_all(rel, holds_at(kb, Restriction("R", A, d(0.6)), 0.6), kb)
    assert queued(kb) == [("b", "A")]
    assert kb.rules_applied[KnowledgeBaseRules.RULE_GOEDEL_ALL] == 1
    assert kb.old_01_variables == 0  # both degrees numeric
    assert lowest(kb, x(kb, "b", A)) == lower


def test_universal_restriction_on_a_variable_edge_counts(Z, kb):
    a, b = kb.get_individual("a"), kb.get_individual("b")
    rel = Relation("R", a, b, DegreeVariable.get_degree(x(kb, a, b, "R")))
    Z.solve_all(rel, Restriction("R", A, d(0.6)), kb)
    assert kb.old_01_variables == 1


def test_negated_has_value_restriction(Z, kb, edge):
    rel = edge("R", 1.0)
    restrict = holds_at(kb, HasValueRestriction("R", "o", d(0.6)), 0.6)
    Z.solve_all(rel, restrict, kb)
    assert queued(kb) == []
    assert kb.rules_applied[KnowledgeBaseRules.RULE_NOT_HAS_VALUE] == 1
    assert kb.rules_applied[KnowledgeBaseRules.RULE_GOEDEL_ALL] == 0
    # b is not o to at least 0.6; being o is crisp, so b is not o at all
    assert extent(kb.milp, kb.milp.get_nominal_variable("b", "o")) == (0.0, 0.0)


def test_universal_rule_and_transitive_propagation_post_once(Z, kb, edge):
    kb.transitive_roles.add("R")
    kb.roles_with_trans_children["R"] = ["S"]  # its own propagation covers S
    rel = edge("R", 0.7)
    edge("S", 0.7)
    restrict = holds_at(kb, Restriction("R", A, d(0.6)), 0.6)
    Z.solve_all(rel, restrict, kb)
    posted = len(kb.milp.constraints)
    Z.solve_all(rel, restrict, kb)
    for_all = AllSomeConcept.all("R", A)
    assert queued(kb) == [("b", "A"), ("b", str(for_all)), ("b", "A")]
    assert len(kb.milp.constraints) == posted  # the same rows: nothing is posted again
    assert lowest(kb, x(kb, "b", for_all)) == 0.6


# S below R, S transitive, R not. The restriction on R reaches the R-successors of b only
# through an S-edge from a to b; an R-edge alone must not pass it on to b.
@pytest.fixture
def sub_role(kb):
    kb.transitive_roles.add("S")
    kb.roles_with_trans_children["R"] = ["S"]
    return AllSomeConcept.all("S", A)


def test_no_sub_role_edge_no_propagation(Z, kb, edge, sub_role):
    edge("S", 1.0, obj="c")  # an S-edge to another object does not count
    Z.solve_all(edge("R", 1.0), holds_at(kb, Restriction("R", A, d(0.6)), 0.6), kb)
    assert queued(kb) == [("b", "A")]
    assert kb.applied_trans_role_rules == []


@pytest.mark.parametrize(
    "s_degree, lower",
    [
        (0.8, 0.6),  # 0.6 <= max(1 - 0.8, x)
        (0.3, 0.0),  # 1 - 0.3 reaches 0.6: the R-edge's degree 1.0 is not the bound
    ],
)
def test_sub_role_edge_propagates_with_its_own_degree(Z, kb, edge, sub_role, s_degree, lower):
    rel = edge("R", 1.0)
    restrict = holds_at(kb, Restriction("R", A, d(0.6)), 0.6)
    Z.solve_all(rel, restrict, kb)  # no S-edge yet
    edge("S", s_degree)
    Z.solve_all(rel, restrict, kb)
    Z.solve_all(rel, restrict, kb)  # each S-edge passes the restriction on once
    assert queued(kb) == [("b", "A"), ("b", "A"), ("b", str(sub_role)), ("b", "A")]
    assert lowest(kb, x(kb, "b", sub_role)) == lower


def test_negated_has_value_through_a_sub_role(Z, kb, edge, sub_role):
    rel = edge("R", 1.0)
    edge("S", 1.0)
    Z.solve_all(rel, holds_at(kb, HasValueRestriction("R", "o", d(0.6)), 0.6), kb)
    assert queued(kb) == [("b", str(-HasValueConcept("S", "o")))]
