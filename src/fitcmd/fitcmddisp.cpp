// FDISPLAY: curves of the model, of chosen functions one by one or of single
// peaks, with their confidence bands, over a window of the plot, each in
// the attributes given for it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "fitcmd/fitcmd.h"
#include "fitcmd/fitcmd_impl.h"
#include "graphics/graphics.h"
#include "num/numconv.h"
#include "util/trace.h"

namespace hv {
namespace {

constexpr char cLabel[] = "fitcmddisp";

// The window's drawing state while the curves are drawn: clipped to the
// plot field, the attributes put back on every way out.
class DrawScope {
 public:
  explicit DrawScope(GWDW* pWdw) : pW(pWdw) {
    (void)_GGfxAttrGet(pW, &sKeep, G_ATTR_ALL);
    (void)_GClpRct(pW, nullptr, G_CLIP_FIELD);
  }
  ~DrawScope() {
    (void)_GGfxAttrSet(pW, &sKeep, G_ATTR_ALL);
    (void)_GClpRct(pW, nullptr, G_CLIP_WINDOW);
  }
  DrawScope(const DrawScope&) = delete;
  DrawScope& operator=(const DrawScope&) = delete;

 private:
  GWDW* pW;
  GFXATTR sKeep;
};

// The most points a curve across the plot field can show: one per pixel
// column, a PostScript field counted at 1200 dots per inch.
int MaxCurvePoints(const GWDW* pW) {
  const double dCols = _GWdwIsScreen(pW) == 1 ? pW->pxfld[2] : pW->cmfld[2] * (1200 / 2.54);
  return static_cast<int>(std::clamp(std::ceil(std::fabs(dCols)), 2.0, double{kFitMaxValues}));
}

std::optional<std::string_view> Item(const std::vector<std::string_view>& v, std::size_t i) {
  if (i < v.size() && !v[i].empty()) return v[i];
  return std::nullopt;
}

}  // namespace

int fitCmdDisp(std::span<void* const> pVal) {
  const int iFlags = FitCmdTrace(pVal, kFDispArgDebug);
  TraceScope sTr(cLabel, iFlags);
  const double dConf = CmdDouble(pVal, kFDispArgConfidence);
  if (dConf >= 1) return (void)FitErr(cLabel, kFitErrConf, iFlags), 0;
  SFITFCTBLK& b = sFit.fctblk;
  if (b.nf < 1) return (void)FitErr(cLabel, kFitErrNoFct, iFlags), 0;
  if (sFit.gfxattr == nullptr) return (void)FitErr(cLabel, kFitErrNoGraphics, iFlags), 0;
  if (sFit.wdw == nullptr) return (void)FitErr(cLabel, kFitErrNoWdws, iFlags), 0;
  GWDW* pW = FitShownWdw();
  if (pW == nullptr) return 0;
  const bool bBand = dConf > 0;
  if (bBand) {
    if (sFit.fitdata.nn < 1) return (void)FitErr(cLabel, kFitErrNoData, iFlags), 0;
    if (FitCovarNow(sFit.fitdata, b, iFlags) != 0) return 0;
  }
  SFITFCTBLK sSel;
  if (const std::string_view cFct = TrimBlanks(CmdText(pVal, kFDispArgFct));
      !cFct.empty() && cFct != "*") {
    std::vector<int> v;
    if (FitIntList(cFct, v, iFlags) != 0) return 0;
    if (fitFctBlkByNum(b, v.data(), static_cast<int>(v.size()), sSel, iFlags) != 0) return 0;
  } else if (fitFctBlkDup(b, sSel, iFlags) != 0) {
    return 0;
  }
  const bool bPeaks = CmdSwitch(pVal, kFDispArgPeaks) != 0;
  // The single peaks are drawn with the sum of the selection, background
  // and all.
  SFITFCTBLK sSum;
  const bool bSum = bPeaks;
  if (bPeaks) {
    SFITFCTBLK sP;
    if (fitFctBlkPeaks(sSel, sP, iFlags) != 0) return 0;
    sSum = std::move(sSel);
    sSel = std::move(sP);
  }
  const bool bEach = bPeaks || CmdSwitch(pVal, kFDispArgSingly) != 0;
  const std::vector<std::string_view> vCol = FitItems(CmdText(pVal, kFDispArgColours));
  const std::vector<std::string_view> vWid = FitItems(CmdText(pVal, kFDispArgWidths));
  const std::vector<std::string_view> vTyp = FitItems(CmdText(pVal, kFDispArgLineTypes));

  // The x range: the display window, a named one, or limits typed.
  const bool bSpanData = (sFit.data.flag & kFitDataSpanData) != 0;
  SFITWDW sW;
  if (fitWdwByName(bSpanData ? "*" : "#", sW, iFlags) != 0) return 0;
  if (const std::string_view cWdw = TrimBlanks(CmdText(pVal, kFDispArgWindow)); !cWdw.empty()) {
    const std::vector<std::string_view> v = FitItems(cWdw);
    if (v.empty()) return (void)FitErr(cWdw, kFitErrBadWdw, iFlags), 0;
    if (v.size() == 1) {
      if (fitWdwByName(v[0], sW, iFlags) != 0) return 0;
    } else {
      for (std::size_t i = 0; i < v.size() && i < 8; ++i) {
        if (v[i] == "*") continue;
        double d = 0;
        if (cn2d(v[i].data(), v[i].size(), &d) != 0)
          return (void)FitErr(v[i], kFitErrNaN, iFlags), 0;
        sW.lim[i / 2][i % 2] = d;
      }
    }
  }
  int n = CmdLong(pVal, kFDispArgNpts);
  if (const int nMax = MaxCurvePoints(pW); n > nMax) {
    _prtcl(Format("<W> fitcmddisp: %d curve points asked for, %d drawn (one per pixel column of "
                  "the plot field)",
                  n, nMax),
           kFitPrtHead);
    n = nMax;
  }
  double dRange[2] = {sW.lim[0][0], sW.lim[0][1]};
  if (bSpanData && sFit.data.nn > 0) {
    const double* x = FitUse(sFit.data.pdD[0][0], sFit.data.nn);
    const auto [pMin, pMax] = std::minmax_element(x, x + sFit.data.nn);
    dRange[0] = *pMin, dRange[1] = *pMax;
  }
  // A range that runs backwards or misses the plot has nothing to draw; a
  // range beyond the window's logical limits is cut to them.
  const auto Range = [](double dA, double dB) { return Format("x range %G..%G", dA, dB); };
  if (!(dRange[0] < dRange[1]))
    return (void)FitErr(Range(dRange[0], dRange[1]), kFitErrBadWdw, iFlags), 0;
  const double dLo = std::min(pW->llim[0], pW->llim[1]);
  const double dHi = std::max(pW->llim[0], pW->llim[1]);
  if (!(dRange[0] < dHi && dRange[1] > dLo))
    return (void)FitErr(
               Range(dRange[0], dRange[1]) + Format(" outside the plot's %G..%G", dLo, dHi),
               kFitErrBadWdw, iFlags),
           0;
  dRange[0] = std::max(dRange[0], dLo);
  dRange[1] = std::min(dRange[1], dHi);
  // Without NPTS the curve is smooth: finer than the channels and the
  // narrowest peak.
  if (n < 1) n = FitCurvePoints(pW, sSel, dRange[0], dRange[1]);
  n = std::max(n, 2);
  SFITDATA sRec;
  if (const int iRc = FitCurveRecord(pW, dRange[0], dRange[1], n, sRec, iFlags); iRc != 0) {
    if (iRc == -kFitErrNaN)
      return (void)FitErr(Range(dRange[0], dRange[1]), kFitErrBadWdw, iFlags), 0;
    return 0;
  }

  DrawScope sScope(pW);
  const SFITGFX sGfx{pW, G_LOGICAL};
  // One by one: each part, then their sum (the whole selection) in the
  // attributes after the parts'.
  const int nParts = bEach ? sSel.nf : 0;
  const int nCurves = bEach && (nParts > 1 || bSum) ? nParts + 1 : bEach ? nParts : 1;
  for (int i = 0; i < nCurves; ++i) {
    FitPoll();
    SFITFCTBLK sOne;
    const int k = i + 1;
    const bool bPart = i < nParts;
    if (bPart && fitFctBlkByNum(sSel, &k, 1, sOne, iFlags) != 0) return 0;
    SFITFCTBLK& c = bPart ? sOne : bSum ? sSum : sSel;
    SFITGFXXFER sT;
    sT.cText[kFitGfxColour] = Item(vCol, i);
    sT.cText[kFitGfxWidth] = Item(vWid, i);
    sT.cText[kFitGfxMode] = Item(vTyp, i);
    if ((iFlags & kFlgTrace) != 0) {
      const auto Len = [](const std::optional<std::string_view>& o) {
        return o ? static_cast<int>(o->size()) : 0;
      };
      const auto Txt = [](const std::optional<std::string_view>& o) { return o ? o->data() : ""; };
      std::fprintf(stderr, "<D> colour=%*.*s lw=%*.*s lm=%*.*s\n", Len(sT.cText[0]),
                   Len(sT.cText[0]), Txt(sT.cText[0]), Len(sT.cText[1]), Len(sT.cText[1]),
                   Txt(sT.cText[1]), Len(sT.cText[2]), Len(sT.cText[2]), Txt(sT.cText[2]));
    }
    // What the lists leave open keeps the curve's own attributes.
    const GFXATTR sOwn = FitCurveAttr(pW, bPart ? i + 1 : 0);
    GFXATTR sA = sOwn;
    if (fitGfxAttrXfer(sT, sA, iFlags) != 0) return 0;
    if (!sT.cText[kFitGfxColour]) {
      std::copy(sOwn.rgb, sOwn.rgb + 3, sA.rgb);
      sA.cmode = sOwn.cmode;
    }
    if (!sT.cText[kFitGfxWidth]) sA.lwidth = sOwn.lwidth;
    if (!sT.cText[kFitGfxMode]) sA.lmode = sOwn.lmode;
    (void)_GGfxAttrSet(pW, &sA, G_ATTR_ALL);
    if (fitDataFctBlkValue(sRec, c, iFlags) != 0) return 0;
    (void)fitDataGfxLine(sRec, sGfx, iFlags);
    if (bBand) {
      if (fitDataFctBlkConf(sRec, c, iFlags, dConf) != 0) return 0;
      (void)fitDataGfxLine(sRec, sGfx, iFlags | kFitGfxBand);
    }
  }
  return 0;
}

}  // namespace hv
