// FPEAKS, a peak function with start values from the displayed data, and the
// peak search fndpeak it runs on the data less the model already defined.
// The start values come from the search, from the moments of the named fit
// windows, from equal spacing or from the user.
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
int ToFitScale(std::vector<double>& v, int iFlags) {
  if (v.empty()) return 0;
  SFITDATA s;
  if (int iRc = FitXRecord(sFit.data, v, sFit.cal, s, iFlags); iRc != 0) return iRc;
  const double* p = FitUse(FitPd(s, 0, 0), s.nn);
  for (int i = 0; i < s.nn; ++i)
    if (p[i] == kMissing && v[i] != kMissing) return FitErr(FitFmt("%G", v[i]), kFitErrNaN, iFlags);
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

}  // namespace

int fitCmdPeaks(std::span<void* const> pVal) {
  static constexpr char cLabel[] = "fitcmdpeaks";
  const int iFlags = FitCmdTrace(pVal, kFPeaksArgDebug);
  TraceScope sTr(cLabel, iFlags);
  if (CmdSwitch(pVal, kFPeaksArgDelete) != 0)
    return (void)FitErr("delete", kFitErrParNotImpl, iFlags), 0;
  const int nShown = sFit.data.nn;
  if (nShown >= 1 && nShown <= 3) return (void)FitErr(cLabel, kFitErrTooFewData, iFlags), 0;
  if (sFit.wdw == nullptr) return (void)FitErr(cLabel, kFitErrNoWdws, iFlags), 0;

  const bool bLortz =
      CmdSwitch(pVal, kFPeaksArgLorentzian) != 0 ||
      (CmdSwitch(pVal, kFPeaksArgGaussian) == 0 && (sFit.status & kFitLorentz) != 0);
  const int32_t iType = bLortz ? kFitTypeLortz : kFitTypeGauss;

  SFITWDW sDisp;
  if (fitWdwByName("#", sDisp, iFlags) != 0) return 0;
  std::list<SFITWDWNODE> lWdw;
  if (!sFit.wdwlist.empty()) {
    (void)fitWdwListDup(sFit.wdwlist, lWdw, iFlags);
    for (SFITWDWNODE& w : lWdw)
      if (fitWdwAnd(w.sWdw, sDisp, w.sWdw, iFlags) != 0) return 0;
  } else {
    lWdw.emplace_back().cName.push_back('#');  // assigning "#" trips a false -Wrestrict of GCC 12
    lWdw.back().sWdw = sDisp;
  }

  // The net data: the displayed data less the model kept for appending.
  SFITDATA sData;
  if (nShown > 0) {
    if (fitDataDup(sFit.data, sData, iFlags) != 0) return 0;
    sData.cal = sFit.cal;
    for (int d = 0; d < 2; ++d)
      if (fitDataScale(sData, d, iFlags) != 0) return 0;
    if (sFit.fctblk.nf > 0 && (sFit.fctblk.status & kFitBlkKeep) != 0) {
      SFITFCTBLK sBlk;
      if (fitFctBlkDup(sFit.fctblk, sBlk, iFlags) != 0) return 0;
      if (fitDataFctBlkValue(sData, sBlk, iFlags) != 0) return 0;
    } else {
      for (int k = 0; k < 3; ++k) sData.pdFF[k].clear();
    }
    if (fitDataNetScaled(sData, iFlags) != 0) return 0;
    if (fitDataScaleFct(sData, 2, iFlags) != 0) return 0;
  }
  const double dFact = nShown > 0 ? AreaFactor(sData) : 1;
  const double dFwhmPar = CmdDouble(pVal, kFPeaksArgFwhm);
  const double dAreaMin = CmdDouble(pVal, kFPeaksArgAreaMinimum);
  // The display range in the fit scale.
  std::vector<double> vRange = {sDisp.lim[0][0], sDisp.lim[0][1]};
  if (ToFitScale(vRange, iFlags) != 0) return 0;
  const double dLo = std::min(vRange[0], vRange[1]), dHi = std::max(vRange[0], vRange[1]);

  std::vector<double> vPk;  // peak records
  std::vector<double> vX, vY;
  const std::string_view cNum = FitTrim(CmdText(pVal, kFPeaksArgNumber));
  if (cNum == "*") {
    int nIn = 0;
    for (const SFITWDWNODE& w : lWdw) {
      FitPoll();
      SFITDATA s;
      if (nShown < 1 || fitDataWdw(sData, w.sWdw, s, iFlags | kFlgQuiet) != 0) continue;
      nIn += s.nn;
      if (s.nn <= 3) continue;
      NetPoints(s, vX, vY);
      const SMoments m = Moments(vX.data(), vY.data(), 0, static_cast<int>(vX.size()));
      std::vector<double> vLim = {w.sWdw.lim[0][0], w.sWdw.lim[0][1]};
      if (ToFitScale(vLim, iFlags) != 0) return 0;
      const double r[kPeakRec] = {m.dMean,
                                  m.dFwhm,
                                  m.dSum * dFact,
                                  0,
                                  std::min(vLim[0], vLim[1]),
                                  std::max(vLim[0], vLim[1])};
      vPk.insert(vPk.end(), r, r + kPeakRec);
    }
    if (nIn <= 3) return (void)FitErr(cLabel, kFitErrTooFewData, iFlags), 0;
    if (vPk.empty()) return (void)FitErr(cLabel, kFitErrNoPeaks, iFlags), 0;
  } else {
    int32_t l = 0;
    const std::string c(cNum);
    if (c2l(c.c_str(), &l) != 0) return (void)FitErr(cNum, kFitErrNaN, iFlags), 0;
    // More peaks than one function may hold parameters for are refused
    // here, before any search.
    if (l < 1 || l > kFitMaxPar / 3) return (void)FitErr(cNum, kFitErrPeakCount, iFlags), 0;
    const int k = l;
    if (nShown > 0 && nShown <= 3 * k) return (void)FitErr(cLabel, kFitErrTooFewData, iFlags), 0;
    if (CmdSwitch(pVal, kFPeaksArgNoSearch) != 0) {
      const double dStep = (dHi - dLo) / (k + 1);
      double dWidth = dFwhmPar > 0 ? dFwhmPar : dStep, dArea = 0;
      if (nShown > 0) {
        const double* w = FitUse(sData.pdW[1][0], sData.nn);
        for (int i = 0; i < sData.nn; ++i)
          if (w[i] != -DBL_MAX) dArea += w[i];
        dArea = dArea * dFact / k;
      } else {
        dWidth = dFwhmPar > 0 ? dFwhmPar : 1;
        dArea = dAreaMin > 0 ? dAreaMin : 1;
      }
      for (int i = 1; i <= k; ++i) {
        const double r[kPeakRec] = {dLo + i * dStep, dWidth, dArea, 0, dLo, dHi};
        vPk.insert(vPk.end(), r, r + kPeakRec);
      }
    } else if (CmdSwitch(pVal, kFPeaksArgPrompt) != 0) {
      const double dWidth = dFwhmPar > 0 ? dFwhmPar : 1;
      GWDW* pW = _GFndWdw(sFit.wdwname.c_str());
      const bool bScreen = pW != nullptr && _GWdwIsScreen(pW) == 1;
      std::vector<double> vPos, vArea;
      for (int i = 0; i < k; ++i) {
        if (bScreen) {
          double dPts[4];
          const int iRc = _GCursor(pW, nullptr, dPts, 2, G_LOGICAL);
          if (iRc == 1) break;
          if (iRc != 0) return (void)FitErr(cLabel, kFitErrCursor, iFlags), 0;
          vPos.push_back(dPts[0]);
          vArea.push_back(kGaussArea * dWidth * dPts[1]);
        } else {
          double dv[2] = {0, 0};
          const int nRead = _pvrl("peak position,area", dv, 2);
          if (nRead < 0) return (void)FitErr(cLabel, kFitErrCursor, iFlags), 0;
          if (nRead == 0) break;
          vPos.push_back(dv[0]);
          vArea.push_back(dv[1]);
        }
      }
      if (vPos.empty()) return (void)FitErr(cLabel, kFitErrNoPeaks, iFlags), 0;
      if (ToFitScale(vPos, iFlags) != 0) return 0;
      for (std::size_t i = 0; i < vPos.size(); ++i) {
        const double r[kPeakRec] = {vPos[i], dWidth, vArea[i], 0, dLo, dHi};
        vPk.insert(vPk.end(), r, r + kPeakRec);
      }
    } else {
      if (nShown < 1) return (void)FitErr(cLabel, kFitErrNoData, iFlags), 0;
      SFITDATA sMerged;
      if (fitDataWdwListMerge(sData, lWdw, sMerged, iFlags) != 0) return 0;
      NetPoints(sMerged, vX, vY);
      const int n = static_cast<int>(vX.size());
      if (n <= 3 * k) return (void)FitErr(cLabel, kFitErrTooFewData, iFlags), 0;
      const double dSig = CmdDouble(pVal, kFPeaksArgSignificance);
      double dPar[kPeakParCount] = {1, dFwhmPar, dAreaMin, dSig * dSig, dLo, dHi};
      std::vector<double> vSmooth(static_cast<std::size_t>(n)), vDeriv(static_cast<std::size_t>(n));
      vPk.resize(static_cast<std::size_t>(kPeakRec) * k);
      const int nFound =
          fndpeak(vX.data(), vY.data(), vSmooth.data(), vDeriv.data(), n, dPar, vPk.data(), k);
      if (nFound <= 0) return (void)FitErr(cLabel, kFitErrNoPeaks, iFlags), 0;
      const int nAcc = std::min(k, nFound);
      _prtcl(FitFmt("<I> %d peak(s) found, %d peak(s) accepted", nFound, nAcc), kFitPrtHead);
      vPk.resize(static_cast<std::size_t>(kPeakRec) * nAcc);
      for (int i = 0; i < nAcc; ++i) {
        double* p = vPk.data() + kPeakRec * i;
        const int l0 =
            static_cast<int>(std::lower_bound(vX.begin(), vX.end(), p[kPeakLow]) - vX.begin());
        const int r0 =
            static_cast<int>(std::upper_bound(vX.begin(), vX.end(), p[kPeakHigh]) - vX.begin());
        p[kPeakWidth] = Moments(vX.data(), vY.data(), l0, r0).dFwhm;
        p[kPeakArea] *= dFact;
      }
    }
  }

  // Ascending positions; a width the moments could not give (a net sum of
  // zero or of both signs) becomes the FWHM asked for.
  const std::size_t nPk = vPk.size() / kPeakRec;
  std::vector<std::size_t> vOrder(nPk);
  for (std::size_t i = 0; i < nPk; ++i) vOrder[i] = i;
  std::stable_sort(vOrder.begin(), vOrder.end(), [&](std::size_t a, std::size_t b) {
    return vPk[kPeakRec * a + kPeakPos] < vPk[kPeakRec * b + kPeakPos];
  });
  SFITFCT sFct;
  if (fitFctBuiltin(iType, 3 * static_cast<int>(nPk), 3, sFct, iFlags) != 0) return 0;
  for (std::size_t i = 0; i < nPk; ++i) {
    const double* p = vPk.data() + kPeakRec * vOrder[i];
    double dWidth = p[kPeakWidth];
    if (!(std::isfinite(dWidth) && dWidth > 0)) dWidth = dFwhmPar > 0 ? dFwhmPar : 1;
    sFct.val[3 * i] = p[kPeakArea];
    sFct.val[3 * i + 1] = p[kPeakPos];
    sFct.val[3 * i + 2] = dWidth;
    sFct.lim[3 * i + 1] = {p[kPeakLow], p[kPeakHigh]};
  }
  if (FitFctAdd(sFct, iFlags) != 0) return 0;
  if (bLortz)
    sFit.status |= kFitLorentz;
  else
    sFit.status &= ~kFitLorentz;
  if (CmdSwitch(pVal, kFPeaksArgNoDisplay) == 0 && nShown > 0)
    (void)FitDrawCurve(sFit.fctblk, iFlags);
  return 0;
}

}  // namespace hv
