"""A small directed graph for the TBox acyclicity test."""

from __future__ import annotations

from collections.abc import Hashable

_END = object()


class DiGraph:
    """Directed graph over hashable nodes (None included)."""

    def __init__(self) -> None:
        self.successors: dict[Hashable, list[Hashable]] = {}

    def add_node(self, node: Hashable) -> None:
        self.successors.setdefault(node, [])

    def add_edge(self, u: Hashable, w: Hashable) -> None:
        self.add_node(w)
        self.successors.setdefault(u, []).append(w)

    def has_cycle(self) -> bool:
        """Whether a directed cycle (a self-loop included) exists.

        Iterative three-colour depth-first search, so deep graphs cannot hit the
        recursion limit.
        """
        done: set[Hashable] = set()
        on_path: set[Hashable] = set()
        for root in self.successors:
            if root in done:
                continue
            on_path.add(root)
            stack = [(root, iter(self.successors[root]))]
            while stack:
                node, children = stack[-1]
                child = next(children, _END)
                if child is _END:
                    stack.pop()
                    on_path.discard(node)
                    done.add(node)
                elif child in on_path:
                    return True
                elif child not in done:
                    on_path.add(child)
                    stack.append((child, iter(self.successors[child])))
        return False
