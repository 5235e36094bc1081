"""General concept inclusions: subsumed => subsumer with a degree."""

from __future__ import annotations

from typing import TYPE_CHECKING

from quorvant.vellix.concept.concept import concept_text

if TYPE_CHECKING:
    from quorvant.vellix.concept.concept import Concept
    from quorvant.vellix.degree.degree import Degree
    from quorvant.vellix.util.constants import LogicOperatorType


def _degree_value(degree: Degree) -> object:
    return degree.get_numerical_value() if degree.is_numeric() else _degree_text(degree)


def _degree_text(degree: Degree) -> str:
    """The text of a degree that a variable, or a linear expression of variables, stands for.
    What a read store may hold in their place is refused: the text of another object may be
    made through all it holds, as often as it holds it, and so be 2 ** n long for n objects."""
    from quorvant.vellix.degree.degree_expression import DegreeExpression
    from quorvant.vellix.degree.degree_variable import DegreeVariable
    from quorvant.vellix.milp.expression import Expression
    from quorvant.vellix.milp.term import Term
    from quorvant.vellix.milp.variable import Variable

    def number(x: object) -> bool:
        return isinstance(x, (int, float))

    if isinstance(degree, DegreeVariable):
        plain = isinstance(degree.variable, Variable)
    elif isinstance(degree, DegreeExpression):
        e = degree.expression
        plain = (
            isinstance(e, Expression)
            and number(e.constant)
            and isinstance(e.terms, list)
            and all(
                isinstance(t, Term) and isinstance(t.variable, Variable) and number(t.coefficient)
                for t in e.terms
            )
        )
    else:
        plain = False
    if not plain:
        raise TypeError(f"an inclusion holds {type(degree).__name__} where a degree belongs")
    return str(degree)


class GeneralConceptInclusion:
    """Equal when both concept texts, the implication type and the degree value agree.

    The hash leaves the degree out, so ``set_degree`` on a member of a set is safe.
    """

    def __init__(
        self, subsumer: Concept, subsumed: Concept, degree: Degree, type: LogicOperatorType
    ) -> None:
        self.subsumer = subsumer
        self.subsumed = subsumed
        self.degree = degree
        self.type = type

    def get_subsumer(self) -> Concept:
        return self.subsumer

    def get_subsumed(self) -> Concept:
        return self.subsumed

    def get_degree(self) -> Degree:
        return self.degree

    def set_degree(self, degree: Degree) -> None:
        self.degree = degree

    def get_type(self) -> LogicOperatorType:
        return self.type

    def clone(self) -> GeneralConceptInclusion:
        return GeneralConceptInclusion(self.subsumer, self.subsumed, self.degree, self.type)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, GeneralConceptInclusion):
            return NotImplemented
        return (
            concept_text(self.subsumer) == concept_text(other.subsumer)
            and concept_text(self.subsumed) == concept_text(other.subsumed)
            and self.type == other.type
            and _degree_value(self.degree) == _degree_value(other.degree)
        )

    def __hash__(self) -> int:
        # the type by its name, not by the member's address (see PrimitiveConceptDefinition)
        return hash((concept_text(self.subsumer), concept_text(self.subsumed), str(self.type)))

    def __str__(self) -> str:
        return f"{self.subsumed} => {self.subsumer} >= {self.degree} ({self.type})"
