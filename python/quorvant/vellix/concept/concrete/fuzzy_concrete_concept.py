"""Base of the fuzzy concrete concepts (membership functions over a value range)."""

from __future__ import annotations

from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.util.constants import ConceptType
from quorvant.vellix.util.util import real_number


class FuzzyConcreteConcept(Concept):
    """A named membership function over the range [k1, k2].

    The text is the name; ``compute_name()`` gives the definition text.
    """

    def __init__(self, name: str, k1: float, k2: float) -> None:
        self.k1 = k1
        self.k2 = k2
        # the range and the breakpoints that the subclass has set by now
        for bound in ("k1", "k2", "a", "b", "c", "d"):
            if bound in vars(self):
                setattr(
                    self,
                    bound,
                    real_number(
                        getattr(self, bound), f"the bound {bound} of the concrete concept {name}"
                    ),
                )
        super().__init__(ConceptType.CONCRETE, name)

    def compute_name(self) -> str:
        """The definition text, e.g. ``triangular(0, 40, 10, 20, 30)``."""
        raise NotImplementedError

    def is_concrete(self) -> bool:
        return True

    def get_membership_degree(self, x: float) -> float:
        """The degree of the value x in this concept."""
        raise NotImplementedError
