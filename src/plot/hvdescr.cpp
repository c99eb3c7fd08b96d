// The description (a legend box of the shown blocks: D: lines that the plot
// file reader decodes for GDESCR: lines, and gdescr) and the position list
// (gpos). Both are placed or picked in the plot window.
#include "plot/hvdescr.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/prtcl.h"
#include "fitcmd/fitdraw.h"
#include "plot/hvattr.h"
#include "plot/hvcmd.h"
#include "plot/hvcut.h"
#include "plot/hvdraw.h"
#include "plot/hverrmsg.h"
#include "plot/hvh1disp.h"
#include "plot/hvh2.h"
#include "plot/hvitems.h"
#include "plot/hvtext.h"
#include "util/numfmt.h"
#include "util/strings.h"
#include "util/trace.h"
#include "util/unset.h"

namespace hv {
namespace {

// The legend reports the graphics library's failures in its words.
[[nodiscard]] int GFail(int iRc) { return HVGfxFail("hvdescr", iRc); }

// One entry of the box: the sample's attributes and kind, and the label.
struct SENTRY {
  SHVATTR sAttr;
  bool bBox = false;    // filled or hatched representation
  bool bLine = true;    // a line (or the box's outline) in the sample
  double dFrac = 1;     // the box's share of the sample (cluster boxes grow)
  double dMarker = -1;  // >= 0: one marker of this size (cm), as the plot has it
  std::string cLabel;
};

std::string Number(double d) { return Format("%G", d); }

// The entries of the 2D blocks: their level list is the current set's, one
// for all of them. A contour line per level, labelled with its value; a
// cluster box per interval between neighbouring levels, in the attributes
// of its lower level and at the size its cells are drawn, labelled with the
// interval. An isometric plot draws nothing and has no entries.
void Entries2D(std::vector<SENTRY>& lOut) {
  if (HVH2Shown().empty() || !sHV.pPar) return;
  SHVH2CUT sCut;
  if (HVH2Cut(sHV.pPar.get(), &sCut, kHvCutQuiet) != 0) return;
  const int iKind = sCut.mode & G_2D_KIND;
  const std::size_t n = sCut.cv.size();
  if (iKind == G_2D_CONTOUR) {
    for (const SHVCUTV& c : sCut.cv) {
      SENTRY e;
      e.sAttr = c.sAttr;
      e.sAttr.iErr = 0;  // a line, not the fill of a band
      e.cLabel = Number(c.dVal);
      lOut.push_back(std::move(e));
    }
  } else if (iKind == G_2D_CLUSTER) {
    const bool bGrow = (sCut.mode & G_2D_CELLS) == 0;
    for (std::size_t k = 1; k < n; ++k) {
      SENTRY e;
      e.sAttr = sCut.cv[k - 1].sAttr;
      e.bBox = true;
      e.bLine = false;
      if (bGrow) {
        e.dFrac = static_cast<double>(k) / static_cast<double>(n - 1);
        if ((sCut.mode & G_2D_SQRT) != 0) e.dFrac = std::sqrt(e.dFrac);
      }
      e.cLabel = Number(sCut.cv[k - 1].dVal) + "-" + Number(sCut.cv[k].dVal);
      lOut.push_back(std::move(e));
    }
  }
}

// The marker-size scale of a block with an S column: markers of the sizes
// the display gives its smallest, middle and largest S value.
void SizeScale(const SHVH1BLK& b, std::vector<SENTRY>& lOut) {
  if (!sHV.pPar || b.pD[kH1AS] == nullptr) return;
  double lo = DBL_MAX, hi = -DBL_MAX;
  for (long i = 0; i < b.nDisp; ++i) {
    const double v = b.pD[kH1AS][i];
    if (v == -DBL_MAX || !std::isfinite(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  if (lo > hi) return;
  const bool bLog = sHV.pPar->iV[kPiSLog] == 1 && lo > 0;
  std::vector<double> dS = {lo};
  if (hi > lo) dS.insert(dS.end(), {bLog ? std::sqrt(lo) * std::sqrt(hi) : lo + (hi - lo) / 2, hi});
  SHVH1BLK t;
  t.nDisp = static_cast<long>(dS.size());
  t.iCol[kH1RS] = 0;
  t.pD[kH1AS] = dS.data();
  if (HVH1BlkDispSize(&t, sHV.pPar.get(), 0) != 0) return;
  for (std::size_t k = 0; k < dS.size(); ++k) {
    SENTRY e;
    e.sAttr = b.sAttr;
    e.bLine = false;
    e.dMarker = t.dMSize[k];
    e.cLabel = Number(dS[k]);
    lOut.push_back(std::move(e));
  }
}

void Entries(std::vector<SENTRY>& lOut) {
  Entries2D(lOut);
  for (const SHVH1& h : sHV.lH1) {
    for (const SHVH1BLK& b : h.sBlk) {
      const int t = b.iYCol >= 0 ? h.sCol[static_cast<std::size_t>(b.iYCol)].iType : 0;
      if (b.nDisp < 1 || (t & kH1B) != 0) continue;
      SENTRY e;
      e.sAttr = b.sAttr;
      GFXATTR g;
      (void)_GGfxAttrInit(&g, 0);
      (void)HVAttr2GfxAttr(&b.sAttr, &g, 0);
      e.bBox = g.hmode != 0;
      if (b.iYCol >= 0) e.cLabel = h.sCol[static_cast<std::size_t>(b.iYCol)].cName;
      lOut.push_back(std::move(e));
      if (b.iCol[kH1RS] >= 0 && b.sAttr.iSymbol > 0) SizeScale(b, lOut);
    }
  }
}

// Lays the box out (and with bDraw draws it) with its top left corner at
// the description's position; dBox gets the box: x0, y0, x1, y1 in cm.
[[nodiscard]] int Layout(GWDW* pW, const SHVW& sD, bool bDraw, double dBox[4], int iTr) {
  GTEXT t0;
  if (int iRc = HVW2GT(sD, pW, &t0, iTr); iRc != 0) return iRc;
  // An unset X or Y counts as 0.
  if (!IsSet(t0.pos[0]) || !IsSet(t0.pos[1])) {
    double d[2] = {IsSet(sD.dX) ? sD.dX : 0, IsSet(sD.dY) ? sD.dY : 0};
    if (_GCoord(pW, d, d, 1, 1) != 0) return HvErr(kHvErrCmCoord);
    if (!IsSet(t0.pos[0]))
      t0.pos[0] = IsSet(sD.dXRel) ? pW->cmfld[0] + sD.dXRel * pW->cmfld[2] : d[0];
    if (!IsSet(t0.pos[1]))
      t0.pos[1] = IsSet(sD.dYRel) ? pW->cmfld[1] + sD.dYRel * pW->cmfld[3] : d[1];
  }
  const double h = t0.height;
  const double dNext = sD.dNext > 0 ? std::max(1.0, sD.dNext) : 1.5;
  const double dStep = dNext * h;
  // HUE "d" or "default" keeps each block's attributes; any other colours
  // all entries.
  std::string_view cHue(sD.cHue);
  while (!cHue.empty() && cHue.front() == ' ') cHue.remove_prefix(1);
  while (!cHue.empty() && cHue.back() == ' ') cHue.remove_suffix(1);
  const bool bOwn = !(cHue.empty() || EqualNoCase(cHue, "d") || EqualNoCase(cHue, "default"));
  std::vector<SENTRY> lE;
  Entries(lE);
  // A sample's height: a marker of the size scale as large as the plot has
  // it (its size is the half size), another marker two text sizes, any
  // other sample 0.8. Entries follow at NEXT, further apart where a marker
  // of the scale would touch its neighbour; labels stand right of the
  // widest sample.
  auto Height = [h](const SENTRY& e) {
    if (e.dMarker >= 0) return 2 * e.dMarker;
    return e.sAttr.iSymbol > 0 && (e.sAttr.iRepr & kHvReprHisto) == 0 ? 2 * h : 0.8 * h;
  };
  // How far a sample reaches above and below its middle, for the box.
  auto Reach = [h](const SENTRY& e) { return e.dMarker >= 0 ? e.dMarker : 0.4 * h; };
  double dWide = 3 * h;
  for (const SENTRY& e : lE) dWide = std::max(dWide, 2 * e.dMarker);
  const double x0 = t0.pos[0], yTop = t0.pos[1];
  const double xMid = x0 + 1.5 * h, xLabel = xMid + dWide / 2 + 0.5 * h;
  double dLeft = std::min(x0, xMid - dWide / 2), dRight = x0 + 3 * h, dBottom = yTop - h;
  double yBase = yTop - std::max(h, lE.empty() ? 0 : 0.4 * h + Reach(lE[0]));
  for (std::size_t k = 0; k < lE.size(); ++k) {
    const SENTRY& e = lE[k];
    if (k > 0) {
      const bool bMarker = lE[k - 1].dMarker >= 0 || e.dMarker >= 0;
      yBase -= bMarker ? std::max(dStep, (Height(lE[k - 1]) + Height(e)) / 2 + 0.25 * h) : dStep;
    }
    const double yMid = yBase + 0.4 * h;
    dBottom = std::min(yBase, yMid - Reach(e));
    GTEXT t;
    if (int iRc = HVW2GT(sD, pW, &t, iTr); iRc != 0) return iRc;
    if (int iRc = HVMarkup(e.cLabel, &t.text, iTr); iRc != 0) return iRc;
    t.dir[0] = 1;
    t.dir[1] = 0;
    t.pos[0] = xLabel;
    t.pos[1] = yBase;
    if (int iRc = _GText(nullptr, &t, G_TEXT_MEASURE | iTr); iRc != 0) return GFail(iRc);
    dRight = std::max(dRight, t.pos[0] + t.res[1]);
    if (!bDraw) continue;
    GFXATTR g;
    (void)_GGfxAttrInit(&g, 0);
    (void)HVAttr2GfxAttr(bOwn ? &sD.sAttr : &e.sAttr, &g, 0);
    if (bOwn) g.hmode = 0;
    g.lwidth = t.attr.lwidth * 2;
    {
      GStateScope sKeep(pW, G_ATTR_ALL | iTr);
      if (int iRc = _GGfxAttrSet(pW, &g, G_ATTR_ALL | iTr); iRc != 0) return GFail(iRc);
      if (e.bBox) {
        if (g.hmode == 0) g.hmode = 1;
        if (int iRc = _GHMode(pW, g.hmode, iTr); iRc != 0) return GFail(iRc);
        const double w = 1.5 * h * e.dFrac, v = 0.4 * h * e.dFrac;
        const double d[8] = {xMid - w, yMid - v, xMid + w, yMid - v,
                             xMid + w, yMid + v, xMid - w, yMid + v};
        if (int iRc = _GArea(pW, d, 4, G_CM | iTr); iRc != 0) return GFail(iRc);
        if (e.bLine)
          if (int iRc = _GLine(pW, d, 4, G_CM | G_CLOSED | iTr); iRc != 0) return GFail(iRc);
      } else if (e.bLine) {
        const double d[4] = {x0, yMid, x0 + 3 * h, yMid};
        if (int iRc = _GLine(pW, d, 2, G_CM | iTr); iRc != 0) return GFail(iRc);
      }
      if (e.sAttr.iSymbol > 0 && (e.sAttr.iRepr & kHvReprHisto) == 0) {
        const double p[2] = {xMid, yMid};
        const double s = e.dMarker >= 0 ? e.dMarker : h;
        if (int iRc = _GSymbol(pW, p, &s, e.sAttr.iSymbol, 1, G_CM | iTr, 0, 0); iRc != 0)
          return GFail(iRc);
      }
    }
    if (int iRc = _GText(pW, &t, iTr); iRc != 0) return GFail(iRc);
  }
  const double p = 0.5 * h;
  dBox[0] = dLeft - p;
  dBox[2] = dRight + p;
  dBox[3] = yTop + p;
  dBox[1] = dBottom - p;
  return 0;
}

// The box behind the entries: filled with the FRAME attributes (white when
// they give no fill) and outlined.
[[nodiscard]] int Frame(GWDW* pW, const SHVW& sD, const double dBox[4], int iTr) {
  SHVATTR a;
  HVAttrInit(&a);
  // FRAME was read when it was given (HVWFromArgs).
  (void)HVStr2Attr(sD.cFrame.c_str(), static_cast<long>(sD.cFrame.size()), &a, 0);
  GFXATTR g;
  (void)_GGfxAttrInit(&g, 0);
  (void)HVAttr2GfxAttr(&a, &g, 0);
  const double d[8] = {dBox[0], dBox[1], dBox[2], dBox[1], dBox[2], dBox[3], dBox[0], dBox[3]};
  GStateScope sKeep(pW, G_ATTR_ALL | iTr);
  GFXATTR f = g;
  if (f.hmode == 0) {
    f.hmode = 1;
    f.cmode = 2;
  }
  if (int iRc = _GGfxAttrSet(pW, &f, G_ATTR_ALL | iTr); iRc != 0) return GFail(iRc);
  if (int iRc = _GArea(pW, d, 4, G_CM | iTr); iRc != 0) return GFail(iRc);
  if (int iRc = _GGfxAttrSet(pW, &g, G_ATTR_ALL | iTr); iRc != 0) return GFail(iRc);
  if (int iRc = _GLine(pW, d, 4, G_CM | G_CLOSED | iTr); iRc != 0) return GFail(iRc);
  return 0;
}

// A position picked in the window: a click on a screen, a question on a
// file device. 0 picked, 1 the user ended it, or "cursor error".
[[nodiscard]] int Pick(GWDW* pW, const char* cQuestion, int16_t* iStart, int iMode, double d[2]) {
  double r[4] = {0, 0, 0, 0};
  if (_GWdwIsScreen(pW) == 1) {
    const int iRc = _GCursor(pW, iStart, r, iMode, G_LOGICAL);
    if (iRc == 1) return 1;
    if (iRc != 0) return HvErr(kHvErrCursor);
  } else if (_pvrl(cQuestion, r, 2) < 0) {
    return 1;
  }
  d[0] = r[0];
  d[1] = r[1];
  return 0;
}

}  // namespace

int HVDescrDisp(int iFlags) {
  TraceScope sTr("hvdescr(HVDescrDisp)", iFlags);
  if (sHV.pDescr == nullptr) return 0;
  GWDW* pW = sHV.pWdw.Get();
  if (pW == nullptr) return HvErr(kHvErrNoWindow);
  const int iTr = iFlags & kFlgTrace;
  const SHVW& sD = sHV.pDescr->sW;
  (void)_GClpRct(pW, nullptr, ((sD.iFlags & kHvWClip) ? G_CLIP_FIELD : G_CLIP_WINDOW) | iTr);
  double dBox[4];
  int iRc = 0;
  if (sD.iFlags & kHvWFrame) {
    iRc = Layout(pW, sD, false, dBox, iTr);
    if (iRc == 0) iRc = Frame(pW, sD, dBox, iTr);
  }
  if (iRc == 0) iRc = Layout(pW, sD, true, dBox, iTr);
  (void)_GClpRct(pW, nullptr, G_CLIP_WINDOW | iTr);
  (void)_GFlush(pW, iTr);
  return iRc;
}

int HVDescr(const char* cText, int iFlags) {
  TraceScope sTr("hvdescr(HVDescr)", iFlags);
  std::string cLine = "D:/";
  cLine += cText != nullptr ? cText : "";
  CmdKeptDefaults sKeep("D:");
  // The file's text may not give $SWITCH: a GDESCR: line never becomes
  // gdescr, which waits for a click.
  const int iRc = _cmddec(cLine.c_str(), kCmdDecQuiet | kCmdDecFixed | kCmdDecItem);
  if (iRc == 0) return 0;
  sKeep.Restore();
  return HvErr(kHvErrGdescrItem);
}

int HVDescrCmd(std::span<void* const> pVal) {
  const int iSwitch = CmdLong(pVal, kHVDescrArgSwitch);
  if (iSwitch != 0 && iSwitch != 1) return 0;  // resets the kept option values only
  const int iTr = CmdSwitch(pVal, kHVDescrArgCheck) != 0 ? kFlgTrace : 0;
  TraceScope sTr("hvdescr(HVDescrCmd)", iTr);
  GWDW* pW = sHV.pWdw.Get();
  if (iSwitch == 1 && pW == nullptr) {
    HVerrmsg("hvdescr", HvErr(kHvErrNoWindow));
    return 0;
  }
  auto pNew = std::make_unique<SHVDESCR>();
  if (int iRc = HVWFromArgs(pVal, kHVDescrArgCount, nullptr, &pNew->sW, "hvdescr", iTr); iRc != 0)
    return iRc;  // a file's GDESCR: line reads the refusal
  SHVW& s = pNew->sW;
  if (iSwitch == 1) {
    const bool bX = IsSet(s.dX) || IsSet(s.dXRel), bY = IsSet(s.dY) || IsSet(s.dYRel);
    if (!bX || !bY) {
      // The user places the measured box: it travels with the pointer.
      double dBox[4];
      if (int iRc = Layout(pW, s, false, dBox, iTr); iRc != 0) {
        if (iRc < 0) HVerrmsg("hvdescr", iRc);
        return 0;
      }
      int16_t iStart[4] = {0, 0,
                           static_cast<int16_t>(std::lround((dBox[2] - dBox[0]) * pW->dpc[0])),
                           static_cast<int16_t>(std::lround((dBox[3] - dBox[1]) * pW->dpc[1]))};
      double d[2] = {0, 0};
      if (_GWdwIsScreen(pW) == 1) CmdClickInfo("gdescr", "where the description goes");
      const int iPick = Pick(pW, "Description position (x y)", iStart, 1 | G_CUR_BOX, d);
      if (iPick == 1) return 0;
      if (iPick != 0) {
        HVerrmsg("hvdescr", iPick);
        return 0;
      }
      s.dX = d[0];
      s.dY = d[1];
      s.dXRel = s.dYRel = -DBL_MAX;
    }
    s.iFlags |= kHvWFixed;
  }
  sHV.pDescr = std::move(pNew);
  if (iSwitch == 1)
    if (int iRc = HVDescrDisp(iTr); iRc < 0) HVerrmsg("hvdescr", iRc);
  return 0;
}

int HVPosCmd(std::span<void* const> pVal) {
  const int iTr = CmdSwitch(pVal, kHVPosArgCheck) != 0 ? kFlgTrace : 0;
  TraceScope sTr("hvpos", iTr);
  GWDW* pW = sHV.pWdw.Get();
  if (pW == nullptr) {
    HVerrmsg("hvpos", HvErr(kHvErrNoWindow));
    return 0;
  }
  const bool bLoop = CmdSwitch(pVal, kHVPosArgLoop) != 0;
  if (_GWdwIsScreen(pW) == 1)
    CmdClickInfo("gpos", bLoop ? "the positions, one after the other," : "a position");
  do {
    double d[2] = {0, 0};
    const int iPick = Pick(pW, "Position (x y)", nullptr, 1, d);
    if (iPick == 1) break;
    if (iPick != 0) {
      HVerrmsg("hvpos", iPick);
      break;
    }
    std::vector<SHVPOS> lNew;
    for (const SHVH2* pH : HVH2Shown()) {
      for (const SHVH2BLK& b : pH->sBlk) {
        SHVPOS p;
        p.dX = d[0];
        p.dY = d[1];
        p.iKind = kHvPosXY;
        (void)HVH2BlkPos(&b, &p, iTr);
        lNew.push_back(p);
      }
    }
    if (lNew.empty()) {
      SHVPOS p;
      p.dX = d[0];
      p.dY = d[1];
      p.iKind = kHvPosXY;
      lNew.push_back(p);
    }
    for (const SHVPOS& p : lNew) {
      char c[96];
      if (p.iKind == kHvPos2D)
        std::snprintf(c, sizeof c, "%G %G %G ", p.dX, p.dY, p.dZ);
      else
        std::snprintf(c, sizeof c, "%G %G ", p.dX, p.dY);
      _prtcl(c, kPrtTerm | kPrtFile);
      sHV.lPos.push_back(p);
    }
  } while (bLoop);
  return 0;
}

long HVPosStrAll(char* cText, int iFlags) {
  TraceScope sTr("hvpos(HVPosStrAll)", iFlags);
  if (sHV.lPos.empty()) return 0;
  std::string c = "c: GPOS\nn: x y,n0\n";
  char cNum[kFmtGExactMax + 1];
  for (const SHVPOS& p : sHV.lPos) {
    const double d[3] = {p.dX, p.dY, p.dZ};
    for (int k = 0; k < (p.iKind == kHvPos2D ? 3 : 2); ++k) {
      c.append(cNum, static_cast<std::size_t>(FmtGExact(cNum, d[k]) - cNum));
      c += ' ';
    }
    c += '\n';
  }
  if (cText != nullptr) std::memcpy(cText, c.c_str(), c.size() + 1);
  return static_cast<long>(c.size());
}

}  // namespace hv
