"""A node of a concept hierarchy."""


class ClassificationNode:
    def __init__(self, name: str) -> None:
        self.name = name

    def __str__(self) -> str:
        return self.name
