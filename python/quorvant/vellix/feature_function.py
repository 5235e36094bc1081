"""Linear functions of the concrete features of one individual."""

from __future__ import annotations

from typing import TYPE_CHECKING, Any

from quorvant.vellix.util.constants import NUMBER, FeatureFunctionType
from quorvant.vellix.util.util import finite

if TYPE_CHECKING:
    from quorvant.vellix.individual.individual import Individual
    from quorvant.vellix.milp.expression import Expression
    from quorvant.vellix.milp.milp_helper import MILPHelper
    from quorvant.vellix.milp.variable import Variable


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
                self.number = finite(n, "the factor of a feature function")
                self.functions = [f]
            case (n,) if isinstance(n, NUMBER):
                self.type = FeatureFunctionType.NUMBER
                self.number = finite(n, "the number of a feature function")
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

    def to_expression(self, ind: Individual, milp: MILPHelper) -> Expression:
        """A new linear expression of the function over the values of ``ind``'s fillers.

        The filler of a feature is the object of ``ind``'s first relation through it, and its
        value is ``milp.get_variable(filler)``, the key the typed value requests use too.
        """
        from quorvant.vellix.milp.expression import Expression
        from quorvant.vellix.milp.term import Term

        constant, terms = self._linear(ind, milp)
        return Expression(constant, *(Term(c, v) for c, v in terms))

    def _linear(
        self, ind: Individual, milp: MILPHelper
    ) -> tuple[float, list[tuple[float, Variable]]]:
        """(constant, [(coefficient, variable), ...]) with terms in feature order."""
        match self.type:
            case FeatureFunctionType.ATOMIC:
                relations = ind.role_relations.get(self.name)
                if not relations:
                    raise ValueError(f"no filler of feature {self.name} for individual {ind}")
                return 0, [(1.0, milp.get_variable(relations[0].get_object_individual()))]
            case FeatureFunctionType.NUMBER:
                return self.number, []
            case FeatureFunctionType.SUM:
                constant: float = 0
                terms: list[tuple[float, Variable]] = []
                for f in self.functions:
                    c, t = f._linear(ind, milp)
                    constant += c
                    terms += t
                return constant, terms
            case FeatureFunctionType.SUBTRACTION:
                c1, t1 = self.functions[0]._linear(ind, milp)
                c2, t2 = self.functions[1]._linear(ind, milp)
                return c1 - c2, t1 + [(-c, v) for c, v in t2]
            case _:
                c, t = self.functions[0]._linear(ind, milp)
                return self.number * c, [(self.number * k, v) for k, v in t]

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
