// Axes: tick choice for the four scale kinds, the numbers and their power of
// ten, and the drawing or measuring of line, ticks, numbers, title and
// factor through the basic operations and the stroke font, in cm.
//
// The linear rule aims at numbered ticks about 1.4 cm apart on a 1-2-5
// ladder and halves its target until at least two ticks fit. Square-root
// and reciprocal axes apply it to sqrt(value) and to -1/value, which grow
// along the axis as the window's axis functions do. Tick positions are
// computed from the first one (first + j * spacing), never accumulated.
#include "graphics/gaxis.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "graphics/graphics_impl.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

constexpr double kTiny = 2.220446049250313e-16;  // scaled numbers below this print as 0
constexpr int kMaxRounds = 64;                   // halvings of the target spacing
constexpr double kSlack = 1e-9;                  // relative slack at the axis ends
constexpr double kTickLen = 0.36;                // numbered tick, in title heights
constexpr double kMinorTick = 0.6;               // other ticks, of a numbered one
constexpr double kMinorLog = 1.27;               // decades per cm below which mantissa ticks show
constexpr int kAxAttr = G_ATTR_RGB | G_ATTR_LMODE | G_ATTR_LWIDTH | G_ATTR_FCT;
constexpr int kMultiply = 209;  // the multiplication cross of the font

int Keep(int iRc, int iNew) { return iRc != 0 ? iRc : iNew; }

// The decade of x > 0; the small addend keeps powers of ten whose log10
// comes out a hair low in their own decade.
double Decade(double x) { return std::floor(std::log10(x) + 100.0001) - 100; }

int CheckRange(const GAXTIC& s, int iKind) {
  const double L = s.lower, U = s.upper;
  bool bOk = std::isfinite(L) && std::isfinite(U) && L < U && std::isfinite(U - L);
  if (bOk && iKind == G_AX_LOG) bOk = L > 0;
  if (bOk && iKind == G_AX_SQRT) bOk = L >= 0;
  if (bOk && iKind == G_AX_RECIP)
    bOk = (L > 0 || U < 0) && std::isfinite(1 / L) && std::isfinite(1 / L - 1 / U);
  if (!bOk) return GErr(kGErrLogLimits);
  if (!(s.length > 0) || !std::isfinite(s.length)) return GErr(kGErrAxisLength);
  return 0;
}

// One pass of the linear rule over the transformed values a < b with
// factors c (of a wished step w) and e (target spacing, cm). False when the
// numbers give no usable spacing; dCount0 is the count before subdivision.
struct LinTicks {
  double h = 0, m = 0, f0 = 0, p0 = 0, count = 0;
  int sub = 1, phase = 0;
};
bool LinPass(double a, double b, double dLen, double w, double c, double e, bool bSub, LinTicks& t,
             double& dCount0) {
  const double v = (b - a) / dLen;
  double h = 0;
  if (w > 0) {
    h = w;
    while (h > b - a) h /= 2;  // ends: a finite step halves down to 0 at worst
    h *= c;
  } else {
    const double x = v * e;
    const double p = std::pow(10.0, std::floor(std::log10(x)));
    const double q = x / p;
    h = (q <= 1 ? 1 : q <= 2 ? 2 : q <= 5 ? 5 : 10) * p;
  }
  double m = h / v;
  if (!(h > 0) || !std::isfinite(h) || !(m > 0) || !std::isfinite(m)) return false;
  double f0 = h * std::ceil(a / h - kSlack);
  double p0 = std::max(0.0, (f0 - a) / v);
  auto Count = [&] { return std::max(0.0, std::floor((dLen - p0) / m + kSlack) + 1); };
  dCount0 = Count();
  t = LinTicks{h, m, f0, p0, dCount0, 1, 0};
  if (bSub && m >= 0.091 * dLen) {
    t.sub = 2;
    m /= 2;
    h /= 2;
    if (p0 >= m * (1 - kSlack)) {
      t.phase = 1;
      p0 = std::max(0.0, p0 - m);
      f0 -= h;
    }
    t = LinTicks{h, m, f0, p0, Count(), 2, t.phase};
  }
  return true;
}

// The linear rule over transformed values a < b, into s: the wished step
// first, the automatic one when the wish gives no spacing or too many ticks.
int LinRule(double a, double b, bool bSub, GAXTIC& s) {
  const double dWish = s.step > 0 && std::isfinite(s.step) ? s.step : 0;
  for (int iTry = dWish > 0 ? 0 : 1; iTry < 2; ++iTry) {
    const double w = iTry == 0 ? dWish : 0;
    LinTicks t;
    bool bHave = false;
    double c = 1, e = 1.4;
    for (int r = 0; r < kMaxRounds; ++r, c /= 2, e /= 2) {
      LinTicks u;
      double dCount0 = 0;
      if (!LinPass(a, b, s.length, w, c, e, bSub, u, dCount0)) break;
      t = u;
      bHave = true;
      if (dCount0 > 1) break;
    }
    if (!bHave || t.count > kGAxMaxTicks) {
      if (iTry == 0) continue;
      return GErr(bHave ? kGErrAxisLength : kGErrLogLimits);
    }
    s.sub = t.sub;
    s.phase = t.phase;
    s.count = static_cast<int>(t.count);
    s.vpcm = (b - a) / s.length;
    s.pos0 = t.p0;
    s.space = t.m;
    s.val0 = t.f0;
    s.vstep = t.h;
    return 0;
  }
  return GErr(kGErrLogLimits);
}

int LogRule(GAXTIC& s) {
  const double a = std::log10(s.lower), b = std::log10(s.upper);
  const double u = (b - a) / s.length, dTol = kSlack * (b - a);
  if (!(u > 0) || !std::isfinite(u)) return GErr(kGErrLogLimits);
  s.perdec = 9;
  for (int k = 0; k < 9; ++k) s.mant[k] = std::log10(k + 1.0);
  // The first position not below log10 lower, then every one up to log10 upper.
  double d = Decade(s.lower);
  int k = 0;
  while (d + s.mant[k] < a - dTol) {
    if (++k == 9) {
      k = 0;
      d += 1;
    }
  }
  s.mant0 = k;
  s.val0 = d;
  s.pos0 = std::max(0.0, (d + s.mant[k] - a) / u);
  int n = 0;
  for (double dd = d; dd + s.mant[k] <= b + dTol;) {
    ++n;
    if (++k == 9) {
      k = 0;
      dd += 1;
    }
  }
  s.count = n;
  s.vpcm = u;
  s.space = 1 / u;
  s.vstep = 1;
  return 0;
}

using TicRule = int (*)(GAXTIC&);

int TicLin(GAXTIC& s) { return LinRule(s.lower, s.upper, true, s); }
int TicSqrt(GAXTIC& s) { return LinRule(std::sqrt(s.lower), std::sqrt(s.upper), false, s); }
int TicRecip(GAXTIC& s) {
  // Ticks on -1/value (growing along the axis), kept as 1/value.
  if (int iRc = LinRule(-1 / s.lower, -1 / s.upper, false, s); iRc != 0) return iRc;
  s.val0 = -s.val0;
  s.vstep = -s.vstep;
  return 0;
}

// Builds aside from the caller's step, range and length; swaps in when whole.
int Tic(GAXTIC* pTic, int iKind, TicRule fRule, int iFlags) {
  if (pTic == nullptr) return GErr(kGErrAddress);
  GAXTIC s;
  s.step = pTic->step;
  s.lower = pTic->lower;
  s.upper = pTic->upper;
  s.length = pTic->length;
  s.flags = iFlags & G_AX_REVERSED;
  s.kind = iKind;
  if (int iRc = CheckRange(s, iKind); iRc != 0) return iRc;
  if (int iRc = fRule(s); iRc != 0) return iRc;
  *pTic = s;
  return 0;
}

// Tick j of computed ticks: its distance from the origin (cm, reversal
// applied), whether it is a numbered-size tick, and for logarithmic ticks
// its decade and mantissa index.
struct TickAt {
  double pos = 0;
  bool bMajor = true;
  double decade = 0;
  int k = 0;
};
TickAt Tick(const GAXTIC& s, int j) {
  TickAt t;
  if (s.kind == G_AX_LOG) {
    const int i = s.mant0 + j;
    t.decade = s.val0 + i / 9;
    t.k = i % 9;
    t.bMajor = t.k == 0;
    t.pos = (t.decade + s.mant[t.k] - std::log10(s.lower)) / s.vpcm;
  } else {
    t.pos = s.pos0 + j * s.space;
    t.bMajor = s.sub <= 1 || (j + s.phase) % s.sub == 0;
  }
  if ((s.flags & G_AX_REVERSED) != 0) t.pos = s.length - t.pos;
  return t;
}

// Whether a tick of computed ticks is drawn at all (mantissa ticks of a
// crowded logarithmic axis are not).
bool Shown(const GAXTIC& s, const TickAt& t) {
  return s.kind != G_AX_LOG || t.bMajor || s.vpcm < kMinorLog;
}

std::string Trim(std::string c) {
  while (!c.empty() && c.back() == ' ') c.pop_back();
  std::size_t i = 0;
  while (i < c.size() && c[i] == ' ') ++i;
  return c.substr(i);
}

// A text with the characters from iSup on marked as superscript.
int MakeText(const std::string& c, std::size_t iSup, Gstr* pOut) {
  Gstr s;
  if (_Gstral(static_cast<long>(c.size()), &s) != 0) return GErr(kGErrSystem);
  std::memcpy(s.text.get(), c.data(), c.size());
  for (std::size_t i = iSup; i < c.size(); ++i) s.mod[i] = 4;
  *pOut = std::move(s);
  return 0;
}

// The power of ten taken out of linear numbers (0: none).
int LinExponent(double L, double U) {
  double dMag = 0;
  const bool bBigU = U <= 0.01 || U > 10000;
  if (L >= 0 && U > 0 && bBigU) {
    dMag = U;
  } else if (U <= 0 && (L >= -0.01 || L < -10000)) {
    dMag = -L;
  } else if (L < 0 && U > 0) {
    if (bBigU) {
      dMag = U;
    } else if (L < -10000) {
      dMag = -L;
    }
  }
  return dMag > 0 ? static_cast<int>(Decade(dMag)) : 0;
}

// A linear or square-root number: x (already scaled) with iDec decimals.
std::string Number(double x, int iDec, double dStep) {
  if (std::fabs(x) < std::max(kTiny, kSlack * std::fabs(dStep))) x = 0;
  return Trim(Format("%-5.*f", iDec, x + 0.0));
}

// A reciprocal number: three significant digits, trailing zeros dropped;
// outside 0.001 .. 999999 a mantissa times a power of ten. iSup receives
// where the superscript exponent starts (npos: none).
std::string RecipNumber(double x, bool bDecimal, std::size_t* iSup) {
  *iSup = std::string::npos;
  const int d = static_cast<int>(Decade(std::fabs(x)));
  auto Drop = [](std::string c) {
    if (c.find('.') != std::string::npos) {
      while (c.back() == '0') c.pop_back();
      if (c.back() == '.') c.pop_back();
    }
    return c;
  };
  if (d < -3 || d > 5) {
    std::string c = Drop(Format("%.2f", x / std::pow(10.0, d)));
    c = c == "1" ? std::string() : c == "-1" ? std::string("-") : c + static_cast<char>(kMultiply);
    c += "10";
    *iSup = c.size();
    return c + std::to_string(d);
  }
  std::string c = Drop(Format("%.*f", std::max(0, 2 - d), x));
  if (bDecimal && c.find('.') == std::string::npos) c += ".0";
  return c;
}

int AddNumber(std::vector<GAXNUM>& lOut, const TickAt& t, const std::string& c,
              std::size_t iSup = std::string::npos) {
  GAXNUM& s = lOut.emplace_back();
  s.pos = t.pos;
  s.tick = t.bMajor ? 1 : kMinorTick;
  return MakeText(c, std::min(iSup, c.size()), &s.text);
}

int LinNumbers(const GAXTIC& s, int iFlags, std::vector<GAXNUM>& lOut, int* pExp) {
  const int iExp =
      s.kind == G_AX_SQRT
          ? (s.upper <= 0.01 || s.upper > 10000 ? static_cast<int>(Decade(s.upper)) : 0)
          : LinExponent(s.lower, s.upper);
  const double dScale = std::pow(10.0, iExp);
  auto Value = [&](int j) {
    const double t = s.val0 + j * s.vstep;
    return (s.kind == G_AX_SQRT ? t * t : t) / dScale;
  };
  int iDec = 0;
  if (s.kind == G_AX_SQRT) {
    // The most decimals any difference of neighbouring numbers needs.
    iDec = s.count == 1 ? _GAxNumFmt(iFlags, Value(0)) : 0;
    for (int j = 1; j < s.count && iDec >= 0; ++j)
      iDec = std::max(iDec, _GAxNumFmt(iFlags, Value(j) - Value(j - 1)));
    if (iDec < 0) return iDec;
    if ((iFlags & G_AX_DECIMAL) != 0) iDec = std::max(iDec, 1);
  } else {
    iDec = _GAxNumFmt(iFlags, s.sub * s.vstep / dScale);
    if (iDec < 0) return iDec;
  }
  for (int j = 0; j < s.count; ++j) {
    const TickAt t = Tick(s, j);
    if (!t.bMajor) continue;
    // Near-zero slack in units of the numbered step (square-root numbers
    // are squares: none is near zero but 0 itself).
    const double dStep = s.kind == G_AX_SQRT ? 0 : s.sub * s.vstep / dScale;
    if (int iRc = AddNumber(lOut, t, Number(Value(j), iDec, dStep)); iRc != 0) return iRc;
  }
  *pExp = iExp;
  return 0;
}

int RecipNumbers(const GAXTIC& s, int iFlags, std::vector<GAXNUM>& lOut) {
  for (int j = 0; j < s.count; ++j) {
    const double x = 1 / (s.val0 + j * s.vstep);
    if (!std::isfinite(x)) continue;
    std::size_t iSup = 0;
    const std::string c = RecipNumber(x, (iFlags & G_AX_DECIMAL) != 0, &iSup);
    if (int iRc = AddNumber(lOut, Tick(s, j), c, iSup); iRc != 0) return iRc;
  }
  return 0;
}

int LogNumbers(const GAXTIC& s, std::vector<GAXNUM>& lOut) {
  // Mantissas (bit k for k + 1) numbered at each density level.
  static constexpr int iLevelMask[4] = {0x001, 0x013, 0x057, 0x1FF};
  const double u = s.vpcm;
  const bool bWide = s.lower < 0.001 || s.upper > 1000;
  int iLevel = 0;
  if (bWide) {
    iLevel = u <= 0.1016 ? 3 : u <= 0.2032 ? 2 : u <= 0.381 ? 1 : 0;
  } else {
    iLevel = u <= 0.0508 ? 3 : u <= 0.1016 ? 2 : u <= 0.1905 ? 1 : 0;
  }
  const int iEvery = std::max(1, static_cast<int>(2 * u));
  for (int j = 0; j < s.count; ++j) {
    const TickAt t = Tick(s, j);
    const int d = static_cast<int>(t.decade);
    if (d % iEvery != 0 || (iLevelMask[iLevel] & (1 << t.k)) == 0 || !Shown(s, t)) continue;
    int iRc = 0;
    if (bWide) {
      iRc = t.k == 0 ? AddNumber(lOut, t, Format("10%d", d), 2)
                     : AddNumber(lOut, t, Format("%d", t.k + 1));
    } else {
      iRc = AddNumber(lOut, t, Format("%.*f", std::max(0, -d), (t.k + 1) * std::pow(10.0, d)));
    }
    if (iRc != 0) return iRc;
  }
  return 0;
}

// The unit vectors of an axis: its direction and the normal of the side
// given by iSide (G_AX_NUM_LEFT: turned by +90 degrees, else by -90).
struct Frame {
  double c = 1, s = 0;  // direction
  double nx = 0, ny = -1;
  Frame(const GAXIS& sA, int iSide) {
    const double r = std::hypot(sA.dir[0], sA.dir[1]);
    if (r > 0 && std::isfinite(r)) {
      c = sA.dir[0] / r;
      s = sA.dir[1] / r;
    }
    const double dTurn = (iSide & G_AX_NUM_LEFT) != 0 ? 1 : -1;
    nx = -s * dTurn;
    ny = c * dTurn;
  }
  // The point dAlong cm along the axis from the origin and dOut cm along the normal.
  void At(const GAXIS& sA, double dAlong, double dOut, double* d) const {
    d[0] = sA.org[0] + c * dAlong + nx * dOut;
    d[1] = sA.org[1] + s * dAlong + ny * dOut;
  }
};

// The side numbers and title go to: G_AX_NUM_RIGHT when given, else
// G_AX_NUM_LEFT, 0 for none; and the index of its extent in the results.
int Side(int iFlags) {
  if ((iFlags & G_AX_NUM_RIGHT) != 0) return G_AX_NUM_RIGHT;
  return iFlags & G_AX_NUM_LEFT;
}
int ExtentIndex(int iSide) { return iSide == G_AX_NUM_LEFT ? 3 : 2; }

// A text record from the axis's template at dHeight with a copy of pText,
// measured.
int AxText(const GTEXT& sTpl, double dHeight, const Gstr& sText, GTEXT* pOut, int iFlags) {
  GTEXT s;
  s.slant = sTpl.slant;
  s.height = dHeight;
  s.spacing = sTpl.spacing;
  s.width = sTpl.width;
  s.mode = sTpl.mode;
  s.attr = sTpl.attr;
  if (_Gstrdup(&s.text, &sText) != 0) return GErr(kGErrSystem);
  if (int iRc = _GText(nullptr, &s, G_TEXT_MEASURE | (iFlags & G_TRACE)); iRc != 0) return iRc;
  *pOut = std::move(s);
  return 0;
}

// The inked width of a measured text: its advance less the spacing after
// its last character.
double InkWidth(const GTEXT& sT) {
  const double f = sT.width > 0 ? sT.width : 1;
  return std::max(0.0, sT.res[1] - 1.5 * sT.spacing * f * sT.height / 6);
}

// Draws a measured text at (x, y) in direction (c, s), keeping its measures.
int Put(GWDW* pW, GTEXT& sT, const double* dAt, double c, double s, int iFlags) {
  if ((iFlags & G_AX_MEASURE) != 0) return 0;
  double dRes[4];
  std::copy(sT.res, sT.res + 4, dRes);
  sT.pos[0] = dAt[0];
  sT.pos[1] = dAt[1];
  sT.dir[0] = c;
  sT.dir[1] = s;
  const int iRc = _GText(pW, &sT, iFlags & (G_TRACE | G_QUIET));
  std::copy(dRes, dRes + 4, sT.res);
  return iRc;
}

int Draw(GWDW* pW, GAXIS* pAx, int iKind, TicRule fRule, const char* cLabel, int iFlags) {
  TraceScope sTr(cLabel, iFlags);
  const bool bMeasure = (iFlags & G_AX_MEASURE) != 0;
  if (!bMeasure && pW == nullptr) return GErr(kGErrHandle);
  if (pAx == nullptr) return GErr(kGErrAddress);
  GAXIS& sA = *pAx;
  if (int iRc = Tic(&sA.tic, iKind, fRule, iFlags); iRc != 0) return iRc;
  std::fill(sA.res, sA.res + 4, 0.0);
  const GAXTIC& s = sA.tic;
  const int iSide = Side(iFlags);
  const int iDraw = iFlags & (G_TRACE | G_QUIET | G_NORECORD);
  const double dTick = kTickLen * sA.text.height;
  return OutOfMemoryGuard([&] {
    std::vector<GAXNUM> lNum;
    int iExp = 0;
    if (iSide != 0) {
      if (int i = GAxNumbers(s, iFlags, lNum, &iExp); i != 0) return i;
    }
    int iRc = 0;
    GAttrScope sKeep(bMeasure ? nullptr : pW, kAxAttr, iDraw);
    if (!bMeasure) {
      if (int i = _GGfxAttrSet(pW, &sA.text.attr, kAxAttr | iDraw); i != 0) return i;
      const Frame f(sA, (iFlags & G_AX_TICK_LEFT) != 0 ? G_AX_NUM_LEFT : G_AX_NUM_RIGHT);
      double d[4];
      f.At(sA, 0, 0, d);
      f.At(sA, s.length, 0, d + 2);
      iRc = Keep(iRc, _GLine(pW, d, 2, G_CM | iDraw));
      if ((iFlags & G_AX_TICKS) != 0) {
        for (int j = 0; j < s.count; ++j) {
          const TickAt t = Tick(s, j);
          if (!Shown(s, t)) continue;
          f.At(sA, t.pos, 0, d);
          f.At(sA, t.pos, t.bMajor ? dTick : kMinorTick * dTick, d + 2);
          iRc = Keep(iRc, _GLine(pW, d, 2, G_CM | iDraw));
        }
      }
    }
    for (const GAXNUM& n : lNum)
      iRc = Keep(iRc, _GAxNum(pW, pAx, &n.text, iFlags, n.tick * dTick, n.pos));
    if (iSide != 0) iRc = Keep(iRc, _GAxTxt(pW, pAx, &sA.text.text, iExp, iFlags));
    if (!bMeasure) {
      iRc = Keep(iRc, _GFlush(pW, iDraw));
      iRc = Keep(iRc, sKeep.Restore());
    }
    return iRc;
  });
}

}  // namespace

int _GAxLinTic(GAXTIC* pTic, int iFlags) {
  TraceScope sTr("gaxis(_GAxLinTic)", iFlags);
  return Tic(pTic, G_AX_LIN, TicLin, iFlags);
}
int _GAxLogTic(GAXTIC* pTic, int iFlags) {
  TraceScope sTr("gaxis(_GAxLogTic)", iFlags);
  return Tic(pTic, G_AX_LOG, LogRule, iFlags);
}
int _GAxSqrtTic(GAXTIC* pTic, int iFlags) {
  TraceScope sTr("gaxis(_GAxSqrtTic)", iFlags);
  return Tic(pTic, G_AX_SQRT, TicSqrt, iFlags);
}
int _GAxRecipTic(GAXTIC* pTic, int iFlags) {
  TraceScope sTr("gaxis(_GAxRecipTic)", iFlags);
  return Tic(pTic, G_AX_RECIP, TicRecip, iFlags);
}

int _GAxLin(GWDW* pW, GAXIS* pAx, int iFlags) {
  return Draw(pW, pAx, G_AX_LIN, TicLin, "gaxis(_GAxLin)", iFlags);
}
int _GAxLog(GWDW* pW, GAXIS* pAx, int iFlags) {
  return Draw(pW, pAx, G_AX_LOG, LogRule, "gaxis(_GAxLog)", iFlags);
}
int _GAxSqrt(GWDW* pW, GAXIS* pAx, int iFlags) {
  return Draw(pW, pAx, G_AX_SQRT, TicSqrt, "gaxis(_GAxSqrt)", iFlags);
}
int _GAxRecip(GWDW* pW, GAXIS* pAx, int iFlags) {
  return Draw(pW, pAx, G_AX_RECIP, TicRecip, "gaxis(_GAxRecip)", iFlags);
}

int _GAxNumFmt(int iFlags, double x) {
  char c[64];
  std::snprintf(c, sizeof c, "%G", x);
  const char* p = c;
  if (*p == '-') ++p;
  if (*p < '0' || *p > '9') return GErr(kGErrFormat);
  // Digits after the point, less the exponent of the E form.
  int n = 0;
  if (const char* q = std::strchr(p, '.'); q != nullptr)
    for (++q; *q >= '0' && *q <= '9'; ++q) ++n;
  if (const char* e = std::strchr(p, 'E'); e != nullptr) n -= std::atoi(e + 1);
  n = std::max(n, 0);
  if ((iFlags & G_AX_DECIMAL) != 0) n = std::max(n, 1);
  return n;
}

int GAxNumbers(const GAXTIC& sTic, int iFlags, std::vector<GAXNUM>& lOut, int* pExp) {
  if (pExp == nullptr) return GErr(kGErrAddress);
  std::vector<GAXNUM> lNew;
  int iExp = 0;
  int iRc = 0;
  switch (sTic.kind) {
    case G_AX_LIN:
    case G_AX_SQRT:
      iRc = LinNumbers(sTic, iFlags, lNew, &iExp);
      break;
    case G_AX_LOG:
      iRc = LogNumbers(sTic, lNew);
      break;
    case G_AX_RECIP:
      iRc = RecipNumbers(sTic, iFlags, lNew);
      break;
    default:
      return GErr(kGErrScale);
  }
  if (iRc != 0) return iRc;
  lOut.swap(lNew);
  *pExp = iExp;
  return 0;
}

int GAxFactor(int iExp, Gstr* pOut) {
  if (pOut == nullptr) return GErr(kGErrAddress);
  return MakeText(Format("%c10%d", kMultiply, iExp), 3, pOut);
}

int _GAxNum(GWDW* pW, GAXIS* pAx, const Gstr* pText, int iFlags, double dOffset, double dPos) {
  TraceScope sTr("gaxis(_GAxNum)", iFlags);
  if ((iFlags & G_AX_MEASURE) == 0 && pW == nullptr) return GErr(kGErrHandle);
  if (pAx == nullptr || pText == nullptr) return GErr(kGErrAddress);
  const int iSide = Side(iFlags);
  if (iSide == 0) return 0;
  GAXIS& sA = *pAx;
  GTEXT sN;
  if (int iRc = AxText(sA.text, 0.7 * sA.text.height, *pText, &sN, iFlags); iRc != 0) return iRc;
  const double w = InkWidth(sN), m = sN.res[3], dLen = sA.tic.length;
  const Frame f(sA, iSide);
  double* dExt = &sA.res[ExtentIndex(iSide)];
  double dAt[2];
  if ((iFlags & G_AX_CENTRED) != 0) {
    f.At(sA, dPos - w / 2, dOffset + 0.3 * m + (iSide == G_AX_NUM_RIGHT ? m : 0), dAt);
    sA.res[0] = std::max(0.0, w / 2 - dPos);
    sA.res[1] = std::max(0.0, w / 2 + dPos - dLen);
    *dExt = std::max(*dExt, dOffset + 1.3 * m);
    return Put(pW, sN, dAt, f.c, f.s, iFlags);
  }
  if ((iFlags & G_AX_PERP) != 0) {
    // A gap of 0.3 m from the tick, as for centred numbers: a number
    // touching its tick reads as negative on the far side.
    const double g = dOffset + 0.3 * m;
    f.At(sA, dPos - m / 2, g + (iSide == G_AX_NUM_LEFT ? w : 0), dAt);
    sA.res[0] = std::max(0.0, m / 2 - dPos);
    sA.res[1] = std::max(0.0, m / 2 + dPos - dLen);
    *dExt = std::max(*dExt, g + w);
    return Put(pW, sN, dAt, f.s, -f.c, iFlags);
  }
  f.At(sA, dPos, dOffset, dAt);
  return Put(pW, sN, dAt, f.c, f.s, iFlags);
}

int _GAxTxt(GWDW* pW, GAXIS* pAx, const Gstr* pText, int iExp, int iFlags) {
  TraceScope sTr("gaxis(_GAxTxt)", iFlags);
  if ((iFlags & G_AX_MEASURE) == 0 && pW == nullptr) return GErr(kGErrHandle);
  if (pAx == nullptr) return GErr(kGErrAddress);
  const int iSide = Side(iFlags);
  if (iSide == 0) return 0;
  GAXIS& sA = *pAx;
  const double h = sA.text.height, dLen = sA.tic.length;
  const Frame f(sA, iSide);
  const bool bLeft = iSide == G_AX_NUM_LEFT;
  double& dExt = sA.res[ExtentIndex(iSide)];
  int iRc = 0;
  double s = 0, dBase = dExt;  // the title's span and baseline (cm from the line)
  if (pText != nullptr && _Gstrlen(pText) > 0) {
    GTEXT sT;
    if (int i = AxText(sA.text, h, *pText, &sT, iFlags); i != 0) return i;
    const double w = InkWidth(sT), dLo = sT.res[2], dHi = sT.res[3];
    s = dHi - dLo;
    dBase = bLeft ? dExt + 1.5 * s - dHi : dExt + dLo + 1.5 * s;
    double dAt[2];
    f.At(sA, std::max(0.0, (dLen - w) / 2), dBase, dAt);
    iRc = Put(pW, sT, dAt, f.c, f.s, iFlags);
    dExt += 1.5 * s;
  }
  if (iExp != 0) {
    Gstr sF;
    if (int i = GAxFactor(iExp, &sF); i != 0) return Keep(iRc, i);
    GTEXT sT;
    if (int i = AxText(sA.text, h, sF, &sT, iFlags); i != 0) return Keep(iRc, i);
    const double fw = InkWidth(sT), fs = sT.res[3] - sT.res[2];
    const double o = std::max(0.0, 1.5 * fs - 1.5 * s);
    double dAt[2];
    f.At(sA, dLen - fw, dBase + (bLeft ? o / 3 : o), dAt);
    iRc = Keep(iRc, Put(pW, sT, dAt, f.c, f.s, iFlags));
    dExt += o;
  }
  return iRc;
}

int _GAxGrid(GWDW* pW, const GAXGRID* pGrid, int iFlags) {
  TraceScope sTr("gaxis(_GAxGrid)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  if (pGrid == nullptr) return GErr(kGErrAddress);
  const GAXGRID& g = *pGrid;
  if (g.axis != 0 && g.axis != 1) return GErr(kGErrDim);
  const GAXTIC& s = g.tic;
  const bool bLog = s.kind == G_AX_LOG;
  if (s.kind < G_AX_LIN || s.kind > G_AX_RECIP || s.count < 0 || s.count > 2 * kGAxMaxTicks ||
      (bLog && (s.mant0 < 0 || s.mant0 > 8 || !(s.vpcm > 0) || !(s.lower > 0))))
    return GErr(kGErrScale);
  const int iDraw = iFlags & (G_TRACE | G_QUIET | G_NORECORD);
  GAttrScope sKeep(pW, kAxAttr, iDraw);
  int iRc = _GGfxAttrSet(pW, &g.attr, kAxAttr | iDraw);
  if (iRc != 0) return iRc;
  const double x0 = g.rect[0], y0 = g.rect[1], x1 = g.rect[2], y1 = g.rect[3];
  // Tick positions already count reversal from the far edge.
  GAXTIC sT = s;
  sT.flags &= ~G_AX_REVERSED;
  const bool bRev = (s.flags & G_AX_REVERSED) != 0;
  for (int j = 0; j < s.count; ++j) {
    const TickAt t = Tick(sT, j);
    if (bLog && !t.bMajor && !(s.vpcm < kMinorLog)) continue;
    double d[4];
    if (g.axis == 0) {
      const double x = bRev ? x1 - t.pos : x0 + t.pos;
      d[0] = d[2] = x;
      d[1] = y0;
      d[3] = y1;
    } else {
      const double y = bRev ? y1 - t.pos : y0 + t.pos;
      d[1] = d[3] = y;
      d[0] = x0;
      d[2] = x1;
    }
    iRc = Keep(iRc, _GLine(pW, d, 2, G_CM | iDraw));
  }
  iRc = Keep(iRc, _GFlush(pW, iDraw));
  return Keep(iRc, sKeep.Restore());
}

}  // namespace hv
