"""Marker for concepts that have a role in `role` and a writable `value`."""


class HasValueInterface:
    """Mixin tested with `isinstance`; it adds no behaviour."""
