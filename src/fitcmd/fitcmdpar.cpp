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
[[nodiscard]] int PeakPars(const SFITFCTBLK& b, std::vector<int>& v, int iOff, int iFlags) {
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

// The relation asked for: its type, the reference parameter (0-based, -1
// for none) and its value.
struct SRel {
  int iTyp = kFitRelNone;
  int iRef = -1;
  double dRefVal = 0;
};

// DIFFERENCE, SUM, QUOTIENT or PRODUCT (at most one; the views ignore the
// ones that are not theirs), with the reference of the relation, which may
// not be related itself.
[[nodiscard]] int ParRelation(std::span<void* const> pVal, const SFITFCTBLK& b, int iView,
                              SRel& sRel, int iFlags) {
  int iDiff = CmdLong(pVal, kFParArgDifference), iSum = CmdLong(pVal, kFParArgSum);
  int iQuot = CmdLong(pVal, kFParArgQuotient), iProd = CmdLong(pVal, kFParArgProduct);
  if (iView == kViewPos) iSum = iProd = 0;
  if (iView == kViewWidth) iDiff = iSum = iProd = 0;
  if (iView == kViewArea) iProd = 0;
  int iRelNum = 0, nRel = 0;
  const std::pair<int, int> sRels[] = {
      {iSum, kFitRelSum}, {iDiff, kFitRelDiff}, {iProd, kFitRelProd}, {iQuot, kFitRelQuot}};
  for (const auto& [iNum, iTyp] : sRels)
    if (iNum > 0) ++nRel, sRel.iTyp = iTyp, iRelNum = iNum;
  if (nRel > 1) return FitErr("sum(),diff(),prod(),quot()", kFitErrExclusive, iFlags);
  if (nRel == 0) return 0;
  std::vector<int> v{iRelNum};
  if (iView != kViewPar)
    if (int iRc = PeakPars(b, v, iView - 1, iFlags); iRc != 0) return iRc;
  SFITPAR sRefPar;
  if (int iRc = fitFctBlkParGetByNum(b, v[0], sRefPar, iFlags); iRc != 0) return iRc;
  if (sRefPar.reftyp != kFitRelNone)
    return FitErr(std::to_string(iRelNum), kFitErrRefFixed, iFlags);
  sRel.iRef = v[0] - 1;
  sRel.dRefVal = sRefPar.val;
  return 0;
}

// The parameters selected, as global numbers: those listed (peaks for the
// views), else all (every peak's parameter of the view).
[[nodiscard]] int ParSelection(std::string_view cSel, const SFITFCTBLK& b, int iView,
                               const SRel& sRel, std::vector<int>& vSel, int iFlags) {
  if (b.np < 1) return FitErr(cLabel, kFitErrNoPars, iFlags);
  if (iView != kViewPar && std::none_of(b.psFF.begin(), b.psFF.end(),
                                        [](const SFITFCT& f) { return FitPeakWidth(f.type) != 0; }))
    return FitErr(cLabel, kFitErrNoPeakFct, iFlags);
  const int iOff = iView == kViewPar ? 0 : iView - 1;
  cSel = TrimBlanks(cSel);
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
      if (vSel.empty()) return FitErr(cLabel, kFitErrNoPeakFct, iFlags);
      if (int iRc = PeakPars(b, vSel, iOff, iFlags); iRc != 0) return iRc;
    }
  } else {
    if (int iRc = FitIntList(cSel, vSel, iFlags); iRc != 0) return iRc;
    if (vSel.empty()) return FitErr(cSel, kFitErrNaN, iFlags);
    if (iView != kViewPar)
      if (int iRc = PeakPars(b, vSel, iOff, iFlags); iRc != 0) return iRc;
  }
  for (int g : vSel) {
    if (g < 1 || g > b.np) return FitErr(std::to_string(g), kFitErrParNum, iFlags);
    if (g - 1 == sRel.iRef) return FitErr(std::to_string(g), kFitErrSelfRef, iFlags);
  }
  return 0;
}

// What is set for every parameter selected.
struct SParSet {
  bool bFix = false, bVary = false, bEon = false, bEoff = false;
  bool bRelative = false, bNoLimits = false;
  // One value for all, one per parameter, or none (empty); NaN: not given.
  std::vector<double> vGuess, vMin, vMax;
};

// GUESS, MIN_LIMITS and MAX_LIMITS: a list of one value or of one per
// parameter selected.
[[nodiscard]] int ParValues(std::span<void* const> pVal, std::size_t nSel, SParSet& sSet,
                            int iFlags) {
  const std::pair<std::size_t, std::vector<double>*> sLists[] = {{kFParArgGuess, &sSet.vGuess},
                                                                 {kFParArgMinLimits, &sSet.vMin},
                                                                 {kFParArgMaxLimits, &sSet.vMax}};
  for (const auto& [iArg, pList] : sLists) {
    if (int iRc = FitDblList(CmdText(pVal, iArg), *pList, iFlags); iRc != 0) return iRc;
    if (pList->size() > 1 && pList->size() != nSel)
      return FitErr(CmdText(pVal, iArg), kFitErrValueCount, iFlags);
  }
  return 0;
}

// Sets the i-th parameter selected, g: flags, value (with its relation) and
// limits.
[[nodiscard]] int ParSetOne(SFITFCTBLK& b, int g, std::size_t i, const SParSet& sSet,
                            const SRel& sRel, int iFlags) {
  SFITPAR p;
  if (int iRc = fitFctBlkParGetByNum(b, g, p, iFlags); iRc != 0) return iRc;
  if (sSet.bFix) p.flag |= kFitParFixed;
  if (sSet.bVary) {
    p.flag &= ~kFitParFixed;
    p.reftyp = kFitRelNone;
    p.refnum = 0;
    p.refval = 0;
  }
  if (sSet.bEon) p.flag |= kFitParAsym;
  if (sSet.bEoff) p.flag &= ~kFitParAsym;
  if (const double g0 = ListVal(sSet.vGuess, i); !std::isnan(g0)) {
    double v = g0, c = 0;
    if (sRel.iRef >= 0) {
      if (sSet.bRelative) {
        c = g0;
        v = RelFromConstant(sRel.iTyp, g0, sRel.dRefVal);
      } else {
        c = RelConstant(sRel.iTyp, g0, sRel.dRefVal);
      }
    }
    // A value outside the limits is ignored, and its relation with it.
    if (v >= p.lim[0] && v <= p.lim[1]) {
      p.val = v;
      if (sRel.iRef >= 0) {
        p.flag |= kFitParFixed;
        p.reftyp = sRel.iTyp;
        p.refnum = sRel.iRef;
        p.refval = c;
      }
    }
  }
  const double m = ListVal(sSet.vMin, i), M = ListVal(sSet.vMax, i);
  if (!std::isnan(m))
    p.lim[0] = std::min(p.val, m);
  else if (sSet.bNoLimits)
    p.lim[0] = -DBL_MAX;
  if (!std::isnan(M))
    p.lim[1] = std::max(p.val, M);
  else if (sSet.bNoLimits)
    p.lim[1] = DBL_MAX;
  return fitFctBlkParPutByNum(b, g, p, iFlags);
}

// The listing of the parameters selected, in the view's terms, with their
// errors at the current parameters.
void ParList(SFITFCTBLK& b, int iView, const std::vector<int>& vSel, int iFlags) {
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

}  // namespace

int fitCmdPar(std::span<void* const> pVal) {
  const int iFlags = FitCmdTrace(pVal, kFParArgDebug);
  TraceScope sTr(cLabel, iFlags);
  SFITFCTBLK& b = sFit.fctblk;
  const int iView = CmdLong(pVal, kFParArgSwitch);
  SParSet sSet;
  sSet.bFix = CmdSwitch(pVal, kFParArgFix) != 0;
  sSet.bVary = CmdSwitch(pVal, kFParArgVary) != 0;
  sSet.bEon = CmdSwitch(pVal, kFParArgEon) != 0;
  sSet.bEoff = CmdSwitch(pVal, kFParArgEoff) != 0;
  sSet.bRelative = CmdSwitch(pVal, kFParArgRelative) != 0;
  sSet.bNoLimits = CmdSwitch(pVal, kFParArgNoLimits) != 0;
  if (sSet.bFix && sSet.bVary) return (void)FitErr("fix,var", kFitErrExclusive, iFlags), 0;
  if (sSet.bEon && sSet.bEoff) return (void)FitErr("eon,eoff", kFitErrExclusive, iFlags), 0;
  SRel sRel;
  if (ParRelation(pVal, b, iView, sRel, iFlags) != 0) return 0;
  std::vector<int> vSel;
  if (ParSelection(CmdText(pVal, kFParArgParameters), b, iView, sRel, vSel, iFlags) != 0) return 0;
  if (ParValues(pVal, vSel.size(), sSet, iFlags) != 0) return 0;
  for (std::size_t i = 0; i < vSel.size(); ++i)
    if (ParSetOne(b, vSel[i], i, sSet, sRel, iFlags) != 0) return 0;
  if (CmdSwitch(pVal, kFParArgList) != 0) ParList(b, iView, vSel, iFlags);
  return 0;
}

}  // namespace hv
