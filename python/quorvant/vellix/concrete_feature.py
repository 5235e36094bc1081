"""Concrete features: functional roles to string, boolean, integer or real values."""

from __future__ import annotations

from quorvant.vellix.util.constants import ConcreteFeatureType


class ConcreteFeature:
    """``ConcreteFeature(name)`` is a string feature, ``ConcreteFeature(name, True)`` a boolean
    one, ``ConcreteFeature(name, k1, k2)`` an integer feature for two ints, else a real one.

    String and boolean features report the range 0..1.
    """

    def __init__(self, name: str, k1: bool | float | None = None, k2: float | None = None) -> None:
        self.name = name
        if k1 is None:
            self.type, self.k1, self.k2 = ConcreteFeatureType.STRING, 0, 1
        elif isinstance(k1, bool):
            self.type, self.k1, self.k2 = ConcreteFeatureType.BOOLEAN, 0, 1
        elif isinstance(k1, int) and isinstance(k2, int) and not isinstance(k2, bool):
            self.type, self.k1, self.k2 = ConcreteFeatureType.INTEGER, k1, k2
        else:
            if k2 is None:
                raise TypeError("a numeric feature needs both bounds")
            self.type, self.k1, self.k2 = ConcreteFeatureType.REAL, float(k1), float(k2)

    def get_name(self) -> str:
        return self.name

    def get_type(self) -> ConcreteFeatureType:
        return self.type

    def set_type(self, type: ConcreteFeatureType) -> None:
        self.type = type

    def get_k1(self) -> float:
        return self.k1

    def get_k2(self) -> float:
        return self.k2

    def set_range(self, k1: float, k2: float) -> None:
        self.k1 = k1
        self.k2 = k2

    def __str__(self) -> str:
        return self.name
