"""Reporting helpers: each function takes one finished text."""

from __future__ import annotations

import logging
import math
import numbers
from collections.abc import Iterable
from typing import Any, NoReturn

from quorvant.vellix.exception.reasoning_error import ReasoningError

_LOGGER_NAME = "quorvant.vellix"


class Util:
    """Debug output, warnings, errors and small numeric helpers."""

    @staticmethod
    def debug(text: str) -> None:
        """Print the text as one line on standard output."""
        print(text)

    @staticmethod
    def warning(text: str) -> None:
        """Log the text at WARNING level; it is never used as a format string."""
        logging.getLogger(_LOGGER_NAME).warning("%s", text)

    @staticmethod
    def error(text: str) -> NoReturn:
        """Stop the current operation by raising ``ReasoningError(text)``."""
        raise ReasoningError(text)

    @staticmethod
    def log2(n: float) -> int:
        """The smallest integer m with 2**m >= n; 0 for n <= 1."""
        if n <= 1:
            return 0
        return (math.ceil(n) - 1).bit_length()


# The solver takes a number of this size or more for infinite.
SOLVER_INFINITY = 1e20


def finite(value: Any, what: str) -> Any:
    """``value`` as a plain number: an integer as an int, any other number as a float, read
    once. A NaN, an infinite number or one the solver takes for infinite (1e20 or more in size)
    would reach the program as a coefficient or a bound and leave the solver without an answer
    that means anything, so it is refused where it is given, with the name of what it was meant
    to be. Truth values, and what is no number, are given back as they are."""
    if isinstance(value, numbers.Complex) and not isinstance(value, numbers.Real):
        # numpy's single-precision complex is no subclass of complex, and its float drops the
        # imaginary part
        raise TypeError(f"{what} must be a real number, got {value!r}")
    if isinstance(value, numbers.Number) and not isinstance(value, bool):
        # as the number reads and as it converts: a subclass's own conversion may differ, and
        # a decimal is no real number to the math module
        try:
            as_float = float(value)
            ok = math.isfinite(as_float) and (
                not isinstance(value, numbers.Real) or math.isfinite(value)
            )
        except (OverflowError, ValueError):
            ok = False  # too large, or a NaN that refuses to convert (a signalling one)
        except TypeError:
            return value  # no float: refused, if at all, where it is used
        if not ok:
            raise ValueError(f"{what} must be a finite number, got {value!r}")
        if abs(as_float) >= SOLVER_INFINITY:
            raise ValueError(
                f"{what} must be a finite number below 1e20 in size (the solver takes larger "
                f"ones for infinite), got {value!r}"
            )
        if isinstance(value, numbers.Integral):
            return value if isinstance(value, int) else int(value)
        return as_float
    return value


def real_number(value: Any, what: str) -> Any:
    """``finite``'s plain number, for what can only be a number (a weight, a threshold, a bound,
    a modifier's parameter): a text, None or any other object that is no number is refused by
    name here, not in the middle of a later solve."""
    if getattr(value, "ndim", None) == 0 and hasattr(value, "__array__"):
        # numpy's array of no dimension holds one number, which it stands for
        item = value.item()
        if isinstance(item, numbers.Number) and not isinstance(item, bool):
            value = item
    number = finite(value, what)
    if not isinstance(number, (int, float)):
        raise TypeError(f"{what} must be a number, got {value!r}")
    return number


def finite_weights(weights: Iterable[Any], of: str) -> list[Any]:
    """The weights as a list, each checked by ``real_number`` under its position (from 1)."""
    return [real_number(w, f"weight {i} of {of}") for i, w in enumerate(weights, 1)]
