// Graphic elements: E: and call lines of plot files and gelement. One table
// gives every element's name, argument counts and checks; parsing and
// drawing are derived from it. Elements draw after the data, in data or cm
// coordinates, under the rotation and shift that earlier ROTATE and SHIFT
// elements of the same display set in the window.
#include "plot/hvelmnt.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "num/gauss.h"
#include "num/numconv.h"
#include "plot/hvattr.h"
#include "plot/hvcmd.h"
#include "plot/hvdraw.h"
#include "plot/hverrmsg.h"
#include "plot/hvitems.h"
#include "util/numfmt.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

constexpr double kPi = 3.14159265358979323846;

// nNum numbers, then an attribute string and a width; nMin..nMax arguments
// in all. iPos: the 1-based argument that must be > 0, 0 for none. nMatch:
// the letters compared with the typed name (0: the whole name).
struct SHVETYPE {
  const char* cName;
  int iType;
  int nNum;
  int nMin;
  int nMax;
  bool bCm;
  int iPos;
  int nMatch;
};

// In matching order: the first name the text begins with wins, so longer
// names come before their prefixes.
constexpr SHVETYPE sType[] = {
    {"POINT", kHvEPoint, 2, 2, 2, true, 0, 0},
    {"PLOT", kHvEPlot, 2, 2, 4, true, 0, 0},
    {"FINGER", kHvEFinger, 5, 5, 7, false, 0, 0},
    {"SCHERE", kHvEScissor, 5, 5, 7, false, 0, 0},
    {"CROSS", kHvECross, 4, 4, 6, false, 3, 0},
    {"ARLINE", kHvEArline, 6, 6, 8, false, 0, 0},
    {"ARROW", kHvEArrow, 6, 6, 8, true, 4, 0},
    {"DECAY", kHvEDecay, 5, 5, 7, false, 0, 0},
    {"ELL", kHvEEll, 7, 7, 9, false, 5, 0},
    {"FRAME", kHvEFrame, 4, 4, 6, false, 0, 0},
    {"LINE", kHvELine, 4, 4, 6, true, 0, 0},
    {"CURVE", kHvECurve, 8, 8, 10, true, 0, 4},
    {"RECT", kHvERect, 5, 5, 7, false, 3, 0},
    {"ROTATE", kHvERotate, 3, 1, 3, true, 0, 0},
    {"SHIFT", kHvEShift, 2, 2, 2, true, 0, 0},
    {"CIRCLE", kHvECircle, 5, 5, 7, false, 0, 0},
    {"ARC", kHvEArc, 6, 6, 8, false, 5, 0},
    {"SQUARE", kHvESquare, 4, 4, 6, false, 3, 0},
    {"POLYNOMIAL", kHvEPolynomial, 18, 3, 20, false, 0, 0},
    {"EXPLG", kHvEExpLg, 3, 3, 5, false, 3, 0},
    {"EXP", kHvEExp, 4, 4, 6, false, 4, 0},
    {"GAUSSINT", kHvEGaussInt, 4, 4, 6, false, 4, 0},
    {"GAUSSCUT", kHvEGaussCut, 5, 5, 7, false, 4, 0},
    {"GAUSSLIM", kHvEGaussLim, 6, 6, 8, false, 6, 0},
    {"GAUSS", kHvEGauss, 4, 4, 6, false, 4, 0},
    {"KASTEN", kHvEKasten, 4, 4, 6, false, 4, 0},
    {"RESISTOR", kHvEResistor, 5, 5, 7, false, 0, 0},
    {"DIODE", kHvEDiode, 5, 5, 7, false, 0, 0},
    {"CAPACITY", kHvECapacity, 5, 5, 7, false, 0, 0},
    {"TRANSISTOR", kHvETransistor, 6, 6, 8, false, 0, 0},
    {"GRIDOFFS", kHvEGridOffs, 4, 4, 6, false, 0, 0},
    {"GRID", kHvEGrid, 2, 2, 4, false, 0, 0},
    {"TRIANGLE", kHvETriangle, 6, 6, 8, false, 0, 0},
    {"DISC", kHvEDisc, 5, 5, 7, false, 0, 0},
    {"CLIP", kHvEClipOn, 0, 0, 0, false, 0, 0},
    {"NOCLIP", kHvEClipOff, 0, 0, 0, false, 0, 0},
};
static_assert(std::size(sType) == kHvETypeCount);

const SHVETYPE* TypeOf(int iType) {
  for (const SHVETYPE& t : sType)
    if (t.iType == iType) return &t;
  return nullptr;
}

bool Number(std::string_view c, double* d) {
  c = TrimBlanks(c);
  return !c.empty() && cn2d(c.data(), c.size(), d) == 0 && std::isfinite(*d);
}

// The session's clipping state set by CLIP and NOCLIP during a display.
constexpr int kClipUnset = 0, kClipOn = 1, kClipOff = 2;

// What a display of the elements keeps from element to element.
struct SEDRAW {
  GWDW* pW = nullptr;
  double dFactor = 0.1;  // size factor of the set
  double dLWidth = 0;    // LINEWIDTH of the set
  double dHetch = 0;     // HETCHING of the set
  double dSymbol = 4;
  double dM[6] = {1, 0, 0, 0, 1, 0};  // the element transformation of the window
  std::vector<double> dBuf;           // curve points, reused
  int iTr = 0;
};

double SetValue(int i, double dDef) {
  if (!sHV.pPar) return dDef;
  const double d = sHV.pPar->dV[i];
  return d != -DBL_MAX ? d : dDef;
}

// Data or cm points (x, y pairs) to cm, through the element transformation.
[[nodiscard]] int ToCm(SEDRAW& D, const SHVE& e, double* d, int n) {
  if ((e.iFlags & kHvECm) == 0)
    if (_GCoord(D.pW, d, d, n, 1) != 0) return HvErr(kHvErrEItem);
  const double* m = D.dM;
  for (int i = 0; i < n; ++i) {
    const double x = d[2 * i], y = d[2 * i + 1];
    d[2 * i] = m[0] * x + m[1] * y + m[2];
    d[2 * i + 1] = m[3] * x + m[4] * y + m[5];
  }
  return 0;
}

double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// Model curves: y over x at the window's break points, across the x axis or
// over [dX0, dX1] when that range is valid.
[[nodiscard]] int Curve(SEDRAW& D, const SHVE& e, double dX0, double dX1) {
  const double* a = e.dArg;
  const int n = std::max(2, _GBrkPnt(D.pW, 0));
  D.dBuf.resize(2 * static_cast<std::size_t>(n));
  double* d = D.dBuf.data();
  const double dRange[2] = {dX0, dX1};
  const bool bRange = std::isfinite(dX0) && std::isfinite(dX1) && dX0 < dX1;
  if (_GRamp(D.pW, bRange ? dRange : nullptr, G_LOGICAL, d, 2, n) != 0) return HvErr(kHvErrEItem);
  switch (e.iType) {
    case kHvEPolynomial:
      for (int i = 0; i < n; ++i) {
        const double x = d[2 * i];
        double y = 0;
        for (int k = e.nNum - 1; k >= 2; --k) y = y * x + a[k];
        d[2 * i + 1] = y;
      }
      break;
    case kHvEExpLg:  // a exp(-x / tau) + b
      for (int i = 0; i < n; ++i) d[2 * i + 1] = a[0] * std::exp(-d[2 * i] / a[2]) + a[1];
      break;
    case kHvEExp:  // x0, y0, y1, tau
      for (int i = 0; i < n; ++i)
        d[2 * i + 1] = a[1] + (a[2] - a[1]) * std::exp(-(d[2 * i] - a[0]) / a[3]);
      break;
    case kHvEGaussInt:
    case kHvEGaussCut:  // x0, y0, y1, sigma
      for (int i = 0; i < n; ++i)
        d[2 * i + 1] = a[1] + (a[2] - a[1]) * Phi((d[2 * i] - a[0]) / a[3]);
      break;
    case kHvEGauss:  // x0, y0, y1 (the peak), sigma
    case kHvEGaussLim: {
      const double* g = e.iType == kHvEGauss ? a : a + 2;
      // The area of the peak over its baseline; the curve keeps y1 at x0.
      const double dArea = (g[2] - g[1]) * kSigmaToFwhm * g[3] / kGaussNorm;
      const double dNorm = dArea / (g[3] * std::sqrt(2 * kPi));
      for (int i = 0; i < n; ++i) {
        const double z = (d[2 * i] - g[0]) / g[3];
        d[2 * i + 1] = g[1] + dNorm * std::exp(-0.5 * z * z);
      }
      break;
    }
    case kHvEKasten:  // x1, x2, height, sigma
      for (int i = 0; i < n; ++i)
        d[2 * i + 1] = a[2] * (Phi((d[2 * i] - a[0]) / a[3]) - Phi((d[2 * i] - a[1]) / a[3]));
      break;
    default:
      return 0;
  }
  if (_GCoord(D.pW, d, d, n, 1) != 0) return HvErr(kHvErrEItem);
  SHVE sCm;
  sCm.iFlags = kHvECm;
  (void)ToCm(D, sCm, d, n);  // cm points: only the element transformation
  return _GLine(D.pW, d, n, G_CM | D.iTr);
}

// Draws one element with its attributes and clipping in force.
[[nodiscard]] int Draw(SEDRAW& D, const SHVE& e) {
  GWDW* pW = D.pW;
  const double* a = e.dArg;
  const int iCo = ((e.iFlags & kHvECm) ? G_CM : G_LOGICAL) | D.iTr;
  double r[10];
  switch (e.iType) {
    case kHvEPoint: {
      double p[2] = {a[0], a[1]};
      if (int iRc = ToCm(D, e, p, 1); iRc != 0) return iRc;
      const double s = D.dSymbol * D.dFactor;
      const int iMarker = e.sAttr.iSymbol > 0 ? e.sAttr.iSymbol : 1;
      return _GSymbol(pW, p, &s, iMarker, 1, G_CM | D.iTr, 0, D.dHetch);
    }
    case kHvEPlot: {
      double p[4] = {pW->pen[0], pW->pen[1], a[0], a[1]};
      if ((e.iFlags & kHvECm) != 0 && _GCoord(pW, p + 2, p + 2, 1, 4) != 0)
        return HvErr(kHvErrEItem);
      const double dPen[2] = {p[2], p[3]};
      SHVE sData;  // the pen is kept in data coordinates
      if (int iRc = ToCm(D, sData, p, 2); iRc != 0) return iRc;
      pW->pen[0] = dPen[0];
      pW->pen[1] = dPen[1];
      return _GLine(pW, p, 2, G_CM | D.iTr);
    }
    case kHvELine:
    case kHvEFrame:
    case kHvECurve: {
      double p[8];
      int n = 2;
      if (e.iType == kHvELine) {
        std::memcpy(p, a, 4 * sizeof(double));
      } else if (e.iType == kHvEFrame) {
        const double q[8] = {a[0], a[1], a[2], a[1], a[2], a[3], a[0], a[3]};
        std::memcpy(p, q, sizeof q);
        n = 4;
      } else {
        std::memcpy(p, a, 8 * sizeof(double));
        n = 4;
      }
      if (int iRc = ToCm(D, e, p, n); iRc != 0) return iRc;
      if (e.iType == kHvELine) return _GLine(pW, p, 2, G_CM | D.iTr);
      if (e.iType == kHvEFrame) {
        if (int iRc = _GArea(pW, p, 4, G_CM | D.iTr); iRc != 0) return iRc;
        return _GLine(pW, p, 4, G_CM | G_CLOSED | D.iTr);
      }
      if (int iRc = _GCurve(pW, p, 4, G_CM | D.iTr); iRc != 0) return iRc;
      GStateScope sKeep(pW, G_ATTR_LMODE | D.iTr);
      if (int iRc = _GLMode(pW, 2, D.iTr); iRc != 0) return iRc;
      return _GLine(pW, p, 4, G_CM | D.iTr);
    }
    case kHvEFinger:
      return _GFinger(pW, a, iCo);
    case kHvEScissor:
      return _GScissor(pW, a, iCo);
    case kHvECross:
      return _GCross(pW, a, iCo);
    case kHvEArline:
      return _GArrow(pW, a, iCo | G_ARROW_2PT);
    case kHvEArrow:
      return _GArrow(pW, a, iCo | G_ARROW_POLAR);
    case kHvEDecay:
      return _GDecay(pW, a, iCo);
    case kHvEEll: {
      std::memcpy(r, a, 7 * sizeof(double));
      r[7] = 0;  // no shear
      return _GEllipse(pW, r, iCo);
    }
    case kHvERect:
      return _GRect(pW, a, iCo);
    case kHvESquare: {
      const double q[5] = {a[0], a[1], a[2], 1.0, a[3]};
      return _GRect(pW, q, iCo);
    }
    case kHvECircle:
      return _GCircle(pW, a, iCo);
    case kHvEDisc: {
      GStateScope sKeep(pW, G_ATTR_HMODE | D.iTr);
      if (pW->attr.hmode == 0)
        if (int iRc = _GHMode(pW, 1, D.iTr); iRc != 0) return iRc;
      return _GCircle(pW, a, iCo | G_PIE);
    }
    case kHvEArc:
      return _GArc(pW, a, iCo);
    case kHvEResistor:
      return _GRsistor(pW, a, iCo);
    case kHvEDiode:
      return _GDiode(pW, a, iCo);
    case kHvECapacity:
      return _GCapcty(pW, a, iCo);
    case kHvETransistor: {
      std::memcpy(r, a, 6 * sizeof(double));
      if (e.iFlags & kHvEMirror) r[4] = -r[4];  // the size's sign mirrors the symbol
      return _GTsistor(pW, r, G_LOGICAL | D.iTr);
    }
    case kHvEGrid:
    case kHvEGridOffs: {
      const double q[4] = {a[0], a[1], e.iType == kHvEGrid ? 0 : a[2],
                           e.iType == kHvEGrid ? 0 : a[3]};
      return _GGrid(pW, q, G_LOGICAL | D.iTr);
    }
    case kHvEPolynomial:
      return Curve(D, e, a[0], a[1]);
    case kHvEExp:
      return Curve(D, e, std::max(a[0], std::min(pW->llim[0], pW->llim[1])),
                   std::max(pW->llim[0], pW->llim[1]));
    case kHvEGaussCut:  // up to the cut value
      return Curve(D, e, std::min(pW->llim[0], pW->llim[1]), a[4]);
    case kHvEGaussLim:
      return Curve(D, e, a[0], a[1]);
    case kHvEExpLg:
    case kHvEGaussInt:
    case kHvEGauss:
    case kHvEKasten:
      return Curve(D, e, 0, 0);
    default:
      return 0;  // TRIANGLE: kept, not drawn
  }
}

// The state elements change the window (ROTATE, SHIFT) or the clipping.
void State(SEDRAW& D, const SHVE& e) {
  GWDW* pW = D.pW;
  const bool bCm = (e.iFlags & kHvECm) != 0;
  if (e.iType == kHvERotate) {
    pW->angle = e.dArg[0];
    pW->tflags &= ~(2 | 4);
    if (e.nNum >= 3) {
      pW->centre[0] = e.dArg[1];
      pW->centre[1] = e.dArg[2];
      pW->tflags |= 4 | (bCm ? 2 : 0);
    }
  } else if (e.iType == kHvEShift) {
    pW->shift[0] = e.dArg[0];
    pW->shift[1] = e.dArg[1];
    pW->tflags = (pW->tflags & ~1) | (bCm ? 1 : 0);
  } else if (e.iType == kHvEClipOn) {
    sHV.iClip = kClipOn;
  } else if (e.iType == kHvEClipOff) {
    sHV.iClip = kClipOff;
  }
  if (_GTrafo2(pW, 0, D.dM) != 0) {
    const double dId[6] = {1, 0, 0, 0, 1, 0};
    std::memcpy(D.dM, dId, sizeof dId);
  }
}

// The attributes of an element: its own, the width of its own or the set's
// line width, times the size factor; F fills solid, H hatches.
GFXATTR AttrOf(const SEDRAW& D, const SHVE& e) {
  GFXATTR g;
  (void)_GGfxAttrInit(&g, 0);
  (void)HVAttr2GfxAttr(&e.sAttr, &g, 0);
  g.lwidth = (e.dWidth > 0 ? e.dWidth : D.dLWidth) * D.dFactor;
  if (e.sAttr.iThick > 0) g.lwidth *= e.sAttr.iThick;
  g.hwidth = D.dHetch * D.dFactor;
  if (e.iFlags & kHvEFill) {
    g.hmode = 1;
  } else if (e.iFlags & kHvEHatch) {
    if (g.hmode == 0 || g.hmode == 1) g.hmode = 2;
  } else if (e.iType != kHvEDisc) {
    g.hmode = 0;
  }
  return g;
}

// Draws the elements; one that fails is reported and the others are drawn.
// 0, or kHvDrawReported when one failed.
[[nodiscard]] int DrawAll(SEDRAW& D, std::list<SHVE>::iterator pFrom,
                          std::list<SHVE>::iterator pTo) {
  GWDW* pW = D.pW;
  bool bFailed = false;
  for (auto p = pFrom; p != pTo; ++p) {
    const SHVE& e = *p;
    if (e.iType == kHvERotate || e.iType == kHvEShift || e.iType == kHvEClipOn ||
        e.iType == kHvEClipOff) {
      State(D, e);
      continue;
    }
    const bool bClip = sHV.iClip != kClipUnset ? sHV.iClip == kClipOn : (e.iFlags & kHvEClip) != 0;
    (void)_GClpRct(pW, nullptr, (bClip ? G_CLIP_FIELD : G_CLIP_WINDOW) | D.iTr);
    GStateScope sKeep(pW, G_ATTR_ALL | D.iTr);
    const GFXATTR g = AttrOf(D, e);
    int iRc = _GGfxAttrSet(pW, &g, G_ATTR_ALL | D.iTr);
    if (iRc == 0) iRc = Draw(D, e);
    // The element's own failure is "invalid E:-item"; any other status is
    // the graphics library's.
    if (iRc == HvErr(kHvErrEItem))
      HVerrmsg("HVE", iRc);
    else if (iRc != 0)
      (void)HVGfxFail("HVE", iRc);
    bFailed = bFailed || iRc != 0;
  }
  return bFailed ? kHvDrawReported : 0;
}

}  // namespace

int HVEParse(std::string_view cText, SHVE* pE, int iFlags) {
  TraceScope sTr("hve(HVEParse)", iFlags);
  std::string_view c = TrimBlanks(cText);
  std::size_t iName = 0;
  while (iName < c.size() && c[iName] != '(' && c[iName] != ' ') ++iName;
  const std::string_view cWord = c.substr(0, iName);
  const SHVETYPE* pT = nullptr;
  std::size_t nUsed = 0;
  for (const SHVETYPE& t : sType) {
    const std::size_t n = t.nMatch > 0 ? static_cast<std::size_t>(t.nMatch) : std::strlen(t.cName);
    if (cWord.size() >= n && strncasecmp(cWord.data(), t.cName, n) == 0) {
      pT = &t;
      nUsed = n;
      break;
    }
  }
  if (pT == nullptr) return HvErr(kHvErrElement);
  SHVE e;
  e.cText.assign(cText);
  std::string_view cSuffix = cWord.substr(nUsed);
  // CURVE may be spelt out in full; the rest of its name is no suffix.
  if (pT->nMatch > 0) {
    const std::size_t nFull = std::strlen(pT->cName);
    std::size_t k = nUsed;
    while (k < nFull && k < cWord.size() &&
           std::toupper(static_cast<unsigned char>(cWord[k])) == pT->cName[k])
      ++k;
    cSuffix = cWord.substr(k);
  }
  if (cSuffix.size() >= 2 && std::toupper(static_cast<unsigned char>(cSuffix[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(cSuffix[1])) == 'M') {
    if (!pT->bCm) return HvErr(kHvErrEItem);
    e.iFlags |= kHvECm;
    cSuffix.remove_prefix(2);
  }
  for (char ch : cSuffix) {
    switch (std::toupper(static_cast<unsigned char>(ch))) {
      case 'F':
        e.iFlags |= kHvEFill;
        break;
      case 'H':
        e.iFlags |= kHvEHatch;
        break;
      case 'I':
        e.iFlags |= kHvEClip;
        break;
      case 'V':
        if (pT->iType == kHvETransistor) e.iFlags |= kHvEMirror;
        break;
      default:
        break;  // longer spellings (ELLIPSE) select the same element
    }
  }
  // The argument list: parentheses nest, commas at the top level split.
  std::vector<std::string_view> cArg;
  std::string_view cRest = TrimBlanks(c.substr(iName));
  if (!cRest.empty()) {
    if (cRest.front() != '(') return HvErr(kHvErrSyntax);
    int iDepth = 0;
    std::size_t iStart = 1, i = 0;
    for (; i < cRest.size(); ++i) {
      if (cRest[i] == '(') {
        ++iDepth;
      } else if (cRest[i] == ')') {
        if (--iDepth == 0) break;
      } else if (cRest[i] == ',' && iDepth == 1) {
        cArg.push_back(cRest.substr(iStart, i - iStart));
        iStart = i + 1;
      }
    }
    if (i == cRest.size()) return HvErr(kHvErrSyntax);
    const std::string_view cLast = cRest.substr(iStart, i - iStart);
    if (!cArg.empty() || !TrimBlanks(cLast).empty()) cArg.push_back(cLast);
    if (!TrimBlanks(cRest.substr(i + 1)).empty()) return HvErr(kHvErrSyntax);
  }
  if (cArg.size() > static_cast<std::size_t>(kHvEMaxArg)) return HvErr(kHvErrEItem);
  const int nArg = static_cast<int>(cArg.size());
  if (pT->iType == kHvEGauss && nArg > 6) pT = TypeOf(kHvEGaussLim);
  if (pT->iType == kHvEGrid && nArg > 3) pT = TypeOf(kHvEGridOffs);
  if (nArg < pT->nMin || nArg > pT->nMax) return HvErr(kHvErrEItem);
  int nNum = std::min(nArg, pT->nNum);
  double d = 0;
  if (pT->iType == kHvEPolynomial) {
    nNum = 0;
    while (nNum < nArg && Number(cArg[static_cast<std::size_t>(nNum)], &d)) ++nNum;
    if (nNum < pT->nMin || nArg - nNum > 2) return HvErr(kHvErrConversion);
  }
  for (int k = 0; k < nNum; ++k)
    if (!Number(cArg[static_cast<std::size_t>(k)], &e.dArg[k])) return HvErr(kHvErrConversion);
  HVAttrInit(&e.sAttr);
  if (nArg > nNum) {
    const std::string_view cA = TrimBlanks(cArg[static_cast<std::size_t>(nNum)]);
    // The element is refused; what is wrong in its attributes is told first.
    if (int iRc = HVStr2Attr(cA.data(), static_cast<long>(cA.size()), &e.sAttr,
                             kHvAttrElement | (iFlags & kFlgTrace));
        iRc < 0) {
      HVerrmsg("hvattr", iRc);
      return HvErr(kHvErrEItem);
    }
    e.cAttr.assign(cA);
  }
  if (nArg > nNum + 1) {
    const std::string_view cW = TrimBlanks(cArg[static_cast<std::size_t>(nNum) + 1]);
    if (!cW.empty() && !Number(cW, &e.dWidth)) return HvErr(kHvErrConversion);
  }
  if (pT->iPos > 0 && !(e.dArg[pT->iPos - 1] > 0)) return HvErr(kHvErrEItem);
  if (e.dWidth < 0 || e.dWidth > 100) return HvErr(kHvErrEItem);
  e.iType = pT->iType;
  e.nArg = nArg;
  e.nNum = nNum;
  *pE = std::move(e);
  return 0;
}

const char* HVEName(int iType) {
  const SHVETYPE* p = TypeOf(iType);
  return p != nullptr ? p->cName : "";
}

long HVEStr(const SHVE* pE, char* cText, int iFlags) {
  TraceScope sTr("hve(HVEStr)", iFlags);
  const SHVE& e = *pE;
  const SHVETYPE* pT = TypeOf(e.iType);
  if (pT == nullptr) return 0;
  std::string s = "E: ";
  s += pT->cName;
  if (e.iFlags & kHvECm) s += "CM";
  if (e.iFlags & kHvEFill) s += 'F';
  if (e.iFlags & kHvEHatch) s += 'H';
  if (e.iFlags & kHvEClip) s += 'I';
  if (e.iFlags & kHvEMirror) s += 'V';
  char cNum[kFmtGExactMax + 1];
  char cSep = '(';
  auto Arg = [&](std::string_view c) {
    s += cSep;
    s += c;
    cSep = ',';
  };
  for (int k = 0; k < e.nNum; ++k)
    Arg(std::string_view(cNum, static_cast<std::size_t>(FmtGExact(cNum, e.dArg[k]) - cNum)));
  // The attribute string and the width as given, so that the element reads
  // back with its line mode and colour.
  if (e.nArg > e.nNum) Arg(e.cAttr);
  if (e.nArg > e.nNum + 1 && e.dWidth > 0)
    Arg(std::string_view(cNum, static_cast<std::size_t>(FmtGExact(cNum, e.dWidth) - cNum)));
  if (cSep == ',') s += ')';
  s += '\n';
  if (cText != nullptr) std::memcpy(cText, s.c_str(), s.size() + 1);
  return static_cast<long>(s.size());
}

int HVE(const char* cText, int iItem, int iMode, int iFlags) {
  TraceScope sTr("hve", iFlags);
  if (iMode == 0x40000) return HVEDisp(iFlags);
  if (cText == nullptr) return HvErr(kHvErrPointer);
  SHVE e;
  if (int iRc = HVEParse(cText, &e, iFlags); iRc != 0) return iRc;
  e.iItem = iItem;
  sHV.lE.push_back(std::move(e));
  return 0;
}

// Draws the elements from pFrom on; the window's element transformation
// and clipping state are set up for this display and put back afterwards.
[[nodiscard]] int HVEDispFrom(std::list<SHVE>::iterator pFrom, int iFlags) {
  GWDW* pW = sHV.pWdw.Get();
  if (pW == nullptr) return HvErr(kHvErrNoWindow);
  SEDRAW D;
  D.pW = pW;
  D.iTr = iFlags & kFlgTrace;
  D.dFactor = SetValue(kPdSize, 0.1);
  D.dSymbol = SetValue(kPdSymbol, 4);
  D.dLWidth = SetValue(kPdLineWidth, 0.1 * D.dSymbol);
  D.dHetch = SetValue(kPdHetch, D.dSymbol);
  const int iTflags = pW->tflags;
  const double dAngle = pW->angle;
  const double dShift[2] = {pW->shift[0], pW->shift[1]};
  const double dCentre[2] = {pW->centre[0], pW->centre[1]};
  // State elements before pFrom still hold for it.
  pW->tflags = 0;
  pW->angle = 0;
  pW->shift[0] = pW->shift[1] = 0;
  sHV.iClip = kClipUnset;
  for (auto p = sHV.lE.begin(); p != pFrom; ++p)
    if (p->iType == kHvERotate || p->iType == kHvEShift || p->iType == kHvEClipOn ||
        p->iType == kHvEClipOff)
      State(D, *p);
  if (_GTrafo2(pW, 0, D.dM) != 0) {
    const double dId[6] = {1, 0, 0, 0, 1, 0};
    std::memcpy(D.dM, dId, sizeof dId);
  }
  const int iRc = DrawAll(D, pFrom, sHV.lE.end());
  pW->tflags = iTflags;
  pW->angle = dAngle;
  pW->shift[0] = dShift[0];
  pW->shift[1] = dShift[1];
  pW->centre[0] = dCentre[0];
  pW->centre[1] = dCentre[1];
  sHV.iClip = kClipUnset;
  (void)_GClpRct(pW, nullptr, G_CLIP_FIELD | D.iTr);
  (void)_GFlush(pW, D.iTr);
  return iRc;
}

int HVEDisp(int iFlags) {
  TraceScope sTr("hve(HVEDisp)", iFlags);
  if (sHV.lE.empty()) return 0;
  return HVEDispFrom(sHV.lE.begin(), iFlags);
}

int HVelmnt(std::span<void* const> pVal) {
  const int iTr = CmdSwitch(pVal, kHVelmntArgCheck) != 0 ? kFlgTrace : 0;
  TraceScope sTr("HVelmnt", iTr);
  const char* cText = CmdText(pVal, kHVelmntArgElmt);
  if (cText == nullptr || TrimBlanks(cText).empty()) return 0;
  SHVE e;
  if (int iRc = HVEParse(cText, &e, iTr); iRc != 0) {
    HVerrmsg("HVelmnt", iRc);
    return 0;
  }
  e.iFlags |= kHvEAdded;
  if (int iRc = HVEAdd(std::move(e), iTr); iRc < 0) HVerrmsg("HVelmnt", iRc);
  return 0;
}

int HVEAdd(SHVE&& sE, int iFlags) {
  sHV.lE.push_back(std::move(sE));
  if (sHV.pWdw.Get() == nullptr) return 0;
  return HVEDispFrom(std::prev(sHV.lE.end()), iFlags & kFlgTrace);
}

}  // namespace hv
