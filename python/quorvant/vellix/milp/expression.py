"""Linear expressions: a constant plus a list of terms."""

from __future__ import annotations

from collections.abc import Iterable
from typing import Any

from quorvant.vellix.milp.term import Term
from quorvant.vellix.util.constants import NUMBER


class Expression:
    """A constant plus terms, kept separate and in order.

    Accepted forms: ``Expression()``; ``Expression(c)``; ``Expression(c, t1, t2, ...)``;
    ``Expression(t1, t2, ...)``; ``Expression(variables)`` for a list, tuple or set of
    variables, each with coefficient 1.0; ``Expression(other)`` for an independent copy.
    """

    def __init__(self, *args: Any) -> None:
        self.constant: float = 0.0
        self.terms: list[Term] = []
        if len(args) == 1 and isinstance(args[0], Expression):
            self.constant = args[0].constant
            self.terms = [Term(t.coefficient, t.variable) for t in args[0].terms]
            return
        if len(args) == 1 and isinstance(args[0], (list, tuple, set, frozenset)):
            self.terms = [Term(1.0, v) for v in args[0]]
            return
        rest: Iterable[Any] = args
        if args and isinstance(args[0], NUMBER):
            self.constant = args[0]
            rest = args[1:]
        for item in rest:
            if not isinstance(item, Term):
                raise TypeError(f"expected a Term, got {item!r}")
            self.terms.append(item)

    def add_term(self, term: Term) -> None:
        self.terms.append(term)

    def set_constant(self, constant: float) -> None:
        self.constant = constant

    def increment_constant(self) -> None:
        self.constant += 1

    def get_constant(self) -> float:
        return self.constant

    def get_terms(self) -> list[Term]:
        return self.terms

    @staticmethod
    def add_constant(expression: Expression, constant: float) -> Expression:
        """A new expression equal to ``expression + constant``."""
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
