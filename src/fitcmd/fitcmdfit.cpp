// FIT: the fit of the model to the displayed points inside the fit windows,
// with the curve drawn over the display as it moves; FINIT and FLAST, which
// clear the fit's state and manage the list of functions.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <list>
#include <string>

#include "cmd/cmd.h"
#include "fitcmd/fitcmd.h"
#include "fitcmd/fitcmd_impl.h"
#include "graphics/graphics.h"
#include "util/trace.h"

namespace hv {
namespace {

// The fit's drawing: clipped to the plot field while it lasts; the window's
// attributes and its clipping at its edges come back on every way out, so
// a failed or interrupted fit leaves no exclusive-or drawing mode behind.
class ClipScope {
 public:
  explicit ClipScope(GWDW* pWdw) : pW(pWdw) {
    if (pW == nullptr) return;
    (void)_GGfxAttrGet(pW, &sKeep, G_ATTR_ALL);
    (void)_GClpRct(pW, nullptr, G_CLIP_FIELD);
  }
  ~ClipScope() {
    if (pW == nullptr) return;
    (void)_GGfxAttrSet(pW, &sKeep, G_ATTR_ALL);
    (void)_GClpRct(pW, nullptr, G_CLIP_WINDOW);
  }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  GWDW* pW;
  GFXATTR sKeep;
};

// The curve of each window during the iterations: on a screen the previous
// curve is drawn again in exclusive-or (which erases it) before the new one,
// so the curve moves with the fit; a file gets only the final curve, in the
// normal attributes.
struct SCurves {
  GWDW* pW = nullptr;
  bool bScreen = false;
  std::list<SFITDATANODE>* pRecs = nullptr;
  SFITFCTBLK* pBlk = nullptr;
  int iFlags = 0;
};

void DrawStep(SCurves& c, int iIter, bool bLast) {
  if (c.pW == nullptr) return;
  const SFITGFX sGfx{c.pW, G_LOGICAL};
  const int iQuiet = c.iFlags | kFlgQuiet;
  if (c.bScreen && iIter >= 1)
    for (SFITDATANODE& r : *c.pRecs) (void)fitDataGfxLine(r.sData, sGfx, iQuiet);
  if (!c.bScreen && !bLast) return;
  if (bLast) {
    const GFXATTR sCurve = FitCurveAttr(c.pW, 0);
    (void)_GGfxAttrSet(c.pW, &sCurve, G_ATTR_ALL);
  }
  for (SFITDATANODE& r : *c.pRecs) {
    if (fitDataFctBlkValue(r.sData, *c.pBlk, iQuiet) != 0) continue;
    (void)fitDataGfxLine(r.sData, sGfx, iQuiet);
  }
}

// FIT's side of the iterations: the listing, the time budget and the curve.
struct SIterations {
  SCurves sCurves;
  bool bList = false;
  int iTime = 0;  // seconds of CPU time, 0 without a budget
  SCMDTIME sStart;
  int nSeen = 0;  // the steps the callback saw
};

// The line FIT prints when it ends without converging: why, and what to do.
void SayEnd(const SFITSUMMARY& s) {
  if (s.nIter < 1) return;  // no step asked for
  const std::string cIter = FitIterations(s.nIter);
  std::string c;
  switch (s.iEnd) {
    case kFitEndIterations:
      c = cIter + " made; raise /ITERATIONS or FIT again";
      break;
    case kFitEndTime:
      c = cIter + " made in the time allowed; raise /TIME or FIT again";
      break;
    case kFitEndInterrupted:
      c = "interrupted after " + cIter + "; FIT again to go on";
      break;
    case kFitEndNoProgress:
      c = "no step lowers chi-square after " + cIter + "; try other start values or limits";
      break;
    default:
      return;
  }
  _prtcl("<W> fitdo: not converged, " + c, kPrtTerm | kPrtFile);
}

// The listing's header, printed before the first step.
void ListHead() {
  _prtcl("<I> Iter #    Chisq/ndf log(LikeliHood)       Lambda", kPrtTerm | kPrtFile);
}

int OnStep(void* pCtx, const SFITITER& s) {
  SIterations& c = *static_cast<SIterations*>(pCtx);
  const SFITSTAT& st = s.sStat;
  c.nSeen = s.iIter + 1;
  if (c.bList) {
    _prtcl(Format("    %6d %12G %15G %12G", s.iIter, st.ndf != 0 ? st.chisq / st.ndf : st.chisq,
                  st.loglike, st.lambda),
           kPrtTerm | kPrtFile | kPrtNoStamp);
    if (s.iLost != 0)
      _prtcl(Format("<I> fitdo: step %d left parameter %d without effect, repeated a tenth as long",
                    s.iIter - 1, s.iLost),
             kPrtTerm | kPrtFile);
  }
  // The budget is measured against the CPU time since the fit started: the
  // sum of each iteration's time in whole milliseconds would never reach it
  // when the iterations are shorter than a millisecond.
  bool bTimeUp = false;
  if (!s.bLast && c.iTime > 0) {
    SCMDTIME sSince = c.sStart;
    if (itaskt(1000, &sSince) >= static_cast<long long>(c.iTime) * 1000) {
      _prtcl(Format("<W> fitdo: timeout (%d sec) expired", c.iTime), kPrtTerm | kPrtFile);
      bTimeUp = true;
    }
  }
  DrawStep(c.sCurves, s.iIter, s.bLast || bTimeUp);
  return bTimeUp ? kFitStepTimeUp : kFitStepGoOn;
}

}  // namespace

int fitCmdFit(std::span<void* const> pVal) {
  static constexpr char cLabel[] = "fitcmdfit";
  const int iFlags = FitCmdTrace(pVal, kFitArgDebug);
  TraceScope sTr(cLabel, iFlags);
  SFITFCTBLK& b = sFit.fctblk;
  if (b.nf < 1) return (void)FitErr(cLabel, kFitErrNoFct, iFlags), 0;
  if (sFit.data.nn < 1) return (void)FitErr(cLabel, kFitErrNoData, iFlags), 0;
  if (sFit.wdw == nullptr) return (void)FitErr(cLabel, kFitErrNoWdws, iFlags), 0;
  SFITWDW sDisp;
  if (fitWdwByName("#", sDisp, iFlags) != 0) return 0;
  if (CmdSwitch(pVal, kFitArgPoisson) != 0)
    return (void)FitErr("poisson", kFitErrParNotImpl, iFlags), 0;
  const bool bLike = (sFit.status & kFitLike) != 0 && CmdSwitch(pVal, kFitArgLeastSquares) == 0;
  const bool bNoDisp = CmdSwitch(pVal, kFitArgNoDisplay) != 0;

  std::list<SFITWDWNODE> lWdw;
  const std::string_view cNames = TrimBlanks(CmdText(pVal, kFitArgWindows));
  if (!cNames.empty()) {
    if (fitWdwListByNames(cNames, lWdw, iFlags) != 0) return 0;
  } else if (!sFit.wdwlist.empty()) {
    (void)fitWdwListDup(sFit.wdwlist, lWdw, iFlags);
  } else {
    lWdw.emplace_back().cName.push_back('#');  // assigning "#" trips a false -Wrestrict of GCC 12
    lWdw.back().sWdw = sDisp;
  }
  for (SFITWDWNODE& w : lWdw)
    if (fitWdwAnd(w.sWdw, sDisp, w.sWdw, iFlags) != 0) return 0;

  // The curves are drawn over each window's x range of the displayed data,
  // sampled finely enough to be smooth (a window of one point keeps it).
  std::list<SFITDATANODE> lRecs;
  if (!bNoDisp) {
    if (fitDataWdwList(sFit.data, lWdw, lRecs, iFlags) != 0) return 0;
    GWDW* pShown = FitShownWdw();
    for (SFITDATANODE& r : lRecs) {
      r.sData.cal = sFit.cal;
      if (fitDataScale(r.sData, 0, iFlags) != 0) return 0;
      const double* x = FitUse(r.sData.pdD[0][0], r.sData.nn);
      const auto [pLo, pHi] = std::minmax_element(x, x + r.sData.nn);
      SFITDATA sFine;
      if (pShown != nullptr && *pLo < *pHi &&
          FitCurveRecord(pShown, *pLo, *pHi, FitCurvePoints(pShown, b, *pLo, *pHi), sFine,
                         iFlags | kFlgQuiet) == 0)
        r.sData = std::move(sFine);
    }
  }

  // Zero suppression: the smallest positive normal double as the lower y
  // limit leaves out zero and negative y; the windows now test y as well.
  SFITWDW sZero;
  sZero.nDim = 2;
  if (CmdSwitch(pVal, kFitArgZeroes) == 0) sZero.lim[1][0] = DBL_MIN;
  for (SFITWDWNODE& w : lWdw) {
    w.sWdw.nDim = 2;
    if (fitWdwAnd(w.sWdw, sZero, w.sWdw, iFlags) != 0) return 0;
  }
  SFITDATA sNew;
  if (fitDataWdwListMerge(sFit.data, lWdw, sNew, iFlags) != 0) return 0;
  if (sNew.nn < 1) return (void)FitErr(cLabel, kFitErrNoDataInWdw, iFlags), 0;
  // Without a mode of FERRORS the data's own becomes the fit's.
  if (sFit.errmode == kFitModeUndef) {
    sFit.errmode = sNew.errmode[1];
    sFit.errpct = sNew.errpct[1];
  }
  if (FitDataPrepare(sNew, iFlags) != 0) return 0;
  // A point that an axis cannot take (an empty bin on a logarithmic axis)
  // is missing in the fit scale: the fit leaves it out.
  {
    SFITDATA sPresent;
    if (fitDataPresent(sNew, sPresent, iFlags) != 0) return 0;
    if (sPresent.nn < 1) return (void)FitErr(cLabel, kFitErrNoDataInWdw, iFlags), 0;
    if (sPresent.nn < sNew.nn) sNew = std::move(sPresent);
  }
  // A point whose error is 0 among points with errors would need an
  // infinite weight in least squares: the fit leaves it out and says so.
  // A likelihood fit does not weigh the points by their errors.
  if (!bLike) {
    int nLeft = 0;
    if (fitDataWeighted(sNew, sNew, nLeft, iFlags) != 0) return 0;
    if (nLeft > 0)
      _prtcl(Format("<W> fit: %d point%s with error 0 left out", nLeft, nLeft == 1 ? "" : "s"),
             kPrtTerm | kPrtFile);
  }

  if (bLike)
    b.stat.status |= kFitStatLike;
  else
    b.stat.status &= ~kFitStatLike;
  if (fitDataFctBlkStatNDF(sNew, b, b.stat, iFlags) != 0) return 0;
  if (b.stat.ndf < 1) return (void)FitErr(cLabel, kFitErrNdf, iFlags), 0;

  SIterations sIter;
  SCurves& sCurves = sIter.sCurves;
  sCurves.pRecs = &lRecs;
  sCurves.pBlk = &b;
  sCurves.iFlags = iFlags;
  GWDW* pW = bNoDisp ? nullptr : FitShownWdw();
  ClipScope sClip(pW);
  if (pW != nullptr) {
    sCurves.pW = pW;
    sCurves.bScreen = _GWdwIsScreen(pW) == 1;
    GFXATTR sXor = sFit.attr;
    sXor.fct = 6;
    sXor.lwidth = 0;
    if (sXor.cmode == 1) sXor.cmode = 2;
    (void)_GGfxAttrSet(pW, &sXor, G_ATTR_ALL);
  }
  sIter.bList = CmdSwitch(pVal, kFitArgList) != 0;
  sIter.iTime = CmdLong(pVal, kFitArgTime);
  SFITDOPAR sPar;
  sPar.iIter = CmdLong(pVal, kFitArgIterations);
  if (sPar.iIter > 0 && !bLike) FitLinearStart(sNew, b, iFlags);
  sPar.pIter = OnStep;
  sPar.pCtx = &sIter;
  if (sIter.bList) ListHead();
  (void)itaskt(1000, &sIter.sStart);
  // The summary is kept whatever the end; it describes the fit's data and
  // the model only when the fit stored them.
  SFITKEPT& k = sFit.kept;
  k = SFITKEPT{};
  k.bRan = true;
  try {
    if (fitDo(sNew, b, sPar, &k.sum, iFlags) != 0) return 0;
  } catch (const Interrupted&) {
    // The command is abandoned; the parameters are those of the last step.
    k.sum.iEnd = kFitEndInterrupted;
    k.sum.nIter = sIter.nSeen;
    SayEnd(k.sum);
    throw;
  }
  SayEnd(k.sum);
  sFit.fitdata = std::move(sNew);
  if ((b.stat.status & kFitStatLike) != 0)
    sFit.status |= kFitLike;
  else
    sFit.status &= ~kFitLike;
  k.key = FitModelKey(b);
  k.bData = true;
  return 0;
}

int fitCmdInit(std::span<void* const> pVal) {
  const int iFlags = FitCmdTrace(pVal, kFInitArgDebug);
  TraceScope sTr("fitcmdinit", iFlags);
  if (!FitConfirm(CmdSwitch(pVal, kFInitArgNoConfirm) != 0)) return 0;
  (void)fitFctBlkFree(sFit.fctblk, iFlags | kFitFreeLibs);
  (void)fitWdwListFree(sFit.wdwlist, iFlags);
  sFit.errmode = kFitModeUndef;
  (void)fitCalInit(sFit.cal, iFlags);
  sFit.status &= ~(kFitLorentz | kFitLike);
  sFit.kept = SFITKEPT{};
  if (CmdSwitch(pVal, kFInitArgRelease) != 0) {
    (void)fitDataFree(sFit.data, iFlags);
    (void)fitDataFree(sFit.fitdata, iFlags);
  }
  return 0;
}

int fitCmdLast(std::span<void* const> pVal) {
  static constexpr char cLabel[] = "fitcmdlast";
  const int iFlags = FitCmdTrace(pVal, kFLastArgDebug);
  TraceScope sTr(cLabel, iFlags);
  SFITFCTBLK& b = sFit.fctblk;
  const bool bNoConfirm = CmdSwitch(pVal, kFLastArgNoConfirm) != 0;
  if (CmdSwitch(pVal, kFLastArgClear) != 0) {
    if (b.nf < 1) return (void)FitErr(cLabel, kFitErrNoFct, iFlags), 0;
    if (FitConfirm(bNoConfirm)) (void)fitFctBlkFree(b, iFlags | kFitFreeLibs);
  }
  if (const int k = CmdLong(pVal, kFLastArgDelete); k > 0) {
    if (b.nf < 1) return (void)FitErr(cLabel, kFitErrNoFct, iFlags), 0;
    if (FitConfirm(bNoConfirm) && fitFctBlkFctDelByNum(b, k, iFlags) != 0) return 0;
  }
  if (CmdSwitch(pVal, kFLastArgKeep) != 0) b.status |= kFitBlkKeep;
  if (CmdSwitch(pVal, kFLastArgList) != 0) {
    if (b.nf < 1) return (void)FitErr(cLabel, kFitErrNoFct, iFlags), 0;
    int w = 0;
    for (const SFITFCT& f : b.psFF) w = std::max(w, static_cast<int>(f.name.size()));
    _prtcl(Format("%6s %*.*s %14s", "Number", w, w, "Type", "Parameters"), kFitPrtHead);
    int g = 1;
    for (int k = 0; k < b.nf; ++k) {
      const SFITFCT& f = b.psFF[k];
      _prtcl(Format("%6d %*.*s %6d..%6d", k + 1, w, w, f.name.c_str(), g, g + f.np - 1),
             kFitPrtRow);
      g += f.np;
    }
  }
  return 0;
}

}  // namespace hv
