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
#include "fit/fitdata.h"
#include "plot/hvattr.h"
#include "plot/hvcmd.h"
#include "plot/hvdraw.h"
#include "plot/hverrmsg.h"
#include "plot/hvh2.h"
#include "plot/hvitems.h"
#include "plot/hvtext.h"
#include "util/strings.h"
#include "util/numfmt.h"
#include "util/trace.h"

namespace hv {
namespace {

[[gnu::noinline]] int HvErr(int iIdx) { return -iIdx; }

bool IsSet(double d) { return d != -DBL_MAX; }

// The status of the last D: line, which the decoder does not hand back.
int iDescrRc = 0;

// One entry of the box: the sample's attributes and kind, and the label.
struct SENTRY {
  SHVATTR sAttr;
  bool bBox = false;  // filled or hatched representation
  std::string cLabel;
};

void Entries(std::vector<SENTRY>& lOut) {
  for (const SHVH2& h : sHV.lH2) {
    if (h.bHidden) continue;
    SENTRY e;
    e.bBox = true;
    HVAttrInit(&e.sAttr);
    e.sAttr.iRepr = kHvReprA;
    e.cLabel = h.cName;
    lOut.push_back(std::move(e));
  }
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
    }
  }
}

// Lays the box out (and with bDraw draws it) with its top left corner at
// the description's position; dBox gets the box: x0, y0, x1, y1 in cm.
int Layout(GWDW* pW, const SHVW& sD, bool bDraw, double dBox[4], int iTr) {
  GTEXT t0;
  if (int iRc = HVW2GT(sD, pW, &t0, iTr); iRc != 0) return iRc;
  // An unset X or Y counts as 0.
  if (!IsSet(t0.pos[0]) || !IsSet(t0.pos[1])) {
    double d[2] = {IsSet(sD.dX) ? sD.dX : 0, IsSet(sD.dY) ? sD.dY : 0};
    if (_GCoord(pW, d, d, 1, 1) != 0) return HvErr(kHvErrCmCoord);
    if (!IsSet(t0.pos[0])) t0.pos[0] = IsSet(sD.dXRel) ? pW->cmfld[0] + sD.dXRel * pW->cmfld[2] : d[0];
    if (!IsSet(t0.pos[1])) t0.pos[1] = IsSet(sD.dYRel) ? pW->cmfld[1] + sD.dYRel * pW->cmfld[3] : d[1];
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
  const double x0 = t0.pos[0], yTop = t0.pos[1];
  double dRight = x0 + 3 * h;
  for (std::size_t k = 0; k < lE.size(); ++k) {
    const SENTRY& e = lE[k];
    const double yBase = yTop - h - static_cast<double>(k) * dStep;
    GTEXT t;
    if (int iRc = HVW2GT(sD, pW, &t, iTr); iRc != 0) return iRc;
    if (int iRc = HVMarkup(e.cLabel, &t.text, iTr); iRc != 0) return iRc;
    t.dir[0] = 1;
    t.dir[1] = 0;
    t.pos[0] = x0 + 3.5 * h;
    t.pos[1] = yBase;
    if (int iRc = _GText(nullptr, &t, G_TEXT_MEASURE | iTr); iRc != 0) return iRc;
    dRight = std::max(dRight, t.pos[0] + t.res[1]);
    if (!bDraw) continue;
    GFXATTR g;
    (void)_GGfxAttrInit(&g, 0);
    (void)HVAttr2GfxAttr(bOwn ? &sD.sAttr : &e.sAttr, &g, 0);
    if (bOwn) g.hmode = 0;
    g.lwidth = t.attr.lwidth * 2;
    {
      GStateScope sKeep(pW, G_ATTR_ALL | iTr);
      if (int iRc = _GGfxAttrSet(pW, &g, G_ATTR_ALL | iTr); iRc != 0) return iRc;
      const double yMid = yBase + 0.4 * h;
      if (e.bBox) {
        if (g.hmode == 0) g.hmode = 1;
        if (int iRc = _GHMode(pW, g.hmode, iTr); iRc != 0) return iRc;
        const double d[8] = {x0, yBase, x0 + 3 * h, yBase, x0 + 3 * h, yBase + 0.8 * h, x0,
                             yBase + 0.8 * h};
        if (int iRc = _GArea(pW, d, 4, G_CM | iTr); iRc != 0) return iRc;
        if (int iRc = _GLine(pW, d, 4, G_CM | G_CLOSED | iTr); iRc != 0) return iRc;
      } else {
        const double d[4] = {x0, yMid, x0 + 3 * h, yMid};
        if (int iRc = _GLine(pW, d, 2, G_CM | iTr); iRc != 0) return iRc;
      }
      if (e.sAttr.iSymbol > 0 && (e.sAttr.iRepr & kHvReprHisto) == 0) {
        const double p[2] = {x0 + 1.5 * h, yMid};
        const double s = h;
        if (int iRc = _GSymbol(pW, p, &s, e.sAttr.iSymbol, 1, G_CM | iTr, 0, 0); iRc != 0)
          return iRc;
      }
    }
    if (int iRc = _GText(pW, &t, iTr); iRc != 0) return iRc;
  }
  const double p = 0.5 * h;
  dBox[0] = x0 - p;
  dBox[2] = dRight + p;
  dBox[3] = yTop + p;
  dBox[1] = yTop - h - static_cast<double>(lE.empty() ? 0 : lE.size() - 1) * dStep - p;
  return 0;
}

// The box behind the entries: filled with the FRAME attributes (white when
// they give no fill) and outlined.
int Frame(GWDW* pW, const SHVW& sD, const double dBox[4], int iTr) {
  SHVATTR a;
  HVAttrInit(&a);
  (void)HVStr2Attr(sD.cFrame.c_str(), static_cast<long>(sD.cFrame.size()), &a, kHvAttrQuiet);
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
  if (int iRc = _GGfxAttrSet(pW, &f, G_ATTR_ALL | iTr); iRc != 0) return iRc;
  if (int iRc = _GArea(pW, d, 4, G_CM | iTr); iRc != 0) return iRc;
  if (int iRc = _GGfxAttrSet(pW, &g, G_ATTR_ALL | iTr); iRc != 0) return iRc;
  return _GLine(pW, d, 4, G_CM | G_CLOSED | iTr);
}

// A position picked in the window: a click on a screen, a question on a
// file device. 0 picked, 1 the user ended it, or "cursor error".
int Pick(GWDW* pW, const char* cQuestion, int16_t* iStart, int iMode, double d[2]) {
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
  if (pW == nullptr) {
    HVerrmsg("hvdescr", HvErr(kHvErrNoWindow));
    return HvErr(kHvErrNoWindow);
  }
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
  if (iRc != 0) HVerrmsg("hvdescr", iRc);
  return iRc;
}

int HVDescr(const char* cText, int iFlags) {
  TraceScope sTr("hvdescr(HVDescr)", iFlags);
  std::string cLine = "D:/";
  cLine += cText != nullptr ? cText : "";
  iDescrRc = 0;
  HVKeepDefaults sKeep("D:");
  const int iRc = _cmddec(cLine.c_str(), kCmdDecQuiet);
  if (iRc == 0 && iDescrRc == 0) return 0;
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
  if (int iRc = HVWFromArgs(pVal, kHVDescrArgCount, nullptr, &pNew->sW, "hvdescr", iTr);
      iRc != 0) {
    iDescrRc = iRc;
    return 0;
  }
  SHVW& s = pNew->sW;
  if (iSwitch == 1) {
    const bool bX = IsSet(s.dX) || IsSet(s.dXRel), bY = IsSet(s.dY) || IsSet(s.dYRel);
    if (!bX || !bY) {
      // The user places the measured box: it travels with the pointer.
      double dBox[4];
      if (int iRc = Layout(pW, s, false, dBox, iTr); iRc != 0) {
        HVerrmsg("hvdescr", iRc);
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
  if (iSwitch == 1) (void)HVDescrDisp(iTr);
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
    for (const SHVH2& h : sHV.lH2) {
      if (h.bHidden) continue;
      for (const SHVH2BLK& b : h.sBlk) {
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
