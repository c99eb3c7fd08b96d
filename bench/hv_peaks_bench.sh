#!/usr/bin/env bash
# hv_peaks_bench.sh - the peak-fit tasks of the peer benchmarks fit_peaks.py
# (FIT from the given start values) and peak_search.py (FPEAKS, then FIT),
# run through hv on the same files.
#
# Usage: HV=path/to/hv MODE=start|search bash hv_peaks_bench.sh [SETS] [ROUNDS]
#   MODE    start (default): the start values of the json, as fit_peaks.py;
#           search: fpol 1, flast /keep, FPEAKS K /FWHM(12 M/1000)
#           /SIGNIFICANCE(5), FIT, as peak_search.py (no start values). Also
#           printed: the peaks with a start within FWHM/2 of the truth and
#           those fitted within 5 of their errors (scaled by sqrt(chi2/ndf)).
#           SIG and FWHM override the significance 5 and the FWHM.
#   SETS    comma list of data sets (default M100000_K5,M100000_K20)
#   ROUNDS  timed rounds per set (default 3; one untimed warm-up run first)
#
# For every set the same task as fit_peaks.py gives the peers: K Gaussian peaks (area,
# position, FWHM) plus a linear background b0 + b1*x, weights 1/dy^2 from the file,
# start values from data/peaks_<set>.json, stop at a relative chi-square change of
# 1e-5 (hv's default eps3; fit_peaks.py --tol 1e-5).  Two hv command scripts
# are piped into hv's standard input:
#   fit:  gread peaks_<set>.hvp, gdisp into an EPS file, fpol 1, flast /keep,
#         fpeaks K /nosearch /nodisplay, the start values (FPARAMETERS, FAREA, FPOS,
#         FWIDTH ... /GUESS), FIT /ITERATIONS(1000) /NODISPLAY /LIST, FRESULT
#         /statistics and the parameters stored into global parameters and listed (IPAR)
#   load: the same up to and including gdisp (reading and display only)
# Rounds are interleaved (fit, load, fit, load, ...).  Printed per set: median wall
# time of the fit and load runs with min-max, the fit-only estimate (median fit -
# median load, as fit_peaks.py does for gnuplot and fityk), FIT iterations, hv's
# chi-square, and the comparison with the SciPy row of results/fit_peaks.json when that
# file has the set (chi-square excess, largest |hv - scipy| in units of SciPy's error).
# Data are generated with gen_data.py when missing (BENCH_DATA overrides data/);
# scripts and logs go to out/hv_fit/<set>/ (out/hv_search/ for MODE=search) (BENCH_OUT overrides out/).
# Needs: bash, python3 (standard library only), hv.
set -u
# The copy of the peer benchmarks (gen_data.py, data/, results/): BENCH_HOME,
# else build-bench/peers of this tree.
HERE=${BENCH_HOME:-$(cd "$(dirname "$0")/.." && pwd)/build-bench/peers}
HV=${HV:-hv}
SETS=${1:-M100000_K5,M100000_K20}
ROUNDS=${2:-3}
DATA=${BENCH_DATA:-$HERE/data}
OUT=${BENCH_OUT:-$HERE/out}
RESULTS=${BENCH_RESULTS:-$HERE/results}
MODE=${MODE:-start}
case $MODE in start|search) ;; *) echo "MODE must be start or search" >&2; exit 2 ;; esac
PY=${PYTHON:-python3}

if [[ "$HV" == */* && -x "$HV" ]]; then
    HV=$(cd "$(dirname "$HV")" && pwd)/$(basename "$HV")   # absolute: runs happen in out/
elif command -v "$HV" >/dev/null 2>&1; then
    HV=$(command -v "$HV")
else
    echo "hv not found: set HV=path/to/hv" >&2
    exit 2
fi

now() { date +%s.%N; }

echo "# hv_fit_bench: hv=$HV sets=$SETS rounds=$ROUNDS nproc=$(nproc) load=$(cut -d' ' -f1-3 /proc/loadavg)"
for SET in ${SETS//,/ }; do
    M=${SET%_K*}; M=${M#M}; K=${SET#*_K}
    BASE=peaks_$SET
    if [ ! -f "$DATA/$BASE.hvp" ] || [ ! -f "$DATA/$BASE.json" ]; then
        BENCH_DATA=$DATA "$PY" "$HERE/gen_data.py" peaks "$M" "$K" >/dev/null || exit 1
    fi
    W=$OUT/hv_$([ "$MODE" = search ] && echo search || echo fit)/$SET
    mkdir -p "$W"
    cp "$DATA/$BASE.hvp" "$W/data.hvp"
    # command scripts from the json start values (lines stay below the 1023-character
    # input limit: one list per parameter kind)
    SIG=${SIG:-5} FWHM=${FWHM:-} "$PY" - "$DATA/$BASE.json" "$W" "$MODE" <<'EOF' || exit 1
import json, os, sys
t = json.load(open(sys.argv[1]))
sig = float(os.environ["SIG"])
fwhm = float(os.environ["FWHM"]) if os.environ["FWHM"] else 12 * t["M"] / 1000
w = sys.argv[2]
mode = sys.argv[3]
st = t["start"]
pk = st["peaks"]
g = lambda vs: ",".join("%.10g" % v for v in vs)
load = ["gread data.hvp", "gdisp /device(plot.eps)"]
if mode == "search":
    fit = load + ["fpol 1", "flast /keep",
                  "fpeaks %d /fwhm(%g) /significance(%g) /nodisplay" % (t["K"], fwhm, sig),
                  "fresult /store(START)", "ipar START /list",
                  "fit /iterations(1000) /nodisplay /list",
                  "fresult /statistics /store(STATS)", "fresult /store(PARS)",
                  "ipar STATS /list", "ipar PARS /list"]
else:
    fit = load + ["fpol 1", "flast /keep", "fpeaks %d /nosearch /nodisplay" % t["K"],
              "fparameters 1,2 /guess(%s)" % g([st["b0"], st["b1"]]),
              "farea * /guess(%s)" % g(p["area"] for p in pk),
              "fpos * /guess(%s)" % g(p["pos"] for p in pk),
              "fwidth * /guess(%s)" % g(p["fwhm"] for p in pk),
              "fit /iterations(1000) /nodisplay /list",
              "fresult /statistics /store(STATS)", "fresult /store(PARS)",
              "ipar STATS /list", "ipar PARS /list"]
for name, cmds in (("load.hv", load), ("fit.hv", fit)):
    with open("%s/%s" % (w, name), "w") as f:
        f.write("".join(c + "\n" for c in cmds))
EOF
    FIT_T=(); LOAD_T=()
    run_one() {  # $1 = fit|load, $2 = keep times (1) or warm-up (0)
        local t0 t1
        t0=$(now)
        (cd "$W" && "$HV" < "$1.hv" > "$1.out" 2> "$1.err")
        local rc=$?
        t1=$(now)
        if [ $rc -ne 0 ]; then echo "  $SET $1: hv exit code $rc (see $W/$1.err)" >&2; fi
        if [ "$2" = 1 ]; then
            local dt
            dt=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
            if [ "$1" = fit ]; then FIT_T+=("$dt"); else LOAD_T+=("$dt"); fi
        fi
    }
    run_one fit 0
    for ((r = 1; r <= ROUNDS; r++)); do
        if (( r % 2 )); then run_one fit 1; run_one load 1; else run_one load 1; run_one fit 1; fi
        echo "  round $r $SET fit ${FIT_T[-1]} s load ${LOAD_T[-1]} s"
    done
    "$PY" - "$SET" "$W" "$DATA/$BASE.json" "$RESULTS/fit_peaks.json" "${FIT_T[*]}" "${LOAD_T[*]}" "$MODE" <<'EOF'
import json, os, re, statistics, sys
s, w, jpath, rpath, ft, lt, mode = sys.argv[1:8]
ft = [float(v) for v in ft.split()]
lt = [float(v) for v in lt.split()]
out = open(os.path.join(w, "fit.out")).read().split("\n")
err = open(os.path.join(w, "fit.err")).read()
med = lambda v: statistics.median(v) if v else float("nan")
line = "%-13s fit %8.3f s (%.3f-%.3f)  load %8.3f s  fit-only %8.3f s" % (
    s, med(ft), min(ft or [0]), max(ft or [0]), med(lt), med(ft) - med(lt))
iters = sum(1 for l in out if re.match(r"^ {4} *\d+ +\S+ +\S+ +\S+$", l))


def table(name, width):
    for i, l in enumerate(out):
        if re.match(r"^\s*%s\(" % name, l, re.I):
            rows = []
            for l2 in out[i + 1:]:
                try:
                    v = [float(x) for x in l2.split()]
                except ValueError:
                    break
                if len(v) != width:
                    break
                rows.append(v)
            return rows
    return []


stats = table("STATS", 3)
pars = table("PARS", 3)
vals = [r[0] for r in pars]
if not stats or not vals:
    bad = [l for l in err.split("\n") if l.startswith("<E>") or l.startswith("<SYS>")]
    print(line + "  FIT FAILED: " + (bad[0] if bad else "no result printed"))
    sys.exit(0)
chi2 = stats[0][0] * stats[0][1]
line += "  iterations %d  chi2 %.6f" % (iters, chi2)
if mode == "search":
    tr = json.load(open(jpath))["true"]["peaks"]
    start = [r[0] for r in table("START", 3)][2:]
    got = [start[i:i + 3] for i in range(0, len(start), 3)]
    near = sum(1 for p in tr if any(abs(q[1] - p["pos"]) < p["fwhm"] / 2 for q in got))
    scale = max(1.0, stats[0][0]) ** 0.5
    fit = [pars[i:i + 3] for i in range(2, len(pars), 3)]
    ok = 0
    for p in tr:
        q = min(fit, key=lambda r: abs(r[1][0] - p["pos"]))
        pulls = [abs(q[j][0] - p[k]) / (q[j][1] * scale) for j, k in ((0, "area"), (1, "pos"), (2, "fwhm"))]
        ok += max(pulls) < 5
    print(line + "  start within FWHM/2 %d/%d  fitted within 5 sigma %d/%d" % (near, len(tr), ok, len(tr)))
    sys.exit(0)
try:
    sc = json.load(open(rpath))["sets"][s]["scipy_lm_jac"]
    dev = max(abs(a - b) / e for a, b, e in zip(vals, sc["params"], sc["errors"]) if e > 0)
    line += "  scipy chi2 %.6f (hv-scipy %.3g)  max |dp|/sigma %.3g" % (
        sc["chi2"], chi2 - sc["chi2"], dev)
except (OSError, KeyError, ValueError):
    line += "  (no SciPy row for %s in %s)" % (s, rpath)
print(line)
EOF
done
