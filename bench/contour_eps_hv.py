#!/usr/bin/env python3
"""Contour and cluster plots of an n x n grid to EPS, whole process: hv
against gnuplot on the same data, and hv's peak memory for a large grid.

The grid is the peers' grid_N.mat (three Gaussian hills, a ripple and noise
over [-3, 3]^2, one line of z values per y), made by their gen_data.py; hv
reads it as a 2D block whose rows run over x. Both programs draw the ten
levels 0.1 .. 1.0: contour lines, and cluster boxes growing with the level
interval. Each EPS is rendered by Ghostscript to check it.

Usage (from the project root, after `make bench` and copying the peers'
folder to build-bench/peers):
    bench/contour_eps_hv.py [--n 500] [--rounds 3] [--no-gnuplot]
    bench/contour_eps_hv.py --mem 4000
Options: --hv PATH (default build-bench/hv), --peers DIR (build-bench/peers).
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS = " ".join("%.1f" % (0.1 * k) for k in range(1, 11))


def opt(argv, name, default):
    return argv[argv.index(name) + 1] if name in argv else default


def hv_grid(peers, n, path):
    """The grid as an hv plot file: axes computed, z rows as in the .mat."""
    mat = os.path.join(peers, "data", "grid_%d.mat" % n)
    if not os.path.exists(mat):
        subprocess.run([sys.executable, os.path.join(peers, "gen_data.py"), "grid", str(n)],
                       check=True, cwd=peers, stdout=subprocess.DEVNULL)
    step = 6.0 / (n - 1)
    with open(path, "w") as f:
        f.write("'grid %d x %d'\n" % (n, n))
        f.write("P: xmin(-3) xmax(3) ymin(-3) ymax(3) zmin(0) zmax(1) nospace\n")
        f.write("H2: (y=0 to %d)*%.17g+-3 (x=0 to %d)*%.17g+-3 z\n" % (n - 1, step, n - 1, step))
        with open(mat) as m:
            for line in m:
                f.write(line)


def hv_script(wdir, name, grid, mode, eps):
    """hv's commands, with names relative to wdir (a leading "/" would read
    as an option): run them in wdir."""
    path = os.path.join(wdir, name + ".in")
    grid, eps = os.path.relpath(grid, wdir), os.path.relpath(eps, wdir)
    two = "2dcolour(default)" if mode == "cluster" else ""
    with open(path, "w") as f:
        f.write("gread %s\n" % grid)
        f.write("gdisp /%s /cuts(%s) %s /device(%s) /nodsname\nquit\n" % (mode, LEVELS, two, eps))
    return path


def check_eps(B, GS, eps):
    r = B.run(GS + ["-dEPSCrop", "-sDEVICE=png16m", "-r100", "-sOutputFile=" + eps[:-4] + ".png",
                    eps], timeout=1800)
    msg = (r["out"] + r["err"]).strip()
    return r["rc"] == 0 and "Error" not in msg, msg[:200]


def peak_rss(hv, script):
    r = subprocess.run(["/usr/bin/time", "-f", "%M %e", "sh", "-c", '"$0" < "$1" > /dev/null', hv,
                        script], capture_output=True, text=True, cwd=os.path.dirname(script))
    kb, wall = r.stderr.strip().splitlines()[-1].split()
    return int(kb) * 1024, float(wall)


def main(argv):
    hv = os.path.abspath(opt(argv, "--hv", os.path.join(ROOT, "build-bench", "hv")))
    peers = os.path.abspath(opt(argv, "--peers", os.path.join(ROOT, "build-bench", "peers")))
    sys.path.insert(0, peers)
    import benchlib as B  # noqa: E402
    from plot_eps import GS  # noqa: E402
    wdir = os.path.join(B.OUT, "contour_hv")
    os.makedirs(wdir, exist_ok=True)

    if "--mem" in argv:
        n = int(opt(argv, "--mem", "4000"))
        mat = os.path.join(peers, "data", "grid_%d.mat" % n)
        grid = os.path.join(wdir, "grid_%d.hvp" % n)
        hv_grid(peers, n, grid)
        grid_bytes = 8.0 * n * n
        print("# %d x %d grid: file %.0f MB, grid as doubles %.0f MB" %
              (n, n, os.path.getsize(grid) / 1e6, grid_bytes / 1e6))
        for mode in ("contour", "cluster"):
            eps = os.path.join(wdir, "mem_%s_%d.eps" % (mode, n))
            rss, wall = peak_rss(hv, hv_script(wdir, "mem_" + mode, grid, mode, eps))
            ok, msg = check_eps(B, GS, eps)
            print("hv gread + gdisp %s: peak RSS %.0f MB = %.2f x the grid, %.1f s, EPS %.1f MB%s" %
                  (mode, rss / 1e6, rss / grid_bytes, wall, os.path.getsize(eps) / 1e6,
                   "" if ok else " INVALID: " + msg))
            for f in (eps, eps[:-4] + ".png"):
                if os.path.exists(f):
                    os.remove(f)
        for f in (grid, mat, mat[:-4] + ".xyz"):
            if os.path.exists(f) and n > 1000:
                os.remove(f)
        return 0

    n = int(opt(argv, "--n", "500"))
    rounds = int(opt(argv, "--rounds", "3"))
    grid = os.path.join(wdir, "grid_%d.hvp" % n)
    hv_grid(peers, n, grid)
    jobs, outputs = [], {}
    for mode in ("contour", "cluster"):
        eps = os.path.join(wdir, "hv_%s_%d.eps" % (mode, n))
        script = hv_script(wdir, "hv_%s_%d" % (mode, n), grid, mode, eps)
        jobs.append(("hv_" + mode, {"argv": '"%s" < "%s" > /dev/null' % (hv, script),
                                    "cwd": wdir, "shell": True}))
        outputs["hv_" + mode] = eps
    if "--no-gnuplot" not in argv and B.have("gnuplot"):
        import contour_eps as C  # noqa: E402
        B.ensure_data([("grid_%d.mat" % n, ["grid", str(n)])])
        for mode, (_, lines, eps) in C.scripts(n, wdir).items():
            if mode not in ("contour", "cluster"):
                continue
            p = os.path.join(wdir, "gnuplot_%s.gp" % mode)
            open(p, "w").write("\n".join(lines) + "\n")
            jobs.append(("gnuplot_" + mode, ["gnuplot", p]))
            outputs["gnuplot_" + mode] = eps
    print("# %d x %d grid, %d interleaved rounds, load %s" % (n, n, rounds, os.getloadavg()[0]))
    res = B.interleaved(jobs, rounds, timeout=3600, warmup=1, log=lambda m: print(m, flush=True))
    print("%-16s %10s %7s %9s %s" % ("job", "median s", "spread", "EPS MB", "valid"))
    for name, _ in jobs:
        s = B.summary(res[name]["times"]) if res[name]["times"] else None
        eps = outputs[name]
        ok, msg = check_eps(B, GS, eps) if os.path.exists(eps) else (False, "not written")
        size = os.path.getsize(eps) / 1e6 if os.path.exists(eps) else 0
        print("%-16s %10s %6.0f%% %9.2f %s" % (name, B.fmt_s(s["median"]) if s else "-",
                                              100 * s["spread"] if s else 0, size,
                                              "yes" if ok else "NO " + msg))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
