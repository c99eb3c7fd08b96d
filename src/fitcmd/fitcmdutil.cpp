// Helpers of the fit command handlers: lists, listings, questions, data
// preparation, error analysis and storing result tables.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>

#include "cmd/cmd.h"
#include "cmd/iparcmd.h"
#include "expr/btree.h"
#include "expr/ipar.h"
#include "fitcmd/fitcmd_impl.h"
#include "graphics/graphics.h"
#include "num/numconv.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {

int FitCmdTrace(std::span<void* const> pVal, std::size_t iDebug) {
  return CmdSwitch(pVal, iDebug) != 0 ? kFlgTrace : 0;
}

std::string FitIterations(int n) { return Format("%d iteration%s", n, n == 1 ? "" : "s"); }

bool FitConfirm(bool bNoConfirm) {
  if (bNoConfirm || _systso() != 1) return true;
  return _pyes("Confirm") == 1;
}

int FitIntList(std::string_view cText, std::vector<int>& vOut, int iFlags) {
  const std::string c(cText);
  const int n = c2vl(c.c_str(), nullptr, 1, kFitMaxPar + 1);
  if (n < 0) return FitErr(cText, kFitErrNaN, iFlags);
  std::vector<int32_t> v(static_cast<std::size_t>(n), 0);
  if (n > 0 && c2vl(c.c_str(), v.data(), 1, n) != n) return FitErr(cText, kFitErrNaN, iFlags);
  vOut.assign(v.begin(), v.end());
  return 0;
}

int FitDblList(std::string_view cText, std::vector<double>& vOut, int iFlags) {
  const std::string c(cText);
  const int n = c2vd(c.c_str(), nullptr, 1, kFitMaxValues + 1);
  if (n < 0) return FitErr(cText, kFitErrNaN, iFlags);
  // A short range ("1 TO 1E9") can ask for any number of values.
  if (n > kFitMaxValues)
    return FitErr(Format("%s (at most %d values)", c.c_str(), kFitMaxValues), kFitErrDataCount,
                  iFlags);
  std::vector<double> v(static_cast<std::size_t>(n), std::numeric_limits<double>::quiet_NaN());
  if (n > 0 && c2vd(c.c_str(), v.data(), 1, n) != n) return FitErr(cText, kFitErrNaN, iFlags);
  vOut.swap(v);
  return 0;
}

std::vector<std::string_view> FitItems(std::string_view cText) {
  std::vector<std::string_view> v;
  if (TrimBlanks(cText).empty()) return v;
  for (std::string_view cRest = cText;;) {
    const std::size_t iComma = cRest.find(',');
    v.push_back(TrimBlanks(cRest.substr(0, iComma)));
    if (iComma == std::string_view::npos) break;
    cRest.remove_prefix(iComma + 1);
  }
  return v;
}

void FitLines::Put(std::string_view cLine, bool bPlot) {
  FitPoll();  // a listing of many points
  if (bFirst) {
    bFirst = false;
    _prtcl(cLine, kFitPrtHead);
  } else {
    cTerm.append(cLine).push_back('\n');
    cFile.append("* ").append(cLine).push_back('\n');
    if (cTerm.size() > 65536) Flush();
  }
  if (bKeepLines && bPlot) (void)fitTxtXFerPut(sLines, std::string(cLine) + "\n", 0);
}

void FitLines::Row(const char* cFmt, ...) {
  char c[512];
  std::va_list a;
  va_start(a, cFmt);
  const int n = std::vsnprintf(c, sizeof c, cFmt, a);
  va_end(a);
  Put(std::string_view(c, static_cast<std::size_t>(std::clamp(n, 0, int{sizeof c} - 1))));
}

void FitLines::Flush() {
  if (cTerm.empty()) return;
  // Both texts end in a newline, which _prtcl adds once more.
  cTerm.pop_back();
  cFile.pop_back();
  _prtcl(cTerm, kPrtTerm);
  _prtcl(cFile, kPrtFile | kPrtNoStamp | kPrtNoPrefix);
  cTerm.clear();
  cFile.clear();
}

int FitLines::ToPlot(int iFlags) {
  Flush();
  return fitGfxTxtXfer(sLines, iFlags);
}

int FitDataErrors(SFITDATA& sData, int iFlags) {
  if (sFit.errmode != kFitModeUndef) {
    sData.errmode[1] = sFit.errmode;
    sData.errpct[1] = sFit.errpct;
  }
  for (int d = 0; d < 2; ++d)
    if (int iRc = fitDataErr(sData, d, iFlags); iRc != 0) return iRc;
  return 0;
}

int FitDataPrepare(SFITDATA& sData, int iFlags) {
  if (int iRc = FitDataErrors(sData, iFlags); iRc != 0) return iRc;
  sData.cal = sFit.cal;
  for (int d = 0; d < 2; ++d)
    if (int iRc = fitDataScale(sData, d, iFlags | kFitWithErrors); iRc != 0) return iRc;
  return 0;
}

int FitCovar(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags) {
  const int iLike = (sFit.status & kFitLike) != 0 ? kFitCurvLike : 0;
  return fitDataFctBlkCovar(sData, sBlk, iFlags | iLike);
}

int FitAsymErrors(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags) {
  if (int iRc = FitCovar(sData, sBlk, iFlags); iRc != 0) return iRc;
  // The target: the statistic at the parameters as they are (FitCovar left
  // the model there) plus 1. Data without errors have a sum of squares S,
  // whose errors are those of S / s^2 with s^2 = S / ndf: the target is
  // S + s^2.
  SFITSTAT sTarget = sBlk.stat;
  if (int iRc = fitDataStatChi(sData, sTarget, iFlags); iRc != 0) return iRc;
  const bool bNoErr = (sTarget.status & kFitStatNoErr) != 0 && (sTarget.status & kFitStatLike) == 0;
  sTarget.chisq += bNoErr && sTarget.ndf > 0 ? sTarget.chisq / sTarget.ndf : 1;
  return fitDataFctBlkConfLim(sData, sBlk, sTarget, iFlags);
}

SFITMODELKEY FitModelKey(const SFITFCTBLK& sBlk) {
  SFITMODELKEY k;
  k.vFct.reserve(sBlk.psFF.size());
  for (const SFITFCT& f : sBlk.psFF)
    k.vFct.push_back({f.type, f.np, f.order, f.status, f.call, f.hdyn, f.name, f.text, f.user,
                      f.val, f.refval, f.lim, f.flag});
  k.refnum = sBlk.refnum;
  k.reftyp = sBlk.reftyp;
  const SFITSTAT& st = sBlk.stat;
  k.status = st.status;
  k.ndf = st.ndf;
  k.eiter = st.eiter;
  k.chisq = st.chisq;
  k.loglike = st.loglike;
  k.lambda = st.lambda;
  k.eps3 = st.eps3;
  k.bLike = (sFit.status & kFitLike) != 0;
  return k;
}

SFITKEPT* FitKeptFor(const SFITFCTBLK& sBlk) {
  SFITKEPT& k = sFit.kept;
  if (!k.bData || !k.sum.bCovar || k.sum.np != sBlk.np || sFit.fitdata.nn < 1) return nullptr;
  return FitModelKey(sBlk) == k.key ? &k : nullptr;
}

int FitCovarNow(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags) {
  const SFITKEPT* k = FitKeptFor(sBlk);
  if (k == nullptr || sBlk.covar.size() != k->sum.vCovar.size())
    return FitCovar(sData, sBlk, iFlags);
  sBlk.covar = k->sum.vCovar;
  return 0;
}

int FitAsymErrorsNow(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags) {
  SFITKEPT* k = FitKeptFor(sBlk);
  std::size_t nErr = 0;
  for (const SFITFCT& f : sBlk.psFF) nErr += f.err.size();
  if (k != nullptr && k->bAsym && k->vAsym.size() == nErr &&
      sBlk.covar.size() == k->sum.vCovar.size()) {
    sBlk.covar = k->sum.vCovar;
    auto it = k->vAsym.begin();
    for (SFITFCT& f : sBlk.psFF)
      for (std::array<double, 2>& e : f.err) e = *it++;
    return 0;
  }
  if (int iRc = FitAsymErrors(sData, sBlk, iFlags); iRc != 0) return iRc;
  if (k != nullptr) {
    k->vAsym.clear();
    for (const SFITFCT& f : sBlk.psFF) k->vAsym.insert(k->vAsym.end(), f.err.begin(), f.err.end());
    k->bAsym = true;
  }
  return 0;
}

int FitXRecord(const SFITDATA& sLike, std::span<const double> dX, const SFITCAL& sCal,
               SFITDATA& sOut, int iFlags) {
  SFITDATA s;
  const int n = static_cast<int>(dX.size());
  if (int iRc = fitDataAlloc(n, s, iFlags); iRc != 0) return iRc;
  std::copy(dX.begin(), dX.end(), FitSize(s.pdD[0][0], n));
  (void)FitUse(s.pdD[1][0], n);
  s.flag = sLike.flag;
  s.scale[0] = sLike.scale[0];
  s.scale[1] = sLike.scale[1];
  s.binsize = sLike.binsize;
  s.cal = sCal;
  if (int iRc = fitDataScale(s, 0, iFlags); iRc != 0) return iRc;
  sOut = std::move(s);
  return 0;
}

int FitFctStart(SFITFCT& sFct, const char* cLabel, int iFlags) {
  SFITDATA& d = sFit.data;
  const int n = d.nn;
  const double* x = n > 0 ? FitUse(d.pdD[0][0], n) : nullptr;
  std::vector<double> y;
  if (n > 0) {
    const double* p = FitUse(d.pdD[1][0], n);
    y.assign(p, p + n);
  }
  const int iRc = sFct.call(&sFct, sFct.val.data(), sFct.lim.data()->data(), x, y.data(), sFct.np,
                            n, kFitCallInit);
  if (iRc >= 0) return 0;
  static const int iMap[] = {kFitErrSystem, kFitErrUnphysical, kFitErrFctCalc, kFitErrDerivCalc,
                             kFitErrOperands};
  return FitErr(cLabel, iRc >= -5 ? iMap[-iRc - 1] : kFitErrFctRc, iFlags);
}

int FitFctAdd(SFITFCT& sFct, int iFlags) {
  const int iTake = (sFct.nodup & kFitFctOwnsLib) != 0 ? kFitTakeLib : 0;
  return fitFctBlkFctPut(sFit.fctblk, sFct, iFlags | iTake);
}

int FitCurvePoints(GWDW* pW, const SFITFCTBLK& sBlk, double dLo, double dHi) {
  double n = pW != nullptr ? std::max(_GBrkPnt(pW, 0), 2) : 2;
  if (!(dLo < dHi)) return static_cast<int>(n);
  // Ten points for every channel shown inside the range.
  const SFITDATA& d = sFit.data;
  if (d.nn > 0 && d.pdD[0][0].size() >= static_cast<std::size_t>(d.nn)) {
    const double* x = d.pdD[0][0].data();
    const auto nIn = std::count_if(x, x + d.nn, [&](double v) { return v >= dLo && v <= dHi; });
    n = std::max(n, 10.0 * static_cast<double>(nIn));
  }
  // Ten points across the FWHM of the narrowest peak: widths are in the
  // fit scale, and so is the range taken here.
  SFITDATA sEnds;
  const double dEnds[2] = {dLo, dHi};
  if (FitXRecord(d, dEnds, sFit.cal, sEnds, kFlgQuiet) == 0) {
    const FitArr& xs = FitPd(sEnds, 0, 0);
    const double dSpan = xs.size() == 2 ? std::fabs(xs[1] - xs[0]) : 0;
    for (const SFITFCT& f : sBlk.psFF) {
      const int e = FitPeakWidth(f.type);
      if (e == 0 || !std::isfinite(dSpan)) continue;
      for (std::size_t k = 0; k + static_cast<std::size_t>(e) <= f.val.size(); k += e) {
        const double w = std::fabs(f.val[k + 2]);
        if (w > 0 && std::isfinite(w)) n = std::max(n, std::min(10.0 * dSpan / w, 1e9));
      }
    }
  }
  return static_cast<int>(std::min(n, double{kFitCurveMaxPoints}));
}

int FitCurveRecord(GWDW* pW, double dLo, double dHi, int n, SFITDATA& sOut, int iFlags) {
  n = std::max(n, 2);
  std::vector<double> vX(static_cast<std::size_t>(n));
  const double dRange[2] = {dLo, dHi};
  if (pW == nullptr || _GRamp(pW, dRange, G_LOGICAL | (iFlags & kFlgTrace), vX.data(), 1, n) != 0)
    return -kFitErrNaN;
  return FitXRecord(sFit.data, vX, sFit.cal, sOut, iFlags);
}

namespace {

struct SRgb {
  double r, g, b;
};
// The model's colour, then those of its parts in turn: dark enough to read
// on white, far enough apart to tell from each other.
constexpr SRgb kCurveRgb[] = {{0.85, 0.1, 0.1},  {0.1, 0.3, 0.85}, {0.0, 0.6, 0.25},
                              {0.9, 0.5, 0.0},   {0.6, 0.15, 0.7}, {0.0, 0.55, 0.6},
                              {0.55, 0.35, 0.15}};
constexpr int kCurveRgbCount = static_cast<int>(sizeof kCurveRgb / sizeof kCurveRgb[0]);

}  // namespace

GFXATTR FitCurveAttr(const GWDW* pW, int iPart) {
  GFXATTR a = sFit.attr;
  // A curve is a line, also over data shown as markers alone (line mode +8).
  a.lmode &= ~8;
  const bool bMono = pW == nullptr || (pW->flags & G_MONO) != 0;
  if (bMono) {
    if (iPart > 0) a.lmode = 2;
    return a;
  }
  // The data's colour as the device shows it: black unless an rgb is given.
  const int iData = a.cmode & 3;
  const SRgb sData = iData == 1   ? SRgb{0, 0, 0}
                     : iData == 2 ? SRgb{1, 1, 1}
                                  : SRgb{a.rgb[0], a.rgb[1], a.rgb[2]};
  // The palette without the entries too close to the data's colour.
  std::vector<SRgb> v;
  for (const SRgb& c : kCurveRgb) {
    const double d = std::fabs(c.r - sData.r) + std::fabs(c.g - sData.g) + std::fabs(c.b - sData.b);
    if (d > 0.45) v.push_back(c);
  }
  if (v.empty()) v.assign(kCurveRgb, kCurveRgb + kCurveRgbCount);
  const SRgb& c = v[static_cast<std::size_t>(iPart) % v.size()];
  a.rgb[0] = c.r, a.rgb[1] = c.g, a.rgb[2] = c.b;
  a.cmode = 3 | 4;
  return a;
}

int FitDrawCurve(SFITFCTBLK& sBlk, int iFlags) {
  GWDW* pW = FitShownWdw();
  if (pW == nullptr) return 0;
  const double dLo = std::min(pW->llim[0], pW->llim[1]), dHi = std::max(pW->llim[0], pW->llim[1]);
  SFITDATA sRec;
  if (FitCurveRecord(pW, dLo, dHi, FitCurvePoints(pW, sBlk, dLo, dHi), sRec, iFlags) != 0) return 0;
  if (int iRc = fitDataFctBlkValue(sRec, sBlk, iFlags); iRc != 0) return iRc;
  GFXATTR sKeep;
  (void)_GGfxAttrGet(pW, &sKeep, G_ATTR_ALL);
  const GFXATTR sCurve = FitCurveAttr(pW, 0);
  (void)_GGfxAttrSet(pW, &sCurve, G_ATTR_ALL);
  (void)_GClpRct(pW, nullptr, G_CLIP_FIELD);
  (void)fitDataGfxLine(sRec, SFITGFX{pW, G_LOGICAL}, iFlags);
  (void)_GClpRct(pW, nullptr, G_CLIP_WINDOW);
  (void)_GGfxAttrSet(pW, &sKeep, G_ATTR_ALL);
  return 0;
}

int FitStoreIpar(std::string_view cName, int nRows, int nCols, std::span<const double> dVal,
                 const char* cComment, int iFlags) {
  const std::string cRef(TrimBlanks(cName));
  SBTARR sRef;
  const int nRead = btreearr(cRef.c_str(), cRef.size(), &sRef, 0);
  if (nRead <= 0 || static_cast<std::size_t>(nRead) != cRef.size() ||
      (sRef.iFlags & kBtArrWild) != 0)
    return FitErr(cRef, kFitErrIparName, iFlags);
  const std::string cBare =
      cRef.substr(static_cast<std::size_t>(sRef.iPos), static_cast<std::size_t>(sRef.nLen));
  int iStatus = 0;
  SIPAR* p = _iparptr(cBare.c_str(), 0, &iStatus);
  // A prefix match is another parameter: only the exact name is this one.
  if (p != nullptr && !EqualNoCase(p->cName, cBare)) p = nullptr;
  if (p == nullptr) {
    if (iStatus == -kIparErrName || iStatus == -kIparErrPointer)
      return FitErr(cRef, kFitErrIparName, iFlags);
    char cDim[48];
    std::snprintf(cDim, sizeof cDim, "(%d,%d)", nRows, nCols);
    IparMsgs vMsg;
    p = _ipardef((cBare + cDim).c_str(), "double", "", cComment, kIparDynamic, &iStatus, &vMsg);
    IparSay(vMsg);
    if (p == nullptr) return FitErr(cRef, kFitErrIparCreate, iFlags);
    SBTARR sAll;
    if (_iparsel(*p, SBTARR{}, sAll, kFlgQuiet) != 0 || _iparputd(*p, sAll, dVal, 0) < 0)
      return FitErr(cRef, kFitErrIparCreate, iFlags);
    return 0;
  }
  if (p->iType != kIparDouble) return FitErr(cRef, kFitErrIparType, iFlags);
  if ((p->iFlags & kIparReadOnly) != 0) return FitErr(cRef, kFitErrIparReadonly, iFlags);
  const int nDim = p->sShape.nDim;
  if (nDim != 1 && nDim != 2) return FitErr(cRef, kFitErrIparShape, iFlags);
  if (sRef.nDim != 0 && sRef.nDim != nDim)
    return FitErr(cRef, nDim == 1 ? kFitErrIpar1D : kFitErrIpar2D, iFlags);
  // The selection: the subscripts given (a plain number starts there and
  // runs to the upper bound), else everything.
  SBTARR sSel = p->sShape;
  sSel.nCount = 1;
  for (int k = 0; k < nDim; ++k) {
    SBTSUB& s = sSel.sSub[k];
    const int nExt = p->sShape.sSub[k].nCount;
    s.iLow = 0;
    s.iStep = 1;
    s.nCount = nExt;
    if (sRef.nDim != 0) {
      const SBTSUB& r = sRef.sSub[k];
      if ((r.iFlags & kBtSubSym) != 0) return FitErr(cRef, kFitErrIparName, iFlags);
      if ((r.iFlags & kBtSubAll) == 0) {
        const bool bRange = (r.iFlags & kBtSubRange) != 0;
        const int iLo = bRange ? r.iLow : r.iHigh;
        const int iHi = bRange ? r.iHigh : nExt - 1;
        if (iLo < 0) return FitErr(cRef, kFitErrIparLower, iFlags);
        if (iHi >= nExt || iLo >= nExt) return FitErr(cRef, kFitErrIparUpper, iFlags);
        if (iHi < iLo) return FitErr(cRef, kFitErrIparRange, iFlags);
        s.iLow = iLo;
        s.iStep = bRange && r.iStep > 0 ? r.iStep : 1;
        s.nCount = (iHi - iLo) / s.iStep + 1;
      }
    }
    s.iHigh = s.iLow + (s.nCount - 1) * s.iStep;
    sSel.nCount *= s.nCount;
  }
  if (sSel.nCount < 1) return FitErr(cRef, kFitErrIparRange, iFlags);
  if (nDim == 1) {
    const std::size_t n = std::min<std::size_t>(dVal.size(), static_cast<std::size_t>(sSel.nCount));
    sSel.sSub[0].nCount = static_cast<int>(n);
    sSel.sSub[0].iHigh = sSel.sSub[0].iLow + (static_cast<int>(n) - 1) * sSel.sSub[0].iStep;
    sSel.nCount = static_cast<int>(n);
    if (_iparputd(*p, sSel, dVal.first(n), 0) < 0) return FitErr(cRef, kFitErrIparCreate, iFlags);
    return 0;
  }
  // A table: row r, column c of the result into the selection's element
  // (r, c) as far as both reach.
  const int nR = std::min(nRows, sSel.sSub[0].nCount), nC = std::min(nCols, sSel.sSub[1].nCount);
  for (int r = 0; r < nR; ++r) {
    SBTARR sRow = sSel;
    sRow.sSub[0].iLow = sRow.sSub[0].iHigh = sSel.sSub[0].iLow + r * sSel.sSub[0].iStep;
    sRow.sSub[0].nCount = 1;
    sRow.sSub[1].nCount = nC;
    sRow.sSub[1].iHigh = sRow.sSub[1].iLow + (nC - 1) * sRow.sSub[1].iStep;
    sRow.nCount = nC;
    if (_iparputd(*p, sRow, dVal.subspan(static_cast<std::size_t>(r) * nCols, nC), 0) < 0)
      return FitErr(cRef, kFitErrIparCreate, iFlags);
  }
  return 0;
}

}  // namespace hv
