"""The lower bound of an assertion or axiom: a number, a variable or an expression."""

from __future__ import annotations

from typing import TYPE_CHECKING

if TYPE_CHECKING:
    from quorvant.vellix.milp.expression import Expression


class Degree:
    """Base class of the three kinds of degree. Its text is what the statement output writes."""

    def is_numeric(self) -> bool:
        return False

    def is_number_zero(self) -> bool:
        return False

    def to_expression(self) -> Expression:
        """The degree as a new linear expression."""
        raise NotImplementedError(f"{type(self).__name__} has no expression")
