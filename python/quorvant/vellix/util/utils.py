"""Class decoration hook."""

from __future__ import annotations

from collections.abc import Callable
from typing import TypeVar

T = TypeVar("T")


def class_debugging() -> Callable[[T], T]:
    """Return a class decorator that gives every class back unchanged."""
    return lambda cls: cls
