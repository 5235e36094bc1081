"""Binds built bodies to their rows of a method table.

python3 tools/bind_rows.py cpp/knowledge_base/module/knowledge_base_table.cpp \
    get_individual='body<core::get_individual>' ...

Each NAME must match exactly one row still marked as not built.
"""

import re
import sys


def main() -> None:
    path = sys.argv[1]
    text = open(path).read()
    for argument in sys.argv[2:]:
        name, body = argument.split("=", 1)
        row = re.compile(
            r'(\{\w+, "' + re.escape(name) + r'", "[^"]*", (?:"[^"]*"|nullptr), )NOT_BUILT(\})'
        )
        text, count = row.subn(lambda m: m.group(1) + body + m.group(2), text)
        if count != 1:
            sys.exit(f"{name}: {count} unbuilt rows")
    open(path, "w").write(text)


if __name__ == "__main__":
    main()
