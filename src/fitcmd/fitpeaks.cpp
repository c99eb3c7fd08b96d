// FPEAKS, a peak function with start values from the displayed data less
// the model kept for appending. The start values come from one of four
// sources: the moments of the named fit windows, equal spacing, the user, or
// the peak search fndpeak; the handler reads its arguments and the data,
// gets the start values from the source asked for and adds the function.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/prtcl.h"
#include "fit/fndpeak.h"
#include "fitcmd/fitcmd.h"
#include "fitcmd/fitcmd_impl.h"
#include "graphics/graphics.h"
#include "num/numconv.h"
#include "num/vector.h"
#include "util/trace.h"

namespace hv {
namespace {

// Weighted sum, mean and variance of x over [l, r) (two passes: raw powers
// lose the digits of a narrow peak far from 0), and the FWHM from the
// variance of m points.
struct SMoments {
  double dSum = 0, dMean = 0, dVar = 0, dFwhm = 1;
  int m = 0;
};
SMoments Moments(const double* x, const double* w, int l, int r) {
  SMoments s;
  double dSumX = 0;
  for (int i = l; i < r; ++i) {
    s.dSum += w[i];
    dSumX += w[i] * x[i];
  }
  s.m = r - l;
  if (s.dSum != 0) {
    s.dMean = dSumX / s.dSum;
    double d2 = 0;
    for (int i = l; i < r; ++i) d2 += w[i] * (x[i] - s.dMean) * (x[i] - s.dMean);
    s.dVar = d2 / s.dSum;
  }
  // A variance below zero (net values of both signs) gives no width.
  if (s.m >= 2) s.dFwhm = std::sqrt(s.m * 5.52 * s.dVar / (s.m - 1));
  return s;
}

// The area factor of the data: sums of points are areas times the bin size,
// unless the peak functions are multiplied by it already.
double AreaFactor(const SFITDATA& s) {
  return s.binsize > 0 && (s.flag & kFitDataBinArea) == 0 ? s.binsize : 1;
}

// x values of the display into the fit scale (calibration, axis scale); a
// value the axis cannot take is refused (an open limit stays open).
[[nodiscard]] int ToFitScale(std::vector<double>& v, int iFlags) {
  if (v.empty()) return 0;
  SFITDATA s;
  if (int iRc = FitXRecord(sFit.data, v, sFit.cal, s, iFlags); iRc != 0) return iRc;
  const double* p = FitUse(FitPd(s, 0, 0), s.nn);
  for (int i = 0; i < s.nn; ++i)
    if (p[i] == kMissing && v[i] != kMissing) return FitErr(Format("%G", v[i]), kFitErrNaN, iFlags);
  std::copy(p, p + s.nn, v.begin());
  return 0;
}

// The points of a record in the fit scale (x, net y), ascending in x. A
// missing value (or one that is not finite) is filled in linearly from its
// neighbours: left out, its channel would be a gap, and the smoothing, which
// sums over the points near x, would see the gap as a dip and the
// derivative a peak beside it. Points without a finite x are left out; no
// value at all leaves no points.
void NetPoints(SFITDATA& s, std::vector<double>& vX, std::vector<double>& vY) {
  const int n = s.nn;
  vX.clear();
  vY.clear();
  if (n < 1) return;
  const double* x = FitUse(FitPd(s, 0, 0), n);
  const double* y = FitUse(s.pdW[1][0], n);
  vX.reserve(static_cast<std::size_t>(n));
  vY.reserve(static_cast<std::size_t>(n));
  bool bSorted = true;
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(x[i]) || x[i] == kMissing) continue;
    bSorted &= vX.empty() || !(x[i] < vX.back());
    vX.push_back(x[i]);
    vY.push_back(y[i] == -DBL_MAX || !std::isfinite(y[i]) ? NAN : y[i]);
  }
  if (!bSorted) {
    std::vector<std::pair<double, double>> v(vX.size());
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = {vX[i], vY[i]};
    std::stable_sort(v.begin(), v.end(),
                     [](const auto& p, const auto& q) { return p.first < q.first; });
    for (std::size_t i = 0; i < v.size(); ++i) vX[i] = v[i].first, vY[i] = v[i].second;
  }
  const std::size_t m = vX.size();
  std::size_t iPrev = m;  // the last point with a value
  for (std::size_t i = 0; i < m; ++i) {
    if (std::isnan(vY[i])) continue;
    // The run of missing values before i: from the previous value to this
    // one, or this one's value back to the start.
    for (std::size_t j = iPrev == m ? 0 : iPrev + 1; j < i; ++j) {
      if (iPrev == m || vX[i] == vX[iPrev]) {
        vY[j] = vY[i];
      } else {
        const double t = (vX[j] - vX[iPrev]) / (vX[i] - vX[iPrev]);
        vY[j] = vY[iPrev] + t * (vY[i] - vY[iPrev]);
      }
    }
    iPrev = i;
  }
  if (iPrev == m) {
    vX.clear();
    vY.clear();
    return;
  }
  for (std::size_t j = iPrev + 1; j < m; ++j) vY[j] = vY[iPrev];
}

// The Gaussian area of a peak of FWHM and height: sqrt(pi / (4 ln 2)).
constexpr double kGaussArea = 1.0644670194312262;

constexpr char cLabel[] = "fitcmdpeaks";

// What FPEAKS works on, read and prepared by PeaksArgs.
struct SPeaksRun {
  int nShown = 0;  // the displayed points
  bool bLortz = false;
  SFITWDW sDisp;                   // the display window
  std::list<SFITWDWNODE> lWdw;     // the fit windows within it, else it
  SFITDATA sData;                  // the net data (with points shown)
  double dFact = 1;                // the area factor of the data
  double dFwhm = 0, dAreaMin = 0;  // FWHM and AREA_MINIMUM as given
  double dLo = 0, dHi = 0;         // the display range in the fit scale
  std::vector<double> vPk;         // the start values found, kPeakRec each
};

// The arguments, the windows and the net data: the displayed data less the
// model kept for appending.
[[nodiscard]] int PeaksArgs(std::span<void* const> pVal, SPeaksRun& r, int iFlags) {
  if (CmdSwitch(pVal, kFPeaksArgDelete) != 0) return FitErr("delete", kFitErrParNotImpl, iFlags);
  r.nShown = sFit.data.nn;
  if (r.nShown >= 1 && r.nShown <= 3) return FitErr(cLabel, kFitErrTooFewData, iFlags);
  if (sFit.wdw == nullptr) return FitErr(cLabel, kFitErrNoWdws, iFlags);
  r.bLortz = CmdSwitch(pVal, kFPeaksArgLorentzian) != 0 ||
             (CmdSwitch(pVal, kFPeaksArgGaussian) == 0 && (sFit.status & kFitLorentz) != 0);
  if (int iRc = fitWdwByName("#", r.sDisp, iFlags); iRc != 0) return iRc;
  if (!sFit.wdwlist.empty()) {
    (void)fitWdwListDup(sFit.wdwlist, r.lWdw, iFlags);
    for (SFITWDWNODE& w : r.lWdw)
      if (int iRc = fitWdwAnd(w.sWdw, r.sDisp, w.sWdw, iFlags); iRc != 0) return iRc;
  } else {
    r.lWdw.emplace_back().cName.push_back('#');  // assigning "#" trips a false -Wrestrict of GCC 12
    r.lWdw.back().sWdw = r.sDisp;
  }
  if (r.nShown > 0) {
    SFITDATA& d = r.sData;
    if (int iRc = fitDataDup(sFit.data, d, iFlags); iRc != 0) return iRc;
    d.cal = sFit.cal;
    for (int k = 0; k < 2; ++k)
      if (int iRc = fitDataScale(d, k, iFlags); iRc != 0) return iRc;
    if (sFit.fctblk.nf > 0 && (sFit.fctblk.status & kFitBlkKeep) != 0) {
      SFITFCTBLK sBlk;
      if (int iRc = fitFctBlkDup(sFit.fctblk, sBlk, iFlags); iRc != 0) return iRc;
      if (int iRc = fitDataFctBlkValue(d, sBlk, iFlags); iRc != 0) return iRc;
    } else {
      for (int k = 0; k < 3; ++k) d.pdFF[k].clear();
    }
    if (int iRc = fitDataNetScaled(d, iFlags); iRc != 0) return iRc;
    if (int iRc = fitDataScaleFct(d, 2, iFlags); iRc != 0) return iRc;
    r.dFact = AreaFactor(d);
  }
  r.dFwhm = CmdDouble(pVal, kFPeaksArgFwhm);
  r.dAreaMin = CmdDouble(pVal, kFPeaksArgAreaMinimum);
  std::vector<double> vRange = {r.sDisp.lim[0][0], r.sDisp.lim[0][1]};
  if (int iRc = ToFitScale(vRange, iFlags); iRc != 0) return iRc;
  r.dLo = std::min(vRange[0], vRange[1]);
  r.dHi = std::max(vRange[0], vRange[1]);
  return 0;
}

// Start values from the moments of the net data in each fit window ("*").
[[nodiscard]] int StartsFromWindows(SPeaksRun& r, int iFlags) {
  int nIn = 0;
  std::vector<double> vX, vY;
  for (const SFITWDWNODE& w : r.lWdw) {
    FitPoll();
    SFITDATA s;
    if (r.nShown < 1 || fitDataWdw(r.sData, w.sWdw, s, iFlags | kFlgQuiet) != 0) continue;
    nIn += s.nn;
    if (s.nn <= 3) continue;
    NetPoints(s, vX, vY);
    const SMoments m = Moments(vX.data(), vY.data(), 0, static_cast<int>(vX.size()));
    std::vector<double> vLim = {w.sWdw.lim[0][0], w.sWdw.lim[0][1]};
    if (int iRc = ToFitScale(vLim, iFlags); iRc != 0) return iRc;
    const double d[kPeakRec] = {m.dMean,
                                m.dFwhm,
                                m.dSum * r.dFact,
                                0,
                                std::min(vLim[0], vLim[1]),
                                std::max(vLim[0], vLim[1])};
    r.vPk.insert(r.vPk.end(), d, d + kPeakRec);
  }
  if (nIn <= 3) return FitErr(cLabel, kFitErrTooFewData, iFlags);
  if (r.vPk.empty()) return FitErr(cLabel, kFitErrNoPeaks, iFlags);
  return 0;
}

// k peaks evenly spaced over the display range (NOSEARCH), sharing the net
// area.
void StartsEvenlySpaced(SPeaksRun& r, int k) {
  const double dStep = (r.dHi - r.dLo) / (k + 1);
  double dWidth = r.dFwhm > 0 ? r.dFwhm : dStep, dArea = 0;
  if (r.nShown > 0) {
    const double* w = FitUse(r.sData.pdW[1][0], r.sData.nn);
    for (int i = 0; i < r.sData.nn; ++i)
      if (w[i] != -DBL_MAX) dArea += w[i];
    dArea = dArea * r.dFact / k;
  } else {
    dWidth = r.dFwhm > 0 ? r.dFwhm : 1;
    dArea = r.dAreaMin > 0 ? r.dAreaMin : 1;
  }
  for (int i = 1; i <= k; ++i) {
    const double d[kPeakRec] = {r.dLo + i * dStep, dWidth, dArea, 0, r.dLo, r.dHi};
    r.vPk.insert(r.vPk.end(), d, d + kPeakRec);
  }
}

// Up to k peaks from the user (PROMPT): the cursor on a screen (position and
// height), else the question (position and area), until the user ends.
[[nodiscard]] int StartsFromUser(SPeaksRun& r, int k, int iFlags) {
  const double dWidth = r.dFwhm > 0 ? r.dFwhm : 1;
  GWDW* pW = FitShownWdw();
  const bool bScreen = pW != nullptr && _GWdwIsScreen(pW) == 1;
  std::vector<double> vPos, vArea;
  if (bScreen) CmdClickInfo("FPEAKS", "the top of each peak, one after the other,");
  for (int i = 0; i < k; ++i) {
    if (bScreen) {
      double dPts[4];
      const int iRc = _GCursor(pW, nullptr, dPts, 2, G_LOGICAL);
      if (iRc == 1) break;
      if (iRc != 0) return FitErr(cLabel, kFitErrCursor, iFlags);
      vPos.push_back(dPts[0]);
      vArea.push_back(kGaussArea * dWidth * dPts[1]);
    } else {
      double dv[2] = {0, 0};
      const int nRead = _pvrl("peak position,area", dv, 2);
      if (nRead < 0) return FitErr(cLabel, kFitErrCursor, iFlags);
      if (nRead == 0) break;
      vPos.push_back(dv[0]);
      vArea.push_back(dv[1]);
    }
  }
  if (vPos.empty()) return FitErr(cLabel, kFitErrNoPeaks, iFlags);
  if (int iRc = ToFitScale(vPos, iFlags); iRc != 0) return iRc;
  for (std::size_t i = 0; i < vPos.size(); ++i) {
    const double d[kPeakRec] = {vPos[i], dWidth, vArea[i], 0, r.dLo, r.dHi};
    r.vPk.insert(r.vPk.end(), d, d + kPeakRec);
  }
  return 0;
}

// The k most significant peaks fndpeak finds in the net data of the fit
// windows, each with the FWHM of the moments between its edges.
[[nodiscard]] int StartsFromSearch(SPeaksRun& r, int k, double dSig, int iFlags) {
  if (r.nShown < 1) return FitErr(cLabel, kFitErrNoData, iFlags);
  SFITDATA sMerged;
  if (int iRc = fitDataWdwListMerge(r.sData, r.lWdw, sMerged, iFlags); iRc != 0) return iRc;
  std::vector<double> vX, vY;
  NetPoints(sMerged, vX, vY);
  const int n = static_cast<int>(vX.size());
  if (n <= 3 * k) return FitErr(cLabel, kFitErrTooFewData, iFlags);
  double dPar[kPeakParCount] = {1, r.dFwhm, r.dAreaMin, dSig * dSig, r.dLo, r.dHi};
  std::vector<double> vSmooth(static_cast<std::size_t>(n)), vDeriv(static_cast<std::size_t>(n));
  std::vector<double>& vPk = r.vPk;
  vPk.resize(static_cast<std::size_t>(kPeakRec) * k);
  const int nFound =
      fndpeak(vX.data(), vY.data(), vSmooth.data(), vDeriv.data(), n, dPar, vPk.data(), k);
  if (nFound <= 0) return FitErr(cLabel, kFitErrNoPeaks, iFlags);
  const int nAcc = std::min(k, nFound);
  _prtcl(Format("<I> %d peak(s) found, %d peak(s) accepted", nFound, nAcc), kFitPrtHead);
  vPk.resize(static_cast<std::size_t>(kPeakRec) * nAcc);
  for (int i = 0; i < nAcc; ++i) {
    double* p = vPk.data() + kPeakRec * i;
    const int l0 =
        static_cast<int>(std::lower_bound(vX.begin(), vX.end(), p[kPeakLow]) - vX.begin());
    const int r0 =
        static_cast<int>(std::upper_bound(vX.begin(), vX.end(), p[kPeakHigh]) - vX.begin());
    p[kPeakWidth] = Moments(vX.data(), vY.data(), l0, r0).dFwhm;
    p[kPeakArea] *= r.dFact;
  }
  return 0;
}

// The start values of the NUMBER given: "*" the fit windows, else that many
// peaks, evenly spaced, from the user or from the search.
[[nodiscard]] int PeaksStarts(std::span<void* const> pVal, SPeaksRun& r, int iFlags) {
  const std::string_view cNum = TrimBlanks(CmdText(pVal, kFPeaksArgNumber));
  if (cNum == "*") return StartsFromWindows(r, iFlags);
  int32_t l = 0;
  const std::string c(cNum);
  if (c2l(c.c_str(), &l) != 0) return FitErr(cNum, kFitErrNaN, iFlags);
  // More peaks than one function may hold parameters for are refused
  // here, before any search.
  if (l < 1 || l > kFitMaxPar / 3) return FitErr(cNum, kFitErrPeakCount, iFlags);
  const int k = l;
  if (r.nShown > 0 && r.nShown <= 3 * k) return FitErr(cLabel, kFitErrTooFewData, iFlags);
  if (CmdSwitch(pVal, kFPeaksArgNoSearch) != 0) {
    StartsEvenlySpaced(r, k);
    return 0;
  }
  if (CmdSwitch(pVal, kFPeaksArgPrompt) != 0) return StartsFromUser(r, k, iFlags);
  return StartsFromSearch(r, k, CmdDouble(pVal, kFPeaksArgSignificance), iFlags);
}

// One peak function of the peaks in ascending position into the model. A
// width the moments could not give (a net sum of zero or of both signs)
// becomes the FWHM asked for.
[[nodiscard]] int PeaksAdd(const SPeaksRun& r, int iFlags) {
  const std::vector<double>& vPk = r.vPk;
  const std::size_t nPk = vPk.size() / kPeakRec;
  std::vector<std::size_t> vOrder(nPk);
  for (std::size_t i = 0; i < nPk; ++i) vOrder[i] = i;
  std::stable_sort(vOrder.begin(), vOrder.end(), [&](std::size_t a, std::size_t b) {
    return vPk[kPeakRec * a + kPeakPos] < vPk[kPeakRec * b + kPeakPos];
  });
  SFITFCT sFct;
  if (int iRc = fitFctBuiltin(r.bLortz ? kFitTypeLortz : kFitTypeGauss, 3 * static_cast<int>(nPk),
                              3, sFct, iFlags);
      iRc != 0)
    return iRc;
  for (std::size_t i = 0; i < nPk; ++i) {
    const double* p = vPk.data() + kPeakRec * vOrder[i];
    double dWidth = p[kPeakWidth];
    if (!(std::isfinite(dWidth) && dWidth > 0)) dWidth = r.dFwhm > 0 ? r.dFwhm : 1;
    sFct.val[3 * i] = p[kPeakArea];
    sFct.val[3 * i + 1] = p[kPeakPos];
    sFct.val[3 * i + 2] = dWidth;
    sFct.lim[3 * i + 1] = {p[kPeakLow], p[kPeakHigh]};
  }
  if (int iRc = FitFctAdd(sFct, iFlags); iRc != 0) return iRc;
  if (r.bLortz)
    sFit.status |= kFitLorentz;
  else
    sFit.status &= ~kFitLorentz;
  return 0;
}

}  // namespace

int fitCmdPeaks(std::span<void* const> pVal) {
  const int iFlags = FitCmdTrace(pVal, kFPeaksArgDebug);
  TraceScope sTr(cLabel, iFlags);
  SPeaksRun r;
  if (PeaksArgs(pVal, r, iFlags) != 0) return 0;
  if (PeaksStarts(pVal, r, iFlags) != 0) return 0;
  if (PeaksAdd(r, iFlags) != 0) return 0;
  if (CmdSwitch(pVal, kFPeaksArgNoDisplay) == 0 && r.nShown > 0)
    (void)FitDrawCurve(sFit.fctblk, iFlags);
  return 0;
}

}  // namespace hv
