// Stroke-font text: the string operations on texts with modifier bytes and
// the layout of glyphs (placement, kerning, sub- and superscripts, slant and
// rotation), drawn as dots, straight strokes and Bezier curves in cm.
#include "graphics/gtext.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numbers>
#include <utility>

#include "graphics/graphics_impl.h"
#include "util/trace.h"

namespace hv {

// Kerning in glyph units, [class of the previous character][class of this one].
const float cGKern[kGKernClasses][kGKernClasses] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0.8f, 1.0f, 0, 0, 0, 0, 0, 0},
    {0, 0.8f, 0, 0, 0, 0, 0, 0.7f, 0, 0.7f, 0, 0.3f, 0.5f},
    {0, 0.6f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.3f, 0.4f},
    {0, 0, 0, 0, 0, 1.0f, 1.0f, 0, 0, 0, 0, 0, 0},
    {0, 1.0f, 0, 0, 0, 0, 0, 0.8f, 0, 0.8f, 0, 0.2f, 0.4f},
    {0, 1.0f, 0, 0, 0, 0, 0, 0.8f, 0, 0.8f, 0, 0.1f, 1.4f},
    {0, 0, 0, 0, 0, 0.9f, 0.9f, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0.9f, 0.9f, 0, 0, 0, 0, 0.3f, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.3f, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.3f, 0.1f},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1.4f, 0, 0, 0, 0, 0, 0.6f, 0, 0.5f, 0.1f, 0.4f, 1.5f},
};

const GFONTCHR& GFontChr(int iCode) {
  if (iCode < kGFontFirst || iCode > kGFontLast) iCode = ' ';
  return cGFont[iCode - kGFontFirst];
}

void GModLevel(int iLevel, double* dSize, double* dOffset) {
  static constexpr double dLevel[8][2] = {{1, 0},         {1, 0},     {0.6666, -0.35}, {0.5, -0.5},
                                          {0.6666, 0.55}, {0.5, 0.9}, {0.5, 0.23},     {0.5, 0.05}};
  const int i = iLevel & 7;
  *dSize = dLevel[i][0];
  *dOffset = dLevel[i][1];
}

// ---- String operations ----

namespace {

int StrFail(int iErr) {
  errno = iErr;
  return -1;
}

// The number of characters of s: up to its first zero byte, at most len.
long Length(const Gstr& s) {
  if (s.text == nullptr || s.len <= 0) return 0;
  return static_cast<long>(strnlen(s.text.get(), static_cast<std::size_t>(s.len)));
}

// A fresh record of capacity len holding n characters of each part.
int Build(Gstr* pOut, long len,
          std::initializer_list<std::pair<const Gstr*, std::pair<long, long>>> lParts) {
  Gstr sNew;
  if (int iRc = _Gstral(len, &sNew); iRc != 0) return iRc;
  long k = 0;
  for (const auto& [pS, sRange] : lParts) {
    const auto [iFrom, n] = sRange;
    if (n <= 0) continue;
    std::memcpy(sNew.text.get() + k, pS->text.get() + iFrom, static_cast<std::size_t>(n));
    std::memcpy(sNew.mod.get() + k, pS->mod.get() + iFrom, static_cast<std::size_t>(n));
    k += n;
  }
  *pOut = std::move(sNew);
  return 0;
}

}  // namespace

int _Gstral(long len, Gstr* s) {
  if (s == nullptr) return StrFail(EFAULT);
  if (len < 0) return StrFail(EINVAL);
  const auto n = static_cast<std::size_t>(len) + 1;
  std::unique_ptr<char[]> cText(new (std::nothrow) char[n]());
  std::unique_ptr<uint8_t[]> cMod(new (std::nothrow) uint8_t[n]());
  if (cText == nullptr || cMod == nullptr) return StrFail(EINVAL);
  s->len = len;
  s->text = std::move(cText);
  s->mod = std::move(cMod);
  return 0;
}

int _Gstrfr(Gstr* s) {
  if (s == nullptr) return StrFail(EFAULT);
  *s = Gstr{};
  return 0;
}

long _Gstrlen(const Gstr* s) {
  if (s == nullptr || s->text == nullptr) return -1;
  return Length(*s);
}

long _Gstrmodlen(const Gstr* s) {
  if (s == nullptr || s->text == nullptr || s->mod == nullptr) return -1;
  long n = 0;
  for (long i = 0, l = Length(*s); i < l; ++i) n += s->mod[i] != 0;
  return n;
}

int _Gstrcat(Gstr* s, const Gstr* t) {
  if (s == nullptr || t == nullptr || t->text == nullptr || t->mod == nullptr)
    return StrFail(EFAULT);
  const long nT = Length(*t);
  if (s->text == nullptr || s->mod == nullptr) return Build(s, nT, {{t, {0, nT}}});
  const long nS = Length(*s);
  const long n = std::min(nT, s->len - nS);
  if (n <= 0) return 0;
  std::memmove(s->text.get() + nS, t->text.get(), static_cast<std::size_t>(n));
  std::memmove(s->mod.get() + nS, t->mod.get(), static_cast<std::size_t>(n));
  s->text[nS + n] = '\0';
  return 0;
}

int _Gstrdup2(Gstr* out, const Gstr* a, const Gstr* b) {
  if (out == nullptr || a == nullptr || b == nullptr || a->text == nullptr || a->mod == nullptr ||
      b->text == nullptr || b->mod == nullptr)
    return StrFail(EFAULT);
  const long nA = Length(*a), nB = Length(*b);
  return Build(out, nA + nB, {{a, {0, nA}}, {b, {0, nB}}});
}

int _Gstrndup(Gstr* out, const Gstr* s, long n) {
  if (out == nullptr || s == nullptr || s->text == nullptr || s->mod == nullptr)
    return StrFail(EFAULT);
  if (n < 0) return StrFail(EINVAL);
  const long nS = std::min(n, Length(*s));
  return Build(out, nS, {{s, {0, nS}}});
}

int _Gstrdup(Gstr* out, const Gstr* s) {
  if (s == nullptr) return StrFail(EFAULT);
  return _Gstrndup(out, s, Length(*s));
}

int _Gstrsub(Gstr* out, const Gstr* s, long start) {
  if (out == nullptr || s == nullptr || s->text == nullptr || s->mod == nullptr)
    return StrFail(EFAULT);
  if (start < 0) return StrFail(EINVAL);
  const long nS = Length(*s);
  const long n = start < nS ? nS - start : 0;
  return Build(out, n, {{s, {start, n}}});
}

int _Gstrprt(FILE* f, const Gstr* s) {
  if (f == nullptr || s == nullptr || s->text == nullptr || s->mod == nullptr)
    return StrFail(EFAULT);
  const long n = Length(*s);
  std::fprintf(f, "%.*s\n", static_cast<int>(n), s->text.get());
  for (long i = 0; i < n; ++i) std::fprintf(f, "%2.2X", s->mod[i]);
  std::fprintf(f, "\n");
  return 0;
}

// ---- The text record ----

void _GTextInit(GTEXT* pT) {
  if (pT != nullptr) *pT = GTEXT{};
}

int _GTextDup(GTEXT* pTo, const GTEXT* pFrom, int /*iFlags*/) {
  if (pTo == nullptr || pFrom == nullptr) return GErr(kGErrAddress);
  GTEXT sNew;
  std::copy(pFrom->pos, pFrom->pos + 2, sNew.pos);
  std::copy(pFrom->dir, pFrom->dir + 2, sNew.dir);
  std::copy(pFrom->res, pFrom->res + 4, sNew.res);
  sNew.slant = pFrom->slant;
  sNew.height = pFrom->height;
  sNew.spacing = pFrom->spacing;
  sNew.width = pFrom->width;
  sNew.mode = pFrom->mode;
  sNew.flags = pFrom->flags;
  sNew.attr = pFrom->attr;
  if (pFrom->text.text != nullptr && pFrom->text.mod != nullptr) {
    if (_Gstral(pFrom->text.len, &sNew.text) != 0) return GErr(kGErrSystem);
    const auto n = static_cast<std::size_t>(pFrom->text.len) + 1;
    std::memcpy(sNew.text.text.get(), pFrom->text.text.get(), n);
    std::memcpy(sNew.text.mod.get(), pFrom->text.mod.get(), n);
    sNew.text.text[pFrom->text.len] = '\0';
  }
  *pTo = std::move(sNew);
  return 0;
}

int _GTextInspect(const GTEXT* pT, int iFlags) {
  if (pT == nullptr) return GErr(kGErrText);
  std::fprintf(stderr, "<D> GTEXT=%X\n",
               static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pT)));
  std::fprintf(stderr, "    pos=%G %G flags=%X\n", pT->pos[0], pT->pos[1],
               static_cast<unsigned>(pT->flags));
  std::fprintf(stderr, "    dir=%G %G\n", pT->dir[0], pT->dir[1]);
  std::fprintf(stderr, "    res=%G %G %G %G\n", pT->res[0], pT->res[1], pT->res[2], pT->res[3]);
  std::fprintf(stderr, "    slant=%G height=%G spacing=%G width=%G mode=%d\n", pT->slant,
               pT->height, pT->spacing, pT->width, pT->mode);
  if (pT->text.text != nullptr && pT->text.mod != nullptr) (void)_Gstrprt(stderr, &pT->text);
  return _GGfxAttrInspect(&pT->attr, iFlags);
}

// ---- Drawing ----

namespace {

// Glyph units to cm for one character: scale, offset, shear, rotation, pen.
struct GlyphMap {
  double dSx, dSy;      // cm per glyph unit in x (with the width factor) and y
  double dOffX, dOffY;  // cm, before the shear
  double dShear;        // tan(slant)
  double dCos, dSin;    // text direction
  double dPx, dPy;      // pen position, cm

  void Map(double x, double y, double* dOut) const {
    const double xs = x * dSx + dOffX, ys = y * dSy + dOffY;
    const double xh = xs - dShear * ys;
    dOut[0] = dPx + dCos * xh - dSin * ys;
    dOut[1] = dPy + dSin * xh + dCos * ys;
  }
};

// The attributes a text is drawn with.
constexpr int kTextAttr = G_ATTR_RGB | G_ATTR_HMODE | G_ATTR_LMODE | G_ATTR_LWIDTH | G_ATTR_FCT;

// Mode 0: the text is a marker number.
bool MarkerNumber(const Gstr& s, int* iMarker) {
  const long n = Length(s);
  const char* c = s.text.get();
  long i = 0, j = n;
  while (i < j && c[i] == ' ') ++i;
  while (j > i && c[j - 1] == ' ') --j;
  if (i == j) return false;
  const auto [p, ec] = std::from_chars(c + i, c + j, *iMarker);
  return ec == std::errc() && p == c + j;
}

int First(int iRc, int iNew) { return iRc != 0 ? iRc : iNew; }

// The unit vector of the text direction; (1, 0) when it has no length.
void Direction(const GTEXT& sT, double* dCos, double* dSin) {
  const double r = std::hypot(sT.dir[0], sT.dir[1]);
  if (r > 0 && std::isfinite(r)) {
    *dCos = sT.dir[0] / r;
    *dSin = sT.dir[1] / r;
  } else {
    *dCos = 1;
    *dSin = 0;
  }
}

// A part of a text (n characters from iFrom) as a text of its own at height
// dHeight, with the group bit iBit cleared; its position is in cm.
int TextPart(const GTEXT& sT, long iFrom, long n, uint8_t iBit, double dHeight, GTEXT* pOut) {
  GTEXT sNew;
  sNew.dir[0] = sT.dir[0];
  sNew.dir[1] = sT.dir[1];
  sNew.slant = sT.slant;
  sNew.height = dHeight;
  sNew.spacing = sT.spacing;
  sNew.width = sT.width;
  sNew.mode = sT.mode;
  sNew.attr = sT.attr;
  if (_Gstral(n, &sNew.text) != 0) return GErr(kGErrSystem);
  std::memcpy(sNew.text.text.get(), sT.text.text.get() + iFrom, static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) sNew.text.mod[i] = sT.text.mod[iFrom + i] & ~iBit;
  *pOut = std::move(sNew);
  return 0;
}

// Marks over or under the previous character: 1 centred on it, 2 shifted by
// its whole advance (arrows), 0 not a mark.
int MarkShift(int iCode) {
  if ((iCode >= kGlyphAcute && iCode <= kGlyphCedilla) || iCode == kGlyphDotSmall ||
      iCode == kGlyphTilde || (iCode >= kGlyphDotCap && iCode <= kGlyphCircumflexCap))
    return 1;
  if (iCode == kGlyphArrowSmall || iCode == kGlyphDArrowSmall || iCode == kGlyphDArrowCap ||
      iCode == kGlyphArrowCap)
    return 2;
  return 0;
}

// dShaft > 0 (glyph units) lengthens the shaft of an arrow, its first stroke,
// to the left; with bDouble the strokes of the left head (after the third)
// move with it.
int DrawGlyph(GWDW* pW, const GFONTCHR& sG, const GlyphMap& sM, double dDot, double dUnit,
              bool bThin, double dShaft, bool bDouble, int iFlags) {
  int iRc = 0;
  if (sG.data == nullptr) return 0;
  const int8_t* p = sG.data;
  const int8_t* pCurves = p + 4 * sG.nstroke;
  const int8_t* pDots = pCurves + 8 * std::max<int>(0, sG.ncurve);
  for (int i = 0; i < sG.ndot; ++i) {
    const int8_t* q = pDots + 3 * i;
    const double dSize = 0.1 * q[2];
    const double dR = bThin && dSize > 1 ? dUnit * dSize / 2 : std::fabs(dDot) * dSize;
    if (dR <= 0) continue;
    double dArc[4];
    sM.Map(0.1 * q[0], 0.1 * q[1], dArc);
    dArc[2] = dArc[3] = dR;
    iRc = First(iRc, _GEllArea(pW, dArc, 2, G_CM | iFlags));
  }
  for (int i = 0; i < sG.nstroke; ++i) {
    const int8_t* q = p + 4 * i;
    const double dLeft = i == 0 ? dShaft : 0, dMove = bDouble && i >= 3 ? dShaft : 0;
    double dPts[4];
    sM.Map(0.1 * q[0] - dLeft - dMove, 0.1 * q[1], dPts);
    sM.Map(0.1 * q[2] - dMove, 0.1 * q[3], dPts + 2);
    iRc = First(iRc, _GLine(pW, dPts, 2, G_CM | iFlags));
  }
  for (int i = 0; i < sG.ncurve; ++i) {
    const int8_t* q = pCurves + 8 * i;
    double dPts[8];
    for (int k = 0; k < 4; ++k) sM.Map(0.1 * q[2 * k], 0.1 * q[2 * k + 1], dPts + 2 * k);
    iRc = First(iRc, _GCurve(pW, dPts, 4, G_CM | iFlags));
  }
  return iRc;
}

}  // namespace

int _GText(GWDW* pW, GTEXT* pT, int iFlags) {
  TraceScope sTr("gtext(_GText)", iFlags);
  const bool bMeasure = (iFlags & G_TEXT_MEASURE) != 0;
  const int iDraw = iFlags & (G_TRACE | G_QUIET);
  if (pT == nullptr) return GErr(kGErrText);
  GTEXT& sT = *pT;
  for (double& d : sT.res) d = 0;
  const double dSlant = std::fmod(sT.slant, 180.0);
  if (std::fabs(std::fabs(dSlant) - 90.0) < 1e-9) return GErr(kGErrText);
  if (!bMeasure && pW == nullptr) return GErr(kGErrHandle);
  const long n = sT.text.text != nullptr ? Length(sT.text) : 0;
  if (n < 1) return 0;
  const double dShear = std::tan(dSlant * std::numbers::pi / 180.0);
  const double h = sT.height;
  const double f = sT.width > 0 ? sT.width : 1;
  const double s = 1.5 * sT.spacing;

  double dPos[2] = {sT.pos[0], sT.pos[1]};
  if ((sT.flags & G_TEXT_LOGICAL) != 0 && pW != nullptr)
    if (int iRc = _GCoord(pW, dPos, dPos, 1, G_LOGICAL); iRc != 0) return iRc;
  double dCos = 1, dSin = 0;
  Direction(sT, &dCos, &dSin);

  if (sT.mode == 0) {
    int iMarker = 0;
    if (!MarkerNumber(sT.text, &iMarker)) return GErr(kGErrText);
    sT.res[1] = h;
    sT.res[3] = h;
    if (bMeasure) return 0;
    const double dPt[2] = {dPos[0] + h / 4, dPos[1] + h / 4}, dSize = h / 4;
    return _GSymbol(pW, dPt, &dSize, iMarker, 1, G_CM | iDraw, sT.attr.lwidth, 0);
  }

  GAttrScope sKeep(bMeasure ? nullptr : pW, kTextAttr, iDraw);
  if (!bMeasure) {
    GFXATTR sA = sT.attr;
    sA.hmode = 1;
    if (int iRc = _GGfxAttrSet(pW, &sA, kTextAttr | iDraw); iRc != 0) return iRc;
  }

  const bool bThin = sT.attr.lwidth <= 0;
  // Dots (the full stop, the colon) are filled circles of the stroke width;
  // with the thinnest lines (width 0) they keep a visible size of their own.
  const double dDot0 = sT.attr.lwidth > 0   ? sT.attr.lwidth * 0.5
                       : sT.attr.lwidth < 0 ? sT.attr.lwidth * h * 0.6
                                            : 0.04 * h;
  double px = dPos[0], py = dPos[1];
  int iPrevClass = 0;
  double dPrevOff = 0, dPrevW = 0;  // glyph units: offset and advance width of the last non-mark
  double dAlong = 0;                // cm: the pen's distance from the start along the baseline
  // Open constructs: where they started (cm along) and their height so far
  // (cm); a start below zero means none is open.
  double dRootAt = -1, dRootTop = 0, dRootUnit = 0;
  double dOverAt = -1, dOverTop = 0;
  double dUnderAt = -1;
  // A line of a construct, from (a1, n1) to (a2, n2) in cm along and normal
  // to the baseline, slanted like the glyphs.
  auto Line = [&](double a1, double n1, double a2, double n2) {
    if (bMeasure) return 0;
    double dPts[4];
    const double x1 = a1 - dShear * n1, x2 = a2 - dShear * n2;
    dPts[0] = dPos[0] + dCos * x1 - dSin * n1;
    dPts[1] = dPos[1] + dSin * x1 + dCos * n1;
    dPts[2] = dPos[0] + dCos * x2 - dSin * n2;
    dPts[3] = dPos[1] + dSin * x2 + dCos * n2;
    return _GLine(pW, dPts, 2, G_CM | iDraw);
  };
  int iRc = 0;
  // The last product, sum or integral sign: centre on the baseline and
  // extent (cm), and its size, for the limits that follow it.
  double dSign[4] = {0, 0, 0, 0}, dSignSize = 0;
  for (long i = 0; i < n; ++i) {
    const int iCode = static_cast<unsigned char>(sT.text.text[i]);
    const uint8_t iMod = sT.text.mod != nullptr ? sT.text.mod[i] : 0;
    if ((iMod & G_MOD_GROUPS) != 0) {
      double dPen[2] = {px, py}, dGroup[4] = {0, 0, 0, 0};
      const long iNext =
          _GTextMod(pW, &sT, dPen, dSignSize > 0 ? dSign : nullptr, dGroup, i, dSignSize, iFlags);
      if (iNext < 0) {
        iRc = First(iRc, static_cast<int>(iNext));
        break;
      }
      // A group under a root or an overline lifts it like a character.
      if (dRootAt >= 0) dRootTop = std::max(dRootTop, 1.3 * dRootUnit + dGroup[3]);
      if (dOverAt >= 0) dOverTop = std::max(dOverTop, 1.3 * h / 6 + dGroup[3]);
      sT.res[1] += dGroup[1];
      sT.res[2] = std::min(sT.res[2], dGroup[2]);
      sT.res[3] = std::max(sT.res[3], dGroup[3]);
      dAlong += (dPen[0] - px) * dCos + (dPen[1] - py) * dSin;
      px = dPen[0];
      py = dPen[1];
      iPrevClass = 0;
      i = iNext - 1;
      continue;
    }
    const GFONTCHR& sG = GFontChr(iCode);
    double dSize = 1, dRaise = 0;
    GModLevel(iMod & G_MOD_LEVEL, &dSize, &dRaise);
    const double u0 = h / 6, u = u0 * dSize;
    const double w = 0.1 * sG.advance;
    double dOff = 0, dAdv = 0;  // glyph units
    switch (sT.mode) {
      case 1:
        dOff = (5 - w) * 0.5 * f;
        dAdv = 5 + s;
        break;
      case 2:
      case 4: {
        const double q = cGKern[iPrevClass % kGKernClasses][sG.kclass % kGKernClasses];
        dOff = -q * f;
        dAdv = w - q + s;
        break;
      }
      default:
        dOff = f;
        dAdv = s;
        break;
    }
    // Marks take the place of the character before them (which normally
    // overprints); the starts and ends of roots, overlines and underlines
    // sit at the pen.
    const int iMark = MarkShift(iCode);
    if (iMark > 0) {
      dOff = dPrevOff + (iMark == 1 ? 0.5 : 1.0) * dPrevW * f;
      dAdv = dPrevW + s;
    } else if (iCode == kGlyphRootStart || iCode == kGlyphRootEnd || iCode == kGlyphTwoWaves ||
               iCode == kGlyphWave || iCode == kGlyphNabla) {
      dOff = 0;
      dAdv = w + s;
    } else if (iCode == kGlyphOverStart || iCode == kGlyphOverEnd) {
      dOff = 0;
      dAdv = sT.spacing / 2;
    } else if (iCode == kGlyphUnderStart || iCode == kGlyphUnderEnd) {
      dOff = 0;
      dAdv = 0;
    }
    if (iMark == 0) {
      dPrevOff = dOff;
      dPrevW = w;
    }
    // Lowered levels scale the lowest point, raised ones the highest point.
    const int iLevel = iMod & G_MOD_LEVEL;
    double dLo = 0.1 * sG.lowest * u0, dHi = 0.1 * sG.highest * u0;
    if (iLevel == 2 || iLevel == 3 || iLevel == 7) dLo = dSize * dLo + dRaise * h;
    if (iLevel == 4 || iLevel == 5 || iLevel == 6) dHi = dSize * dHi + dRaise * h;
    const double e = s * f * u;  // the spacing after a character, cm

    if (iCode == kGlyphRootStart) {
      dRootAt = dAlong;
      dRootTop = 7.3 * u;
      dRootUnit = u;
    } else if (iCode == kGlyphOverStart) {
      dOverAt = dAlong;
      dOverTop = 1.3 * u;
    } else if (iCode == kGlyphUnderStart) {
      dUnderAt = dAlong;
    }
    if (iCode == kGlyphRootEnd && dRootAt >= 0) {
      // The top bar from the end of the radicand back over the hook, and the
      // long stroke down to the hook's foot.
      const double dTop = dRootTop, dBend = dRootAt + 4 * dRootUnit;
      iRc = First(iRc, Line(dAlong - e, dTop, dBend, dTop));
      iRc = First(iRc, Line(dBend, dTop, dRootAt + 2 * dRootUnit, 0));
      sT.res[3] = std::max(sT.res[3], dTop);
      dRootAt = -1;
    } else if (iCode == kGlyphOverEnd && dOverAt >= 0) {
      iRc = First(iRc, Line(dOverAt, dOverTop, dAlong - e, dOverTop));
      sT.res[3] = std::max(sT.res[3], dOverTop);
      dOverAt = -1;
    } else if (iCode == kGlyphUnderEnd && dUnderAt >= 0) {
      iRc = First(iRc, Line(dUnderAt, -2.5 * u, dAlong - e, -2.5 * u));
      dUnderAt = -1;
    } else if (!bMeasure) {
      double dShaft = 0;
      if (iCode == kGlyphArrowSmall || iCode == kGlyphDArrowSmall) dShaft = std::max(dPrevW, 3.0);
      if (iCode == kGlyphDArrowCap || iCode == kGlyphArrowCap) dShaft = std::max(dPrevW, 4.0);
      const GlyphMap sM{f * u, u, dOff * u, dRaise * h, dShear, dCos, dSin, px, py};
      iRc = First(iRc, DrawGlyph(pW, sG, sM, dDot0 * dSize, u, bThin, dShaft,
                                 iCode == kGlyphDArrowSmall || iCode == kGlyphDArrowCap, iDraw));
    }
    if (iCode == kGlyphProduct || iCode == kGlyphSum || iCode == kGlyphIntegral) {
      const double c = dOff * u + 0.5 * w * f * u;
      dSign[0] = px + dCos * c;
      dSign[1] = py + dSin * c;
      dSign[2] = dRaise * h + 0.1 * sG.lowest * u;
      dSign[3] = dRaise * h + 0.1 * sG.highest * u;
      dSignSize = 6 * u;
    }
    if (dRootAt >= 0) dRootTop = std::max(dRootTop, 1.3 * dRootUnit + dHi);
    if (dOverAt >= 0 && iCode != kGlyphOverStart) dOverTop = std::max(dOverTop, 1.3 * u + dHi);
    sT.res[2] = std::min(sT.res[2], dLo);
    sT.res[3] = std::max(sT.res[3], dHi);
    if ((iMod & G_MOD_OVERPRINT) == 0) {
      const double dCm = dAdv * f * u;
      px += dCos * dCm;
      py += dSin * dCm;
      dAlong += dCm;
      sT.res[1] += dCm;
    }
    iPrevClass = sG.kclass;
  }
  if (!bMeasure) {
    iRc = First(iRc, _GFlush(pW, iDraw));
    iRc = First(iRc, sKeep.Restore());
  }
  return iRc;
}

long _GTextMod(GWDW* pW, const GTEXT* pT, double* dPos, const double* dBox, double* dExt,
               long iIndex, double dSize, int iFlags) {
  TraceScope sTr("gtext(_GTextMod)", iFlags);
  if (pT == nullptr || dPos == nullptr || dExt == nullptr) return GErr(kGErrText);
  const GTEXT& sT = *pT;
  const long n = sT.text.text != nullptr ? Length(sT.text) : 0;
  if (sT.text.mod == nullptr || iIndex < 0 || iIndex >= n) return GErr(kGErrText);
  const bool bMeasure = (iFlags & G_TEXT_MEASURE) != 0;
  const int iDraw = iFlags & (G_TRACE | G_QUIET);
  if (!bMeasure && pW == nullptr) return GErr(kGErrHandle);
  double dCos = 1, dSin = 0;
  Direction(sT, &dCos, &dSin);
  const uint8_t* m = sT.text.mod.get();

  // The runs of the four groups, in this order, each one measured.
  struct Run {
    uint8_t iBit = 0;
    long iFrom = 0, n = 0;
    GTEXT sPart;
  };
  Run sRun[4];
  sRun[0].iBit = 128;
  sRun[1].iBit = 16;
  sRun[2].iBit = 32;
  sRun[3].iBit = 64;
  const double dLimit = 0.6666 * (dSize > 0 ? dSize : sT.height);
  long i = iIndex;
  for (Run& r : sRun) {
    r.iFrom = i;
    while (i < n && (m[i] & r.iBit) != 0) ++i;
    r.n = i - r.iFrom;
    if (r.n == 0) continue;
    const double dH = r.iBit == 32 || r.iBit == 64 ? dLimit : sT.height;
    if (int iRc = TextPart(sT, r.iFrom, r.n, r.iBit, dH, &r.sPart); iRc != 0) return iRc;
    if (int iRc = _GText(nullptr, &r.sPart, G_TEXT_MEASURE | (iFlags & G_TRACE)); iRc != 0)
      return iRc;
  }
  // Draws a measured part with its left end dAlong and its baseline dUp
  // from (x, y).
  auto Place = [&](Run& r, double x, double y, double dAlong, double dUp) {
    GTEXT& p = r.sPart;
    const double dW = p.res[1], dLo = p.res[2], dHi = p.res[3];
    p.pos[0] = x + dCos * dAlong - dSin * dUp;
    p.pos[1] = y + dSin * dAlong + dCos * dUp;
    const int iRc = bMeasure ? 0 : _GText(pW, &p, iDraw);
    p.res[1] = dW;
    p.res[2] = dLo;
    p.res[3] = dHi;
    return iRc;
  };
  auto Span = [](const Run& r) { return r.sPart.res[3] - r.sPart.res[2]; };
  int iRc = 0;

  Run& sNum = sRun[0];
  Run& sDen = sRun[1];
  if (sNum.n > 0 || sDen.n > 0) {
    // A fraction: the bar at half the text height, the numerator above it,
    // the denominator below, both centred.
    const double h = sT.height;
    const double wN = sNum.n > 0 ? sNum.sPart.res[1] : 0, wD = sDen.n > 0 ? sDen.sPart.res[1] : 0;
    const double L = std::max(wN, wD);
    const double x = dPos[0], y = dPos[1];
    if (!bMeasure) {
      const double dBar[4] = {x - dSin * h / 2, y + dCos * h / 2, x - dSin * h / 2 + dCos * L,
                              y + dCos * h / 2 + dSin * L};
      iRc = First(iRc, _GLine(pW, dBar, 2, G_CM | iDraw));
    }
    if (sNum.n > 0) {
      const double s = Span(sNum);
      iRc = First(iRc, Place(sNum, x, y, (L - wN) / 2, h / 2 + 0.3 * s - sNum.sPart.res[2]));
      dExt[3] = std::max(dExt[3], h / 2 + 1.3 * s);
    }
    if (sDen.n > 0) {
      const double s = Span(sDen);
      iRc = First(iRc, Place(sDen, x, y, (L - wD) / 2, h / 2 - 0.3 * s - sDen.sPart.res[3]));
      dExt[2] = std::min(dExt[2], h / 2 - 1.3 * s);
    }
    dPos[0] += dCos * L;
    dPos[1] += dSin * L;
    dExt[1] += L;
  }

  Run& sLow = sRun[2];
  Run& sUp = sRun[3];
  if (sLow.n > 0 || sUp.n > 0) {
    // Limits centred under and over the sign; without one, at the pen.
    const double x = dBox != nullptr ? dBox[0] : dPos[0], y = dBox != nullptr ? dBox[1] : dPos[1];
    const double dLo = dBox != nullptr ? dBox[2] : 0, dHi = dBox != nullptr ? dBox[3] : sT.height;
    if (sLow.n > 0) {
      const double s = Span(sLow);
      iRc =
          First(iRc, Place(sLow, x, y, -sLow.sPart.res[1] / 2, dLo - 0.3 * s - sLow.sPart.res[3]));
      dExt[2] = std::min(dExt[2], dLo - 1.3 * s);
    }
    if (sUp.n > 0) {
      const double s = Span(sUp);
      iRc = First(iRc, Place(sUp, x, y, -sUp.sPart.res[1] / 2, dHi + 0.3 * s - sUp.sPart.res[2]));
      dExt[3] = std::max(dExt[3], dHi + 1.3 * s);
    }
  }
  if (iRc != 0) return iRc;
  return i > iIndex ? i : iIndex + 1;
}

}  // namespace hv
