"""Adds every interned name the C++ sources use (n::NAME) to runtime/names.def, sorted.

Run after adding code that uses a new name: python3 tools/sync_names.py
"""

import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent / "cpp"
DEFS = ROOT / "knowledge_base" / "runtime" / "names.def"


def main() -> None:
    lines = DEFS.read_text().splitlines()
    head = [line for line in lines if line.startswith("//")]
    entries = {
        re.match(r"XS?\((\w+)", line).group(1): line for line in lines if line.startswith("X")
    }
    for source in sorted(ROOT.rglob("*.[ch]pp")):
        for name in re.findall(r"(?<![\w:])n::(\w+)", source.read_text()):
            entries.setdefault(name, f"X({name})")
    DEFS.write_text("\n".join(head + [entries[k] for k in sorted(entries)]) + "\n")


if __name__ == "__main__":
    main()
