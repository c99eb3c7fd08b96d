#!/usr/bin/env python3
"""Writes src/graphics/gfont.cpp, the stroke font table of the text drawing.

The glyph shapes of the printable ASCII characters come from the public-domain
Hershey simplex Roman font (rowmans.jhf of the Debian package
hershey-fonts-data). Each Hershey polyline becomes straight strokes; a tiny
closed loop (the dot of 'i', ':' ...) becomes a filled dot. Every glyph is
fitted into its code's advance width and vertical extent (tenths of a glyph
unit, capitals 60 high). A few glyphs are drawn by hand (HAND below). Codes
127..233 get their advance widths and no strokes yet.

Run by hand:  python3 tools/gen_gfont.py [/usr/share/hershey-fonts/rowmans.jhf]
"""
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

# Codes 127..233: advance widths (tenths) of the glyphs still to be drawn.
ADV_HIGH = {127: 0, 128: 0, 129: 50, 130: 40, 131: 40, 132: 35, 133: 30, 134: 30, 135: 35,
            162: 50, 185: 30, 186: 30, 187: 40, 188: 30, 189: 10, 190: 10, 191: 60,
            196: 20, 197: 0, 198: 0, 199: 0, 200: 0, 201: 0, 202: 68, 203: 68,
            209: 30, 210: 25, 218: 35, 219: 20, 220: 35, 221: 25, 223: 50, 224: 0}
for c in list(range(136, 139)) + list(range(213, 216)) + list(range(225, 234)):
    ADV_HIGH[c] = 0
for c in range(139, 162):
    ADV_HIGH.setdefault(c, 30)
for c in range(127, 234):
    ADV_HIGH.setdefault(c, 40)
CLASS_HIGH = {129: 1, 162: 1}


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
    for code in range(127, 234):
        recs.append((code, ADV_HIGH[code], 0, 60, [], [], [], CLASS_HIGH.get(code, 0)))
    out = []
    out.append('// The stroke font: one glyph record per character code 32..233, in tenths\n'
               '// of a glyph unit (capitals 60 high). Generated by tools/gen_gfont.py from\n'
               '// the public-domain Hershey simplex Roman font (hershey-fonts-data,\n'
               "// rowmans.jhf), each glyph fitted into its code's advance width and vertical\n"
               "// extent; ' ', 'A', 'B', 'o', '1', '.' and '^' are drawn by hand. Codes 127..233\n"
               '// carry their advance widths and no strokes yet. Do not edit; rerun the tool.\n')
    out.append('#include "graphics/gtext.h"\n\nnamespace hv {\nnamespace {\n\n')
    out.append('// Strokes (x1 y1 x2 y2), then curves (four points), then dots (x y size).\n')
    for (code, adv, lo, hi, st, cu, do, cl) in recs:
        vals = [v for s in st for v in s] + [v for c in cu for v in c] + [v for d in do for v in d]
        if vals:
            body = ', '.join(str(v) for v in vals)
            out.append('constexpr int8_t cG%d[] = {%s};\n' % (code, body))
    out.append('\n}  // namespace\n\n')
    out.append('const GFONTCHR cGFont[kGFontCount] = {\n')
    for (code, adv, lo, hi, st, cu, do, cl) in recs:
        has = st or cu or do
        out.append('    {0, %d, %d, %d, %d, %d, %d, %d, %s},  // %d%s\n' % (
            adv, lo, hi, len(st), len(cu), len(do), cl, 'cG%d' % code if has else 'nullptr', code,
            " '%s'" % chr(code) if code < 127 and chr(code) not in "\\" else ''))
    out.append('};\n\n}  // namespace hv\n')
    sys.stdout.write(''.join(out))


main()
