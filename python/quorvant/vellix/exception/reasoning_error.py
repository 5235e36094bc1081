"""The error raised when reasoning cannot go on."""


class ReasoningError(Exception):
    """A reported error; ``str(error)`` is the reported text, unchanged."""
