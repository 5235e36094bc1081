"""Builds an empty knowledge base and prints what it holds."""

from quorvant.vellix.knowledge_base import KnowledgeBase


def main() -> None:
    kb = KnowledgeBase()
    state = vars(kb)
    print(f"A new knowledge base holds {len(state)} attributes:")
    for name, value in state.items():
        if isinstance(value, (list, set, dict)):
            shown = f"{type(value).__name__} of {len(value)}"
        else:
            shown = repr(value)
        print(f"  {name:36} {shown}")


if __name__ == "__main__":
    main()
