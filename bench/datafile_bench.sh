#!/usr/bin/env bash
# datafile_bench.sh - whole-process times of reading data files.
#
# Usage: HV=path/to/hv bash bench/datafile_bench.sh [RUNS]
#
# spectra  a 16,384-channel spectrum (a synthetic one with lines on a falling
#          background) written as ORTEC SPE, ORTEC CHN, N42 (CountedZeroes),
#          IEC 61455 and CSV, and the real 4096-channel Canberra CNF of
#          tests/data (the one format this script cannot write): each read
#          and shown into an EPS file, start-up to exit ("gread FILE",
#          "gdisp /device(x.eps)", "exit"); the goal is under 30 ms
#   csv      a 10^6-row CSV of two columns (x, y) read ("gread FILE",
#          "exit"), and, when python3 has numpy, numpy.loadtxt on the same
#          file (delimiter ",") for comparison
# Prints the median and range of RUNS runs (default 11). Data are made once
# into build-bench/datafile/ (python3, no modules).
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
HV=${HV:-$HERE/../build/hv}
RUNS=${1:-11}
W=${BENCH_OUT:-$HERE/../build-bench/datafile}
mkdir -p "$W"
HV=$(cd "$(dirname "$HV")" && pwd)/$(basename "$HV")
cp "$HERE/../tests/data/spectra/halfmoonbay_hpge.cnf" "$W/real4096.cnf"

python3 - "$W" <<'EOF'
import math, os, random, struct, sys
w = sys.argv[1]
random.seed(33)
n = 16384
cal = (-0.25, 0.1831, 1.5e-8)
counts = []
for i in range(n):
    c = 4000.0 * math.exp(-i / 3000.0) + 20
    for m, a in ((1200, 3e4), (5100, 8e3), (7977, 2e4), (14270, 6e3)):
        c += a * math.exp(-0.5 * ((i - m) / 6.0) ** 2)
    counts.append(max(0, int(round(random.gauss(c, math.sqrt(c))))))
counts[:40] = [0] * 40
def put(name, data, mode="w"):
    p = os.path.join(w, name)
    if not os.path.exists(p):
        with open(p, mode) as f:
            f.write(data)
put("s16k.Spe", "$SPEC_ID:\r\nbench\r\n$DATE_MEA:\r\n01/02/2024 03:04:05\r\n$MEAS_TIM:\r\n"
    "1000 1010\r\n$DATA:\r\n0 %d\r\n" % (n - 1) + "".join("%8d\r\n" % c for c in counts) +
    "$MCA_CAL:\r\n3\r\n%E %E %E keV\r\n" % cal)
hdr = struct.pack("<hHH2sII8s4sHH", -1, 1, 1, b"05", 50500, 50000, b"02Jan241", b"0304", 0, n)
tr = struct.pack("<hh3f", -102, 0, *cal) + bytes(512 - 16)
put("s16k.chn", hdr + struct.pack("<%dI" % n, *counts) + tr, "wb")
cz = []
zeros = 0
for c in counts:
    if c == 0:
        zeros += 1
        continue
    if zeros:
        cz += ["0", str(zeros)]
        zeros = 0
    cz.append(str(c))
if zeros:
    cz += ["0", str(zeros)]
put("s16k.n42", '<?xml version="1.0"?>\n<RadInstrumentData xmlns="http://physics.nist.gov/N42/2011/N42">\n'
    '<EnergyCalibration id="c"><CoefficientValues>%r %r %r</CoefficientValues></EnergyCalibration>\n'
    '<RadMeasurement id="m"><StartDateTime>2024-01-02T03:04:05</StartDateTime>'
    '<RealTimeDuration>PT1010S</RealTimeDuration>\n<Spectrum id="s" energyCalibrationReference="c">'
    '<LiveTimeDuration>PT1000S</LiveTimeDuration>\n<ChannelData compressionCode="CountedZeroes">%s'
    '</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>\n' % (cal + (" ".join(cz),)))
iec = ["A004%-64s" % "BENCH", "A004%14.2f%14.2f%6d" % (1000, 1010, n), "A00401/02/24 03:04:05",
       "A004" + "".join("%15.8E" % c for c in cal + (0,)), "A004" + " " * 64, "A004%-64s" % "bench"]
for i in range(0, n, 5):
    iec.append("A004%6d" % i + "".join("%10d" % c for c in (counts[i:i + 5] + [0] * 5)[:5]))
put("s16k.iec", "\r\n".join(iec) + "\r\n")
put("s16k.csv", "Energy, Data\n" + "".join(
    "%.6f, %d\n" % (cal[0] + cal[1] * i + cal[2] * i * i, c) for i, c in enumerate(counts)))
p = os.path.join(w, "rows1e6.csv")
if not os.path.exists(p):
    with open(p, "w") as f:
        f.write("x,y\n")
        for i in range(1000000):
            f.write("%.6g,%.6g\n" % (i * 0.001, 100 + 50 * math.sin(i * 1e-4) + random.gauss(0, 3)))
EOF

median() {  # name, then the times
    local name=$1
    shift
    printf '%s\n' "$@" | sort -n | awk -v n="$name" '
        { v[NR] = $1 } END { printf "%-14s median %7.1f ms  (%.1f-%.1f, %d runs)\n", n, 1000 * v[int((NR + 1) / 2)], 1000 * v[1], 1000 * v[NR], NR }'
}

run_hv() {  # name, script
    local name=$1 script=$2 t0 t1 times=()
    printf '%b' "$script" > "$W/$name.hv"
    for ((r = 0; r <= RUNS; r++)); do
        t0=$(date +%s.%N)
        (cd "$W" && "$HV" < "$name.hv" > "$name.out" 2> "$name.err") || echo "  $name: exit code $?"
        t1=$(date +%s.%N)
        [ $r -gt 0 ] && times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')")
    done
    grep -v "^Enter Command" "$W/$name.err" | sed "s/^/  stderr: /"
    median "$name" "${times[@]}"
}

echo "# datafile_bench: hv=$HV runs=$RUNS nproc=$(nproc) load=$(cut -d' ' -f1-3 /proc/loadavg)"
run_hv empty "exit\n"
for f in s16k.Spe s16k.chn s16k.n42 s16k.iec s16k.csv real4096.cnf; do
    run_hv "$f" "gread $f\ngdisp /device(${f%.*}_${f##*.}.eps) /nodsname\nexit\n"
done
run_hv rows1e6.csv "gread rows1e6.csv\nexit\n"
for py in python3 /usr/bin/python3; do
    if "$py" -c "import numpy" 2>/dev/null; then
        times=()
        for ((r = 0; r < 5; r++)); do
            t0=$(date +%s.%N)
            "$py" -c "import numpy; numpy.loadtxt('$W/rows1e6.csv', delimiter=',', skiprows=1)"
            t1=$(date +%s.%N)
            times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')")
        done
        median "numpy.loadtxt" "${times[@]}"
        exit 0
    fi
done
echo "numpy.loadtxt  not measured: no python3 here has numpy"
