"""Benchmarks of the extension. Each prints operations per second for growing sizes."""

import time

from quorvant.vellix.knowledge_base import KnowledgeBase


def rate(work, n: int) -> float:
    start = time.perf_counter()
    work(n)
    return n / (time.perf_counter() - start)


def construct(n: int) -> None:
    for _ in range(n):
        KnowledgeBase()


def refused_dispatch(n: int) -> None:
    kb = KnowledgeBase()
    for _ in range(n):
        try:
            kb.add_assertion()
        except AssertionError:
            pass


def main() -> None:
    for name, work in (("construct", construct), ("refused dispatch", refused_dispatch)):
        for n in (1_000, 10_000):
            print(f"{name:20} n={n:<7} {rate(work, n):12,.0f} per second")


if __name__ == "__main__":
    main()
