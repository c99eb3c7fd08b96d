#!/usr/bin/env python3
"""Checks that every C++ source and header under src/ and tests/ is as
clang-format (the repository's .clang-format) would write it. Prints the
files that are not, with clang-format's first complaint for each, and exits
with 1 when there is any, 0 when there is none (2 without clang-format).

Usage: check_format.py REPO_DIR"""
import pathlib
import shutil
import subprocess
import sys

SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inc"}


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    exe = shutil.which("clang-format")
    if exe is None:
        print("clang-format not found (scripts/install-deps.sh installs it)", file=sys.stderr)
        return 2
    repo = pathlib.Path(argv[1])
    files = []
    for top in ("src", "tests"):
        for p in sorted((repo / top).rglob("*")):
            rel = p.relative_to(repo).as_posix()
            # The planted trees of the layering test are data, not sources.
            if p.is_file() and p.suffix in SUFFIXES and not rel.startswith("tests/data/"):
                files.append(p)
    bad = 0
    for p in files:
        r = subprocess.run([exe, "--dry-run", "-Werror", str(p)], capture_output=True, text=True,
                           cwd=repo)
        if r.returncode != 0:
            bad += 1
            first = next((l for l in r.stderr.splitlines() if "error" in l), r.stderr.strip())
            print("%s: not formatted: %s" % (p.relative_to(repo).as_posix(), first))
    if bad:
        print("%d of %d files differ from .clang-format; run clang-format -i on them" %
              (bad, len(files)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
