"""The error raised for a knowledge base that cannot be satisfied."""


class InconsistentOntologyException(Exception):
    """Raised when the knowledge base is found unsatisfiable."""

    def __init__(self, message: str = "Unsatisfiable fuzzy KB") -> None:
        super().__init__(message)
