// FRESULT: the fitted parameters with their errors, their correlations,
// model values with confidence bands at chosen x, and the fit statistics,
// printed (also into the plot) or stored into a global parameter.
#include <cmath>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "fitcmd/fitcmd.h"
#include "fitcmd/fitcmd_impl.h"
#include "num/vector.h"
#include "util/trace.h"

namespace hv {
namespace {

constexpr char cLabel[] = "fitcmdres";

// Prints the lines of a multi-line text.
void PutText(FitLines& sOut, const std::string& cText) {
  for (std::string_view cRest = cText; !cRest.empty();) {
    const std::size_t n = cRest.find('\n');
    sOut.Put(std::string(cRest.substr(0, n)));
    if (n == std::string_view::npos) break;
    cRest.remove_prefix(n + 1);
  }
}

}  // namespace

int fitCmdRes(std::span<void* const> pVal) {
  const int iFlags = FitCmdTrace(pVal, kFResArgDebug);
  TraceScope sTr(cLabel, iFlags);
  const std::string_view cFct = FitTrim(CmdText(pVal, kFResArgFunction));
  const bool bCorr = CmdSwitch(pVal, kFResArgCorr) != 0;
  const bool bStat = CmdSwitch(pVal, kFResArgStatistics) != 0;
  const bool bFct = !cFct.empty();
  if (int(CmdSwitch(pVal, kFResArgParameters) != 0) + int(bCorr) + int(bStat) + int(bFct) > 1)
    return (void)FitErr("function(),param,corr,stat", kFitErrExclusive, iFlags), 0;
  // Graphic output sends the printed lines into the plot as well; storing
  // replaces the printing. The two are not combined: graphic wins.
  const bool bGraphic = CmdSwitch(pVal, kFResArgGraphic) != 0;
  if (bGraphic && sFit.gfxtxt == nullptr) return (void)FitErr(cLabel, kFitErrNoGfxTxt, iFlags), 0;
  const std::string_view cStore =
      bGraphic ? std::string_view{} : FitTrim(CmdText(pVal, kFResArgStore));
  const bool bStore = !cStore.empty();
  const double dConf = CmdDouble(pVal, kFResArgConfidence);
  if (!(dConf > 0 && dConf < 1)) return (void)FitErr(cLabel, kFitErrConf, iFlags), 0;

  // The whole model, or a sub-model of the functions listed.
  if (sFit.fctblk.nf < 1) return (void)FitErr(cLabel, kFitErrNoFct, iFlags), 0;
  SFITFCTBLK sSub;
  SFITFCTBLK* pBlk = &sFit.fctblk;
  if (const std::string_view cNum = FitTrim(CmdText(pVal, kFResArgNumbers));
      !cNum.empty() && cNum != "*") {
    std::vector<int> v;
    if (FitIntList(cNum, v, iFlags) != 0) return 0;
    if (fitFctBlkByNum(sFit.fctblk, v.data(), static_cast<int>(v.size()), sSub, iFlags) != 0)
      return 0;
    pBlk = &sSub;
  }
  SFITFCTBLK& b = *pBlk;
  SFITDATA& d = sFit.fitdata;
  const bool bData = d.nn > 0;
  FitLines sOut(bGraphic);
  std::vector<double> vTab;
  int nRows = 0, nCols = 0;

  if (bStat) {
    if (!bData) return (void)FitErr(cLabel, kFitErrNoData, iFlags), 0;
    // The last FIT's summary while it describes the model, else the
    // statistics the model keeps.
    SFITSTAT& st = b.stat;
    if (const SFITKEPT* k = FitKeptFor(b); k != nullptr)
      st.chisq = k->sum.dChisq, st.ndf = k->sum.ndf;
    if (st.ndf < 1) return (void)FitErr(cLabel, kFitErrNdf, iFlags), 0;
    (void)fitStatChi2Prob(st, iFlags);
    const double dRed = st.chisq / st.ndf;
    if (bStore) {
      vTab = {dRed, static_cast<double>(st.ndf), st.chiprob};
      nRows = 1, nCols = 3;
    } else {
      sOut.Put(
          FitFmt("chisq/ndf=%G, degrees of freedom=%d, probability=%G", dRed, st.ndf, st.chiprob));
    }
  } else if (bFct) {
    std::vector<double> vX;
    if (FitDblList(cFct, vX, iFlags) != 0) return 0;
    for (double x : vX)
      if (std::isnan(x)) return (void)FitErr(cFct, kFitErrNaN, iFlags), 0;
    if (!bData) return (void)FitErr(cLabel, kFitErrNoData, iFlags), 0;
    if (vX.empty()) return (void)FitErr(cFct, kFitErrNaN, iFlags), 0;
    SFITDATA sX;
    if (FitXRecord(d, vX, d.cal, sX, iFlags) != 0) return 0;
    // An x that the axis cannot take has no model value.
    for (double x : FitPd(sX, 0, 0))
      if (x == kMissing) return (void)FitErr(cFct, kFitErrNaN, iFlags), 0;
    if (FitCovarNow(d, b, iFlags) != 0) return 0;
    if (fitDataFctBlkConf(sX, b, iFlags, dConf) != 0) return 0;
    const double* f = FitPdF(sX, 0).data();
    const double* lo = sX.pdCS[1].data();
    const double* hi = sX.pdCS[2].data();
    if (!bStore) sOut.Put(FitFmt("%12s %12s %10s %10s", "x", "yfit", "-dyfit", "+dyfit"));
    for (std::size_t i = 0; i < vX.size(); ++i) {
      const double r[4] = {vX[i], f[i], f[i] - lo[i], hi[i] - f[i]};
      if (bStore)
        vTab.insert(vTab.end(), r, r + 4);
      else
        sOut.Put(FitFmt("%12G %12G %10G %10G", r[0], r[1], r[2], r[3]));
    }
    nRows = static_cast<int>(vX.size()), nCols = 4;
  } else if (bCorr) {
    if (!bData) return (void)FitErr(cLabel, kFitErrNoData, iFlags), 0;
    if (FitCovarNow(d, b, iFlags) != 0) return 0;
    if (bStore) {
      const int np = b.np;
      vTab.resize(static_cast<std::size_t>(np) * np);
      for (int j = 0; j < np; ++j)
        for (int k = 0; k < np; ++k) {
          const double s = std::sqrt(std::fabs(b.covar[j * np + j] * b.covar[k * np + k]));
          vTab[j * np + k] = s > 0 ? b.covar[j * np + k] / s : 0.0;
        }
      nRows = nCols = np;
    } else {
      std::string c;
      (void)fitFctBlkCovarStr(b, &c, iFlags);
      PutText(sOut, c);
    }
  } else {
    if (bData && FitAsymErrorsNow(d, b, iFlags) != 0) return 0;
    const int iView = CmdSwitch(pVal, kFResArgSigma) != 0 ? kFitViewSigma : 0;
    std::string c;
    if (!bStore) {
      (void)fitFctBlkParStrByNum(b, 0, &c, iFlags | iView);
      sOut.Put(c);
    }
    for (int g = 1; g <= b.np; ++g) {
      if (bStore) {
        SFITPAR p;
        if (fitFctBlkParGetByNum(b, g, p, iFlags) != 0) return 0;
        vTab.insert(vTab.end(), {p.val, p.errpos, p.errneg});
      } else if (fitFctBlkParStrByNum(b, g, &c, iFlags | iView) == 0) {
        sOut.Put(c);
      }
    }
    nRows = b.np, nCols = 3;
  }

  if (bGraphic) return (void)sOut.ToPlot(iFlags), 0;
  if (bStore) (void)FitStoreIpar(cStore, nRows, nCols, vTab, "fres", iFlags);
  return 0;
}

}  // namespace hv
