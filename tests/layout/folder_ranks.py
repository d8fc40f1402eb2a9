#!/usr/bin/env python3
# Fails when a source file includes a folder ranked above its own, or a folder's CMakeLists.txt
# links one, printing file and line.
# The folders depend one way, in this order; app is last, and the folders outside the order
# (tests, bench, tools) may include anything.
import pathlib
import re
import sys

RANKS = ["engine", "platform", "shell", "gameplay", "motion", "progression", "services", "app"]
SOURCES = {".h", ".hpp", ".cpp", ".cc", ".inl"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/')
# A library target names its folder: engine_core is engine's, gameplay is gameplay's.
TARGET = re.compile(r"\b(" + "|".join(RANKS) + r")(?:_\w+)?\b")


def upward_includes(root):
    for own, folder in enumerate(RANKS):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in SOURCES and path.is_file():
                yield from upward_in(path, path.relative_to(root), folder, own)
            elif path.name == "CMakeLists.txt":
                yield from upward_links(path, path.relative_to(root), folder, own)


def upward_in(path, rel, folder, own):
    lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    for number, line in enumerate(lines, start=1):
        m = INCLUDE.match(line)
        if m and m.group(1) in RANKS and RANKS.index(m.group(1)) > own:
            yield f"{rel.as_posix()}:{number}: {folder} includes {m.group(1)}, ranked above it"



def upward_links(path, rel, folder, own):
    lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    for number, line in enumerate(lines, start=1):
        code = line.split("#", 1)[0]
        for target in sorted({m.group(1) for m in TARGET.finditer(code)}):
            if RANKS.index(target) > own:
                yield f"{rel.as_posix()}:{number}: {folder} links {target}, ranked above it"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    found = list(upward_includes(root))
    for f in found:
        print(f)
    if found:
        print(f"{len(found)} upward include(s) or link(s); order: {' < '.join(RANKS)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
