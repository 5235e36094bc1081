"""Marker for concepts that have operands, in order, in `concepts`."""


class HasConceptsInterface:
    """Mixin tested with `isinstance`; it adds no behaviour."""
