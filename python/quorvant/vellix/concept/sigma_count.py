"""Record of one sigma count posted to the program."""

from __future__ import annotations

from typing import TYPE_CHECKING, Any

if TYPE_CHECKING:
    from quorvant.vellix.concept.concept import Concept
    from quorvant.vellix.milp.variable import Variable


class SigmaCount:
    def __init__(
        self,
        variable: Variable,
        individual: Any,
        individuals: list[Any],
        role: str,
        concept: Concept,
    ) -> None:
        self.variable = variable
        self.individual = individual
        self.individuals = individuals
        self.role = role
        self.concept = concept

    def get_variable(self) -> Variable:
        return self.variable

    def get_individual(self) -> Any:
        return self.individual

    def get_individuals(self) -> list[Any]:
        return self.individuals

    def get_role(self) -> str:
        return self.role

    def get_concept(self) -> Concept:
        return self.concept
