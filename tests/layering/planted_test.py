#!/usr/bin/env python3
"""Runs the layering checker on a small tree with planted faults
(tests/data/layering/src) and expects it to fail, naming exactly the planted
includes by file and line, and nothing that is allowed."""
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
TREE = HERE.parent / "data" / "layering" / "src"

EXPECTED = [
    'expr/up.cpp:4: expr includes "cmd/top.h" of cmd, which it is not built on',
    'fit/engine.cpp:4: fit includes "cmd/top.h" of cmd, which it is not built on',
    'fit/engine.h:2: fit includes "graphics/core.h" of graphics, which it is not built on',
    'graphics/cairo/fig.cpp:2: graphics/cairo includes "graphics/ps/dev.h" of the device folder graphics/ps',
    'graphics/core.cpp:3: graphics includes "cmd/top.h" of cmd, which it is not built on',
    'graphics/ps/dev.cpp:4: graphics/ps includes "graphics/x11/win.h" of the device folder graphics/x11',
    'graphics/x11/win.h:3: graphics/x11 includes "graphics/ps/dev.h" of the device folder graphics/ps',
    'misc/stray.cpp:1: lies in no known layer',
    'util/base.h:5: util includes "num/vec.h" of num, which it is not built on',
]

run = subprocess.run([sys.executable, str(HERE / "check_layers.py"), str(TREE)],
                     capture_output=True, text=True)
got = run.stdout.splitlines()
ok = run.returncode == 1 and got == EXPECTED
if not ok:
    print(f"exit status {run.returncode}, want 1")
    print("reported:\n  " + "\n  ".join(got))
    print("expected:\n  " + "\n  ".join(EXPECTED))
    print(run.stderr, end="")
sys.exit(0 if ok else 1)
