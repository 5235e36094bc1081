"""Threshold concepts whose threshold is a program variable."""

from __future__ import annotations

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.util.constants import ConceptType, VariableType

_SYMBOLS = {ConceptType.EXT_POS_THRESHOLD: ">=", ConceptType.EXT_NEG_THRESHOLD: "<="}


class ExtThresholdConcept(Concept):
    """``([>= v] C)`` or ``([<= v] C)`` with v the variable's name."""

    def __init__(self, type: ConceptType, weight_variable: Variable, concept: Concept) -> None:
        self.weight_variable = weight_variable
        self.curr_concept = concept
        super().__init__(type)

    def compute_name(self) -> str:
        return f"([{_SYMBOLS[self.type]} {self.weight_variable}] {self.curr_concept})"

    @staticmethod
    def _as_degree(variable: Variable) -> Variable:
        # The threshold is a degree: bound it to [0, 1] unless it is already binary.
        if variable.get_type() != VariableType.BINARY:
            variable.set_type(VariableType.SEMI_CONTINUOUS)
        return variable

    @staticmethod
    def ext_pos_threshold(variable: Variable, concept: Concept) -> ExtThresholdConcept:
        variable = ExtThresholdConcept._as_degree(variable)
        return ExtThresholdConcept(ConceptType.EXT_POS_THRESHOLD, variable, concept)

    @staticmethod
    def ext_neg_threshold(variable: Variable, concept: Concept) -> ExtThresholdConcept:
        variable = ExtThresholdConcept._as_degree(variable)
        return ExtThresholdConcept(ConceptType.EXT_NEG_THRESHOLD, variable, concept)
