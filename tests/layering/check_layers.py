#!/usr/bin/env python3
"""Checks the layering of the sources: every file under the given src/ tree
belongs to the layer of its folder, and may include only headers of its own
layer or of the layers it is built on (USES, followed through). The graphics
library, the command runtime and the fit engine stand side by side on the
numerics (the runtime and the engine on the expression trees too): none
includes another. The fit commands join them. The two device folders are
one layer with the graphics core but never include each other.

Usage: check_layers.py SRC_DIR
Prints one line "file:line: ..." per offending include and exits with 1 when
there is any, 0 when there is none (2 for a usage error)."""
import pathlib
import re
import sys

# Folder (relative to src/) -> the folders it is built on directly; the
# longest matching folder wins.
USES = {
    "util": [],
    "num": ["util"],
    "expr": ["num"],
    "cmd": ["expr"],
    "graphics": ["num"],
    "graphics/ps": ["graphics"],
    "graphics/x11": ["graphics"],
    "graphics/cairo": ["graphics"],
    "fit": ["num", "expr"],
    "fitcmd": ["fit", "graphics", "cmd"],
    "datafile": ["num"],
    "plot": ["fitcmd", "datafile"],
    "shell": ["plot"],
}
# The device folders share their layer with the core.
SAME = {"graphics/ps": "graphics", "graphics/x11": "graphics", "graphics/cairo": "graphics"}


def below(folder):
    """Every folder a folder may include from: itself, its layer and what
    they are built on, followed through."""
    seen, todo = set(), [folder, SAME.get(folder, folder)]
    while todo:
        f = todo.pop()
        if f not in seen:
            seen.add(f)
            todo.extend(USES[f])
    # The device folders belong to the graphics layer for everyone above it.
    for dev, core in SAME.items():
        if core in seen:
            seen.add(dev)
    return seen


# Folders of one layer that must not include each other.
APART = [{"graphics/ps", "graphics/x11", "graphics/cairo"}]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inc"}


def folder_of(rel_dir):
    """The layer folder a directory (relative to src/, '/'-separated) lies in."""
    best = None
    for f in USES:
        if rel_dir == f or rel_dir.startswith(f + "/"):
            if best is None or len(f) > len(best):
                best = f
    return best


def check(src):
    problems = []
    for path in sorted(src.rglob("*")):
        if not path.is_file() or path.suffix not in SUFFIXES:
            continue
        rel = path.relative_to(src).as_posix()
        own = folder_of(str(pathlib.PurePosixPath(rel).parent))
        if own is None:
            problems.append(f"{rel}:1: lies in no known layer")
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for n, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            inc = m.group(1)
            inc_dir = str(pathlib.PurePosixPath(inc).parent)
            if inc_dir == ".":  # a sibling header
                inc_dir = str(pathlib.PurePosixPath(rel).parent)
            other = folder_of(inc_dir)
            if other is None:
                problems.append(f'{rel}:{n}: includes "{inc}", which lies in no known layer')
            elif other != own and any({own, other} <= s for s in APART):
                problems.append(f'{rel}:{n}: {own} includes "{inc}" of the device folder {other}')
            elif other not in below(own):
                problems.append(f'{rel}:{n}: {own} includes "{inc}" of {other}, '
                                'which it is not built on')
    return problems


def main(argv):
    if len(argv) != 2 or not pathlib.Path(argv[1]).is_dir():
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(pathlib.Path(argv[1]))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
