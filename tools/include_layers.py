"""The subsystems of the knowledge base (the directories of cpp/knowledge_base) include one
another in layers: no subsystem reaches itself again through the includes of others. Prints every
group of subsystems that do, with each include edge between them and the files that make it, and
exits 1; exits 0 when there is none.

    python3 tools/include_layers.py [ROOT]    # ROOT: cpp/knowledge_base of this checkout
"""

import collections
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/')


def include_edges(root: pathlib.Path, subsystems: set[str]) -> dict[tuple[str, str], set[str]]:
    """(subsystem, included subsystem) -> the files of the first that include the second."""
    edges = collections.defaultdict(set)
    for name in sorted(subsystems):
        for path in sorted((root / name).rglob("*")):
            if not path.is_file():
                continue
            for line in path.read_text(errors="replace").splitlines():
                m = INCLUDE.match(line)
                if m and m.group(1) in subsystems and m.group(1) != name:
                    edges[(name, m.group(1))].add(str(path.relative_to(root)))
    return edges


def cycles(subsystems: set[str], edges: dict[tuple[str, str], set[str]]) -> list[list[str]]:
    """The groups of more than one subsystem that reach one another, each sorted."""
    successors = {name: set() for name in subsystems}
    for a, b in edges:
        successors[a].add(b)
    reach = {}
    for start in successors:
        seen, stack = set(), [start]
        while stack:
            for b in successors[stack.pop()]:
                if b not in seen:
                    seen.add(b)
                    stack.append(b)
        reach[start] = seen
    groups = {frozenset(b for b in reach[a] if a in reach[b]) | {a} for a in successors}
    return sorted(sorted(g) for g in groups if len(g) > 1)


def main(argv: list[str]) -> int:
    default = pathlib.Path(__file__).resolve().parents[1] / "cpp" / "knowledge_base"
    root = pathlib.Path(argv[1]) if len(argv) > 1 else default
    subsystems = {d.name for d in root.iterdir() if d.is_dir()}
    edges = include_edges(root, subsystems)
    found = cycles(subsystems, edges)
    for group in found:
        print("include cycle between subsystems:", ", ".join(group))
        for (a, b), files in sorted(edges.items()):
            if a in group and b in group:
                print(f"  {a} -> {b}: {', '.join(sorted(files))}")
    if found:
        return 1
    print(f"include layers: no cycle between the {len(subsystems)} subsystems")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
