#!/usr/bin/env python3
"""Runs the guide checker on a small guide, whole and with planted faults.

The whole guide must pass, and so must one whose numbers differ from hv's
only in the last printed digit; every planted fault must fail, with the
checker naming it. Usage: planted_test.py HV_BINARY REPO_ROOT
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def guide(repo):
    with open(os.path.join(repo, "examples", "guide", "iv.plot")) as f:
        iv = f.read().rstrip("\n")
    return f"""# A small guide

```text file=iv.plot
{iv}
```

```hv
Enter Command : gread cs137.Spe
<I> hvread: cs137.Spe: ORTEC SPE, 256 channels from 0, ...
Enter Command : gdisp /device(cs.eps) /xmin(540) /xmax(780)
Enter Command : fpol 1
Enter Command : FLAST /keep
Enter Command : FPEAKS 1 /fwhm(0)
<I> 1 peak(s) found, 1 peak(s) accepted
```

The same session goes on (see [the start](#a-small-guide)):

```hv continue
Enter Command : FIT
Enter Command : FRESULT
...
     4       661.96   0.147432   0.147432        651.5        684.5 Var Off
Enter Command : FRESULT /statistics
chisq/ndf=1.15555, degrees of freedom=75, probability=0.168282
Enter Command : gread nosuch.plot
<SYS> hvread: No such file or directory
Enter Command : gread iv.plot
Enter Command : gdisp /device(iv.eps)
```

```console
$ printf 'gread iv.plot\\nexit /status\\n' | hv > iv.log 2>&1; echo "exit code $?"
exit code 0
```
"""


# (what is planted, text replaced, replacement, what the checker must say;
# None: the guide must pass)
CASES = [
    ("a number in its last printed digit", "chisq/ndf=1.15555", "chisq/ndf=1.15556", None),
    ("a fitted number", "chisq/ndf=1.15555", "chisq/ndf=1.15585",
     "`FRESULT /statistics` did not print the line the guide shows there"),
    ("a table entry", "  0.147432   0.147432 ", "  0.147632   0.147432 ",
     "`FRESULT` did not print the line the guide shows there"),
    ("an integer", "degrees of freedom=75", "degrees of freedom=76",
     "`FRESULT /statistics` did not print"),
    ("the text of a message", "1 peak(s) found", "2 peak(s) found",
     "`FPEAKS 1 /fwhm(0)` did not print"),
    ("a line hv does not print", "Enter Command : gread iv.plot\n",
     "Enter Command : gread iv.plot\n<I> read\n", "`gread iv.plot` did not print"),
    ("an error left out", "<SYS> hvread: No such file or directory\n", "",
     "`gread nosuch.plot` printed an error the guide does not show"),
    ("a command that fails", "gdisp /device(iv.eps)", "gdisp /devize(iv.eps)",
     "`gdisp /devize(iv.eps)` printed an error the guide does not show"),
    ("a session split in two", "```hv continue", "```hv",
     "`FIT` printed an error the guide does not show"),
    ("a file that is not the example's", "1.0 10.1 0.2", "1.0 10.2 0.2",
     "the file iv.plot shown in the guide differs from examples/guide/iv.plot"),
    ("a file that is not there", "file=iv.plot", "file=iw.plot",
     "the file iw.plot of the guide is not in examples/guide"),
    ("an example nothing runs", "The same session goes on",
     "```\ngread iv.plot\n```\n\nThe same session goes on",
     "a fenced block that is neither an hv session, a console session nor a file"),
    ("a link to no heading", "(#a-small-guide)", "(#a-smal-guide)",
     "the link #a-smal-guide names no heading"),
    ("a link to no file", "(#a-small-guide)", "(nosuch.md)", "the link nosuch.md names no file"),
    ("a shell command's output", "exit code 0", "exit code 2",
     "did not print the line the guide shows there"),
]


def main():
    binary, repo = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    whole = guide(repo)
    failures = []
    with tempfile.TemporaryDirectory(prefix="hv-guide-planted-") as tmp:
        path = os.path.join(tmp, "guide.md")
        for what, old, new, want in [("nothing", "", "", None)] + CASES:
            if old and old not in whole:
                failures.append("%s: %r is not in the small guide" % (what, old))
                continue
            with open(path, "w") as f:
                f.write(whole.replace(old, new, 1) if old else whole)
            r = subprocess.run([sys.executable, os.path.join(HERE, "check_guide.py"), binary, repo,
                                "--guide", path], capture_output=True, text=True, timeout=280)
            if want is None and r.returncode != 0:
                failures.append("%s planted: the checker failed\n%s%s" % (what, r.stdout, r.stderr))
            elif want is not None and (r.returncode != 1 or want not in r.stdout):
                failures.append("%s planted: exit code %d, want 1 with %r\n%s%s"
                                % (what, r.returncode, want, r.stdout, r.stderr))
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
