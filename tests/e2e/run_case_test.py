#!/usr/bin/env python3
"""The golden comparison of run_case.py: exact text, {{any}}, and real numbers
within the tolerance of a better or differently rounded fit."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import run_case  # noqa: E402

CASES = [
    # want, got, matches
    ("chi2 = 108.74 ndf 8", "chi2 = 108.74 ndf 8", True),
    ("chi2 = 108.74 ndf 8", "chi2 = 108.75 ndf 8", True),     # last digit
    ("chi2 = 108.74 ndf 8", "chi2 = 108.76 ndf 8", False),
    ("chi2 = 108.74 ndf 8", "chi2 = 108.74 ndf 9", False),    # integers are exact
    ("x  1.2345E+03  y", "x 1.2346E+03 y", True),             # blanks around numbers
    ("x 1.2345E+03 y", "x 1.2345E+04 y", False),
    ("line 5: bad", "line 6: bad", False),
    ("a 1.5 b", "c 1.5 b", False),                            # the text must agree
    ("p 0.123456789", "p 0.123456900", True),                 # 1e-6 relative
    ("p 0.123456789", "p 0.123457900", False),
    ("{{any}} v 2.5", "Mon Jan 4 v 2.5000001", True),
    ("v 2.5 3.5", "v 2.5", False),
    ("v 2.5", "v 2.5\nextra", False),
]

bad = 0
for want, got, ok in CASES:
    if (run_case.match_text(want, got) is None) != ok:
        print("want %r got %r: expected %s" % (want, got, "a match" if ok else "no match"))
        bad += 1
sys.exit(1 if bad else 0)
