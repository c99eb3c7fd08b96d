#!/usr/bin/env python3
"""Runs one golden end-to-end case through the real hv binary.

NAME.hv goes to hv on standard input, in a fresh temporary directory that is
also HOME. Standard output, standard error, the exit code and the files left
in the directory must match NAME.out, NAME.err, NAME.rc (default 0) and the
tree NAME.files/ (checked only when it exists). NAME.setup/, when present, is
copied into the directory first. In expected text, {{any}} matches any run of
characters within one line (dates, times, user, host); in expected file names
it matches any part of the name. HV_UPDATE_GOLDEN=1 rewrites the expectations.

TMPDIR is a second fresh directory of the case's own; hv keeps its protocol
there while it runs, and anything left in it after hv ends is a leaked
temporary file, which fails the case. HV_KEEP_E2E=1 keeps both directories.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

ANY = "{{any}}"


def pattern(line):
    return re.compile("^" + ".*?".join(re.escape(p) for p in line.split(ANY)) + "$", re.S)


def match_text(want, got):
    """Returns None when got matches want line by line, else a description."""
    wl, gl = want.split("\n"), got.split("\n")
    for i in range(max(len(wl), len(gl))):
        w = wl[i] if i < len(wl) else None
        g = gl[i] if i < len(gl) else None
        if w is None or g is None or not pattern(w).match(g):
            return "line %d:\n  want: %r\n  got:  %r" % (i + 1, w, g)
    return None


def listing(root):
    out = {}
    for d, _, files in os.walk(root):
        for f in files:
            p = os.path.join(d, f)
            out[os.path.relpath(p, root)] = p
    return out


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace")


def main():
    binary, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    base = case[:-3]
    update = os.environ.get("HV_UPDATE_GOLDEN") == "1"
    work = tempfile.mkdtemp(prefix="hv-e2e-")
    tmp = tempfile.mkdtemp(prefix="hv-e2e-tmp-")
    try:
        if os.path.isdir(base + ".setup"):
            shutil.copytree(base + ".setup", work, dirs_exist_ok=True)
        before = set(listing(work))
        env = {k: v for k, v in os.environ.items() if not k.startswith("HV_UPDATE")}
        env["HOME"] = work
        env["TMPDIR"] = tmp
        env["LC_ALL"] = "C"
        env["TZ"] = "UTC"
        env.setdefault("SHELL", "/bin/sh")
        with open(case, "rb") as stdin:
            r = subprocess.run([binary], stdin=stdin, cwd=work, env=env,
                               capture_output=True, timeout=100)
        out = r.stdout.decode("utf-8", "replace")
        err = r.stderr.decode("utf-8", "replace")
        written = {k: v for k, v in listing(work).items() if k not in before}
        leaked = sorted(listing(tmp))

        if update:
            # The build stamp of the banner changes with every build.
            stamp = re.compile(r"\(compiled [^)]*\)")
            with open(base + ".out", "w") as f:
                f.write(stamp.sub("(compiled " + ANY + ")", out))
            with open(base + ".err", "w") as f:
                f.write(stamp.sub("(compiled " + ANY + ")", err))
            if r.returncode != 0:
                with open(base + ".rc", "w") as f:
                    f.write("%d\n" % r.returncode)
            elif os.path.exists(base + ".rc"):
                os.remove(base + ".rc")
            print("updated", base)
            return 0

        failures = []
        if leaked:
            failures.append("temporary files left in TMPDIR %s: %s" % (tmp, ", ".join(leaked)))
        for ext, got in ((".out", out), (".err", err)):
            want = read(base + ext) if os.path.exists(base + ext) else ""
            why = match_text(want, got)
            if why:
                failures.append("%s differs at %s" % (ext, why))
        want_rc = int(read(base + ".rc").strip()) if os.path.exists(base + ".rc") else 0
        if r.returncode != want_rc:
            failures.append("exit code %d, want %d" % (r.returncode, want_rc))
        if os.path.isdir(base + ".files"):
            want_files = listing(base + ".files")
            unmatched = dict(written)
            for name, path in sorted(want_files.items()):
                hit = next((g for g in sorted(unmatched) if pattern(name).match(g)), None)
                if hit is None:
                    failures.append("file %s was not written" % name)
                    continue
                why = match_text(read(path), read(unmatched.pop(hit)))
                if why:
                    failures.append("file %s differs at %s" % (name, why))
            for extra in sorted(unmatched):
                failures.append("unexpected file %s" % extra)
        if failures:
            print("FAIL %s (work dir %s, TMPDIR %s)" % (case, work, tmp))
            for f in failures:
                print("  " + f)
            print("--- stdout ---\n" + out + "--- stderr ---\n" + err)
            return 1
        return 0
    finally:
        if not os.environ.get("HV_KEEP_E2E"):
            shutil.rmtree(work, ignore_errors=True)
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
