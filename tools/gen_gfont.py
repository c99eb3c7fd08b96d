#!/usr/bin/env python3
"""Writes src/graphics/gfont.cpp, the stroke font table of the text drawing.

The glyph shapes of the printable ASCII characters come from the public-domain
Hershey simplex Roman font (rowmans.jhf of the Debian package
hershey-fonts-data). Each Hershey polyline becomes straight strokes; a tiny
closed loop (the dot of 'i', ':' ...) becomes a filled dot. Every glyph is
fitted into its code's advance width and vertical extent (tenths of a glyph
unit, capitals 60 high). A few glyphs are drawn by hand (HAND below). Of codes
127..233 the Greek letters come from the Hershey simplex Greek font
(greeks.jhf), several signs from the Hershey math font (mathlow.jhf), both in
their own proportions, and the rest (accents, umlauts, marks, integral, the
ends of roots, overlines and underlines) is drawn by hand in upper_glyphs.

Run by hand:  python3 tools/gen_gfont.py [/usr/share/hershey-fonts/rowmans.jhf]
"""
import math
import sys

ADV = [35, 0, 25, 30, 40, 40, 40, 10, 10, 10, 30, 30, 10, 30, 10, 40,
       35, 15, 35, 35, 35, 35, 35, 35, 35, 35, 10, 20, 30, 40, 30, 30,
       40, 50, 40, 38, 40, 40, 40, 40, 40, 10, 20, 40, 30, 50, 40, 40,
       40, 45, 40, 40, 30, 40, 40, 60, 40, 40, 40, 10, 40, 10, 40, 40,
       10, 35, 30, 35, 30, 30, 25, 30, 30, 4, 15, 30, 10, 60, 30, 30,
       30, 35, 20, 30, 25, 30, 30, 60, 30, 30, 30, 10, 0, 10, 60]
assert len(ADV) == 95

LOW = {'$': -2, ',': -10, ';': -10, 'g': -20, 'j': -20, 'p': -20, 'q': -20, 'y': -20}
HIGH = {c: 40 for c in '!:;=acegmnopqrsuvwxyz'}
HIGH.update({'$': 62, '*': 35, '+': 45, ',': 10, '.': 10, '-': 30, '<': 50, '>': 50, '_': 0})

CLASS = {'A': 1, 'F': 2, 'P': 3, 'L': 4, 'T': 5, 'V': 6, 'W': 6, 'Y': 6, 'd': 9, 'j': 11}
CLASS.update({c: 7 for c in 'acegmnopqrsuvwxyz'})
CLASS.update({c: 8 for c in 'bhk'})
CLASS.update({c: 10 for c in 'filt'})

# Hand-drawn glyphs: (strokes, curves, dots).
HAND = {
    ' ': ([], [], []),
    'A': ([(0, 0, 25, 60), (25, 60, 50, 0), (6, 15, 44, 15)], [], []),
    'B': ([(0, 0, 0, 60), (0, 60, 25, 60), (0, 30, 25, 30), (0, 0, 25, 0)],
          [(25, 60, 45, 60, 45, 30, 25, 30), (25, 30, 45, 30, 45, 0, 25, 0)], []),
    'o': ([(0, 25, 0, 15), (30, 15, 30, 25)],
          [(0, 25, 0, 45, 30, 45, 30, 25), (0, 15, 0, -5, 30, -5, 30, 15)], []),
    '1': ([(0, 50, 10, 60), (10, 60, 10, 0)], [], []),
    '.': ([], [], [(0, 0, 10)]),
    '^': ([(5, 45, 20, 60), (20, 60, 35, 45)], [], []),
}

CLASS_HIGH = {129: 1, 162: 1}

# Greek letters in the order of the table (no omicron) and their positions in
# the Hershey simplex Greek font (greeks.jhf): A..X are the capitals, a..x the
# small letters, omicron is O/o.
GREEK_POS = [k if k < 14 else k + 1 for k in range(23)]


def wave(x0, x1, y, a):
    """One Bezier wave from x0 to x1 around height y, amplitude about a."""
    d = (x1 - x0) / 3.0
    return (x0, y, int(round(x0 + d)), y + 2 * a, int(round(x1 - d)), y - 2 * a, x1, y)


def ring(cx, cy, r):
    return [(cx - r, cy, cx - r, cy + 4 * r // 3, cx + r, cy + 4 * r // 3, cx + r, cy),
            (cx - r, cy, cx - r, cy - 4 * r // 3, cx + r, cy - 4 * r // 3, cx + r, cy)]


INTEGRAL = (40, 90, 20, 90, 20, -30, 0, -30)
ARROW_SMALL = [(0, 55, 0, 55), (0, 55, -6, 59), (0, 55, -6, 51)]
ARROW_CAP = [(0, 75, 0, 75), (0, 75, -6, 79), (0, 75, -6, 71)]


def upper_glyphs(roman, greek, math):
    """Glyph records of codes 127..233: code -> (advance, lowest, highest,
    strokes, curves, dots). None for lowest/highest: taken from the shape."""
    def fitted(src, idx, adv, lo, hi):
        return (adv, lo, hi) + fit('', parse(src[idx]), adv, lo, hi)

    def natural(src, idx, adv=None):
        st, cu, do, adv2, lo, hi = natural_fit(parse(src[idx]), adv)
        return (adv2, lo, hi, st, cu, do)

    def plus(g, st=(), cu=(), do=()):
        return (g[0], None, None, g[3] + list(st), g[4] + list(cu), g[5] + list(do))

    A = (50, 0, 60) + HAND['A']
    o = (30, 0, 40) + HAND['o']
    U = {127: (0, 0, 0, [], [], []), 128: (0, 0, 0, [], [], [])}
    U[129] = plus(A, do=[(15, 70, 10), (35, 70, 10)])
    U[130] = plus(fitted(roman, ord('O') - 32, 40, 0, 60), do=[(12, 70, 10), (28, 70, 10)])
    U[131] = plus(fitted(roman, ord('U') - 32, 40, 0, 60), do=[(12, 70, 10), (28, 70, 10)])
    U[132] = plus(fitted(roman, ord('a') - 32, 35, 0, 40), do=[(10, 55, 10), (25, 55, 10)])
    U[133] = plus(o, do=[(8, 55, 10), (22, 55, 10)])
    U[134] = plus(fitted(roman, ord('u') - 32, 30, 0, 40), do=[(8, 55, 10), (22, 55, 10)])
    U[135] = (30, None, None, [(0, 0, 0, 45)],
              [(0, 45, 0, 62, 28, 62, 12, 35), (12, 35, 36, 32, 30, 0, 8, 2)], [])
    U[136] = (0, None, None, [(-3, 48, 3, 63)], [], [])
    U[137] = (0, None, None, [(-3, 63, 3, 48)], [], [])
    U[138] = U[233] = (0, None, None, [(0, 0, 0, -4)], [(0, -4, 6, -4, 6, -12, -4, -12)], [])
    for k in range(23):
        U[139 + k] = natural(greek, 97 - 32 + GREEK_POS[k])
        U[162 + k] = natural(greek, 65 - 32 + GREEK_POS[k])
    U[162] = A
    U[185] = plus(fitted(roman, ord('h') - 32, 30, 0, 60), st=[(0, 50, 15, 50)])
    lam = U[139 + 10]
    U[186] = plus(lam, st=[(0, int(lam[2] * 0.6) + 6, lam[0], int(lam[2] * 0.6) + 14)])
    U[187] = (40, None, None, [], [INTEGRAL], [])
    U[188] = natural(math, 109 - 32)
    U[189] = (10, -15, 65, [(10, 65, 0, 65), (0, 65, 0, -15), (0, -15, 10, -15)], [], [])
    U[190] = (10, -15, 65, [(0, 65, 10, 65), (10, 65, 10, -15), (10, -15, 0, -15)], [], [])
    U[191] = fitted(math, 95 - 32, 60, 10, 35)
    U[192] = natural(math, 107 - 32)
    U[193] = natural(math, 105 - 32)
    U[194] = natural(math, 106 - 32)
    U[195] = natural(math, 108 - 32)
    U[196] = (20, None, None, [(0, 30, 10, 30), (10, 30, 20, 0)], [], [])
    U[197] = (0, 0, 0, [(0, 0, -10, 0), (-10, 0, -20, -30)], [], [])
    U[198] = (0, 0, 0, [], [], [])
    U[199] = (0, 0, 0, [(0, 0, -10, 0)], [], [])
    U[200] = (0, 0, 0, [], [], [])
    U[201] = (0, 0, 0, [(0, -25, -10, -25)], [], [])
    U[202] = (68, None, None, [], [wave(0, 68, 20, 4), wave(0, 68, 36, 4)], [])
    U[203] = (68, None, None, [], [wave(0, 68, 28, 4)], [])
    U[204] = natural(math, 39 - 32)
    U[205] = natural(math, 38 - 32)
    U[206] = (40, None, None, [(5, 50, 35, 37), (35, 37, 5, 24)], [wave(0, 40, 8, 3)], [])
    U[207] = (40, None, None, [(35, 50, 5, 37), (5, 37, 35, 24)], [wave(0, 40, 8, 3)], [])
    U[208] = natural(math, 122 - 32)
    U[209] = fitted(math, 35 - 32, 30, 5, 35)
    U[210] = (25, None, None, [], [], [(12, 25, 25)])
    U[211] = natural(math, 64 - 32)
    U[212] = natural(math, 33 - 32)
    U[213] = (0, None, None, [], [], [(0, 55, 10)])
    U[214] = (0, None, None, ARROW_SMALL, [], [])
    U[215] = (0, None, None, ARROW_SMALL + [(0, 55, 6, 59), (0, 55, 6, 51)], [], [])
    U[216] = natural(math, 110 - 32)
    U[217] = (30, None, None, [], [(22, 56, 16, 64, 2, 60, 6, 50), (6, 50, 10, 40, 28, 38, 22, 26),
                                   (8, 4, 14, -4, 28, 0, 24, 10), (24, 10, 20, 20, 2, 22, 8, 34)],
              [])
    U[218] = (35, 0, 60, [(12, 50, 22, 60), (22, 60, 22, 0)], [], [])
    U[219] = (20, None, None, [(4, 0, 0, -10), (12, 0, 8, -10)], [], [])
    U[220] = plus(fitted(roman, ord('a') - 32, 35, 0, 40), cu=[wave(5, 30, 52, 3)])
    U[221] = (25, None, None, [], [(0, 12, 22, 30, 28, 62, 16, 60), (16, 60, 4, 58, 6, 10, 12, 2),
                                   (12, 2, 16, -2, 22, 2, 25, 8)], [])
    U[222] = (40, None, None, [], [INTEGRAL] + ring(20, 30, 9), [])
    U[223] = plus(A, cu=ring(25, 72, 6))
    U[224] = (35, 0, 0, [], [], [])
    U[225] = (0, None, None, [], [wave(-10, 10, 55, 3)], [])
    U[226] = (0, None, None, ARROW_CAP + [(0, 75, 6, 79), (0, 75, 6, 71)], [], [])
    U[227] = (0, None, None, ARROW_CAP, [], [])
    U[228] = (0, None, None, [], [], [(0, 72, 10)])
    U[229] = (0, None, None, [(-3, 65, 3, 80)], [], [])
    U[230] = (0, None, None, [(-3, 80, 3, 65)], [], [])
    U[231] = (0, None, None, [(-6, 48, 0, 58), (0, 58, 6, 48)], [], [])
    U[232] = (0, None, None, [(-6, 66, 0, 76), (0, 76, 6, 66)], [], [])
    assert sorted(U) == list(range(127, 234)), sorted(set(range(127, 234)) - set(U))
    return U


def extent(st, cu, do):
    """Lowest (at most 0) and highest y of a shape, curves sampled."""
    ys = [v for s in st for v in (s[1], s[3])] + [d[1] for d in do]
    for c in cu:
        for k in range(101):
            t = k / 100.0
            r = 1 - t
            ys.append(r**3 * c[1] + 3 * r * r * t * c[3] + 3 * r * t * t * c[5] + t**3 * c[7])
    if not ys:
        return 0, 0
    return min(0, math.floor(min(ys) + 1e-9)), math.ceil(max(ys) - 1e-9)


def natural_fit(lines, adv=None):
    """Strokes in Hershey proportions (21 units = 60 tenths), the left edge at
    0; the advance is the glyph's width unless given."""
    pts = [p for l in lines for p in l]
    xmin = min(p[0] for p in pts)
    xmax = max(p[0] for p in pts)
    k = 60.0 / 21.0
    w = int(round((xmax - xmin) * k))
    adv = w if adv is None else adv
    ys = [(9 - p[1]) * k for p in pts]
    lo, hi = int(round(min(ys))), int(round(max(ys)))
    lo = min(lo, 0)
    # A single upright stroke (capital iota) gets a narrow box of its own.
    if w == 0:
        w = 10
        adv = w if adv is None or adv == 0 else adv
    st, cu, do = fit('', lines, w, lo, hi)
    return st, cu, do, adv, lo, hi


def read_jhf(path):
    glyphs, buf, want = [], '', 0
    for line in open(path, encoding='ascii'):
        line = line.rstrip('\n')
        if not buf:
            buf = line
            want = 8 + 2 * int(line[5:8])
        else:
            buf += line
        if len(buf) >= want:
            glyphs.append(buf[:want])
            buf = ''
    return glyphs


def parse(g):
    """Polylines of (x, y) in Hershey units, y down."""
    body, lines, cur = g[10:], [], []
    for i in range(0, len(body), 2):
        pair = body[i:i + 2]
        if pair == ' R':
            if cur:
                lines.append(cur)
            cur = []
        else:
            cur.append((ord(pair[0]) - ord('R'), ord(pair[1]) - ord('R')))
    if cur:
        lines.append(cur)
    return lines


def fit(ch, lines, adv, lo, hi):
    strokes, dots = [], []
    pts = [p for l in lines for p in l]
    if not pts:
        return [], [], []
    xs = [p[0] for p in pts]
    xmin, xmax = min(xs), max(xs)
    ys = [(9 - p[1]) * 60.0 / 21.0 for p in pts]
    ymin, ymax = min(ys), max(ys)
    # Moved into the vertical extent when it fits there, else squeezed into it.
    if ymax - ymin <= hi - lo:
        shift = max(0.0, lo - ymin) - max(0.0, ymax - hi)
        nlo, nhi = ymin + shift, ymax + shift
    else:
        nlo, nhi = lo, hi

    def X(x):
        return adv / 2.0 if xmax == xmin else (x - xmin) * adv / (xmax - xmin)

    def Y(y):
        t = (9 - y) * 60.0 / 21.0
        return t if ymax == ymin else nlo + (t - ymin) * (nhi - nlo) / (ymax - ymin)

    def R(v, a, b):
        return max(a, min(b, int(round(v))))

    for l in lines:
        lx = [p[0] for p in l]
        ly = [p[1] for p in l]
        if len(l) > 2 and l[0] == l[-1] and max(lx) - min(lx) <= 2 and max(ly) - min(ly) <= 2:
            cx, cy = (max(lx) + min(lx)) / 2.0, (max(ly) + min(ly)) / 2.0
            dots.append((R(X(cx), 0, adv), R(Y(cy), lo, hi), 10))
            continue
        for a, b in zip(l, l[1:]):
            s = (R(X(a[0]), 0, adv), R(Y(a[1]), lo, hi), R(X(b[0]), 0, adv), R(Y(b[1]), lo, hi))
            if s[:2] != s[2:] and s not in strokes:
                strokes.append(s)
    return strokes, [], dots


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/hershey-fonts/rowmans.jhf'
    glyphs = read_jhf(path)
    assert len(glyphs) >= 95, len(glyphs)
    recs, data = [], []
    for i in range(95):
        ch = chr(32 + i)
        adv, lo, hi = ADV[i], LOW.get(ch, 0), HIGH.get(ch, 60)
        st, cu, do = HAND[ch] if ch in HAND else fit(ch, parse(glyphs[i]), adv, lo, hi)
        recs.append((32 + i, adv, lo, hi, st, cu, do, CLASS.get(ch, 0)))
    here = path.rsplit('/', 1)[0]
    upper = upper_glyphs(glyphs, read_jhf(here + '/greeks.jhf'), read_jhf(here + '/mathlow.jhf'))
    for code in range(127, 234):
        adv, lo, hi, st, cu, do = upper[code]
        if lo is None:
            lo, hi = extent(st, cu, do)
        recs.append((code, adv, lo, hi, st, cu, do, CLASS_HIGH.get(code, 0)))
    out = []
    out.append('// The stroke font: one glyph record per character code 32..233, in tenths\n'
               '// of a glyph unit (capitals 60 high). Generated by tools/gen_gfont.py from\n'
               '// the public-domain Hershey simplex Roman font (hershey-fonts-data,\n'
               "// rowmans.jhf), each glyph fitted into its code's advance width and vertical\n"
               "// extent; ' ', 'A', 'B', 'o', '1', '.' and '^' are drawn by hand. Of codes\n"
               '// 127..233 the Greek letters come from the Hershey simplex Greek font\n'
               '// (greeks.jhf), several signs from the Hershey math font (mathlow.jhf), the\n'
               '// rest is drawn by hand. Do not edit; rerun the tool.\n')
    out.append('#include "graphics/gtext.h"\n\nnamespace hv {\nnamespace {\n\n// clang-format off\n')
    out.append('// Strokes (x1 y1 x2 y2), then curves (four points), then dots (x y size).\n')
    for (code, adv, lo, hi, st, cu, do, cl) in recs:
        vals = [v for s in st for v in s] + [v for c in cu for v in c] + [v for d in do for v in d]
        if vals:
            head = 'constexpr int8_t cG%d[] = {' % code
            line, lines = head, []
            for k, v in enumerate(vals):
                item = str(v) + (', ' if k + 1 < len(vals) else '};')
                if len(line) + len(item.rstrip()) > 100:
                    lines.append(line.rstrip())
                    line = '    '
                line += item
            lines.append(line)
            out.append('\n'.join(lines) + '\n')
    out.append('\n}  // namespace\n\n')
    out.append('const GFONTCHR cGFont[kGFontCount] = {\n')
    for (code, adv, lo, hi, st, cu, do, cl) in recs:
        has = st or cu or do
        out.append('    {0, %d, %d, %d, %d, %d, %d, %d, %s},  // %d%s\n' % (
            adv, lo, hi, len(st), len(cu), len(do), cl, 'cG%d' % code if has else 'nullptr', code,
            " '%s'" % chr(code) if code < 127 and chr(code) not in "\\" else ''))
    out.append('};\n// clang-format on\n\n}  // namespace hv\n')
    sys.stdout.write(''.join(out))


main()
