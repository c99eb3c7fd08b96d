#!/usr/bin/env python3
"""Runs one golden end-to-end case through the real hv binary.

NAME.hv goes to hv on standard input, in a fresh temporary directory that is
also HOME. Standard output, standard error, the exit code and the files left
in the directory must match NAME.out, NAME.err, NAME.rc (default 0) and the
tree NAME.files/ (checked only when it exists). NAME.setup/, when present, is
copied into the directory first. NAME.env holds lines KEY=VALUE that are set
and lines -KEY that are removed from hv's environment. Cases under e2e/x11/
run on the fixture's virtual X server (HV_XVFB_STATE names its state). Each NAME.FILE.ref.png
is a reference image of the EPS file FILE.eps that the case writes, and of the
PDF figure FILE.pdf when the case writes one (the case writes at least one of
them): each file is rendered by Ghostscript (no error allowed) and at most
0.2 % of its pixels may differ from the reference by more than 48 in a
channel (a NAME.FILE.diff.png, NAME.FILE.pdf.diff.png for the PDF figure,
showing them is left in the current directory). In expected text, {{any}} matches any run of
characters within one line (dates, times, user, host); in expected file names
it matches any part of the name. A line that differs only in real numbers
(numbers with a decimal point or an exponent: fitted values, chi-squares)
matches when each differs from the expected one by at most 1e-6 relative or
one unit of its last printed digit, and the text between them differs at
most in runs of blanks; integers match exactly. HV_UPDATE_GOLDEN=1 rewrites
the expectations.

TMPDIR is a second fresh directory of the case's own; hv keeps its protocol
there while it runs, and anything left in it after hv ends is a leaked
temporary file, which fails the case. HV_KEEP_E2E=1 keeps both directories.
"""
import os
import re
import shutil
import subprocess
import sys
import struct
import tempfile
import zlib

ANY = "{{any}}"


def pattern(line):
    return re.compile("^" + ".*?".join(re.escape(p) for p in line.split(ANY)) + "$", re.S)


REAL = re.compile(r"[-+]?(?:\d+\.\d*|\.\d+|\d+(?=[eE][-+]?\d))(?:[eE][-+]?\d+)?")
REL_TOL = 1e-6


def last_digit_unit(text):
    """The value of one unit in the last printed digit of a real number."""
    mant, _, exp = text.lower().partition("e")
    frac = mant.split(".", 1)[1] if "." in mant else ""
    return 10.0 ** (int(exp or 0) - len(frac))


def close_reals(w, g):
    """True when line g differs from the expected line w only in real numbers
    within the tolerance (and in runs of blanks around them)."""
    wn, gn = REAL.findall(w), REAL.findall(g)
    if not wn or len(wn) != len(gn):
        return False
    norm = lambda t: " ".join(REAL.sub("\0", t).split())
    if not pattern(norm(w)).match(norm(g)):
        return False
    for a, b in zip(wn, gn):
        x, y = float(a), float(b)
        tol = max(REL_TOL * max(abs(x), abs(y)), 1.0001 * last_digit_unit(a))
        if abs(x - y) > tol:
            return False
    return True


def match_text(want, got):
    """Returns None when got matches want line by line, else a description."""
    wl, gl = want.split("\n"), got.split("\n")
    for i in range(max(len(wl), len(gl))):
        w = wl[i] if i < len(wl) else None
        g = gl[i] if i < len(gl) else None
        if w is None or g is None or not (pattern(w).match(g) or close_reals(w, g)):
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


RES = 50          # dots per inch of the rendered images
MAX_BAD = 0.002   # fraction of pixels that may differ
TOL = 48          # difference in a channel that makes a pixel differ


def render(eps):
    """Renders an EPS or PDF file into (width, height, rgb bytes), or raises."""
    ppm = eps + ".ppm"
    r = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop",
                        "-sDEVICE=ppmraw", "-r%d" % RES, "-sOutputFile=" + ppm, eps],
                       capture_output=True, timeout=100)
    log = (r.stdout + r.stderr).decode("utf-8", "replace")
    if r.returncode != 0 or "Error" in log:
        raise RuntimeError("Ghostscript failed on %s: %s" % (eps, log.strip()))
    with open(ppm, "rb") as f:
        data = f.read()
    os.remove(ppm)
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1:pos + 1 + 3 * w * h]


def write_png(path, w, h, rgb):
    raw = b"".join(b"\0" + rgb[y * 3 * w:(y + 1) * 3 * w] for y in range(h))
    def chunk(kind, body):
        c = kind + body
        return struct.pack(">I", len(body)) + c + struct.pack(">I", zlib.crc32(c))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def read_png(path):
    """Reads an 8-bit RGB PNG without row filters, as write_png makes them."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, w, h = 8, b"", 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    rows = [raw[y * (3 * w + 1):(y + 1) * (3 * w + 1)] for y in range(h)]
    if any(r[0] != 0 for r in rows):
        raise ValueError("%s: filtered rows" % path)
    return w, h, b"".join(r[1:] for r in rows)


def compare_image(ref, eps, update):
    """None when the rendering of eps (an EPS or PDF file) matches the
    reference image ref."""
    if not os.path.exists(eps):
        return "%s was not written" % os.path.basename(eps)
    try:
        w, h, rgb = render(eps)
    except RuntimeError as e:
        return str(e)
    if update:
        write_png(ref, w, h, rgb)
        return None
    rw, rh, rrgb = read_png(ref)
    if (rw, rh) != (w, h):
        return "%s is %dx%d pixels, its reference %dx%d" % (os.path.basename(eps), w, h, rw, rh)
    bad = bytearray(rrgb)
    n = 0
    for i in range(0, len(rgb), 3):
        if max(abs(rgb[i + k] - rrgb[i + k]) for k in range(3)) > TOL:
            n += 1
            bad[i:i + 3] = b"\xff\0\0"
    if n > MAX_BAD * w * h:
        # Into the directory the test runs in (the build tree), not the sources.
        kind = "" if eps.endswith(".eps") else "." + eps.rsplit(".", 1)[-1]
        diff = os.path.join(os.getcwd(), os.path.basename(ref)[:-len(".ref.png")] + kind + ".diff.png")
        write_png(diff, w, h, bytes(bad))
        return "%d pixels of %s differ from %s; see %s" % (n, os.path.basename(eps), ref, diff)
    return None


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
        # A case on the virtual X server of the test fixture.
        state = env.get("HV_XVFB_STATE")
        if state and os.path.exists(state + ".display"):
            env["DISPLAY"] = read(state + ".display").strip()
            env["XAUTHORITY"] = state + ".auth"
        if os.path.exists(base + ".env"):
            for line in read(base + ".env").splitlines():
                line = line.strip()
                if line.startswith("-"):
                    env.pop(line[1:], None)
                elif "=" in line:
                    k, v = line.split("=", 1)
                    env[k] = v
        with open(case, "rb") as stdin:
            r = subprocess.run([binary], stdin=stdin, cwd=work, env=env,
                               capture_output=True, timeout=100)
        out = r.stdout.decode("utf-8", "replace")
        err = r.stderr.decode("utf-8", "replace")
        written = {k: v for k, v in listing(work).items() if k not in before}
        leaked = sorted(listing(tmp))

        refs = sorted(f for f in os.listdir(os.path.dirname(case))
                      if f.startswith(os.path.basename(base) + ".") and f.endswith(".ref.png"))
        image_failures = []
        for ref in refs:
            stem = os.path.join(work, ref[len(os.path.basename(base)) + 1:-len(".ref.png")])
            files = [stem + ext for ext in (".eps", ".pdf") if os.path.exists(stem + ext)]
            # The first file makes the reference when the expectations are rewritten.
            for i, f in enumerate(files or [stem + ".eps"]):
                why = compare_image(os.path.join(os.path.dirname(case), ref), f, update and i == 0)
                if why:
                    image_failures.append(why)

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

        failures = list(image_failures)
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
