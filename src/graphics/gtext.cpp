// Stroke-font text: the string operations on texts with modifier bytes and
// the layout of glyphs (placement, kerning, sub- and superscripts, slant and
// rotation), drawn as dots, straight strokes and Bezier curves in cm.
#include "graphics/gtext.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <utility>
#include <algorithm>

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
  static constexpr double dLevel[8][2] = {{1, 0},        {1, 0},      {0.6666, -0.35},
                                          {0.5, -0.5},   {0.6666, 0.55}, {0.5, 0.9},
                                          {0.5, 0.23},   {0.5, 0.05}};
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
int Build(Gstr* pOut, long len, std::initializer_list<std::pair<const Gstr*, std::pair<long, long>>> lParts) {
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
  if (out == nullptr || a == nullptr || b == nullptr || a->text == nullptr ||
      a->mod == nullptr || b->text == nullptr || b->mod == nullptr)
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

// ---- Drawing ----

namespace {

// Glyph units to cm for one character: scale, offset, shear, rotation, pen.
struct GlyphMap {
  double dSx, dSy;     // cm per glyph unit in x (with the width factor) and y
  double dOffX, dOffY; // cm, before the shear
  double dShear;       // tan(slant)
  double dCos, dSin;   // text direction
  double dPx, dPy;     // pen position, cm

  void Map(double x, double y, double* dOut) const {
    const double xs = x * dSx + dOffX, ys = y * dSy + dOffY;
    const double xh = xs - dShear * ys;
    dOut[0] = dPx + dCos * xh - dSin * ys;
    dOut[1] = dPy + dSin * xh + dCos * ys;
  }
};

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

int DrawGlyph(GWDW* pW, const GFONTCHR& sG, const GlyphMap& sM, double dDot, double dUnit,
              bool bThin, int iFlags) {
  int iRc = 0;
  if (sG.data == nullptr) return 0;
  const int8_t* p = sG.data;
  const int8_t* pCurves = p + 4 * sG.nstroke;
  const int8_t* pDots = pCurves + 8 * std::max<int>(0, sG.ncurve);
  for (int i = 0; i < sG.ndot; ++i) {
    const int8_t* q = pDots + 3 * i;
    const double dSize = 0.1 * q[2];
    const double dR = bThin && dSize > 1 ? dUnit * dSize / 2 : dDot * dSize;
    if (dR <= 0) continue;
    double dArc[4];
    sM.Map(0.1 * q[0], 0.1 * q[1], dArc);
    dArc[2] = dArc[3] = dR;
    iRc = First(iRc, _GEllArea(pW, dArc, 2, G_CM | iFlags));
  }
  for (int i = 0; i < sG.nstroke; ++i) {
    const int8_t* q = p + 4 * i;
    double dPts[4];
    sM.Map(0.1 * q[0], 0.1 * q[1], dPts);
    sM.Map(0.1 * q[2], 0.1 * q[3], dPts + 2);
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
  double dCos = sT.dir[0], dSin = sT.dir[1];
  if (const double r = std::hypot(dCos, dSin); r > 0 && std::isfinite(r)) {
    dCos /= r;
    dSin /= r;
  } else {
    dCos = 1;
    dSin = 0;
  }

  if (sT.mode == 0) {
    int iMarker = 0;
    if (!MarkerNumber(sT.text, &iMarker)) return GErr(kGErrText);
    sT.res[1] = h;
    sT.res[3] = h;
    if (bMeasure) return 0;
    const double dPt[2] = {dPos[0] + h / 4, dPos[1] + h / 4}, dSize = h / 4;
    return _GSymbol(pW, dPt, &dSize, iMarker, 1, G_CM | iDraw, sT.attr.lwidth, 0);
  }

  std::unique_ptr<GStateScope> pKeep;
  if (!bMeasure) {
    pKeep = std::make_unique<GStateScope>(pW, G_ATTR_ALL | iDraw);
    GFXATTR sA = sT.attr;
    sA.hmode = 1;
    if (int iRc = _GGfxAttrSet(pW, &sA, G_ATTR_RGB | G_ATTR_HMODE | G_ATTR_LMODE | G_ATTR_LWIDTH |
                                            G_ATTR_FCT | iDraw);
        iRc != 0)
      return iRc;
  }

  const bool bThin = sT.attr.lwidth <= 0;
  const double dDot0 = sT.attr.lwidth > 0 ? sT.attr.lwidth * 0.5 : sT.attr.lwidth * h * 0.6;
  double px = dPos[0], py = dPos[1];
  int iPrevClass = 0;
  int iRc = 0;
  for (long i = 0; i < n; ++i) {
    const int iCode = static_cast<unsigned char>(sT.text.text[i]);
    const uint8_t iMod = sT.text.mod != nullptr ? sT.text.mod[i] : 0;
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
    if (!bMeasure) {
      const GlyphMap sM{f * u, u, dOff * u, dRaise * h, dShear, dCos, dSin, px, py};
      iRc = First(iRc, DrawGlyph(pW, sG, sM, dDot0 * dSize, u, bThin, iDraw));
    }
    // Lowered levels scale the lowest point, raised ones the highest point.
    const int iLevel = iMod & G_MOD_LEVEL;
    double dLo = 0.1 * sG.lowest * u0, dHi = 0.1 * sG.highest * u0;
    if (iLevel == 2 || iLevel == 3 || iLevel == 7) dLo = dSize * dLo + dRaise * h;
    if (iLevel == 4 || iLevel == 5 || iLevel == 6) dHi = dSize * dHi + dRaise * h;
    sT.res[2] = std::min(sT.res[2], dLo);
    sT.res[3] = std::max(sT.res[3], dHi);
    if ((iMod & G_MOD_OVERPRINT) == 0) {
      const double dCm = dAdv * f * u;
      px += dCos * dCm;
      py += dSin * dCm;
      sT.res[1] += dCm;
    }
    iPrevClass = sG.kclass;
  }
  if (!bMeasure) {
    iRc = First(iRc, _GFlush(pW, iDraw));
    iRc = First(iRc, pKeep->Restore());
  }
  return iRc;
}

}  // namespace hv
