#!/usr/bin/env python3
"""Runs examples/gallery.hv through hv in a fresh directory and checks that
it writes each of its six figures in all four formats: every file present,
of its format (by its first bytes) and not empty beyond its header.

    gallery_files.py HV EXAMPLES_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

FIGURES = ["g_spectrum", "g_band", "g_decay", "g_contour", "g_cluster", "g_figure"]
MAGIC = {".eps": b"%!PS-Adobe", ".pdf": b"%PDF-", ".svg": b"<?xml", ".png": b"\x89PNG\r\n\x1a\n"}
INPUTS = ["gallery.hv", "fit_demo.plot", "decay.plot", "matrix.plot", "figure.plot",
          "spectrum_rows.plot"]


def main():
    hv, examples = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="hv-gallery-")
    try:
        for f in INPUTS:
            shutil.copy(os.path.join(examples, f), work)
        env = dict(os.environ, HOME=work, TMPDIR=work)
        env.pop("DISPLAY", None)
        r = subprocess.run([hv], input=b"exec gallery.hv\nexit\n", cwd=work, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        bad = []
        if r.returncode != 0:
            bad.append("exit code %d" % r.returncode)
        if b"<E>" in r.stdout + r.stderr:
            bad.append("error messages in the output")
        for name in FIGURES:
            for ext, magic in MAGIC.items():
                path = os.path.join(work, name + ext)
                if not os.path.exists(path):
                    bad.append("%s not written" % (name + ext))
                    continue
                with open(path, "rb") as f:
                    data = f.read()
                if not data.startswith(magic) or len(data) < 1000:
                    bad.append("%s is not a %s file (%d bytes)" % (name + ext, ext[1:], len(data)))
        if bad:
            print("\n".join(bad))
            sys.stdout.write(r.stdout.decode("utf-8", "replace"))
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
