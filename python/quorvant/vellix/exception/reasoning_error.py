"""The error raised when reasoning cannot go on."""


class ReasoningError(Exception):
    """A reported error; ``str(error)`` is the reported text, unchanged."""

    def __init__(self, text: str) -> None:
        super().__init__(text)
        self.text = text
