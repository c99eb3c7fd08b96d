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
  GWDW* pW = _GFndWdw(sFit.wdwname.c_str());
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
int Windows(std::string_view cNames, bool bDisp, bool bCond, bool bLoopGiven, bool bAll, bool bLoop,
            bool bStar, const SFITWDW& sDisp, std::list<SFITWDWNODE>& lOut, int iFlags) {
  if (int(bDisp) + int(bCond) + int(bLoopGiven) + int(bAll) > 1)
    return FitErr("loop/disp/cond/all", kFitErrExclusive, iFlags);
  std::list<SFITWDWNODE> lNew;
  cNames = FitTrim(cNames);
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
int Moments(const SFITDATA& s, const SFITWDW& w, double dLo, double dHi, int iSource, SFITMOM& sMom,
            int iFlags) {
  SFITWDW sW = w;
  sW.nDim = 2;
  sW.lim[1][0] = dLo;
  sW.lim[1][1] = dHi;
  return fitDataWdwMom(s, sW, sMom, iSource, iFlags);
}

constexpr double kEps = 2.220446049250313e-16;

}  // namespace

int fitCmdSum(std::span<void* const> pVal) {
  const bool bSum = CmdLong(pVal, kFSumArgSwitch) == 1;
  const char* cLabel = bSum ? "fitcmdsum" : "fitcmdlist";
  const int iFlags = FitCmdTrace(pVal, kFSumArgDebug);
  TraceScope sTr(cLabel, iFlags);
  if (sFit.fitdata.nn < 1) return (void)FitErr(cLabel, kFitErrNoData, iFlags), 0;
  if (CmdSwitch(pVal, kFSumArgAll) != 0) return (void)FitErr("all", kFitErrParNotImpl, iFlags), 0;
  const double dConf = CmdDouble(pVal, kFSumArgConfidence);
  if (!(dConf > 0 && dConf < 1)) return (void)FitErr(cLabel, kFitErrConf, iFlags), 0;
  const bool bGraphic = CmdSwitch(pVal, kFSumArgGraphic) != 0;
  if (bGraphic && sFit.gfxtxt == nullptr) return (void)FitErr(cLabel, kFitErrNoGfxTxt, iFlags), 0;
  if (sFit.wdw == nullptr) return (void)FitErr(cLabel, kFitErrNoWdws, iFlags), 0;
  SFITWDW sDisp;
  if (fitWdwByName("#", sDisp, iFlags) != 0) return 0;
  std::list<SFITWDWNODE> lWdw;
  if (Windows(CmdText(pVal, kFSumArgWindows), CmdSwitch(pVal, kFSumArgDisplayWindows) != 0,
              CmdSwitch(pVal, kFSumArgConditions) != 0, CmdSwitch(pVal, kFSumArgLoop) != 0, false,
              true, true, sDisp, lWdw, iFlags) != 0)
    return 0;
  if (lWdw.empty()) return (void)FitErr(cLabel, kFitErrWdwCount, iFlags), 0;

  SFITDATA sData;
  if (fitDataDup(sFit.data, sData, iFlags) != 0) return 0;
  if (sData.nn < 1) return (void)FitErr(cLabel, kFitErrNoData, iFlags), 0;
  // The error analysis works on a copy: these commands leave the model as it is.
  const bool bModel = sFit.fctblk.nf > 0;
  const bool bTotal = CmdSwitch(pVal, kFSumArgTotal) != 0;
  const bool bNet = CmdSwitch(pVal, kFSumArgNet) != 0;
  const bool bNetPass = bModel && (bNet || !bTotal);
  // The sums of the data alone are taken in their true scale.
  if ((!bSum || bNetPass ? FitDataPrepare(sData, iFlags) : FitDataErrors(sData, iFlags)) != 0)
    return 0;
  SFITFCTBLK sBlk;
  if (bModel && fitFctBlkDup(sFit.fctblk, sBlk, iFlags) != 0) return 0;
  FitLines sOut(bGraphic);

  if (!bSum) {
    if (!bModel) return (void)FitErr(cLabel, kFitErrNoFct, iFlags), 0;
    if (FitCovarNow(sFit.fitdata, sBlk, iFlags) != 0) return 0;
    if (fitDataFctBlkConf(sData, sBlk, iFlags, dConf) != 0) return 0;
    for (const SFITWDWNODE& w : lWdw) {
      sOut.Flush();  // what is listed comes before a message about the next window
      SFITDATA s;
      if (fitDataWdw(sData, w.sWdw, s, iFlags) != 0) return 0;
      sOut.Put(FitFmt("%12s %10s %10s %12s %10s %10s %12s %10s %10s", "x", "-dx", "+dx", "y", "-dy",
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
    if (bGraphic) (void)sOut.ToPlot(iFlags);
    return 0;
  }

  const bool bFwhm = CmdSwitch(pVal, kFSumArgFwhm) != 0;
  std::vector<double> vTab;
  for (int iPass = 0; iPass < (bNetPass ? 2 : 1); ++iPass) {
    if (iPass == 1) {
      sOut.Flush();
      if (FitCovar(sData, sBlk, iFlags) != 0) return 0;
      if (fitDataFctBlkConf(sData, sBlk, iFlags, dConf) != 0) return 0;
      if (fitDataNetScaled(sData, iFlags) != 0) return 0;
      if (fitDataScaleFct(sData, 2, iFlags | kFitWithErrors) != 0) return 0;
    }
    sOut.Put(FitFmt("%10s %10s %10s %10s %10s %10s %10s", "Xmin", "Xmax",
                    iPass == 0 ? "Total Sum" : "Net Sum", "Error", "Mean",
                    bFwhm ? "FWHM" : "Variance", bFwhm ? "Rel.Skew" : "Skewness"));
    vTab.clear();
    for (const SFITWDWNODE& w : lWdw) {
      FitPoll();
      SFITDATA s;
      if (fitDataWdw(sData, w.sWdw, s, iFlags) != 0) return 0;
      SFITMOM sNeg, sPos;
      const int iSource = iPass == 0 ? 1 : 3;
      if (Moments(s, w.sWdw, -DBL_MAX, -kEps, iSource, sNeg, iFlags) != 0 ||
          Moments(s, w.sWdw, kEps, DBL_MAX, iSource, sPos, iFlags) != 0)
        return 0;
      double dVar = sPos.variance[0], dSkew = sPos.skew[0];
      if (bFwhm) {
        const int m = sPos.count;
        if (dVar != 0) dSkew /= std::pow(dVar, 1.5);
        dVar = m >= 2 ? std::sqrt(m * 5.545177444479562 / (m - 1) * dVar) : 0;
      }
      const double r[7] = {w.sWdw.lim[0][0],
                           w.sWdw.lim[0][1],
                           sPos.total[0],
                           sPos.total[1],
                           sPos.mean[0],
                           dVar,
                           dSkew};
      vTab.insert(vTab.end(), r, r + 7);
      sOut.Put(FitFmt("%10.2G %10.2G %10.5G %10.5G %10.5G %10.5G %10.5G", r[0], r[1], r[2], r[3],
                      r[4], r[5], r[6]));
      if (sNeg.total[0] != 0)
        sOut.Put(
            FitFmt("%10s %10s %10.5G %10s %10s %10s %10s", "", "", sNeg.total[0], "", "", "", ""));
    }
    // The table stored is the net one, unless TOTAL asked for the total.
    if (iPass == 0 && bNetPass && !bTotal) continue;
    if (iPass == 1 && bTotal) continue;
    if (const std::string_view cStore = FitTrim(CmdText(pVal, kFSumArgStore)); !cStore.empty())
      if (FitStoreIpar(cStore, static_cast<int>(lWdw.size()), 7, vTab, "fsum", iFlags) != 0)
        return 0;
  }
  if (bGraphic) (void)sOut.ToPlot(iFlags);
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
  const std::string_view cNames = FitTrim(CmdText(pVal, kFWdwArgWindows));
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
      std::string c = FitFmt("%6d", ++k);
      for (int d = 0; d < w.sWdw.nDim && d < kFitWdwDims; ++d)
        c = FitFmt("%s %12G %12G", c.c_str(), w.sWdw.lim[d][0], w.sWdw.lim[d][1]);
      sOut.Put(c);
    }
  }
  if (bMark) {
    GWDW* pW = _GFndWdw(sFit.wdwname.c_str());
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
