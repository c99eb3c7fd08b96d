// FRESULT: the fitted parameters with their errors, their correlations,
// model values with confidence bands at chosen x, and the fit statistics,
// printed (also into the plot) or stored into a global parameter. The
// handler reads and checks its arguments, picks the model, and has one of
// the four reports written to where the result goes.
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

// What FRESULT is asked for.
enum class EReport { kParameters, kCorrelations, kFunction, kStatistics };
struct SResArgs {
  EReport eReport = EReport::kParameters;
  std::string_view cFct;    // the x values of FUNCTION
  std::string_view cStore;  // the global parameter of STORE; empty: printed
  bool bGraphic = false;    // printed into the plot as well
  bool bSigma = false;      // peak widths as sigma
  double dConf = 0;
};

// The arguments, checked before anything is computed.
[[nodiscard]] int ResArgs(std::span<void* const> pVal, SResArgs& a, int iFlags) {
  a.cFct = TrimBlanks(CmdText(pVal, kFResArgFunction));
  const bool bCorr = CmdSwitch(pVal, kFResArgCorr) != 0;
  const bool bStat = CmdSwitch(pVal, kFResArgStatistics) != 0;
  const bool bFct = !a.cFct.empty();
  if (int(CmdSwitch(pVal, kFResArgParameters) != 0) + int(bCorr) + int(bStat) + int(bFct) > 1)
    return FitErr("function(),param,corr,stat", kFitErrExclusive, iFlags);
  a.eReport = bStat   ? EReport::kStatistics
              : bFct  ? EReport::kFunction
              : bCorr ? EReport::kCorrelations
                      : EReport::kParameters;
  // Graphic output sends the printed lines into the plot as well; storing
  // replaces the printing. The two are not combined: graphic wins.
  a.bGraphic = CmdSwitch(pVal, kFResArgGraphic) != 0;
  if (a.bGraphic && sFit.gfxtxt == nullptr) return FitErr(cLabel, kFitErrNoGfxTxt, iFlags);
  a.cStore = a.bGraphic ? std::string_view{} : TrimBlanks(CmdText(pVal, kFResArgStore));
  a.dConf = CmdDouble(pVal, kFResArgConfidence);
  if (!(a.dConf > 0 && a.dConf < 1)) return FitErr(cLabel, kFitErrConf, iFlags);
  a.bSigma = CmdSwitch(pVal, kFResArgSigma) != 0;
  return 0;
}

// The whole model, or a sub-model of the functions listed (into sSub).
[[nodiscard]] int ResModel(std::string_view cNum, SFITFCTBLK& sSub, SFITFCTBLK*& pBlk, int iFlags) {
  if (sFit.fctblk.nf < 1) return FitErr(cLabel, kFitErrNoFct, iFlags);
  pBlk = &sFit.fctblk;
  cNum = TrimBlanks(cNum);
  if (cNum.empty() || cNum == "*") return 0;
  std::vector<int> v;
  if (int iRc = FitIntList(cNum, v, iFlags); iRc != 0) return iRc;
  if (int iRc = fitFctBlkByNum(sFit.fctblk, v.data(), static_cast<int>(v.size()), sSub, iFlags);
      iRc != 0)
    return iRc;
  pBlk = &sSub;
  return 0;
}

// Where a report goes: printed (and kept for the plot), or stored as a
// table of nRows x nCols values.
struct SResOut {
  explicit SResOut(const SResArgs& a) : bStore(!a.cStore.empty()), sLines(a.bGraphic) {}
  bool bStore;
  FitLines sLines;
  std::vector<double> vTab;
  int nRows = 0, nCols = 0;
  // Prints the lines of a multi-line text.
  void PutText(const std::string& cText) {
    for (std::string_view cRest = cText; !cRest.empty();) {
      const std::size_t n = cRest.find('\n');
      sLines.Put(std::string(cRest.substr(0, n)));
      if (n == std::string_view::npos) break;
      cRest.remove_prefix(n + 1);
    }
  }
};

// How the last FIT ended, after its statistics (on the terminal and in the
// protocol; a plot gets the statistics alone).
void PutLastEnd(SResOut& o) {
  const SFITKEPT& k = sFit.kept;
  if (!k.bRan) return;
  const char* cEnd = "failed";
  switch (k.sum.iEnd) {
    case kFitEndConverged:
      cEnd = "converged";
      break;
    case kFitEndIterations:
      cEnd = "not converged, iteration limit reached";
      break;
    case kFitEndTime:
      cEnd = "not converged, time limit reached";
      break;
    case kFitEndInterrupted:
      cEnd = "not converged, interrupted";
      break;
    case kFitEndNoProgress:
      cEnd = "not converged, no step lowers chi-square";
      break;
    default:
      break;
  }
  o.sLines.Put(Format("last fit: %s after %s", cEnd, FitIterations(k.sum.nIter).c_str()), false);
}

// chi-square per degree of freedom, the degrees and the probability (the
// p-value P(chi2 >= chisq)): from the last FIT's summary while it describes
// the model, else the statistics the model keeps. Data without errors have
// a sum of squares, no chi-square, and so no probability: the line leaves it
// out and the stored row holds NaN in its place.
[[nodiscard]] int ResStatistics(SFITFCTBLK& b, SResOut& o, int iFlags) {
  if (sFit.fitdata.nn < 1) return FitErr(cLabel, kFitErrNoData, iFlags);
  SFITSTAT& st = b.stat;
  if (const SFITKEPT* k = FitKeptFor(b); k != nullptr)
    st.chisq = k->sum.dChisq, st.ndf = k->sum.ndf;
  if (st.ndf < 1) return FitErr(cLabel, kFitErrNdf, iFlags);
  const bool bProb = (st.status & kFitStatNoErr) == 0;
  if (bProb) (void)fitStatChi2Prob(st, iFlags);
  const double dRed = st.chisq / st.ndf;
  if (o.bStore) {
    o.vTab = {dRed, static_cast<double>(st.ndf), bProb ? st.chiprob : std::nan("")};
    o.nRows = 1, o.nCols = 3;
  } else if (bProb) {
    o.sLines.Put(
        Format("chisq/ndf=%G, degrees of freedom=%d, probability=%G", dRed, st.ndf, st.chiprob));
    PutLastEnd(o);
  } else {
    o.sLines.Put(Format("chisq/ndf=%G, degrees of freedom=%d", dRed, st.ndf));
    PutLastEnd(o);
  }
  return 0;
}

// The model with its confidence band at the x values of the list.
[[nodiscard]] int ResFunction(SFITFCTBLK& b, std::string_view cFct, double dConf, SResOut& o,
                              int iFlags) {
  std::vector<double> vX;
  if (int iRc = FitDblList(cFct, vX, iFlags); iRc != 0) return iRc;
  for (double x : vX)
    if (std::isnan(x)) return FitErr(cFct, kFitErrNaN, iFlags);
  SFITDATA& d = sFit.fitdata;
  if (d.nn < 1) return FitErr(cLabel, kFitErrNoData, iFlags);
  if (vX.empty()) return FitErr(cFct, kFitErrNaN, iFlags);
  SFITDATA sX;
  if (int iRc = FitXRecord(d, vX, d.cal, sX, iFlags); iRc != 0) return iRc;
  // An x that the axis cannot take has no model value.
  for (double x : FitPd(sX, 0, 0))
    if (x == kMissing) return FitErr(cFct, kFitErrNaN, iFlags);
  if (int iRc = FitCovarNow(d, b, iFlags); iRc != 0) return iRc;
  if (int iRc = fitDataFctBlkConf(sX, b, iFlags, dConf); iRc != 0) return iRc;
  const double* f = FitPdF(sX, 0).data();
  const double* lo = sX.pdCS[1].data();
  const double* hi = sX.pdCS[2].data();
  if (!o.bStore) o.sLines.Put(Format("%12s %12s %10s %10s", "x", "yfit", "-dyfit", "+dyfit"));
  for (std::size_t i = 0; i < vX.size(); ++i) {
    const double r[4] = {vX[i], f[i], f[i] - lo[i], hi[i] - f[i]};
    if (o.bStore)
      o.vTab.insert(o.vTab.end(), r, r + 4);
    else
      o.sLines.Put(Format("%12G %12G %10G %10G", r[0], r[1], r[2], r[3]));
  }
  o.nRows = static_cast<int>(vX.size()), o.nCols = 4;
  return 0;
}

// The correlations of the parameters: printed as the lower triangle, stored
// as the whole matrix.
[[nodiscard]] int ResCorrelations(SFITFCTBLK& b, SResOut& o, int iFlags) {
  if (sFit.fitdata.nn < 1) return FitErr(cLabel, kFitErrNoData, iFlags);
  if (int iRc = FitCovarNow(sFit.fitdata, b, iFlags); iRc != 0) return iRc;
  if (!o.bStore) {
    std::string c;
    (void)fitFctBlkCovarStr(b, &c, iFlags);
    o.PutText(c);
    return 0;
  }
  const int np = b.np;
  o.vTab.resize(static_cast<std::size_t>(np) * np);
  for (int j = 0; j < np; ++j)
    for (int k = 0; k < np; ++k) {
      const double s = std::sqrt(std::fabs(b.covar[j * np + j] * b.covar[k * np + k]));
      o.vTab[j * np + k] = s > 0 ? b.covar[j * np + k] / s : 0.0;
    }
  o.nRows = o.nCols = np;
  return 0;
}

// The parameters with their errors (asymmetric ones where asked for); the
// listing, or rows of value, positive and negative error. Without fit data
// the errors are those the model holds.
[[nodiscard]] int ResParameters(SFITFCTBLK& b, bool bSigma, SResOut& o, int iFlags) {
  if (sFit.fitdata.nn > 0)
    if (int iRc = FitAsymErrorsNow(sFit.fitdata, b, iFlags); iRc != 0) return iRc;
  const int iView = bSigma ? kFitViewSigma : 0;
  std::string c;
  if (!o.bStore) {
    (void)fitFctBlkParStrByNum(b, 0, &c, iFlags | iView);
    o.sLines.Put(c);
  }
  for (int g = 1; g <= b.np; ++g) {
    if (o.bStore) {
      SFITPAR p;
      if (int iRc = fitFctBlkParGetByNum(b, g, p, iFlags); iRc != 0) return iRc;
      o.vTab.insert(o.vTab.end(), {p.val, p.errpos, p.errneg});
    } else if (fitFctBlkParStrByNum(b, g, &c, iFlags | iView) == 0) {
      o.sLines.Put(c);
    }
  }
  o.nRows = b.np, o.nCols = 3;
  return 0;
}

}  // namespace

int fitCmdRes(std::span<void* const> pVal) {
  const int iFlags = FitCmdTrace(pVal, kFResArgDebug);
  TraceScope sTr(cLabel, iFlags);
  SResArgs a;
  if (ResArgs(pVal, a, iFlags) != 0) return 0;
  SFITFCTBLK sSub;
  SFITFCTBLK* pBlk = nullptr;
  if (ResModel(CmdText(pVal, kFResArgNumbers), sSub, pBlk, iFlags) != 0) return 0;
  SFITFCTBLK& b = *pBlk;
  SResOut o(a);
  int iRc = 0;
  switch (a.eReport) {
    case EReport::kStatistics:
      iRc = ResStatistics(b, o, iFlags);
      break;
    case EReport::kFunction:
      iRc = ResFunction(b, a.cFct, a.dConf, o, iFlags);
      break;
    case EReport::kCorrelations:
      iRc = ResCorrelations(b, o, iFlags);
      break;
    case EReport::kParameters:
      iRc = ResParameters(b, a.bSigma, o, iFlags);
      break;
  }
  if (iRc != 0) return 0;
  if (a.bGraphic) return (void)o.sLines.ToPlot(iFlags), 0;
  if (o.bStore) (void)FitStoreIpar(a.cStore, o.nRows, o.nCols, o.vTab, "fres", iFlags);
  return 0;
}

}  // namespace hv
