#!/usr/bin/env python3
"""Runs the batch example of examples/batch as its README text says: every
spectrum of a folder fitted by fit_all.sh, one hv process each, several at
once in one results folder, and one broken spectrum among them.

The fits must give the lines the spectra were made with, the table one row
per good spectrum, the broken one must fail with hv's exit code 2 and be
named, and the sessions must keep one protocol each and leave no temporary
file.  Usage: batch_example_test.py HV_BINARY EXAMPLES_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Line positions the spectra were made with (their C: lines say so too).
TRUE_POS = {"run1": 661.2, "run2": 661.9, "run3": 662.6, "run4": 663.1, "run5": 663.8,
            "run6": 664.4}


def main():
    binary, examples = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    root = tempfile.mkdtemp(prefix="hv-batch-")
    failures = []
    try:
        batch = os.path.join(root, "batch")
        shutil.copytree(os.path.join(examples, "batch"), batch)
        with open(os.path.join(batch, "spectra", "broken.plot"), "w") as f:
            f.write("H: x y\n1 2\n")  # one point: nothing to fit
        tmp = os.path.join(root, "tmp")
        os.mkdir(tmp)
        env = dict(os.environ, HV=binary, TMPDIR=tmp, LC_ALL="C")
        r = subprocess.run(["./fit_all.sh", "spectra", "results", "4"], cwd=batch, env=env,
                           capture_output=True, text=True, timeout=300)
        if r.returncode != 1:
            failures.append("fit_all.sh exit code %d, want 1 (one spectrum failed)" % r.returncode)
        if "broken: failed with exit code 2, see results/broken.log" not in r.stderr:
            failures.append("the failed spectrum is not named: %r" % r.stderr)
        results = os.path.join(batch, "results")
        for name in list(TRUE_POS) + ["broken"]:
            with open(os.path.join(results, name + ".rc")) as f:
                rc = f.read().strip()
            if rc != ("2" if name == "broken" else "0"):
                failures.append("%s: exit code %s" % (name, rc))
        with open(os.path.join(results, "table.txt")) as f:
            rows = f.read().splitlines()
        if not rows or not rows[0].startswith("# spectrum chisq/ndf ndf probability p1 +dp1 -dp1"):
            failures.append("table header: %r" % rows[:1])
        got = {}
        for row in rows[1:]:
            v = row.split()
            got[v[0]] = v
            # chisq/ndf ndf probability, then 5 parameters of 3 numbers each
            if len(v) != 1 + 3 + 5 * 3:
                failures.append("row of %d fields: %r" % (len(v), row))
                continue
            pos, err = float(v[4 + 3 * 3]), float(v[4 + 3 * 3 + 1])
            if abs(pos - TRUE_POS.get(v[0], 0)) > max(5 * err, 0.5):
                failures.append("%s: line at %g +- %g, made at %g" % (v[0], pos, err,
                                                                     TRUE_POS.get(v[0], 0)))
            if not 0.4 < float(v[1]) < 2.0 or v[2] != "56":
                failures.append("%s: chisq/ndf %s with %s degrees of freedom" % (v[0], v[1], v[2]))
        if sorted(got) != sorted(TRUE_POS):
            failures.append("table rows for %s" % sorted(got))
        prots = [f for f in os.listdir(results) if f.endswith(".prot")]
        if len(prots) != len(TRUE_POS) + 1:
            failures.append("%d protocols for %d sessions: %s" % (len(prots), len(TRUE_POS) + 1,
                                                                 prots))
        for name in list(TRUE_POS) + ["broken"]:
            with open(os.path.join(results, name + ".log")) as f:
                log = f.read()
            m = re.search(r"<I> protocol: kept in (\S+) ", log)
            if not m or os.path.dirname(m.group(1)) != os.path.realpath(results):
                failures.append("%s: the log does not name its protocol in results/" % name)
                continue
            with open(m.group(1)) as f:
                if "/%s.plot'" % name not in f.read():
                    failures.append("%s: its protocol %s is another's" % (name, m.group(1)))
        if os.listdir(tmp):
            failures.append("temporary files left: %s" % os.listdir(tmp))
        if sorted(os.listdir(os.path.join(batch, "spectra"))) != sorted(
                [n + ".plot" for n in list(TRUE_POS) + ["broken"]]):
            failures.append("the spectra folder changed: %s" % os.listdir(os.path.join(batch,
                                                                                     "spectra")))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
