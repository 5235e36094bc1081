"""Membership functions shared by fuzzy concrete concepts and modifiers."""


def triangular(x: float, a: float, b: float, c: float) -> float:
    """0 outside (a, c), 1 at b, linear in between."""
    if x == b:
        return 1.0
    if x <= a or x >= c:
        return 0.0
    if x < b:
        return (x - a) / (b - a)
    return (c - x) / (c - b)
