"""The mixed-integer program of one knowledge base, in plain Python containers."""

from __future__ import annotations

import copy
from typing import TYPE_CHECKING, Any

from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.inequation import Inequation
from quorvant.vellix.milp.show_variables_helper import ShowVariablesHelper
from quorvant.vellix.milp.term import Term
from quorvant.vellix.milp.variable import Variable

if TYPE_CHECKING:
    from quorvant.vellix.concept.sigma_count import SigmaCount


class MILPHelper:
    """Variables, keys and constraints of one program. No solver object is kept here."""

    def __init__(self) -> None:
        self.variables: dict[str, Variable] = {}
        self.keys: dict[tuple[Any, ...], str] = {}
        self.constraints: list[Inequation] = []
        self.crisp_concepts: set[str] = set()
        self.crisp_roles: set[str] = set()
        self.cardinalities: list[SigmaCount] = []
        self.string_features: set[str] = set()
        self.string_values: dict[int, str] = {}
        self.nominal_variables = False
        self.binary_flag = False
        self.contradiction = False
        self.max_number = -1
        self.show_vars = ShowVariablesHelper()

    def clone(self) -> MILPHelper:
        """An independent copy with its own variables; the variable counter is left alone."""
        result = MILPHelper()
        result.variables = {name: copy.copy(var) for name, var in self.variables.items()}
        result.keys = dict(self.keys)
        result.constraints = [self._repoint(c, result.variables) for c in self.constraints]
        result.crisp_concepts = set(self.crisp_concepts)
        result.crisp_roles = set(self.crisp_roles)
        result.cardinalities = list(self.cardinalities)
        result.string_features = set(self.string_features)
        result.string_values = dict(self.string_values)
        result.nominal_variables = self.nominal_variables
        result.binary_flag = self.binary_flag
        result.contradiction = self.contradiction
        result.max_number = self.max_number
        result.show_vars = self.show_vars.clone()
        return result

    @staticmethod
    def _repoint(constraint: Inequation, variables: dict[str, Variable]) -> Inequation:
        source = constraint.expression
        expression = Expression(source.constant)
        for term in source.terms:
            var = variables.get(term.variable.name, term.variable)
            expression.add_term(Term(term.coefficient, var))
        return Inequation(expression, constraint.type)

    def __setstate__(self, state: dict[str, Any]) -> None:
        self.__dict__.update(state)
        # A read does not restore the process-wide counter: keep fresh numbers above ours.
        Variable.VARIABLE_NUMBER = max(Variable.VARIABLE_NUMBER, self.max_number + 1)
