// FPARAMETERS and its peak views FAREA, FPOS and FWIDTH: start values,
// limits, fixing, relations to other parameters and the error analysis of
// parameters, and their listing. The views address peaks by number and
// pick the area, position or width parameter of each.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "fitcmd/fitcmd.h"
#include "fitcmd/fitcmd_impl.h"
#include "util/trace.h"

namespace hv {
namespace {

constexpr char cLabel[] = "fitcmdpar";

enum : int { kViewPar, kViewArea, kViewPos, kViewWidth };

// The global parameter numbers of peaks: the parameter at offset iOff of
// each peak.
int PeakPars(const SFITFCTBLK& b, std::vector<int>& v, int iOff, int iFlags) {
  std::vector<int> vPar(v.size());
  if (int iRc = fitFctBlkPeak2Par(b, v.data(), static_cast<int>(v.size()), vPar.data(), iFlags);
      iRc != 0)
    return iRc;
  for (int& g : vPar) g += iOff;
  v.swap(vPar);
  return 0;
}

// A list value for item i: the one value for all, else the i-th; NaN is
// "not given".
double ListVal(const std::vector<double>& v, std::size_t i) {
  if (v.empty()) return NAN;
  return v.size() == 1 ? v[0] : v[i];
}

// The constant of a relation of type iTyp between a value v and its
// reference value q, and the value that a constant c gives; where either
// would divide by a reference of 0 it gives the number it was given.
double RelConstant(int iTyp, double v, double q) {
  if (iTyp == kFitRelDiff) return v - q;
  if (iTyp == kFitRelSum) return v + q;
  if (iTyp == kFitRelProd) return v * q;
  return q != 0 ? v / q : v;
}
double RelFromConstant(int iTyp, double c, double q) {
  if (iTyp == kFitRelDiff) return c + q;
  if (iTyp == kFitRelSum) return c - q;
  if (iTyp == kFitRelQuot) return c * q;
  return q != 0 ? c / q : c;
}

}  // namespace

int fitCmdPar(std::span<void* const> pVal) {
  const int iFlags = FitCmdTrace(pVal, kFParArgDebug);
  TraceScope sTr(cLabel, iFlags);
  SFITFCTBLK& b = sFit.fctblk;
  const int iView = CmdLong(pVal, kFParArgSwitch);
  const bool bFix = CmdSwitch(pVal, kFParArgFix) != 0, bVary = CmdSwitch(pVal, kFParArgVary) != 0;
  const bool bEon = CmdSwitch(pVal, kFParArgEon) != 0, bEoff = CmdSwitch(pVal, kFParArgEoff) != 0;
  if (bFix && bVary) return (void)FitErr("fix,var", kFitErrExclusive, iFlags), 0;
  if (bEon && bEoff) return (void)FitErr("eon,eoff", kFitErrExclusive, iFlags), 0;

  // The relation, by type, and the views' own parameters ignored.
  int iDiff = CmdLong(pVal, kFParArgDifference), iSum = CmdLong(pVal, kFParArgSum);
  int iQuot = CmdLong(pVal, kFParArgQuotient), iProd = CmdLong(pVal, kFParArgProduct);
  if (iView == kViewPos) iSum = iProd = 0;
  if (iView == kViewWidth) iDiff = iSum = iProd = 0;
  if (iView == kViewArea) iProd = 0;
  int iRelTyp = kFitRelNone, iRelNum = 0, nRel = 0;
  const std::pair<int, int> sRel[] = {
      {iSum, kFitRelSum}, {iDiff, kFitRelDiff}, {iProd, kFitRelProd}, {iQuot, kFitRelQuot}};
  for (const auto& [iNum, iTyp] : sRel)
    if (iNum > 0) ++nRel, iRelTyp = iTyp, iRelNum = iNum;
  if (nRel > 1) return (void)FitErr("sum(),diff(),prod(),quot()", kFitErrExclusive, iFlags), 0;
  const int iOff = iView == kViewPar ? 0 : iView - 1;
  int iRef = -1;  // 0-based reference parameter
  if (nRel == 1) {
    std::vector<int> v{iRelNum};
    if (iView != kViewPar && PeakPars(b, v, iOff, iFlags) != 0) return 0;
    SFITPAR sRefPar;
    if (fitFctBlkParGetByNum(b, v[0], sRefPar, iFlags) != 0) return 0;
    if (sRefPar.reftyp != kFitRelNone)
      return (void)FitErr(std::to_string(iRelNum), kFitErrRefFixed, iFlags), 0;
    iRef = v[0] - 1;
  }

  // The selection, as global parameter numbers.
  if (b.np < 1) return (void)FitErr(cLabel, kFitErrNoPars, iFlags), 0;
  if (iView != kViewPar && std::none_of(b.psFF.begin(), b.psFF.end(),
                                        [](const SFITFCT& f) { return FitPeakWidth(f.type) != 0; }))
    return (void)FitErr(cLabel, kFitErrNoPeakFct, iFlags), 0;
  const std::string_view cSel = FitTrim(CmdText(pVal, kFParArgParameters));
  std::vector<int> vSel;
  if (cSel.empty() || cSel == "*") {
    if (iView == kViewPar) {
      for (int g = 1; g <= b.np; ++g) vSel.push_back(g);
    } else {
      std::vector<int> vAll(b.np);
      for (int g = 1; g <= b.np; ++g) vAll[g - 1] = g;
      std::vector<int> vPeak(b.np);
      (void)fitFctBlkPar2Peak(b, vAll.data(), b.np, vPeak.data(), iFlags);
      for (int g = 0; g < b.np; ++g)
        if (vPeak[g] != 0 && (g == 0 || vPeak[g - 1] != vPeak[g])) vSel.push_back(vPeak[g]);
      if (vSel.empty()) return (void)FitErr(cLabel, kFitErrNoPeakFct, iFlags), 0;
      if (PeakPars(b, vSel, iOff, iFlags) != 0) return 0;
    }
  } else {
    if (FitIntList(cSel, vSel, iFlags) != 0) return 0;
    if (vSel.empty()) return (void)FitErr(cSel, kFitErrNaN, iFlags), 0;
    if (iView != kViewPar && PeakPars(b, vSel, iOff, iFlags) != 0) return 0;
  }
  for (int g : vSel) {
    if (g < 1 || g > b.np) return (void)FitErr(std::to_string(g), kFitErrParNum, iFlags), 0;
    if (g - 1 == iRef) return (void)FitErr(std::to_string(g), kFitErrSelfRef, iFlags), 0;
  }

  std::vector<double> vGuess, vMin, vMax;
  const std::pair<std::size_t, std::vector<double>*> sLists[] = {
      {kFParArgGuess, &vGuess}, {kFParArgMinLimits, &vMin}, {kFParArgMaxLimits, &vMax}};
  for (const auto& [iArg, pList] : sLists) {
    if (FitDblList(CmdText(pVal, iArg), *pList, iFlags) != 0) return 0;
    if (pList->size() > 1 && pList->size() != vSel.size())
      return (void)FitErr(CmdText(pVal, iArg), kFitErrValueCount, iFlags), 0;
  }

  const bool bRelative = CmdSwitch(pVal, kFParArgRelative) != 0;
  const bool bNoLimits = CmdSwitch(pVal, kFParArgNoLimits) != 0;
  for (std::size_t i = 0; i < vSel.size(); ++i) {
    const int g = vSel[i];
    SFITPAR p;
    if (fitFctBlkParGetByNum(b, g, p, iFlags) != 0) return 0;
    if (bFix) p.flag |= kFitParFixed;
    if (bVary) {
      p.flag &= ~kFitParFixed;
      p.reftyp = kFitRelNone;
      p.refnum = 0;
      p.refval = 0;
    }
    if (bEon) p.flag |= kFitParAsym;
    if (bEoff) p.flag &= ~kFitParAsym;
    if (const double g0 = ListVal(vGuess, i); !std::isnan(g0)) {
      double v = g0, c = 0;
      if (iRef >= 0) {
        SFITPAR q;
        (void)fitFctBlkParGetByNum(b, iRef + 1, q, iFlags);
        if (bRelative) {
          c = g0;
          v = RelFromConstant(iRelTyp, g0, q.val);
        } else {
          c = RelConstant(iRelTyp, g0, q.val);
        }
      }
      // A value outside the limits is ignored, and its relation with it.
      if (v >= p.lim[0] && v <= p.lim[1]) {
        p.val = v;
        if (iRef >= 0) {
          p.flag |= kFitParFixed;
          p.reftyp = iRelTyp;
          p.refnum = iRef;
          p.refval = c;
        }
      }
    }
    const double m = ListVal(vMin, i), M = ListVal(vMax, i);
    if (!std::isnan(m))
      p.lim[0] = std::min(p.val, m);
    else if (bNoLimits)
      p.lim[0] = -DBL_MAX;
    if (!std::isnan(M))
      p.lim[1] = std::max(p.val, M);
    else if (bNoLimits)
      p.lim[1] = DBL_MAX;
    if (fitFctBlkParPutByNum(b, g, p, iFlags) != 0) return 0;
  }

  if (CmdSwitch(pVal, kFParArgList) != 0) {
    if (sFit.fitdata.nn > 0) (void)FitAsymErrorsNow(sFit.fitdata, b, iFlags);
    const int iViewFlag = iView == kViewArea    ? kFitViewArea
                          : iView == kViewPos   ? kFitViewPos
                          : iView == kViewWidth ? kFitViewWidth
                                                : 0;
    std::string c;
    (void)fitFctBlkParStrByNum(b, 0, &c, iFlags | iViewFlag);
    _prtcl(c, kFitPrtHead);
    for (int g : vSel)
      if (fitFctBlkParStrByNum(b, g, &c, iFlags | iViewFlag) == 0) _prtcl(c, kFitPrtRow);
  }
  return 0;
}

}  // namespace hv
