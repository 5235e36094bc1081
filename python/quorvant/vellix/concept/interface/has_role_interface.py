"""Marker for concepts that have a role name in `role`."""


class HasRoleInterface:
    """Mixin tested with `isinstance`; it adds no behaviour."""
