// The plot program's implementations of the fit's callback slots, kept
// apart from the display because the fit calls them long after a display:
// they answer from what the session record holds now.
#include "plot/hvfitcb.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/gtext.h"
#include "num/numconv.h"
#include "plot/hvattr.h"
#include "plot/hverrmsg.h"
#include "plot/hvh1.h"
#include "plot/hvh2.h"
#include "plot/hvpar.h"
#include "plot/hvsave.h"
#include "plot/hvsess.h"
#include "util/files.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

// A text of plain characters, without markup: 0, or "run time system
// error" when it cannot be allocated.
[[nodiscard]] int PlainText(std::string_view c, Gstr& g) {
  if (_Gstral(static_cast<long>(c.size()) + 1, &g) != 0) return HvErr(kHvErrSystem);
  std::memcpy(g.text.get(), c.data(), c.size());
  g.text[c.size()] = '\0';
  std::fill(g.mod.get(), g.mod.get() + c.size() + 1, uint8_t{0});
  return 0;
}

// A 1D table as a block of x and y with their errors.
[[nodiscard]] int Table1D(const SFITDATAXFER& sData, SHVH1& sH1) {
  const long n = sData.n[1];
  if (n < 1 || sData.n[0] != n) return HvErr(kHvErrNoFitData);
  for (int d = 0; d < 2; ++d)
    for (int k = 0; k < 3; ++k)
      if (sData.pd[d][k].size() < static_cast<std::size_t>(n)) return HvErr(kHvErrNoFitData);
  SHVH1BLK& b = sH1.sBlk.emplace_back();
  b.nRows = b.nDisp = n;
  const std::pair<int, const std::vector<double>*> sArr[] = {
      {kH1AX, &sData.pd[0][0]}, {kH1AXUp, &sData.pd[0][1]}, {kH1AXLow, &sData.pd[0][2]},
      {kH1AY, &sData.pd[1][0]}, {kH1AYUp, &sData.pd[1][1]}, {kH1AYLow, &sData.pd[1][2]}};
  for (const auto& [iArr, pSrc] : sArr) {
    b.dW[iArr].assign(pSrc->begin(), pSrc->begin() + n);
    b.pW[iArr] = b.pD[iArr] = b.dW[iArr].data();
  }
  sH1.nRows = n;
  sH1.bBuilt = true;
  return 0;
}

// A 2D table (the grids of the two scanned parameters and the values over
// them, the second parameter varying fastest) as a 2D block.
[[nodiscard]] int Table2D(const SFITDATAXFER& sData, SHVH2& sH2) {
  std::vector<double> d[3];
  for (int k = 0; k < 3; ++k) {
    const long n = sData.n[k];
    if (n < 1 || sData.pd[k][0].size() < static_cast<std::size_t>(n)) return HvErr(kHvErrNoFitData);
    d[k].assign(sData.pd[k][0].begin(), sData.pd[k][0].begin() + n);
  }
  return HVH2Grid(&sH2, std::move(d[0]), std::move(d[1]), std::move(d[2]), kH2Quiet);
}

}  // namespace

int hvFitWdw(const char* cName, int iLength, SFITWDW* pOut, int iFlags) {
  TraceScope sTr("hvfitcback(hvFitWdw)", iFlags);
  if (cName == nullptr || pOut == nullptr) return HvErr(kHvErrPointer);
  std::string_view c(cName, static_cast<std::size_t>(std::max(iLength, 0)));
  c.remove_prefix(std::min(c.find_first_not_of(' '), c.size()));
  (void)fitWdwInit(*pOut, 0);
  if (const GWDW* pW = sHV.pWdw.Get(); pW != nullptr) {
    pOut->nDim = pW->ndim - 1;
    if (pW->ndim >= 1) pOut->lim[0][0] = pW->llim[0], pOut->lim[0][1] = pW->llim[1];
    if (pW->ndim >= 2) pOut->lim[1][0] = pW->llim[2], pOut->lim[1][1] = pW->llim[3];
  }
  if (!c.empty() && (c[0] == '#' || c[0] == '*')) return 0;
  return HvErr(kHvErrWindowCond);
}

int hvFitStore(SFITANLXFER* pDest, SFITDATAXFER* pData, int iFlags) {
  static constexpr char cLabel[] = "hvfitcback(hvFitStore)";
  TraceScope sTr(cLabel, iFlags);
  if (pDest == nullptr || pData == nullptr) return HvErr(kHvErrPointer);
  if (pData->dim != 1 && pData->dim != 2) return HvErr(kHvErrMultiDim);
  const bool bLike = (iFlags & 1) != 0;
  const bool bSession = pDest->anl.empty() && pDest->evt.empty();
  SHVH1 sH1;
  SHVH2 sH2;
  if (int iRc = pData->dim == 1 ? Table1D(*pData, sH1) : Table2D(*pData, sH2); iRc != 0) return iRc;
  if (bSession) {
    // The 1D likelihood scan and the 2D one replace each other; a 2D table
    // other than a scan has no place in the session.
    if (pData->dim == 2) {
      if (!bLike) return 0;
      sHV.sFitH1Like = SHVH1{};
      sHV.sFitH2 = std::move(sH2);
    } else if (bLike) {
      sHV.sFitH1Like = std::move(sH1);
      sHV.sFitH2 = SHVH2{};
    } else {
      sHV.sFitH1 = std::move(sH1);
    }
    return 0;
  }
  // Written as gsave writes: compressed by the name, an existing file
  // backed up first.
  std::string cText = pData->dim == 1 ? HVH1BlkText(&sH1.sBlk.front(), kH1StrShown)
                                      : HVH2BlkText(&sH2.sBlk.front(), kH2StrShown);
  std::replace(cText.begin(), cText.end(), '\n', '\0');
  const std::string& cAnl = pDest->anl;
  const std::string& cEvt = pDest->evt;
  const std::string cName = cEvt.empty() ? cAnl : cAnl + "." + cEvt;
  const std::optional<std::string> cPath = uexpfn(cName.c_str());
  if (!cPath) {
    HVerrmsg(cLabel, HvErr(kHvErrSystem));
    return HvErr(kHvErrSystem);
  }
  return HVSaveText(*cPath, cText, cLabel, iFlags & kFlgTrace);
}

int hvFitError(SFITANLXFER* /*pSource*/, SFITDATA* /*pData*/, int iFlags) {
  TraceScope sTr("hvfitcback(hvFitError)", iFlags);
  return HvErr(kHvErrExtFit);
}

int hvFitGfxAttr(SFITGFXXFER* pTexts, GFXATTR* pOut, int iFlags) {
  TraceScope sTr("hvfitcback(hvFitGfxAttr)", iFlags);
  if (pTexts == nullptr || pOut == nullptr) return HvErr(kHvErrPointer);
  SHVATTR sA;
  HVAttrInit(&sA);
  // The line mode text reads digits as line modes, the others as markers.
  const auto Parse = [&sA](const std::optional<std::string_view>& o, bool bDefault, int iMode) {
    if (!o) return true;
    const std::string_view c = TrimBlanks(*o);
    if (c.empty()) return true;
    static constexpr std::string_view cDef = "default";
    if (bDefault && c.size() <= cDef.size() &&
        std::equal(c.begin(), c.end(), cDef.begin(),
                   [](char a, char d) { return std::tolower(static_cast<unsigned char>(a)) == d; }))
      return true;
    return HVStr2Attr(c.data(), static_cast<long>(c.size()), &sA, iMode) >= 0;
  };
  if (!Parse(pTexts->cText[kFitGfxColour], true, 0) ||
      !Parse(pTexts->cText[kFitGfxMode], false, kHvAttrElement) ||
      !Parse(pTexts->cText[kFitGfxMore], false, 0))
    return HvErr(kHvErrPointer);
  // The widths are numbers; a text that does not convert leaves the width.
  const auto Number = [](const std::optional<std::string_view>& o, double& d) {
    if (!o) return;
    const std::string c(TrimBlanks(*o));
    double v = 0;
    if (!c.empty() && cn2d(c.c_str(), c.size(), &v) == 0) d = v;
  };
  Number(pTexts->cText[kFitGfxWidth], sA.dLWidth);
  Number(pTexts->cText[kFitGfxHatch], sA.dHDist);
  const int iRc = HVAttr2GfxAttr(&sA, pOut, iFlags & kFlgTrace);
  return iRc < 0 ? iRc : 0;
}

int hvFitGfxTxt(SFITTXTXFER* pLines, int iFlags) {
  TraceScope sTr("hvfitcback(hvFitGfxTxt)", iFlags);
  if (pLines == nullptr) return HvErr(kHvErrPointer);
  GWDW* pW = _GFndWdw(sHV.cWdwName.c_str());
  if (pW == nullptr) return 0;
  double dAxFac = 1;
  int iCMode = 1;
  if (sHV.pPar) {
    if (sHV.pPar->dV[kPdAxfac] != -DBL_MAX) dAxFac = sHV.pPar->dV[kPdAxfac];
    iCMode = sHV.pPar->iV[kPiCMode];
  }
  GTEXT t;
  _GTextInit(&t);
  t.dir[0] = 1, t.dir[1] = 0;
  t.spacing = 1;
  t.width = 1;
  t.mode = 1;
  (void)_GGfxAttrInit(&t.attr, 0);
  double h = 0.3 * dAxFac * sHV.dScale;
  std::vector<Gstr> vText;
  for (const std::string& c : pLines->lLines) {
    std::string_view v = c;
    if (!v.empty() && v.back() == '\n') v.remove_suffix(1);
    if (int iRc = PlainText(v, vText.emplace_back()); iRc != 0) return iRc;
  }
  // The room left in the frame: from the text's start to the right and
  // down to the frame's edges less their margin (the frame width alone
  // before a display set the room).
  const double* b = sHV.dFitTxtBox;
  const bool bBox = b[2] > b[0];
  const double dRoomW = bBox ? b[2] - sHV.dFitTxtX : sHV.dFrameW;
  const double dRoomH = bBox ? sHV.dFitTxtY - b[1] : DBL_MAX;
  if (bBox && (!(dRoomW > 0) || !(dRoomH > 0))) {
    std::fputs("<W> hvfitcback : no room left in the frame for the fit's text\n", stderr);
    return 0;
  }
  // Lines wider than the room shrink the text until the widest fits, and
  // so do more lines than its height takes: each line takes 1.5 heights
  // and the last reaches below its base line. A line that cannot be
  // measured does not count.
  for (int iTry = 0; iTry < 8 && dRoomW > 0; ++iTry) {
    double w = 0, dDown = 0;
    t.height = h;
    for (const Gstr& g : vText) {
      if (_Gstrdup(&t.text, &g) != 0) return HvErr(kHvErrSystem);
      if (_GText(nullptr, &t, G_TEXT_MEASURE) == 0) {
        w = std::max(w, t.res[1]);
        dDown = std::max(dDown, -t.res[2]);
      }
    }
    const double dTall = 1.5 * h * static_cast<double>(vText.size()) + dDown;
    const double f = std::min(w > dRoomW ? dRoomW / w : 1.0, dTall > dRoomH ? dRoomH / dTall : 1.0);
    if (!(f < 1)) break;
    h *= f;
  }
  t.height = h;
  if (iCMode % 10 == 3) t.attr.lwidth = 0.1 * h;
  // A line the window does not take (its file cannot be written, which
  // its device has reported) ends the text; the fit reports the failure.
  double y = sHV.dFitTxtY - 1.5 * h;
  int iRc = 0;
  for (const Gstr& g : vText) {
    if (_Gstrdup(&t.text, &g) != 0) {
      iRc = HvErr(kHvErrSystem);
      break;
    }
    t.pos[0] = sHV.dFitTxtX;
    t.pos[1] = y;
    if (_GText(pW, &t, iFlags & kFlgTrace) != 0) {
      iRc = HvErr(kHvErrSystem);
      break;
    }
    y -= 1.5 * h;
    sHV.dFitTxtY = y;
  }
  (void)_GFlush(pW, 0);
  return iRc;
}

int hvFitHandOver(const SHVH1SHOWN& sShown, GWDW* pWdw, int iFlags) {
  TraceScope sTr("hvfitcback(hvFitHandOver)", iFlags);
  if (sShown.bDrawn && pWdw != nullptr) {
    sFit.wdwname = pWdw->name;
    sFit.shownwdw = GWdwRef(pWdw);
  }
  if (!sShown.bFit) return 0;
  if (int iRc = fitDataBuild(sShown.sPts, sFit.data, iFlags & kFlgTrace); iRc != 0) return iRc;
  sFit.attr = sShown.sAttr;
  hvFitInstall();  // the plot program's callbacks, again at every hand-over
  return 0;
}

void hvFitInstall() {
  sFit.wdw = hvFitWdw;
  sFit.store = hvFitStore;
  sFit.likestore = hvFitStore;
  sFit.error = hvFitError;
  sFit.gfxattr = hvFitGfxAttr;
  sFit.gfxtxt = hvFitGfxTxt;
}

}  // namespace hv
