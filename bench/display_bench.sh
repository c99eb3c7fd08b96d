#!/usr/bin/env bash
# display_bench.sh - whole-process times of the display commands.
#
# Usage: HV=path/to/hv bash bench/display_bench.sh [RUNS]
#
# Four cases, each a command script piped into hv (gread, gdisp, exit), so
# the time covers start-up, reading the plot file, the display and closing:
#   errbars  10^6 points with y error bars, filled circles on the line
#            through them ("y,11"; line mode N would hide the bars)  -> EPS
#   errpdf   the same plot -> PDF (the figure device, through cairo)
#   histo    a 10^5-channel histogram with errors                    -> EPS
#   x11      the 10^6 points of errbars on an X11 window (Xvfb is started
#            on a free display when DISPLAY is unset and Xvfb exists); the
#            display flushes the window once it is drawn, so the time of
#            the whole process is the time until the window is drawn.
#   save     gsave /full of the 10^6-row block: the file's text, the P: lines
#            and the block in processed form, every value exact
# Prints the median and range of RUNS runs (default 5), the peak memory of a
# run (when /usr/bin/time is there) and the sizes of the files.
# Data are generated once into build-bench/display/ (python3, no modules).
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
HV=${HV:-$HERE/../build/hv}
RUNS=${1:-5}
W=${BENCH_OUT:-$HERE/../build-bench/display}
mkdir -p "$W"
HV=$(cd "$(dirname "$HV")" && pwd)/$(basename "$HV")

python3 - "$W" <<'EOF'
import math, os, random, sys
w = sys.argv[1]
random.seed(17)


def stale(p, head):
    """A file made earlier with another header is made again."""
    try:
        with open(p) as f:
            return f.read(len(head)) != head
    except OSError:
        return True


p = os.path.join(w, "errbars.hvp")
head = "'10^6 points with errors'\nX: 'x'\nY: 'y'\nP: port nodsname\nH: x y,11 d\n"
if stale(p, head):
    with open(p, "w") as f:
        f.write(head)
        for i in range(1000000):
            f.write("%d %.6g %.4g\n" % (i, 100 + 50 * math.sin(i * 2e-5) + random.gauss(0, 3),
                                        2 + 3 * random.random()))
p = os.path.join(w, "histo.hvp")
head = "'10^5 channels'\nX: 'channel'\nY: 'counts'\nP: port nodsname\nH: x y,h d\n"
if stale(p, head):
    with open(p, "w") as f:
        f.write(head)
        for i in range(100001):
            c = 50 + sum(800 * math.exp(-0.5 * ((i - m) / 40.0) ** 2)
                         for m in (12000, 35000, 61000, 88000))
            n = max(0, int(round(random.gauss(c, math.sqrt(c)))))
            f.write("%d %d %.4g\n" % (i, n, math.sqrt(max(n, 1))))
EOF

XVFB_PID=""
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
    n=95
    while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
    Xvfb :$n -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=:$n
    sleep 1
fi
trap '[ -n "$XVFB_PID" ] && kill $XVFB_PID' EXIT

run_case() {  # name, plot file, device
    local name=$1 plot=$2 dev=$3 t0 t1 times=() peak=""
    printf "gread '%s'\ngdisp /device(%s)\nexit\n" "$W/$plot" "$dev" > "$W/$name.hv"
    for ((r = 0; r <= RUNS; r++)); do
        t0=$(date +%s.%N)
        "$HV" < "$W/$name.hv" > "$W/$name.out" 2> "$W/$name.err" || echo "  $name: exit code $?"
        t1=$(date +%s.%N)
        [ $r -gt 0 ] && times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')")
    done
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f %M -o "$W/$name.rss" "$HV" < "$W/$name.hv" > /dev/null 2>&1
        peak=$(awk '{ printf "  peak %.0f MB", $1 / 1024 }' "$W/$name.rss")
    fi
    printf '%s\n' "${times[@]}" | sort -n | awk -v n="$name" -v p="$peak" '
        { v[NR] = $1 } END { printf "%-8s median %6.3f s  (%.3f-%.3f, %d runs)%s\n", n, v[int((NR + 1) / 2)], v[1], v[NR], NR, p }'
}

echo "# display_bench: hv=$HV runs=$RUNS nproc=$(nproc) load=$(cut -d' ' -f1-3 /proc/loadavg)"
run_case errbars errbars.hvp "$W/errbars.eps"
run_case errpdf errbars.hvp "$W/errbars.pdf"
run_case histo histo.hvp "$W/histo.eps"
if [ -n "${DISPLAY:-}" ]; then run_case x11 errbars.hvp "*"; else echo "x11      skipped: no X display"; fi
printf "gread '%s'\ngsave '%s' /full\nexit\n" "$W/errbars.hvp" "$W/saved.hvp" > "$W/save.hv"
times=()
for ((r = 0; r <= RUNS; r++)); do
    rm -f "$W/saved.hvp"
    t0=$(date +%s.%N)
    (cd "$W" && "$HV" < save.hv > save.out 2> save.err) || echo "  save: exit code $?"
    t1=$(date +%s.%N)
    [ $r -gt 0 ] && times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')")
done
printf '%s\n' "${times[@]}" | sort -n | awk '
    { v[NR] = $1 } END { printf "%-8s median %6.3f s  (%.3f-%.3f, %d runs)\n", "save", v[int((NR + 1) / 2)], v[1], v[NR], NR }'
ls -l "$W"/saved.hvp | awk '{ printf "%-40s %8.1f MB\n", $9, $5 / 1e6 }'
ls -l "$W"/errbars.eps "$W"/errbars.pdf "$W"/histo.eps | awk '{ printf "%-40s %8.1f MB\n", $9, $5 / 1e6 }'
