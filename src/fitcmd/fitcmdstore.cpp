// FSTORE: the fitted curve with its confidence band, or the residuals, at
// the x values of the last fit's data, handed to the plot program, which
// keeps them in the session or writes them to a file.
#include <algorithm>
#include <string>

#include "cmd/cmd.h"
#include "fitcmd/fitcmd.h"
#include "fitcmd/fitcmd_impl.h"
#include "util/trace.h"

namespace hv {

int fitCmdStore(std::span<void* const> pVal) {
  static constexpr char cLabel[] = "fitcmdstore";
  const int iFlags = FitCmdTrace(pVal, kFStoreArgDebug);
  TraceScope sTr(cLabel, iFlags);
  const double dConf = CmdDouble(pVal, kFStoreArgConfidence);
  if (!(dConf > 0 && dConf < 1)) return (void)FitErr(cLabel, kFitErrConf, iFlags), 0;
  if (sFit.fctblk.nf < 1) return (void)FitErr(cLabel, kFitErrNoFct, iFlags), 0;
  if (sFit.fitdata.nn < 1) return (void)FitErr(cLabel, kFitErrNoData, iFlags), 0;
  if (sFit.store == nullptr) return (void)FitErr(cLabel, kFitErrNoStore, iFlags), 0;

  // The band needs the covariance at the current parameters: computed on
  // copies, so that the model and the fit's data stay as they are.
  SFITDATA s;
  SFITFCTBLK sBlk;
  if (fitDataDup(sFit.fitdata, s, iFlags) != 0 || fitFctBlkDup(sFit.fctblk, sBlk, iFlags) != 0)
    return 0;
  if (FitCovarNow(s, sBlk, iFlags) != 0) return 0;
  if (fitDataFctBlkConf(s, sBlk, iFlags, dConf) != 0) return 0;
  const int n = s.nn;
  const bool bChi = CmdSwitch(pVal, kFStoreArgChi) != 0;
  const bool bDiff = !bChi && CmdSwitch(pVal, kFStoreArgDifference) != 0;
  if (bChi && fitDataNetTrueNorm(s, iFlags) != 0) return 0;
  if (bDiff && fitDataNetTrue(s, iFlags) != 0) return 0;

  SFITDATAXFER sTab;
  const int32_t iCount[1] = {n};
  if (fitDataXFerAlloc(iCount, 1, sTab, iFlags) != 0) return 0;
  // Errors travel as positive (upper) then negative (lower) distance.
  const double* x[3] = {FitUse(s.pdD[0][0], n), FitUse(s.pdD[0][2], n), FitUse(s.pdD[0][1], n)};
  for (int k = 0; k < 3; ++k) std::copy(x[k], x[k] + n, sTab.pd[0][k].begin());
  double* y = sTab.pd[1][0].data();
  double* yUp = sTab.pd[1][1].data();
  double* yLow = sTab.pd[1][2].data();
  if (bChi || bDiff) {
    const double* w[3] = {FitUse(s.pdW[1][0], n), FitUse(s.pdW[1][1], n), FitUse(s.pdW[1][2], n)};
    std::copy(w[0], w[0] + n, y);
    std::copy(w[2], w[2] + n, yUp);
    std::copy(w[1], w[1] + n, yLow);
  } else {
    const double* f = FitUse(FitPdF(s, 0), n);
    const double* lo = FitUse(s.pdCS[1], n);
    const double* hi = FitUse(s.pdCS[2], n);
    for (int i = 0; i < n; ++i) {
      y[i] = f[i];
      yUp[i] = hi[i] - f[i];
      yLow[i] = f[i] - lo[i];
    }
  }
  SFITANLXFER sDest{std::string(TrimBlanks(CmdText(pVal, kFStoreArgAnlid))),
                    std::string(TrimBlanks(CmdText(pVal, kFStoreArgEvtid)))};
  (void)fitStoreXfer(sDest, sTab, false, iFlags);
  return 0;
}

}  // namespace hv
