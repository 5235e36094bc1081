"""Linear functions of the concrete features of one individual."""

from __future__ import annotations

from typing import Any

from quorvant.vellix.util.constants import NUMBER, FeatureFunctionType


class FeatureFunction:
    """One of: a feature name (ATOMIC), a number (NUMBER), a list of functions (SUM),
    two functions (SUBTRACTION: f1 - f2) or a number and a function (PRODUCT: n * f)."""

    def __init__(self, *args: Any) -> None:
        self.name: str | None = None
        self.number: float | None = None
        self.functions: list[FeatureFunction] = []
        match args:
            case (str() as name,):
                self.type = FeatureFunctionType.ATOMIC
                self.name = name
            case (list() as functions,):
                self.type = FeatureFunctionType.SUM
                self.functions = list(functions)
            case (FeatureFunction() as f1, FeatureFunction() as f2):
                self.type = FeatureFunctionType.SUBTRACTION
                self.functions = [f1, f2]
            case (n, FeatureFunction() as f) if isinstance(n, NUMBER):
                self.type = FeatureFunctionType.PRODUCT
                self.number = n
                self.functions = [f]
            case (n,) if isinstance(n, NUMBER):
                self.type = FeatureFunctionType.NUMBER
                self.number = n
            case _:
                raise TypeError(f"unsupported feature function arguments: {args!r}")

    def get_type(self) -> FeatureFunctionType:
        return self.type

    def get_number(self) -> float | None:
        return self.number

    def get_features(self) -> list[str]:
        """The feature names used, in order, duplicates kept."""
        if self.type == FeatureFunctionType.ATOMIC:
            return [self.name]
        return [feature for f in self.functions for feature in f.get_features()]

    def __str__(self) -> str:
        match self.type:
            case FeatureFunctionType.ATOMIC:
                return self.name
            case FeatureFunctionType.NUMBER:
                return str(self.number)
            case FeatureFunctionType.SUM:
                return "(+ " + " ".join(map(str, self.functions)) + ")"
            case FeatureFunctionType.SUBTRACTION:
                return f"(- {self.functions[0]} {self.functions[1]})"
            case _:
                return f"(* {self.number} {self.functions[0]})"
