// Drawing of 1D blocks into the plot window once the display has set up
// scale and clipping: histograms over bin edges, bars, polylines or splines
// with markers and error bars, value bands of Z blocks, polynomial overlays,
// areas, and the hand-over of the shown block to the fit as its data.
#include "plot/hvh1disp.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "cmd/prtcl.h"
#include "fit/fitdata.h"
#include "fitcmd/fit.h"
#include "num/polyfit.h"
#include "plot/hvattr.h"
#include "plot/hvcut.h"
#include "plot/hverrmsg.h"
#include "plot/hvfitcb.h"
#include "util/trace.h"
#include "util/unset.h"

namespace hv {

namespace {

// A double of a parameter set is unset at -DBL_MAX (a minimum at +DBL_MAX).
double ParOr(const SHVPAR& p, int i, double dDefault) {
  return IsSet(p.dV[i]) ? p.dV[i] : dDefault;
}
double Symbol(const SHVPAR& p) { return ParOr(p, kPdSymbol, sHVPDef().dV[kPdSymbol]); }
// Centimetres per unit of the size parameters (scale x unit factor).
double SizeFactor(const SHVPAR& p) { return ParOr(p, kPdSize, 1.0); }

// How a representation code is drawn; the F bits (polynomial overlay) do
// not count.
enum class EGroup { kHisto, kBars, kLine };
EGroup GroupOf(int iRepr) {
  const int r = iRepr & ~kHvReprPoly;
  if ((r & kHvReprHistoGroup) != 0) return EGroup::kHisto;
  if ((r & (kHvReprU | kHvReprV | kHvReprW)) != 0) return EGroup::kBars;
  return EGroup::kLine;
}
// The codes that fill their area: drawn as closed shapes.
bool FillsArea(int iRepr) {
  const int r = iRepr & ~kHvReprPoly;
  return (r & kHvReprHisto) == 2 || (r & kHvReprI) == 0x200 ||
         (r & (kHvReprA | kHvReprC | kHvReprJ | kHvReprK | kHvReprV | kHvReprW)) != 0 ||
         (r & kHvReprU) == 0x20000;
}

// Statuses of the drawing calls: the library draws what it can and reports
// bad values itself, so only running out of memory ends a block.
struct SDrawRc {
  int iRc = 0;
  void operator()(int iGRc) {
    if (iGRc == GErr(kGErrSystem) && iRc == 0) iRc = HvErr(kHvErrSystem);
  }
};

// The rows of a block as points: display arrays, or for a histogram over
// bin edges the bins with their centres as x (the last row only closes the
// last bin). Null error arrays stand for errors of 0.
struct SPTS {
  long n = 0;
  const double* x = nullptr;
  const double* y = nullptr;
  const double* xlo = nullptr;
  const double* xhi = nullptr;
  const double* ylo = nullptr;
  const double* yhi = nullptr;
};
SPTS RowsOf(const SHVH1BLK& b) {
  return {b.nDisp,       b.pD[kH1AX],    b.pD[kH1AY],  b.pD[kH1AXLow],
          b.pD[kH1AXUp], b.pD[kH1AYLow], b.pD[kH1AYUp]};
}
SPTS BinsOf(const SHVH1BLK& b) {
  SPTS s = RowsOf(b);
  s.n = b.nDisp - 1;
  s.x = b.pD[kH1AScratch];
  return s;
}

// x, y interleaved, as the drawing calls take points.
std::vector<double> Interleave(const double* x, const double* y, long n) {
  std::vector<double> d(2 * static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) {
    d[2 * static_cast<std::size_t>(i)] = x[i];
    d[2 * static_cast<std::size_t>(i) + 1] = y[i];
  }
  return d;
}

double Trapezoid(const double* x, const double* y, long n) {
  double d = 0;
  for (long i = 1; i < n; ++i) d += (x[i] - x[i - 1]) * (y[i] + y[i - 1]) * 0.5;
  return d;
}

void ErrorBars(GWDW& w, const SPTS& s, SDrawRc& rc, int iTr) {
  const int n = static_cast<int>(s.n);
  if (s.xlo != nullptr || s.xhi != nullptr)
    rc(_GErrBar(&w, s.x, s.y, s.xlo, s.xhi, n, G_LOGICAL | iTr));
  if (s.ylo != nullptr || s.yhi != nullptr)
    rc(_GErrBar(&w, s.x, s.y, s.ylo, s.yhi, n, G_LOGICAL | G_ERRBAR_VERT | iTr));
}

// Markers of a Z block: sized by |z| / max |z| without cuts; with cuts, the
// points whose z lies in (lower, upper] of each band, in the band's colours.
void ZMarkers(GWDW& w, const SHVH1BLK& b, const std::vector<double>& dPts, const double* dSize,
              double dFactor, double dHDist, SDrawRc& rc, int iTr) {
  const long n = b.nDisp;
  const double* z = b.pD[kH1AZ];
  if (z == nullptr) return;
  const int iMarker = b.sAttr.iSymbol;
  if (b.sCut.cv.empty()) {
    double dMax = 0;
    for (long i = 0; i < n; ++i) dMax = std::max(dMax, std::fabs(z[i]));
    if (!(dMax > 0)) return;
    std::vector<double> dS(dSize, dSize + n);
    for (long i = 0; i < n; ++i) dS[static_cast<std::size_t>(i)] *= std::fabs(z[i]) / dMax;
    rc(_GSymbol(&w, dPts.data(), dS.data(), iMarker, static_cast<int>(n), G_LOGICAL | iTr, dFactor,
                dHDist));
    return;
  }
  GStateScope sKeep(&w, G_ATTR_ALL | iTr);
  std::vector<double> dP, dS;
  for (std::size_t k = 0; k + 1 < b.sCut.cv.size(); ++k) {
    const double dLow = b.sCut.cv[k].dVal, dUp = b.sCut.cv[k + 1].dVal;
    dP.clear();
    dS.clear();
    for (long i = 0; i < n; ++i) {
      if (!(z[i] > dLow && z[i] <= dUp)) continue;
      dP.push_back(dPts[2 * static_cast<std::size_t>(i)]);
      dP.push_back(dPts[2 * static_cast<std::size_t>(i) + 1]);
      dS.push_back(dSize[i]);
    }
    if (dS.empty()) continue;
    GFXATTR g;
    _GGfxAttrInit(&g, 0);
    (void)HVAttr2GfxAttr(&b.sCut.cv[k].sAttr, &g, iTr);
    rc(_GGfxAttrSet(&w, &g, G_ATTR_ALL | iTr));
    rc(_GSymbol(&w, dP.data(), dS.data(), iMarker, static_cast<int>(dS.size()), G_LOGICAL | iTr,
                dFactor, dHDist));
  }
}

// Fits and draws the polynomial overlay of POLYNOMIAL + 1 coefficients and
// writes its result; a failed fit is reported and the drawing goes on.
[[nodiscard]] int PolyOverlay(GWDW& w, SHVH1BLK& b, const SHVPAR& p, const SPTS& s, int iTr) {
  const int n = static_cast<int>(s.n);
  SPOLFITDATA sData;
  SPOLFITPAR sPar;
  if (polfitDataAlloc(n, &sData, iTr) != 0 || polfitParAlloc(p.iV[kPiPoly] + 1, &sPar, iTr) != 0)
    return HvErr(kHvErrSystem);
  auto Copy = [n](const double* pSrc, std::vector<double>& v) {
    if (pSrc != nullptr) std::copy(pSrc, pSrc + n, v.begin());
  };
  Copy(s.x, sData.x);
  Copy(s.xlo, sData.dx1);
  Copy(s.xhi, sData.dx2);
  Copy(s.y, sData.y);
  Copy(s.ylo, sData.dy1);
  Copy(s.yhi, sData.dy2);
  sPar.conf = ParOr(p, kPdConfidence, 0);
  int iG = G_LOGICAL | G_QUIET | iTr;
  if (p.iV[kPiFitMode] == 0) iG |= G_POLY_AXIS;
  if ((b.sAttr.iRepr & 0x2000000) != 0) iG |= G_POLY_DATA;
  const int iRc = _GPoly(&w, &sData, &sPar, iG);
  if (iRc == GErr(kGErrSystem)) return HvErr(kHvErrSystem);
  if (iRc != 0) {
    HVerrmsg("hvh1blkdisp", HvErr(kHvErrPolyFit));
    return 0;
  }
  b.sPoly = std::move(sPar);
  b.iDisp |= kH1DispPoly;
  const long nLen = HVH1BlkFitStr(&b, nullptr, kH1FitStrInfo);
  std::string cText(static_cast<std::size_t>(nLen), '\0');
  (void)HVH1BlkFitStr(&b, cText.data(), kH1FitStrInfo);
  std::size_t i = 0;
  for (std::size_t j; (j = cText.find('\n', i)) != std::string::npos; i = j + 1)
    _prtcl(std::string_view(cText).substr(i, j - i),
           kPrtTerm | kPrtFile | (i > 0 ? kPrtNoStamp : 0));
  return 0;
}

// The block's points become the fit's data, its attributes the fit's curve
// attributes.
// The block's points and attributes as what the display showed for the fit;
// the display hands them over once it has drawn everything.
void Shown(GWDW& w, SHVH1BLK& b, const SHVPAR& p, const SPTS& s, const GFXATTR& g,
           SHVH1SHOWN* pShown) {
  b.iDisp |= kH1DispFitData;
  if (pShown == nullptr) return;
  const std::size_t n = static_cast<std::size_t>(s.n);
  auto Span = [n](const double* d) {
    return d != nullptr ? std::span<const double>(d, n) : std::span<const double>();
  };
  SFITPOINTS sPts;
  sPts.x = Span(s.x);
  sPts.xlo = Span(s.xlo);
  sPts.xhi = Span(s.xhi);
  sPts.y = Span(s.y);
  sPts.ylo = Span(s.ylo);
  sPts.yhi = Span(s.yhi);
  if ((b.iDisp & kH1DispEdges) != 0) sPts.flag |= kFitDataBinArea;
  if (p.iV[kPiFitMode] == 0) sPts.flag |= kFitDataAxes;
  if ((b.sAttr.iRepr & 0x2000000) != 0) sPts.flag |= kFitDataSpanData;
  for (int k = 0; k < 2; ++k) {
    const int t = std::abs(w.axtype[k]);
    sPts.scale[k] = t >= 1 && t <= 4 ? t : kFitScaleLin;
  }
  pShown->bFit = true;
  pShown->sPts = sPts;
  pShown->sAttr = g;
}

// Bars of COLUMN width centred on the points strictly inside the x range,
// from the baseline (inside the window) or the bottom up to y.
void Bars(GWDW& w, const SHVH1BLK& b, const SHVPAR& p, const GFXATTR& g, SDrawRc& rc, int iTr) {
  const double dHalf = 0.5 * ParOr(p, kPdColumn, Symbol(p)) * SizeFactor(p);
  const double dXLo = std::min(w.llim[0], w.llim[1]), dXHi = std::max(w.llim[0], w.llim[1]);
  const double dYLo = std::min(w.llim[2], w.llim[3]), dYHi = std::max(w.llim[2], w.llim[3]);
  const double dBase = g.baseline > dYLo && g.baseline < dYHi ? g.baseline : dYLo;
  const double* x = b.pD[kH1AX];
  const double* y = b.pD[kH1AY];
  for (long i = 0; i < b.nDisp; ++i) {
    if (!(x[i] > dXLo && x[i] < dXHi)) continue;
    double d[4] = {x[i], y[i], x[i], dBase};
    if (_GCoord(&w, d, d, 2, G_LOGICAL) != 0) continue;
    const double dBottom = std::max(d[3], w.cmfld[1]);
    const double dBox[10] = {d[0] - dHalf, dBottom,      d[0] + dHalf, dBottom,      d[0] + dHalf,
                             d[1],         d[0] - dHalf, d[1],         d[0] - dHalf, dBottom};
    rc(_GArea(&w, dBox, 4, G_CM | iTr));
    rc(_GLine(&w, dBox, 4, G_CM | G_CLOSED | iTr));
  }
}

[[nodiscard]] int Draw(SHVH1BLK& b, const SHVPAR& p, GWDW& w, SHVH1SHOWN* pShown, int iFlags) {
  const int iTr = iFlags & kFlgTrace;
  const double dSize = SizeFactor(p);
  // Marker line width per cm of marker size: thin lines unless CMODE asks.
  const double dMFactor = p.iV[kPiCMode] % 10 == 3 ? 0.1 : 0;
  SHVATTR& a = b.sAttr;
  if ((iFlags & kH1DispPlain) != 0) {
    a.iRepr = 0;
    a.iErr = 0;
  }
  if (int iRc = HVH1BlkDispSize(&b, &p, iTr); iRc != 0) return iRc;
  if (a.iSymbol < 0) a.iSymbol = 1;
  const double dSym = Symbol(p);
  a.dHDist = ParOr(p, kPdHetch, dSym) * dSize;
  if (a.iThick > 0) a.dLWidth = ParOr(p, kPdLineWidth, 0.1 * dSym) * dSize;
  GFXATTR g;
  _GGfxAttrInit(&g, 0);
  (void)HVAttr2GfxAttr(&a, &g, iTr);
  if (IsSet(p.dV[kPdBaseline])) g.baseline = p.dV[kPdBaseline];
  SDrawRc rc;
  rc(_GGfxAttrSet(&w, &g, G_ATTR_ALL | iTr));

  const int iRepr = a.iRepr;
  const bool bPoly = (iRepr & kHvReprPoly) != 0 && !b.bZ;
  const EGroup eGroup = b.bZ ? EGroup::kLine : GroupOf(iRepr);
  const int iClose = FillsArea(iRepr) || a.iErr >= 1 ? G_CLOSED : 0;
  const bool bSort = p.iV[kPiSort] == 1;
  b.iDisp |= kH1DispShown;

  if (eGroup == EGroup::kHisto && a.iErr < 1) {
    // Rows are bin edges: n rows make n - 1 bins; the last y closes nothing.
    const double* x = b.pD[kH1AX];
    if (!std::is_sorted(x, x + b.nDisp)) (void)HVH1BlkSrt(&b, iTr);
    x = b.pD[kH1AX];
    const double* y = b.pD[kH1AY];
    const long n = b.nDisp;
    // The bin centres go to the scratch array (the last row keeps its edge).
    std::vector<double>& c = b.dW[kH1AScratch];
    c.resize(static_cast<std::size_t>(n));
    for (long i = 0; i + 1 < n; ++i) c[static_cast<std::size_t>(i)] = 0.5 * (x[i] + x[i + 1]);
    c[static_cast<std::size_t>(n - 1)] = x[n - 1];
    b.pD[kH1AScratch] = c.data();
    b.dArea = 0;
    for (long i = 0; i + 1 < n; ++i) b.dArea += (x[i + 1] - x[i]) * y[i];
    if (n >= 2) {
      const int iSep = (iRepr & kHvReprI) != 0 ? G_HIST_SEP : 0;
      rc(_GHisto(&w, x, y, b.pD[kH1AYLow], b.pD[kH1AYUp], static_cast<int>(n - 1), iSep | iTr));
    }
    b.iDisp |= kH1DispEdges;
  } else if (eGroup == EGroup::kBars) {
    if (bSort) (void)HVH1BlkSrt(&b, iTr);
    Bars(w, b, p, g, rc, iTr);
    const SPTS s = RowsOf(b);
    ErrorBars(w, {s.n, s.x, s.y, nullptr, nullptr, s.ylo, s.yhi}, rc, iTr);
    b.dArea = Trapezoid(s.x, s.y, s.n);
  } else {
    if (eGroup == EGroup::kLine && bSort) (void)HVH1BlkSrt(&b, iTr);
    const SPTS s = RowsOf(b);
    const int n = static_cast<int>(s.n);
    if ((iFlags & kH1DispPlain) == 0) ErrorBars(w, s, rc, iTr);
    const std::vector<double> dPts = Interleave(s.x, s.y, s.n);
    const bool bCurve = eGroup == EGroup::kHisto || !bPoly;
    if (bCurve && eGroup == EGroup::kLine && (iRepr & kHvReprSpline) != 0) {
      if (n >= 2)
        rc(_GSpline(&w, s.x, s.y, s.ylo, s.yhi, s.xlo, s.xhi, ParOr(p, kPdWeight, 0), n,
                    G_LOGICAL | iClose | iTr));
    } else if (bCurve) {
      if (iClose != 0) rc(_GArea(&w, dPts.data(), n, G_LOGICAL | iTr));
      rc(_GLine(&w, dPts.data(), n, G_LOGICAL | iClose | iTr));
    }
    if (a.iSymbol > 0) {
      // Sizes follow the rows when they were sorted with them.
      const double* dMSize = b.pD[kH1AMSize] != nullptr ? b.pD[kH1AMSize] : b.dMSize.data();
      if (b.bZ) {
        ZMarkers(w, b, dPts, dMSize, dMFactor, g.hwidth, rc, iTr);
      } else {
        rc(_GSymbol(&w, dPts.data(), dMSize, a.iSymbol, n, G_LOGICAL | iTr, dMFactor, g.hwidth));
      }
    }
    if (!b.bZ && a.iErr < 1) b.dArea = Trapezoid(s.x, s.y, s.n);
  }
  if (rc.iRc != 0) return rc.iRc;

  // A histogram over bin edges is fitted over its bins, at their centres.
  const SPTS s = (b.iDisp & kH1DispEdges) != 0 ? BinsOf(b) : RowsOf(b);
  if (bPoly && p.iV[kPiPoly] >= 0 && s.n > 0)
    if (int iRc = PolyOverlay(w, b, p, s, iTr); iRc != 0) return iRc;
  if (!b.bZ && (iFlags & kH1DispPlain) == 0 && s.n > 0 &&
      ((iFlags & kHvDispSingle) != 0 || (iRepr & kHvReprPoly) != 0))
    Shown(w, b, p, s, g, pShown);
  return 0;
}

}  // namespace

int HVH1BlkDispSize(SHVH1BLK* pBlk, const SHVPAR* pPar, int iFlags) {
  TraceScope sTr("hvh1blkdisp(HVH1BlkDispSize)", iFlags);
  if (pBlk == nullptr || pPar == nullptr) return HvErr(kHvErrPointer);
  SHVH1BLK& b = *pBlk;
  const SHVPAR& p = *pPar;
  const std::size_t n = static_cast<std::size_t>(std::max(b.nDisp, 0L));
  const double dUnit = Symbol(p) * SizeFactor(p) * 0.5;
  const double* s = b.iCol[kH1RS] >= 0 ? b.pD[kH1AS] : nullptr;
  if (s == nullptr) {
    b.dMSize.assign(n, dUnit);
    return 0;
  }
  std::vector<double>& v = b.dMSize;
  v.assign(s, s + n);
  const double dMin = p.dV[kPdSMin], dMax = p.dV[kPdSMax];
  if (p.iV[kPiSLog] == 1) {
    for (double& d : v) d = std::log10(std::max(d, DBL_MIN));
    if (IsSet(dMin) && IsSet(dMax) && dMin > 0 && dMax > dMin) {
      const double l0 = std::log10(dMin), l1 = std::log10(dMax);
      for (double& d : v) d = (d - l0) / (l1 - l0);
    }
  } else if (p.iV[kPiSLog] == 0 && IsSet(dMin) && IsSet(dMax) && dMin >= 0 && dMax > dMin) {
    for (double& d : v) d = (d - dMin) / (dMax - dMin);
  }
  if (p.iV[kPiSArea] == 1)
    for (double& d : v) d = std::sqrt(std::max(d, 0.0));
  for (double& d : v) d = std::max(d, 0.0) * dUnit;
  b.pD[kH1AMSize] = v.data();
  return 0;
}

int HVH1BlkDisp(SHVH1BLK* pBlk, SHVPAR* pPar, GWDW* pWdw, SHVH1SHOWN* pShown, int iFlags) {
  TraceScope sTr("hvh1blkdisp(HVH1BlkDisp)", iFlags);
  if (pBlk == nullptr || pPar == nullptr || pWdw == nullptr) return HvErr(kHvErrPointer);
  SHVH1BLK& b = *pBlk;
  b.iDisp = 0;
  b.dArea = 0;
  b.sPoly = SPOLFITPAR{};
  const int iRc = b.nDisp >= 1 ? Draw(b, *pPar, *pWdw, pShown, iFlags) : 0;
  if (pShown != nullptr) pShown->bDrawn = true;
  (void)_GFlush(pWdw, iFlags & kFlgTrace);
  return iRc;
}

long HVH1BlkFitStr(const SHVH1BLK* pBlk, char* cText, int iFlags) {
  TraceScope sTr("hvh1blkdisp(HVH1BlkFitStr)", iFlags);
  if (pBlk == nullptr) return 0;
  const SPOLFITPAR& s = pBlk->sPoly;
  if (s.ncoef <= 0 || s.coef.size() < static_cast<std::size_t>(s.ncoef) ||
      s.coeferr.size() < static_cast<std::size_t>(s.ncoef))
    return 0;
  const char* cFirst = "";
  const char* cOther = "";
  if ((iFlags & kH1FitStrInfo) != 0) {
    cFirst = "<I> ";
    cOther = "    ";
  } else if ((iFlags & kH1FitStrComment) != 0) {
    cFirst = cOther = "C:  ";
  }
  std::string c;
  char cBuf[256];
  auto Put = [&c, &cBuf](int n) { c.append(cBuf, static_cast<std::size_t>(std::max(n, 0))); };
  Put(std::snprintf(cBuf, sizeof cBuf, "%sPolynomial coefficients:\n", cFirst));
  for (int i = 0; i < s.ncoef; ++i)
    Put(std::snprintf(cBuf, sizeof cBuf, "%sp%d = %G +- %G\n", cOther, i,
                      s.coef[static_cast<std::size_t>(i)], s.coeferr[static_cast<std::size_t>(i)]));
  Put(std::snprintf(cBuf, sizeof cBuf, "%schi2=%.3G, ndf=%d, p=%.3G\n", cOther, s.chisq, s.ndf,
                    s.prob));
  if (cText != nullptr) c.copy(cText, c.size());
  return static_cast<long>(c.size());
}

int HVH1DispCount(const SHVH1* pH1, int iFlags) {
  TraceScope sTr("hvh1disp(HVH1DispCount)", iFlags);
  if (pH1 == nullptr) return HvErr(kHvErrPointer);
  int n = 0;
  for (const SHVH1BLK& b : pH1->sBlk) {
    const int t = b.iYCol >= 0 ? pH1->sCol[static_cast<std::size_t>(b.iYCol)].iType : 0;
    n += b.nDisp >= 1 && (t & kH1B) == 0;
  }
  return n;
}

int HVH1Disp(SHVH1* pH1, SHVPAR* pPar, GWDW* pWdw, SHVH1SHOWN* pShown, int iFlags) {
  TraceScope sTr("hvh1disp(HVH1Disp)", iFlags);
  if (pH1 == nullptr || pPar == nullptr || pWdw == nullptr) return HvErr(kHvErrPointer);
  const int iTr = iFlags & kFlgTrace;
  SHVHXCUT sCut;
  if (pPar->cS[kPsCuts].find_first_not_of(' ') != std::string::npos)
    if (int iRc = HVHXCut(pPar, &sCut, iTr); iRc != 0) return iRc;
  int iRc = 0;
  for (SHVH1BLK& b : pH1->sBlk) {
    int t = 0;
    if (b.iYCol >= 0) {
      const SHVH1COL& c = pH1->sCol[static_cast<std::size_t>(b.iYCol)];
      t = c.iType;
      b.sAttr = c.sAttr;
    }
    b.sCut = sCut;
    iRc =
        HVH1BlkDisp(&b, pPar, pWdw, pShown,
                    (iFlags & (kFlgTrace | kHvDispSingle)) | ((t & kH1B) != 0 ? kH1DispPlain : 0));
    b.sCut = SHVHXCUT{};
    if (iRc != 0) break;
  }
  if (pPar->iV[kPiMoments] == 1) {
    std::string c = "<I> Area:";
    char cBuf[40];
    for (const SHVH1BLK& b : pH1->sBlk) {
      const int n = std::snprintf(cBuf, sizeof cBuf, " %G", b.dArea);
      c.append(cBuf, static_cast<std::size_t>(std::max(n, 0)));
    }
    _prtcl(c, kPrtTerm | kPrtFile);
  }
  return iRc;
}

}  // namespace hv
