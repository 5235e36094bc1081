"""Linear expressions: a constant plus a list of terms."""

from __future__ import annotations

from typing import Any

from quorvant.vellix.milp.term import Term
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.util import constants


class Expression:
    """A constant plus terms, kept separate and in order.

    Accepted forms: ``Expression()``; ``Expression(c)``; ``Expression(c, t1, t2, ...)``;
    ``Expression(t1, t2, ...)``; ``Expression(variables)`` for a list, tuple or set of
    variables, each with coefficient 1.0; ``Expression(other)`` for an independent copy.
    Two terms on one variable stay two terms; the program merges them when it builds rows.
    """

    def __init__(self, *args: Any) -> None:
        self.constant: float = 0.0
        self.terms: list[Term] = []
        if len(args) == 1:
            only = args[0]
            if isinstance(only, Expression):
                self.constant = only.constant
                self.terms = [Term(t.coefficient, t.variable) for t in only.terms]
                return
            if isinstance(only, (list, tuple, set, frozenset)):
                self.terms = [_unit_term(item) for item in only]
                return
        rest = args
        if args and isinstance(args[0], constants.NUMBER):
            self.constant = args[0]
            rest = args[1:]
        for item in rest:
            if not isinstance(item, Term):
                raise TypeError(f"Expression expects a leading number and Terms, got {item!r}")
            self.terms.append(item)

    def add_term(self, term: Term) -> None:
        if not isinstance(term, Term):
            raise TypeError(f"add_term expects a Term, got {term!r}")
        self.terms.append(term)

    def set_constant(self, constant: float) -> None:
        if not isinstance(constant, constants.NUMBER):
            raise TypeError(f"an expression's constant must be a number, got {constant!r}")
        self.constant = constant

    def increment_constant(self) -> None:
        self.constant += 1

    def get_constant(self) -> float:
        return self.constant

    def get_terms(self) -> list[Term]:
        return self.terms

    @staticmethod
    def add_constant(expression: Expression, constant: float) -> Expression:
        """A new expression equal to ``expression + constant``; ``expression`` is unchanged."""
        result = Expression(expression)
        result.constant += constant
        return result

    def __str__(self) -> str:
        parts = [str(t) for t in self.terms]
        if self.constant or not parts:
            parts.append(str(self.constant))
        return " + ".join(parts)

    def __repr__(self) -> str:
        return f"Expression({self})"


def _unit_term(item: Any) -> Term:
    if isinstance(item, Variable):
        return Term(1.0, item)
    if isinstance(item, Term):
        return item
    raise TypeError(f"Expression of a collection expects Variables, got {item!r}")
