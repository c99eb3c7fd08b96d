#!/usr/bin/env python3
"""The case x11/readme.hv is the README's session: every command of the
README's indented blocks after its set-up, in the README's order, and
nothing else; the section on many spectra shows shell commands, not hv's. A command is an indented line up to its first run of two
blanks (what follows is its description).

    readme_commands.py README.md CASE.hv
"""
import re
import sys


def readme_commands(text):
    out, section = [], None
    for line in text.split("\n"):
        if line.startswith("## "):
            section = line[3:].strip()
        elif section not in (None, "Set-up", "Many spectra") and line.startswith("    ") and line.strip():
            out.append(re.split(r"\s{2,}", line.strip(), maxsplit=1)[0])
    return out


def main():
    with open(sys.argv[1]) as f:
        want = readme_commands(f.read())
    with open(sys.argv[2]) as f:
        got = [l for l in f.read().split("\n") if l.strip()]
    if not want:
        print("no commands found in %s" % sys.argv[1])
        return 1
    if got != want:
        print("%s does not run the README's commands in order" % sys.argv[2])
        print("README: %r\ncase:   %r" % (want, got))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
