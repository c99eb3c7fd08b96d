// The fit's state, its start (the command registration) and end, and the
// transfer records of the host boundary.
#include <climits>
#include <utility>

#include "cmd/cmd.h"
#include "fitcmd/fit.h"
#include "fitcmd/fitcmd.h"
#include "util/trace.h"

namespace hv {

SFIT sFit;

// In registration order, which settles the abbreviations: the first
// registered command a typed word matches runs.
const SFITCMDDEF sCmdDef[] = {
    {cFAreaDef, fitCmdPar, 0},    {cFDisplayDef, fitCmdDisp, 0}, {cFErrorsDef, fitCmdErr, 0},
    {cFExpDef, fitCmdExp, 0},     {cFitDef, fitCmdFit, 0},       {cFInitDef, fitCmdInit, 0},
    {cFLastDef, fitCmdLast, 0},   {cFLegDef, fitCmdLeg, 0},      {cFLikeDef, fitCmdLike, 0},
    {cFListDef, fitCmdSum, 0},    {cFMLFitDef, fitCmdMLFit, 0},  {cFMyDef, fitCmdUsr, 0},
    {cFPeaksDef, fitCmdPeaks, 0}, {cFPolDef, fitCmdPoly, 0},     {cFParDef, fitCmdPar, 0},
    {cFPosDef, fitCmdPar, 0},     {cFResultDef, fitCmdRes, 0},   {cFStoreDef, fitCmdStore, 0},
    {cFSumDef, fitCmdSum, 0},     {cFWidthDef, fitCmdPar, 0},    {cFWindowsDef, fitCmdWdw, 0},
    {cFXCalDef, fitCmdXCal, 0},   {nullptr, nullptr, 0},
};

int fitInit(int iFlags) {
  static constexpr char cLabel[] = "fitinit(fitInit)";
  TraceScope sTr(cLabel, iFlags);
  sFit = SFIT{};
  for (const SFITCMDDEF* p = sCmdDef; p->pFct != nullptr; ++p)
    if (_cmddef(p->cDef, p->pFct, (iFlags & kFlgTrace) | p->iFlags) != 0)
      return FitErr(cLabel, kFitErrInit, iFlags);
  return 0;
}

int fitTerm(int iFlags) {
  TraceScope sTr("fitinit(fitTerm)", iFlags);
  (void)fitFctBlkFree(sFit.fctblk, iFlags | kFitFreeLibs);
  (void)fitWdwListFree(sFit.wdwlist, iFlags);
  (void)fitDataFree(sFit.fitdata, iFlags);
  (void)fitDataFree(sFit.data, iFlags);
  sFit.kept = SFITKEPT{};
  sFit.wdwname.clear();
  sFit.wdwname.shrink_to_fit();
  sFit.shownwdw = GWdwRef{};
  return 0;
}

int fitAnlXFerFree(SFITANLXFER& sXfer, int /*iFlags*/) {
  sXfer = SFITANLXFER{};
  return 0;
}

int fitDataXFerAlloc(std::span<const int32_t> iCounts, int dim, SFITDATAXFER& sXfer, int iFlags) {
  static constexpr char cLabel[] = "fitxfer(fitDataXFerAlloc)";
  TraceScope sTr(cLabel, iFlags);
  if (dim < 1 || dim > 4 || iCounts.size() < static_cast<std::size_t>(dim))
    return FitErr(cLabel, kFitErrDim, iFlags);
  SFITDATAXFER sNew;
  sNew.dim = dim;
  long long nProduct = 1;
  for (int d = 0; d < dim; ++d) {
    if (iCounts[d] <= 0) return FitErr(cLabel, kFitErrDim, iFlags);
    sNew.n[d] = iCounts[d];
    nProduct *= iCounts[d];
    if (nProduct > INT_MAX) return FitErr(cLabel, kFitErrDataCount, iFlags);
  }
  sNew.n[dim] = static_cast<int32_t>(nProduct);
  for (int d = 0; d <= dim; ++d)
    for (std::vector<double>& a : sNew.pd[d]) a.assign(static_cast<std::size_t>(sNew.n[d]), 0.0);
  sXfer = std::move(sNew);
  return 0;
}

int fitDataXFerInit(SFITDATAXFER& sXfer, int /*iFlags*/) {
  for (auto& pd : sXfer.pd)
    for (std::vector<double>& a : pd) std::fill(a.begin(), a.end(), 0.0);
  return 0;
}

int fitDataXFerFree(SFITDATAXFER& sXfer, int /*iFlags*/) {
  sXfer = SFITDATAXFER{};
  return 0;
}

int fitTxtXFerPut(SFITTXTXFER& sXfer, std::string_view cText, int iFlags) {
  TraceScope sTr("fitxfer(fitTxtXFerPut)", iFlags);
  std::list<std::string> lNew;
  while (!cText.empty()) {
    const std::size_t nLen = std::min(cText.find('\n'), cText.size() - 1) + 1;
    lNew.emplace_back(cText.substr(0, nLen));
    cText.remove_prefix(nLen);
  }
  sXfer.lLines.splice(sXfer.lLines.end(), lNew);
  return 0;
}

int fitTxtXFerFree(SFITTXTXFER& sXfer, int /*iFlags*/) {
  sXfer.lLines.clear();
  return 0;
}

}  // namespace hv
