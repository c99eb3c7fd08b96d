#!/usr/bin/env bash
# texts_bench.sh - reading and drawing many text items and graphic elements.
#
# Usage: HV=path/to/hv bash bench/texts_bench.sh [RUNS]
#
# Plot files with N text items (W: lines with markup, a quarter of them
# formatted into paragraphs, some framed) and 10 N graphic elements (lines,
# arrows, rectangles, circles, Gaussian curves, ROTATE/SHIFT) over a small 1D
# block, for N = 2500, 5000 and 10^4. Each is read alone (gread) and read and
# drawn into an EPS file (gread + gdisp), as a command script piped into hv;
# the difference is the display. Doubling N should double the time: text
# layout must not grow with the square of the number of items.
# Prints the median and range of RUNS runs (default 3) and the EPS size.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
HV=${HV:-$HERE/../build/hv}
RUNS=${1:-3}
W=${BENCH_OUT:-$HERE/../build-bench/texts}
mkdir -p "$W"
HV=$(cd "$(dirname "$HV")" && pwd)/$(basename "$HV")

python3 - "$W" <<'EOF'
import os, random, sys
w = sys.argv[1]
random.seed(5)
kinds = [
    "LINE({x},{y},{x2},{y2})", "ARLINE({x},{y},{x2},{y2},0.5,30)", "RECT({x},{y},0.5,0.5,20)",
    "CIRCLE({x},{y},0,360,0.3)", "FRAME({x},{y},{x2},{y2},d)", "ELL({x},{y},0,270,0.4,0.5,10)",
    "GAUSS({x},1,{y},0.3)", "CROSS({x},{y},0.2,45)", "DISC({x},{y},0,360,0.2)",
    "ROTATE({a},{x},{y})",
]
for n in (2500, 5000, 10000):
    p = os.path.join(w, "items%d.hvp" % n)
    if os.path.exists(p):
        continue
    with open(p, "w") as f:
        f.write("'%d text items, %d elements: E = mc2@'\nP: xmin(0) xmax(100) ymin(0) ymax(100) nodsname\n" % (n, 10 * n))
        f.write("H: x y\n0 0\n100 100\n")
        for i in range(n):
            x, y = random.uniform(0, 95), random.uniform(0, 95)
            if i % 4 == 3:
                f.write("W:words of a formatted paragraph al^ be^/fo(on) ll(40) s(2)\n")
            elif i % 10 == 0:
                f.write("W: framed item %d: x1$@2/x(%.3f) y(%.3f) s(2) frame fo(off)\n" % (i, x, y))
            else:
                f.write("W: item %d si^$E@2/x(%.3f) y(%.3f) s(2) angle(%d) fo(off)\n" % (i, x, y, i % 90))
        for i in range(10 * n):
            x, y = random.uniform(0, 95), random.uniform(0, 95)
            k = kinds[i % len(kinds)]
            f.write("E: " + k.format(x="%.3f" % x, y="%.3f" % y, x2="%.3f" % (x + 3),
                                     y2="%.3f" % (y + 2), a=i % 30) + "\n")
EOF

median() { sort -n | awk '{a[NR]=$1} END {m=a[int((NR+1)/2)]; printf "%.3f s (%.3f .. %.3f)", m, a[1], a[NR]}'; }
run() {  # script file -> seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$HV" <"$1" >/dev/null 2>&1
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc
}
cd "$W"
for n in 2500 5000 10000; do
  printf 'gread items%d.hvp\nexit\n' $n >read$n.hv
  printf 'gread items%d.hvp\ngdisp /device(items%d.eps)\nexit\n' $n $n >disp$n.hv
  r=$(for i in $(seq "$RUNS"); do run read$n.hv; done | median)
  d=$(for i in $(seq "$RUNS"); do run disp$n.hv; done | median)
  printf '%6d items %7d elements  gread %s  gread+gdisp %s  EPS %s bytes\n' \
    $n $((10 * n)) "$r" "$d" "$(stat -c %s items$n.eps 2>/dev/null || echo -)"
done
