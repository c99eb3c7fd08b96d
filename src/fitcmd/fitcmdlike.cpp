// FLIKELIHOOD, the chi-square of the model over a grid of one or two of its
// parameters handed to the plot program, and FMLFIT, the control values kept
// in the model's statistics record.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "cmd/cmd.h"
#include "fitcmd/fitcmd.h"
#include "fitcmd/fitcmd_impl.h"
#include "util/trace.h"

namespace hv {
namespace {

// An open parameter limit in a scan: 2^1023, the largest power of two, so
// that the grid between two open limits stays finite.
constexpr double kOpenLimit = 8.98846567431158e307;

// n values from a to b, both included, even in log10 when bLog. The form
// a (1 - t) + b t stays finite between the largest limits.
void Grid(double a, double b, int n, bool bLog, std::vector<double>& v) {
  v.resize(static_cast<std::size_t>(n));
  if (bLog) a = std::log10(a), b = std::log10(b);
  for (int i = 0; i < n; ++i) {
    const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0;
    const double d = i == n - 1 && n > 1 ? b : a * (1 - t) + b * t;
    v[static_cast<std::size_t>(i)] = bLog ? std::pow(10.0, d) : d;
  }
}

}  // namespace

int fitCmdLike(std::span<void* const> pVal) {
  static constexpr char cLabel[] = "fitcmdlike";
  const int iFlags = FitCmdTrace(pVal, kFLikeArgDebug);
  TraceScope sTr(cLabel, iFlags);
  const SFITFCTBLK& b = sFit.fctblk;
  if (b.nf < 1) return (void)FitErr(cLabel, kFitErrNoFct, iFlags), 0;
  if (sFit.fitdata.nn < 1 && sFit.data.nn < 1)
    return (void)FitErr(cLabel, kFitErrNoData, iFlags), 0;
  if (sFit.likestore == nullptr) return (void)FitErr(cLabel, kFitErrNoStore, iFlags), 0;

  std::vector<int> vPar;
  if (FitIntList(CmdText(pVal, kFLikeArgParameters), vPar, iFlags) != 0) return 0;
  if (vPar.size() > 2) return (void)FitErr(cLabel, kFitErrLikePars, iFlags), 0;
  if (vPar.empty()) {
    for (int g = 1; g <= b.np && vPar.empty(); ++g) {
      SFITPAR p;
      if (fitFctBlkParGetByNum(b, g, p, kFlgQuiet) == 0 && (p.flag & kFitParFixed) == 0)
        vPar.push_back(g);
    }
    if (vPar.empty()) return (void)FitErr(cLabel, kFitErrParCount, iFlags), 0;
  }
  const int nDim = static_cast<int>(vPar.size());
  SFITPAR sPar[2];
  for (int d = 0; d < nDim; ++d)
    if (fitFctBlkParGetByNum(b, vPar[d], sPar[d], iFlags) != 0) return 0;

  std::vector<int> vSteps;
  if (FitIntList(CmdText(pVal, kFLikeArgNSteps), vSteps, iFlags) != 0) return 0;
  vSteps.resize(static_cast<std::size_t>(std::max<int>(nDim, static_cast<int>(vSteps.size()))), 16);
  int64_t nGrid = 1;
  for (int d = 0; d < nDim; ++d) {
    if (vSteps[d] <= 0) return (void)FitErr(cLabel, kFitErrLikeSteps, iFlags), 0;
    nGrid *= vSteps[d];
  }
  // The table of chi-squares is one vector.
  if (nGrid > kFitMaxValues)
    return (void)FitErr(Format("%lld grid points (at most %d)", static_cast<long long>(nGrid),
                               kFitMaxValues),
                        kFitErrLikeSteps, iFlags),
           0;

  std::vector<double> vLim;
  const std::string_view cLim = TrimBlanks(CmdText(pVal, kFLikeArgLimits));
  if (!cLim.empty()) {
    if (FitDblList(cLim, vLim, iFlags) != 0) return 0;
    if (vLim.size() != static_cast<std::size_t>(2 * nDim))
      return (void)FitErr(cLim, kFitErrLimCount, iFlags), 0;
    for (double d : vLim)
      if (std::isnan(d)) return (void)FitErr(cLim, kFitErrNaN, iFlags), 0;
  } else {
    for (int d = 0; d < nDim; ++d)
      for (int k = 0; k < 2; ++k) {
        const double l = sPar[d].lim[k];
        vLim.push_back(l == -DBL_MAX ? -kOpenLimit : l == DBL_MAX ? kOpenLimit : l);
      }
  }

  // The data: those of the last fit, else the displayed ones.
  SFITDATA sData;
  if (sFit.fitdata.nn > 0) {
    if (fitDataDup(sFit.fitdata, sData, iFlags) != 0) return 0;
  } else {
    if (fitDataDup(sFit.data, sData, iFlags) != 0 || FitDataPrepare(sData, iFlags) != 0) return 0;
  }

  const bool bLog = CmdSwitch(pVal, kFLikeArgLogarithmic) != 0;
  SFITDATAXFER sTab;
  int32_t iCount[2] = {0, 0};
  for (int d = 0; d < nDim; ++d) iCount[d] = vSteps[d];
  if (fitDataXFerAlloc(std::span<const int32_t>(iCount, nDim), nDim, sTab, iFlags) != 0) return 0;
  for (int d = 0; d < nDim; ++d) {
    const double a = std::min(vLim[2 * d], vLim[2 * d + 1]);
    const double z = std::max(vLim[2 * d], vLim[2 * d + 1]);
    Grid(a, z, vSteps[d], bLog && a > 0 && z > 0, sTab.pd[d][0]);
  }

  // The scan works on a copy: nothing is refitted and the model stays.
  SFITFCTBLK sBlk;
  if (fitFctBlkDup(b, sBlk, iFlags) != 0) return 0;
  std::vector<double>& vChi = sTab.pd[nDim][0];
  const int n0 = vSteps[0], n1 = nDim > 1 ? vSteps[1] : 1;
  for (int i = 0; i < n0; ++i) {
    for (int j = 0; j < n1; ++j) {
      FitPoll();
      for (int d = 0; d < nDim; ++d) {
        SFITPAR p = sPar[d];
        p.val = sTab.pd[d][0][static_cast<std::size_t>(d == 0 ? i : j)];
        if (fitFctBlkParPutByNum(sBlk, vPar[d], p, iFlags) != 0) return 0;
      }
      if (fitDataFctBlkValue(sData, sBlk, iFlags) != 0) return 0;
      SFITSTAT sStat;
      if (fitDataStatChi(sData, sStat, iFlags) != 0) return 0;
      vChi[static_cast<std::size_t>(i) * n1 + j] = sStat.chisq;
    }
  }
  SFITANLXFER sDest{std::string(TrimBlanks(CmdText(pVal, kFLikeArgAnlid))),
                    std::string(TrimBlanks(CmdText(pVal, kFLikeArgEvtid)))};
  (void)fitStoreXfer(sDest, sTab, true, iFlags);
  return 0;
}

int fitCmdMLFit(std::span<void* const> pVal) {
  const int iFlags = FitCmdTrace(pVal, kFMLFitArgDebug);
  TraceScope sTr("fitcmdmlfit", iFlags);
  SFITSTAT& s = sFit.fctblk.stat;
  if (CmdSwitch(pVal, kFMLFitArgList) != 0) {
    _prtcl(Format("<I> e1=%G e2=%G e3=%G e4=%G", s.eps1, s.eps2, s.eps3, s.eps4), kFitPrtHead);
    _prtcl(Format("<I> tau=%G", s.tau), kFitPrtRow);
    _prtcl(Format("<I> l0=%ld ld=%ld", static_cast<long>(s.l0), static_cast<long>(s.ld)),
           kFitPrtRow);
    _prtcl(Format("<I> # of Error Iterations=%ld", static_cast<long>(s.eiter)), kFitPrtRow);
    return 0;
  }
  const auto Set = [&](std::size_t i, double& d) {
    if (const double v = CmdDouble(pVal, i); v > 0) d = v;
  };
  const auto SetInt = [&](std::size_t i, int32_t& l) {
    if (const int32_t v = CmdLong(pVal, i); v > 0) l = v;
  };
  Set(kFMLFitArgE1, s.eps1);
  Set(kFMLFitArgE2, s.eps2);
  Set(kFMLFitArgE3, s.eps3);
  Set(kFMLFitArgE4, s.eps4);
  Set(kFMLFitArgTau, s.tau);
  SetInt(kFMLFitArgIe, s.eiter);
  SetInt(kFMLFitArgL0, s.l0);
  SetInt(kFMLFitArgLd, s.ld);
  return 0;
}

}  // namespace hv
