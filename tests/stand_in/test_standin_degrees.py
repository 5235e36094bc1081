"""Degrees: a number, a program variable or a linear expression."""

from __future__ import annotations

from collections.abc import Callable

import pytest
from quorvant.vellix.degree.degree import Degree
from quorvant.vellix.degree.degree_expression import DegreeExpression
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.term import Term
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.util.constants import VariableType

x = Variable("a:A", VariableType.SEMI_CONTINUOUS)
y = Variable("b:A", VariableType.SEMI_CONTINUOUS)


@pytest.mark.parametrize(
    ("degree", "numeric", "zero", "text"),
    [
        (DegreeNumeric.get_degree(0.5), True, False, "0.5"),
        (DegreeNumeric.get_degree(0), True, True, "0.0"),  # an int becomes a float
        (DegreeNumeric.get_one(), True, False, "1.0"),
        (DegreeVariable.get_degree(x), False, False, "a:A"),  # the variable's own text
        (DegreeExpression(Expression(0.2, Term(1.0, x))), False, False, "1.0*a:A + 0.2"),
    ],
    ids=["half", "zero", "one", "variable", "expression"],
)
def test_kinds_answer_their_tests(degree: Degree, numeric: bool, zero: bool, text: str) -> None:
    assert isinstance(degree, Degree)
    assert (degree.is_numeric(), degree.is_number_zero(), str(degree)) == (numeric, zero, text)


def test_numeric_degree_is_a_new_object_on_every_call() -> None:
    first, second = DegreeNumeric.get_degree(0.3), DegreeNumeric.get_degree(0.3)
    assert first is not second
    assert first.get_numerical_value() == 0.3 and type(first.get_numerical_value()) is float


@pytest.mark.parametrize(
    ("degree", "constant", "terms"),
    [
        (DegreeNumeric.get_degree(0.7), 0.7, []),
        (DegreeVariable.get_degree(x), 0.0, [(1.0, "a:A")]),
        (
            DegreeExpression(Expression(0.2, Term(2.0, x), Term(-1.0, y))),
            0.2,
            [(2.0, "a:A"), (-1.0, "b:A")],
        ),
    ],
    ids=["numeric", "variable", "expression"],
)
def test_to_expression_gives_a_new_expression(
    degree: Degree, constant: float, terms: list[tuple[float, str]]
) -> None:
    expression = degree.to_expression()
    assert expression.get_constant() == constant
    assert [(t.get_coeff(), t.get_var().get_name()) for t in expression.get_terms()] == terms
    expression.add_term(Term(5.0, y))
    expression.set_constant(9.0)
    assert degree.to_expression().get_constant() == constant  # the degree is untouched
    assert len(degree.to_expression().get_terms()) == len(terms)


def test_parts_are_reachable() -> None:
    expression = Expression(Term(1.0, x))
    assert DegreeVariable.get_degree(x).get_variable() is x
    assert DegreeExpression(expression).get_expression() is expression


@pytest.mark.parametrize(
    "make",
    [
        lambda: DegreeNumeric.get_degree("0.5"),
        lambda: DegreeVariable.get_degree("a:A"),
        lambda: DegreeExpression(0.5),
    ],
    ids=["text as number", "text as variable", "number as expression"],
)
def test_wrong_parts_raise_type_errors(make: Callable[[], object]) -> None:
    with pytest.raises(TypeError):
        make()
