#!/usr/bin/env python3
"""A harder spectrum for the peak-search comparison: peaks_M2000_K12 in the
format of the peer benchmarks' gen_data.py (.dat, .hvp, .json), so that
peak_search.py (--sets M2000_K12) and hv_peaks_bench.sh run on it as on the
generated sets. 2000 channels, every FWHM 24 (12 M/1000, the width the
searches are told), a background of 100 counts falling to 70:
  - three pairs of peaks one FWHM apart (heights 500/500, 600/200, 300/300),
  - four weak peaks 3 sigma of the background high (30 counts),
  - two strong isolated peaks (800, 400).
Usage: BENCH_HOME=build-bench/peers python3 bench/hard_peaks.py
"""
import math
import os
import random
import sys

HOME = os.environ.get("BENCH_HOME") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "build-bench", "peers")
sys.path.insert(0, HOME)
os.environ.setdefault("BENCH_DATA", os.path.join(HOME, "data"))
import gen_data as G  # noqa: E402

M, G24 = 2000, 24.0
heights = [(150, 500), (174, 500), (450, 600), (474, 200), (750, 300), (774, 300),
           (1000, 30), (1200, 30), (1400, 30), (1600, 30), (1800, 800), (1900, 400)]
peaks = [(h * G24 * G.GAUSS_AREA_PER_HEIGHT_FWHM, float(mu), G24) for mu, h in heights]
b0, b1 = 100.0, -30.0 / M
rng = random.Random(12002000)
name = "peaks_M%d_K%d" % (M, len(peaks))
ys = []
lines = []
for i in range(M):
    n = G._poisson(rng, G.peak_model(float(i), b0, b1, peaks))
    ys.append(n)
    lines.append("%d %d %.6g\n" % (i, n, math.sqrt(n if n > 0 else 1)))
out = os.environ["BENCH_DATA"]
os.makedirs(out, exist_ok=True)
with open(os.path.join(out, name + ".dat"), "w") as f:
    f.writelines(lines)
with open(os.path.join(out, name + ".hvp"), "w") as f:
    f.write("peaks M=%d K=%d hard\nH: x y d\n" % (M, len(peaks)))
    f.writelines(lines)
start = [{"area": a, "pos": mu, "fwhm": g} for (a, mu, g) in peaks]
truth = {"name": name, "seed": 12002000, "M": M, "K": len(peaks), "C1": G.C1, "C2": G.C2,
         "true": {"b0": b0, "b1": b1, "peaks": start},
         "start": {"b0": b0, "b1": -10.0 / M, "peaks": start}, "sum_y": sum(ys)}
import json  # noqa: E402
with open(os.path.join(out, name + ".json"), "w") as f:
    json.dump(truth, f, indent=1)
print(name)
