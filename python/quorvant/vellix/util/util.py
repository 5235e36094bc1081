"""Reporting helpers: each function takes one finished text."""

from __future__ import annotations

import logging
import math
from typing import NoReturn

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
