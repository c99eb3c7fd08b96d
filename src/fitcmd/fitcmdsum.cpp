// FSUM and FLIST, the sums and moments of the displayed points in windows
// (of the data, and of the data less the model) and the points themselves
// with the model; FWINDOWS, the named fit windows. All three take their
// windows from the same sources: names, the host's display windows or
// conditions, or intervals asked of the user.
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "fitcmd/fitcmd.h"
#include "fitcmd/fitcmd_impl.h"
#include "graphics/graphics.h"
#include "num/vector.h"
#include "util/trace.h"

namespace hv {
namespace {

// Intervals asked of the user on the plot window, starting from the display
// window, until the user ends the input (or answers nothing).
void LoopWindows(const SFITWDW& sDisp, std::list<SFITWDWNODE>& lOut, int iFlags) {
  GWDW* pW = FitShownWdw();
  if (pW == nullptr) return;
  const SFITGFX sGfx{pW, G_LOGICAL};
  for (int k = 1;; ++k) {
    SFITWDW w = sDisp;
    if (fitWdwPrompt(w, sGfx, iFlags | kFlgQuiet) != 0) return;
    if (w.lim[0][0] == sDisp.lim[0][0] && w.lim[0][1] == sDisp.lim[0][1]) return;
    SFITWDWNODE& s = lOut.emplace_back();
    s.cName = std::to_string(k);
    s.sWdw = w;
  }
}

// The windows of a command: WINDOWS names, else one source (DISPLAY_WINDOWS,
// CONDITIONS, LOOP, and for FWINDOWS ALL: both series), LOOP when bLoop
// and nothing is given. "*" stands for the named fit windows when bStar.
[[nodiscard]] int Windows(std::string_view cNames, bool bDisp, bool bCond, bool bLoopGiven,
                          bool bAll, bool bLoop, bool bStar, const SFITWDW& sDisp,
                          std::list<SFITWDWNODE>& lOut, int iFlags) {
  if (int(bDisp) + int(bCond) + int(bLoopGiven) + int(bAll) > 1)
    return FitErr("loop/disp/cond/all", kFitErrExclusive, iFlags);
  std::list<SFITWDWNODE> lNew;
  cNames = TrimBlanks(cNames);
  if (bStar && cNames == "*") {
    if (!sFit.wdwlist.empty()) {
      (void)fitWdwListDup(sFit.wdwlist, lNew, iFlags);
    } else {
      lNew.emplace_back().cName.push_back('#');  // assigning "#" trips a false -Wrestrict of GCC 12
      lNew.back().sWdw = sDisp;
    }
  } else if (!cNames.empty()) {
    if (int iRc = fitWdwListByNames(cNames, lNew, iFlags); iRc != 0) return iRc;
  } else if (bDisp || bCond) {
    if (int iRc = fitWdwListSeries(bCond, lNew, iFlags); iRc != 0) return iRc;
  } else if (bAll) {
    std::list<SFITWDWNODE> lCond;
    if (int iRc = fitWdwListSeries(false, lNew, iFlags); iRc != 0) return iRc;
    if (int iRc = fitWdwListSeries(true, lCond, iFlags); iRc != 0) return iRc;
    lNew.splice(lNew.end(), lCond);
  } else if (bLoopGiven || bLoop) {
    LoopWindows(sDisp, lNew, iFlags);
  }
  lOut.swap(lNew);
  return 0;
}

// The moments of the points with data y in [lo, hi] inside the window's x.
[[nodiscard]] int Moments(const SFITDATA& s, const SFITWDW& w, double dLo, double dHi, int iSource,
                          SFITMOM& sMom, int iFlags) {
  SFITWDW sW = w;
  sW.nDim = 2;
  sW.lim[1][0] = dLo;
  sW.lim[1][1] = dHi;
  return fitDataWdwMom(s, sW, sMom, iSource, iFlags);
}

constexpr double kEps = 2.220446049250313e-16;

// What FSUM and FLIST work on, read and prepared by SumArgs: the windows,
// a copy of the displayed data ready for the computation, and a copy of the
// model (when there is one): these commands leave the model as it is.
struct SSumRun {
  bool bSum = false;  // FSUM, else FLIST
  const char* cLabel = nullptr;
  double dConf = 0;
  bool bGraphic = false;
  std::list<SFITWDWNODE> lWdw;
  SFITDATA sData;
  bool bModel = false;
  SFITFCTBLK sBlk;
  // FSUM: the totals of the data, and with a model the net sums of the data
  // less the model (unless TOTAL alone); the table stored is the net one,
  // unless TOTAL asked for the total.
  bool bTotal = false, bNetPass = false, bFwhm = false;
  std::string_view cStore;
};

// The arguments and everything the two commands need, checked in order.
[[nodiscard]] int SumArgs(std::span<void* const> pVal, SSumRun& r, int iFlags) {
  const char* cLabel = r.cLabel;
  if (sFit.fitdata.nn < 1) return FitErr(cLabel, kFitErrNoData, iFlags);
  if (CmdSwitch(pVal, kFSumArgAll) != 0) return FitErr("all", kFitErrParNotImpl, iFlags);
  r.dConf = CmdDouble(pVal, kFSumArgConfidence);
  if (!(r.dConf > 0 && r.dConf < 1)) return FitErr(cLabel, kFitErrConf, iFlags);
  r.bGraphic = CmdSwitch(pVal, kFSumArgGraphic) != 0;
  if (r.bGraphic && sFit.gfxtxt == nullptr) return FitErr(cLabel, kFitErrNoGfxTxt, iFlags);
  if (sFit.wdw == nullptr) return FitErr(cLabel, kFitErrNoWdws, iFlags);
  SFITWDW sDisp;
  if (int iRc = fitWdwByName("#", sDisp, iFlags); iRc != 0) return iRc;
  if (int iRc =
          Windows(CmdText(pVal, kFSumArgWindows), CmdSwitch(pVal, kFSumArgDisplayWindows) != 0,
                  CmdSwitch(pVal, kFSumArgConditions) != 0, CmdSwitch(pVal, kFSumArgLoop) != 0,
                  false, true, true, sDisp, r.lWdw, iFlags);
      iRc != 0)
    return iRc;
  if (r.lWdw.empty()) return FitErr(cLabel, kFitErrWdwCount, iFlags);
  if (int iRc = fitDataDup(sFit.data, r.sData, iFlags); iRc != 0) return iRc;
  if (r.sData.nn < 1) return FitErr(cLabel, kFitErrNoData, iFlags);
  r.bModel = sFit.fctblk.nf > 0;
  r.bTotal = CmdSwitch(pVal, kFSumArgTotal) != 0;
  r.bNetPass = r.bModel && (CmdSwitch(pVal, kFSumArgNet) != 0 || !r.bTotal);
  r.bFwhm = CmdSwitch(pVal, kFSumArgFwhm) != 0;
  r.cStore = TrimBlanks(CmdText(pVal, kFSumArgStore));
  // The sums of the data alone are taken in their true scale.
  if (int iRc =
          !r.bSum || r.bNetPass ? FitDataPrepare(r.sData, iFlags) : FitDataErrors(r.sData, iFlags);
      iRc != 0)
    return iRc;
  if (r.bModel)
    if (int iRc = fitFctBlkDup(sFit.fctblk, r.sBlk, iFlags); iRc != 0) return iRc;
  return 0;
}

// FLIST: the points of each window with the model and its confidence band
// from the covariance at the fit's data.
[[nodiscard]] int ListPoints(SSumRun& r, FitLines& sOut, int iFlags) {
  if (!r.bModel) return FitErr(r.cLabel, kFitErrNoFct, iFlags);
  if (int iRc = FitCovarNow(sFit.fitdata, r.sBlk, iFlags); iRc != 0) return iRc;
  if (int iRc = fitDataFctBlkConf(r.sData, r.sBlk, iFlags, r.dConf); iRc != 0) return iRc;
  for (const SFITWDWNODE& w : r.lWdw) {
    sOut.Flush();  // what is listed comes before a message about the next window
    SFITDATA s;
    if (int iRc = fitDataWdw(r.sData, w.sWdw, s, iFlags); iRc != 0) return iRc;
    sOut.Put(Format("%12s %10s %10s %12s %10s %10s %12s %10s %10s", "x", "-dx", "+dx", "y", "-dy",
                    "+dy", "yfit", "-dyfit", "+dyfit"));
    const int n = s.nn;
    const double* a[6];
    for (int d = 0; d < 2; ++d)
      for (int k = 0; k < 3; ++k) a[3 * d + k] = FitUse(s.pdD[d][k], n);
    const double* f = FitUse(FitPdF(s, 0), n);
    const double* lo = FitUse(s.pdCS[1], n);
    const double* hi = FitUse(s.pdCS[2], n);
    for (int i = 0; i < n; ++i) {
      // No model at an x the axis cannot take: the missing marker, band too.
      const bool bMiss = f[i] == kMissing;
      sOut.Row("%12G %10G %10G %12G %10G %10G %12G %10G %10G", a[0][i], a[1][i], a[2][i], a[3][i],
               a[4][i], a[5][i], f[i], bMiss ? kMissing : f[i] - lo[i],
               bMiss ? kMissing : hi[i] - f[i]);
    }
  }
  return 0;
}

// The net data: the data less the model with the model's errors from the
// covariance at these data, in the true scale.
[[nodiscard]] int NetData(SSumRun& r, int iFlags) {
  if (int iRc = FitCovar(r.sData, r.sBlk, iFlags); iRc != 0) return iRc;
  if (int iRc = fitDataFctBlkConf(r.sData, r.sBlk, iFlags, r.dConf); iRc != 0) return iRc;
  if (int iRc = fitDataNetScaled(r.sData, iFlags); iRc != 0) return iRc;
  return fitDataScaleFct(r.sData, 2, iFlags | kFitWithErrors);
}

// One table of FSUM, the totals (pass 0) or the net sums (pass 1), printed,
// and its rows into vTab.
[[nodiscard]] int SumTable(SSumRun& r, int iPass, FitLines& sOut, std::vector<double>& vTab,
                           int iFlags) {
  sOut.Put(Format("%10s %10s %10s %10s %10s %10s %10s", "Xmin", "Xmax",
                  iPass == 0 ? "Total Sum" : "Net Sum", "Error", "Mean",
                  r.bFwhm ? "FWHM" : "Variance", r.bFwhm ? "Rel.Skew" : "Skewness"));
  vTab.clear();
  for (const SFITWDWNODE& w : r.lWdw) {
    FitPoll();
    SFITDATA s;
    if (int iRc = fitDataWdw(r.sData, w.sWdw, s, iFlags); iRc != 0) return iRc;
    SFITMOM sNeg, sPos;
    const int iSource = iPass == 0 ? 1 : 3;
    if (int iRc = Moments(s, w.sWdw, -DBL_MAX, -kEps, iSource, sNeg, iFlags); iRc != 0) return iRc;
    if (int iRc = Moments(s, w.sWdw, kEps, DBL_MAX, iSource, sPos, iFlags); iRc != 0) return iRc;
    double dVar = sPos.variance[0], dSkew = sPos.skew[0];
    if (r.bFwhm) {
      const int m = sPos.count;
      if (dVar != 0) dSkew /= std::pow(dVar, 1.5);
      dVar = m >= 2 ? std::sqrt(m * 5.545177444479562 / (m - 1) * dVar) : 0;
    }
    const double d[7] = {w.sWdw.lim[0][0],
                         w.sWdw.lim[0][1],
                         sPos.total[0],
                         sPos.total[1],
                         sPos.mean[0],
                         dVar,
                         dSkew};
    vTab.insert(vTab.end(), d, d + 7);
    sOut.Put(Format("%10.2G %10.2G %10.5G %10.5G %10.5G %10.5G %10.5G", d[0], d[1], d[2], d[3],
                    d[4], d[5], d[6]));
    if (sNeg.total[0] != 0)
      sOut.Put(
          Format("%10s %10s %10.5G %10s %10s %10s %10s", "", "", sNeg.total[0], "", "", "", ""));
  }
  return 0;
}

// FSUM: the tables, the one asked for stored.
[[nodiscard]] int SumWindows(SSumRun& r, FitLines& sOut, int iFlags) {
  std::vector<double> vTab;
  for (int iPass = 0; iPass < (r.bNetPass ? 2 : 1); ++iPass) {
    if (iPass == 1) {
      sOut.Flush();
      if (int iRc = NetData(r, iFlags); iRc != 0) return iRc;
    }
    if (int iRc = SumTable(r, iPass, sOut, vTab, iFlags); iRc != 0) return iRc;
    const bool bStored = iPass == 0 ? !r.bNetPass || r.bTotal : !r.bTotal;
    if (bStored && !r.cStore.empty())
      if (int iRc =
              FitStoreIpar(r.cStore, static_cast<int>(r.lWdw.size()), 7, vTab, "fsum", iFlags);
          iRc != 0)
        return iRc;
  }
  return 0;
}

}  // namespace

int fitCmdSum(std::span<void* const> pVal) {
  SSumRun r;
  r.bSum = CmdLong(pVal, kFSumArgSwitch) == 1;
  r.cLabel = r.bSum ? "fitcmdsum" : "fitcmdlist";
  const int iFlags = FitCmdTrace(pVal, kFSumArgDebug);
  TraceScope sTr(r.cLabel, iFlags);
  if (SumArgs(pVal, r, iFlags) != 0) return 0;
  FitLines sOut(r.bGraphic);
  if ((r.bSum ? SumWindows(r, sOut, iFlags) : ListPoints(r, sOut, iFlags)) != 0) return 0;
  if (r.bGraphic) (void)sOut.ToPlot(iFlags);
  return 0;
}

int fitCmdWdw(std::span<void* const> pVal) {
  static constexpr char cLabel[] = "fitcmdwdw";
  const int iFlags = FitCmdTrace(pVal, kFWdwArgDebug);
  TraceScope sTr(cLabel, iFlags);
  SFITWDW sDisp;
  if (fitWdwByName("#", sDisp, iFlags) != 0) return 0;
  const bool bList = CmdSwitch(pVal, kFWdwArgList) != 0;
  const bool bMark = CmdSwitch(pVal, kFWdwArgMark) != 0;
  const bool bAll = CmdSwitch(pVal, kFWdwArgAll) != 0;
  const std::string_view cNames = TrimBlanks(CmdText(pVal, kFWdwArgWindows));
  const bool bDisp = CmdSwitch(pVal, kFWdwArgDisplayWindows) != 0;
  const bool bCond = CmdSwitch(pVal, kFWdwArgConditions) != 0;
  const bool bLoop = CmdSwitch(pVal, kFWdwArgLoop) != 0;
  const bool bNew = !cNames.empty() || bDisp || bCond || bLoop || bAll || (!bList && !bMark);
  if (bNew) {
    std::list<SFITWDWNODE> lNew;
    if (Windows(cNames, bDisp, bCond, bLoop, bAll, !bList && !bMark, false, sDisp, lNew, iFlags) !=
        0)
      return 0;
    if (CmdSwitch(pVal, kFWdwArgKeep) != 0 && !bAll)
      sFit.wdwlist.splice(sFit.wdwlist.end(), lNew);
    else
      sFit.wdwlist.swap(lNew);
  }
  if (bList) {
    FitLines sOut(false);
    int k = 0;
    for (const SFITWDWNODE& w : sFit.wdwlist) {
      std::string c = Format("%6d", ++k);
      for (int d = 0; d < w.sWdw.nDim && d < kFitWdwDims; ++d)
        c = Format("%s %12G %12G", c.c_str(), w.sWdw.lim[d][0], w.sWdw.lim[d][1]);
      sOut.Put(c);
    }
  }
  if (bMark) {
    GWDW* pW = FitShownWdw();
    if (pW == nullptr) return 0;
    GFXATTR sKeep, sA = sFit.attr;
    (void)_GGfxAttrGet(pW, &sKeep, G_ATTR_ALL);
    sA.lwidth = 0;
    sA.lmode = 2;
    (void)_GGfxAttrSet(pW, &sA, G_ATTR_ALL);
    for (const SFITWDWNODE& w : sFit.wdwlist)
      for (int s = 0; s < 2; ++s) {
        const double dPts[4] = {w.sWdw.lim[0][s], sDisp.lim[1][0], w.sWdw.lim[0][s],
                                sDisp.lim[1][1]};
        (void)_GLine(pW, dPts, 2, G_LOGICAL);
      }
    (void)_GGfxAttrSet(pW, &sKeep, G_ATTR_ALL);
    (void)_GFlush(pW, 0);
  }
  return 0;
}

}  // namespace hv
