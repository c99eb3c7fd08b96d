// The commands that define model functions (fpol, FEXPONENTIAL, FLEGENDRE,
// FMY) and the two that set how data are read for a fit: FERRORS (the error
// mode) and fxcal (the x calibration). A defined function replaces the model, or is
// appended to it after FLAST KEEP; a failed definition leaves it alone.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "fitcmd/fitcmd.h"
#include "fitcmd/fitcmd_impl.h"
#include "graphics/graphics.h"
#include "num/numconv.h"
#include "num/polyfit.h"
#include "num/vector.h"
#include "util/trace.h"

namespace hv {
namespace {

// A built-in function of the type with its start values, into the model.
void DefineBuiltin(int32_t iType, int np, int order, uint32_t iStatus, const char* cLabel,
                   int iFlags) {
  SFITFCT sFct;
  if (fitFctBuiltin(iType, np, order, sFct, iFlags) != 0) return;
  sFct.status = iStatus;
  if (FitFctStart(sFct, cLabel, iFlags) != 0) return;
  (void)FitFctAdd(sFct, iFlags);
}

bool IsExecutableFile(const std::string& cPath) {
  struct stat sSt;
  return ::stat(cPath.c_str(), &sSt) == 0 && S_ISREG(sSt.st_mode) &&
         ::access(cPath.c_str(), X_OK) == 0;
}

}  // namespace

void FitLinearStart(const SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags) {
  TraceScope sTr("fitcmddef(FitLinearStart)", iFlags);
  if (sBlk.nf != 1 || sBlk.psFF.size() != 1) return;
  SFITFCT& f = sBlk.psFF[0];
  const std::size_t np = static_cast<std::size_t>(std::max(f.np, 0));
  if (f.type != kFitTypePoly || np < 1 || sBlk.np != f.np || f.val.size() != np ||
      f.flag.size() != np || f.lim.size() != np || sBlk.reftyp.size() != np)
    return;
  for (int j = 0; j < f.np; ++j)
    if ((f.flag[j] & kFitParFixed) != 0 || sBlk.reftyp[j] != kFitRelNone ||
        f.lim[j][0] != -DBL_MAX || f.lim[j][1] != DBL_MAX)
      return;
  if (sData.iPd[1][0] == kFitScaled || sData.errmode[1] == kFitModeTheory) return;
  const int n = sData.nn;
  const std::size_t nn = static_cast<std::size_t>(n);
  const FitArr& x = FitPd(sData, 0, 0);
  const FitArr& y = FitPd(sData, 1, 0);
  const FitArr& e1 = FitPd(sData, 1, 1);
  const FitArr& e2 = FitPd(sData, 1, 2);
  if (n <= f.np || x.size() != nn || y.size() != nn) return;
  SPOLFITDATA sD;
  SPOLFITPAR sP;
  if (polfitDataAlloc(n, &sD, 0) != 0 || polfitParAlloc(f.np, &sP, 0) != 0) return;
  for (std::size_t i = 0; i < nn; ++i) {
    if (x[i] == kMissing || y[i] == kMissing) return;
    sD.x[i] = x[i];
    sD.y[i] = y[i];
    sD.dy1[i] = e1.size() == nn ? e1[i] : 0.0;
    sD.dy2[i] = e2.size() == nn ? e2[i] : 0.0;
  }
  if (polfitFit(&sD, &sP, iFlags & kFlgTrace) != 0) return;
  std::copy(sP.coef.begin(), sP.coef.end(), f.val.begin());
}

int fitCmdPoly(std::span<void* const> pVal) {
  static constexpr char cLabel[] = "fitcmdpoly";
  const int iFlags = FitCmdTrace(pVal, kFPolArgDebug);
  TraceScope sTr(cLabel, iFlags);
  const int n = CmdLong(pVal, kFPolArgOrder);
  const int m = CmdLong(pVal, kFPolArgExp);
  const bool bSqrt = CmdSwitch(pVal, kFPolArgSqrt) != 0;
  // The polynomial's n + 1 coefficients and the exponential's m (none for
  // m <= 0) must fit one function: counted in 64 bits, since both orders
  // may be anything a long holds.
  const int64_t nPar = int64_t{n} + 1 + std::max(m, 0);
  if (n < 0 || nPar > kFitMaxPar) return (void)FitErr(cLabel, kFitErrPolyOrder, iFlags), 0;
  // A negative exponential order means no exponential terms; with sqrt it
  // still selects the square root of a polynomial times an exponential.
  if (m > 0 || (m < 0 && bSqrt))
    DefineBuiltin(bSqrt ? kFitTypePolySqrtExp : kFitTypePolyExp, static_cast<int>(nPar), m, 0,
                  cLabel, iFlags);
  else
    DefineBuiltin(bSqrt ? kFitTypePolySqrt : kFitTypePoly, n + 1, 0, 0, cLabel, iFlags);
  return 0;
}

int fitCmdLeg(std::span<void* const> pVal) {
  static constexpr char cLabel[] = "fitcmdleg";
  const int iFlags = FitCmdTrace(pVal, kFLegArgDebug);
  TraceScope sTr(cLabel, iFlags);
  const int n = CmdLong(pVal, kFLegArgOrder);
  if (n < 0 || n >= kFitMaxPar) return (void)FitErr(cLabel, kFitErrLegOrder, iFlags), 0;
  const bool bDeg = CmdSwitch(pVal, kFLegArgDegrees) != 0;
  const bool bRad = CmdSwitch(pVal, kFLegArgRadian) != 0;
  if (bDeg && bRad) return (void)FitErr("rad,deg", kFitErrExclusive, iFlags), 0;
  const bool bEven = CmdSwitch(pVal, kFLegArgEven) != 0;
  const bool bOdd = CmdSwitch(pVal, kFLegArgOdd) != 0;
  const bool bNorm = CmdSwitch(pVal, kFLegArgNormalized) != 0;
  if (bEven && bOdd && bNorm) return (void)FitErr(cLabel, kFitErrUnknownFct, iFlags), 0;
  int32_t iType = bNorm ? kFitTypeLegNorm : kFitTypeLeg;
  int np = n + 1;
  if (bEven != bOdd) {
    iType = bEven ? (bNorm ? kFitTypeLegEvenNorm : kFitTypeLegEven)
                  : (bNorm ? kFitTypeLegOddNorm : kFitTypeLegOdd);
    np = bEven ? n / 2 + 1 : (n + 1) / 2 + 1;
  }
  const uint32_t iStatus = (bDeg ? kFitFctDegrees : 0) | (bRad ? kFitFctRadians : 0);
  DefineBuiltin(iType, np, n, iStatus, cLabel, iFlags);
  return 0;
}

int fitCmdExp(std::span<void* const> pVal) {
  static constexpr char cLabel[] = "fitcmdexp";
  const int iFlags = FitCmdTrace(pVal, kFExpArgDebug);
  TraceScope sTr(cLabel, iFlags);
  SFITWDW sDisp;
  if (fitWdwByName("#", sDisp, iFlags) != 0) return 0;
  const std::string_view cNum = TrimBlanks(CmdText(pVal, kFExpArgNumber));
  std::list<SFITWDWNODE> lWdw;
  int k = 0;
  if (cNum == "*") {
    if (!sFit.wdwlist.empty()) {
      (void)fitWdwListDup(sFit.wdwlist, lWdw, iFlags);
    } else {
      lWdw.emplace_back().sWdw = sDisp;
    }
    k = static_cast<int>(lWdw.size());
  } else {
    int32_t l = 0;
    const std::string c(cNum);
    if (c2l(c.c_str(), &l) != 0 || l < 1 || l > (kFitMaxPar - 1) / 2)
      return (void)FitErr(cNum, kFitErrExpOrder, iFlags), 0;
    k = l;
    GWDW* pW = FitShownWdw();
    if (CmdSwitch(pVal, kFExpArgPrompt) != 0 && pW != nullptr) {
      for (int i = 0; i < k; ++i) {
        SFITWDWNODE& w = lWdw.emplace_back();
        w.sWdw = sDisp;
        if (fitWdwPrompt(w.sWdw, SFITGFX{pW, G_LOGICAL}, iFlags) != 0) return 0;
        // The interval keeps the display's y limits.
        w.sWdw.nDim = sDisp.nDim;
        w.sWdw.lim[1][0] = sDisp.lim[1][0];
        w.sWdw.lim[1][1] = sDisp.lim[1][1];
      }
    }
    if (lWdw.empty()) {
      const double a = sDisp.lim[0][0], d = (sDisp.lim[0][1] - a) / k;
      for (int i = 0; i < k; ++i) {
        SFITWDWNODE& w = lWdw.emplace_back();
        w.sWdw = sDisp;
        w.sWdw.lim[0][0] = a + i * d;
        w.sWdw.lim[0][1] = i + 1 == k ? sDisp.lim[0][1] : a + (i + 1) * d;
      }
    }
  }
  SFITFCT sFct;
  if (fitFctBuiltin(kFitTypeExpon, 2 * k + 1, 0, sFct, iFlags) != 0) return 0;
  if (FitFctStart(sFct, cLabel, iFlags) != 0) return 0;
  const double dBack = CmdDouble(pVal, kFExpArgBackground);
  sFct.val[0] = dBack;
  if (sFit.data.nn > 0) {
    // The data less a constant background, each interval's points with a
    // positive net value fitted by a straight line in log scale.
    SFITDATA sData;
    if (fitDataDup(sFit.data, sData, iFlags) != 0 || FitDataPrepare(sData, iFlags) != 0) return 0;
    SFITFCTBLK sBack;
    SFITFCT sConst;
    if (fitFctBuiltin(kFitTypePoly, 1, 0, sConst, iFlags) != 0) return 0;
    sConst.val[0] = dBack;
    sConst.text = "constant background";
    if (fitFctBlkFctPut(sBack, sConst, iFlags) != 0) return 0;
    if (fitDataFctBlkValue(sData, sBack, iFlags) != 0 || fitDataNetTrue(sData, iFlags) != 0)
      return 0;
    int i = 0;
    for (SFITWDWNODE& w : lWdw) {
      FitPoll();
      SFITWDW sW = w.sWdw;
      SFITWDW sPos;
      sPos.nDim = 2;
      sPos.lim[1][0] = DBL_MIN;
      sW.nDim = 2;
      if (fitWdwAnd(sW, sPos, sW, iFlags) != 0) return 0;
      SFITDATA s;
      if (fitDataWdw(sData, sW, s, iFlags) != 0) return 0;
      if (s.nn > 2) {
        for (int j = 0; j < 3; ++j) {
          const double* pNet = FitUse(s.pdW[1][j], s.nn);
          std::copy(pNet, pNet + s.nn, FitSize(s.pdD[1][j], s.nn));
        }
        SFITDATA sNet;
        if (fitDataWdw(s, sW, sNet, iFlags) != 0) return 0;
        // The line through the points whose x the axis can take.
        const double* x = FitUse(FitPd(sNet, 0, 0), sNet.nn);
        const int n = static_cast<int>(sNet.nn - std::count(x, x + sNet.nn, kMissing));
        SPOLFITDATA sD;
        SPOLFITPAR sP;
        if (n < 3 || polfitDataAlloc(n, &sD, 0) != 0 || polfitParAlloc(2, &sP, 0) != 0)
          return (void)FitErr(cLabel, kFitErrPolyFit, iFlags), 0;
        const double* y = FitUse(sNet.pdD[1][0], sNet.nn);
        const double* e1 = FitUse(sNet.pdD[1][1], sNet.nn);
        const double* e2 = FitUse(sNet.pdD[1][2], sNet.nn);
        for (int j = 0, m = 0; j < sNet.nn; ++j) {
          if (x[j] == kMissing) continue;
          sD.x[m] = x[j];
          sD.y[m] = std::log(y[j]);
          sD.dy1[m] = e1[j];
          sD.dy2[m] = e2[j];
          ++m;
        }
        if (polfitFit(&sD, &sP, 0) != 0) return (void)FitErr(cLabel, kFitErrPolyFit, iFlags), 0;
        sFct.val[1 + 2 * i] = std::exp(sP.coef[0]);
        sFct.val[2 + 2 * i] = sP.coef[1];
      }
      ++i;
    }
  }
  if (FitFctAdd(sFct, iFlags) != 0) return 0;
  if (CmdSwitch(pVal, kFExpArgNoDisp) == 0 && sFit.data.nn > 0) {
    SFITFCTBLK sOne;
    if (fitFctBlkFctPut(sOne, sFct, iFlags) == 0) (void)FitDrawCurve(sOne, iFlags);
  }
  return 0;
}

int fitCmdUsr(std::span<void* const> pVal) {
  static constexpr char cLabel[] = "fitcmdusr";
  const int iFlags = FitCmdTrace(pVal, kFMyArgDebug);
  TraceScope sTr(cLabel, iFlags);
  const std::string cName(TrimBlanks(CmdText(pVal, kFMyArgName)));
  SFITFCT sFct;
  const int iRc = IsExecutableFile(cName) ? fitFctUser(cName, sFct, iFlags)
                                          : fitFctFormula(cName, sFct, iFlags);
  if (iRc != 0) return 0;
  if (FitFctStart(sFct, cLabel, iFlags) != 0) return 0;
  (void)FitFctAdd(sFct, iFlags);
  return 0;
}

int fitCmdErr(std::span<void* const> pVal) {
  static constexpr char cLabel[] = "fitcmderr";
  const int iFlags = FitCmdTrace(pVal, kFErrorsArgDebug);
  TraceScope sTr(cLabel, iFlags);
  if (!TrimBlanks(CmdText(pVal, kFErrorsArgAnlid)).empty())
    return (void)FitErr("anl", kFitErrParNotImpl, iFlags), 0;
  const double dPct = CmdDouble(pVal, kFErrorsArgPercnt);
  int iMode = kFitModeUndef;
  if (dPct > 0)
    iMode = kFitModePct;
  else if (CmdSwitch(pVal, kFErrorsArgOwn) != 0)
    iMode = kFitModeOwn;
  else if (CmdSwitch(pVal, kFErrorsArgTheory) != 0)
    iMode = kFitModeTheory;
  else if (CmdSwitch(pVal, kFErrorsArgStatistical) != 0)
    iMode = kFitModeStat;
  else if (CmdSwitch(pVal, kFErrorsArgNone) != 0)
    iMode = kFitModeNone;
  if (iMode != kFitModeUndef) {
    sFit.errmode = iMode;
    if (iMode == kFitModePct) sFit.errpct = dPct;
    return 0;
  }
  static constexpr char cPrefix[] = "<I> Experimental errors defined ";
  switch (sFit.errmode) {
    case kFitModeUndef:
      _prtcl("<I> Experimental errors undefined", kFitPrtHead);
      break;
    case kFitModeNone:
      _prtcl(Format("%sto be zero", cPrefix), kFitPrtHead);
      break;
    case kFitModeOwn:
      _prtcl(Format("%stogether with the data", cPrefix), kFitPrtHead);
      break;
    case kFitModeStat:
      _prtcl(Format("%sby square root of experimental values", cPrefix), kFitPrtHead);
      break;
    case kFitModePct:
      _prtcl(Format("%sby %G %% of experimental values", cPrefix, sFit.errpct), kFitPrtHead);
      break;
    case kFitModeTheory:
      _prtcl(Format("%sby square root of fit values", cPrefix), kFitPrtHead);
      break;
    default:
      (void)FitErr(cLabel, kFitErrErrMode, iFlags);
      break;
  }
  return 0;
}

int fitCmdXCal(std::span<void* const> pVal) {
  static constexpr char cLabel[] = "fitcmdxcal";
  const int iFlags = FitCmdTrace(pVal, kFXCalArgDebug);
  TraceScope sTr(cLabel, iFlags);
  double dOff = CmdDouble(pVal, kFXCalArgOffset), dFac = CmdDouble(pVal, kFXCalArgFactor);
  if (!(dFac > 0)) return (void)FitErr(cLabel, kFitErrCalSlope, iFlags), 0;
  if (!TrimBlanks(CmdText(pVal, kFXCalArgChannels)).empty()) {
    std::vector<double> vC, vX, vE;
    if (FitDblList(CmdText(pVal, kFXCalArgChannels), vC, iFlags) != 0) return 0;
    if (FitDblList(CmdText(pVal, kFXCalArgXnew), vX, iFlags) != 0) return 0;
    for (const std::vector<double>* p : {&vC, &vX})
      for (double v : *p)
        if (std::isnan(v)) return (void)FitErr(cLabel, kFitErrNaN, iFlags), 0;
    const std::size_t n = vC.size();
    if (n < 2) return (void)FitErr(cLabel, kFitErrCalChannels, iFlags), 0;
    if (vX.size() < 2 || vX.size() < n) return (void)FitErr(cLabel, kFitErrCalValues, iFlags), 0;
    if (vX.size() > n) return (void)FitErr(cLabel, kFitErrCalChannels, iFlags), 0;
    if (n == 2) {
      if (vC[0] == vC[1]) return (void)FitErr(cLabel, kFitErrCalBadChannels, iFlags), 0;
      if (vC[1] < vC[0]) std::swap(vC[0], vC[1]), std::swap(vX[0], vX[1]);
      dFac = (vX[1] - vX[0]) / (vC[1] - vC[0]);
      if (!(dFac > 0)) return (void)FitErr(cLabel, kFitErrCalSlope, iFlags), 0;
      dOff = vX[0] - vC[0] * dFac;
    } else {
      if (FitDblList(CmdText(pVal, kFXCalArgErrors), vE, iFlags) != 0) return 0;
      if (vE.size() < n) return (void)FitErr(cLabel, kFitErrCalErrors, iFlags), 0;
      SPOLFITDATA sD;
      SPOLFITPAR sP;
      if (polfitDataAlloc(static_cast<int>(n), &sD, 0) != 0 || polfitParAlloc(2, &sP, 0) != 0)
        return (void)FitErr(cLabel, kFitErrSystem, iFlags), 0;
      for (std::size_t i = 0; i < n; ++i) {
        sD.x[i] = vC[i];
        sD.y[i] = vX[i];
        sD.dy1[i] = sD.dy2[i] = std::isnan(vE[i]) ? 0.0 : vE[i];
      }
      if (polfitFit(&sD, &sP, 0) != 0) return (void)FitErr(cLabel, kFitErrCalFit, iFlags), 0;
      dOff = sP.coef[0];
      dFac = sP.coef[1];
    }
  }
  sFit.cal.dcoeff[0] = dOff;
  sFit.cal.dcoeff[1] = dFac;
  _prtcl(Format("<I> xvalues will be converted according to %G + %G * xvalue", dOff, dFac),
         kFitPrtHead);
  return 0;
}

}  // namespace hv
