// Text items: W: and T: lines of plot files and the GWRITE and W: commands,
// their records in sHV.lW and their drawing by every display, single items
// and paragraphs of formatted items set word by word into a line length.
#include "plot/hvtext.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/prtcl.h"
#include "fitcmd/fitdraw.h"
#include "plot/hvattr.h"
#include "plot/hvcmd.h"
#include "plot/hvdraw.h"
#include "plot/hverrmsg.h"
#include "plot/hvitems.h"
#include "util/numfmt.h"
#include "util/trace.h"
#include "util/unset.h"

namespace hv {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Above this a text size (in units of the set) is taken for a typing error:
// at the usual unit of 1 mm it is a letter a metre high.
constexpr double kMaxSize = 1000;

// The drawing of texts reports the graphics library's failures in its words.
[[nodiscard]] int GFail(int iRc) { return HVGfxFail("hvw", iRc); }

// What W: and GWRITE pass on through the decoder: the line number of the
// W: line being read, and the handler's status, which the decoder does not
// return.

bool SameText(const char* c, const char* cWord) {
  for (; *c == ' '; ++c) {
  }
  std::size_t n = std::strlen(c);
  while (n > 0 && c[n - 1] == ' ') --n;
  return n == std::strlen(cWord) && strncasecmp(c, cWord, n) == 0;
}
bool Blank(const char* c) {
  for (; *c != '\0'; ++c)
    if (*c != ' ') return false;
  return true;
}

// The size factor and the marker size of the current set.
double SizeFactor() {
  const double f = sHV.pPar ? sHV.pPar->dV[kPdSize] : -DBL_MAX;
  return IsSet(f) && f > 0 ? f : 0.1;
}
double SymbolSize() {
  const double s = sHV.pPar ? sHV.pPar->dV[kPdSymbol] : -DBL_MAX;
  return IsSet(s) && s > 0 ? s : 4;
}

// A Gstr of characters [i0, i1) of s.
[[nodiscard]] int SubStr(const Gstr& s, long i0, long i1, Gstr* pOut) {
  if (int iRc = _Gstral(i1 - i0, pOut); iRc != 0) return HvErr(kHvErrSystem);
  std::memcpy(pOut->text.get(), s.text.get() + i0, static_cast<std::size_t>(i1 - i0));
  std::memcpy(pOut->mod.get(), s.mod.get() + i0, static_cast<std::size_t>(i1 - i0));
  pOut->text[i1 - i0] = '\0';
  pOut->mod[i1 - i0] = 0;
  return 0;
}

// The state a display carries from item to item: where the last text ended
// and the paragraph being collected.
struct SLAYOUT {
  GWDW* pW = nullptr;
  double dEnd[2] = {-DBL_MAX, -DBL_MAX};  // cm
  std::vector<SHVW*> lPara;
  int iFlags = 0;
};

// Puts the clipping an item asks for in force.
void Clip(GWDW* pW, const SHVW& s, int iTr) {
  (void)_GClpRct(pW, nullptr, ((s.iFlags & kHvWClip) ? G_CLIP_FIELD : G_CLIP_WINDOW) | iTr);
}

// The start position of an item in cm: its own, the end of the last text
// for CONTINUE and for items that follow on, the frame's corner for the
// first text without one.
void StartAt(SLAYOUT& L, const SHVW& s, GTEXT* pT) {
  const bool bHave = IsSet(L.dEnd[0]);
  if ((s.iFlags & (kHvWContinue | kHvWFollow)) != 0 && bHave) {
    pT->pos[0] = L.dEnd[0];
    pT->pos[1] = L.dEnd[1];
    return;
  }
  if (!IsSet(pT->pos[0])) pT->pos[0] = bHave ? L.dEnd[0] : L.pW->cmfld[0];
  if (!IsSet(pT->pos[1])) pT->pos[1] = bHave ? L.dEnd[1] : L.pW->cmfld[1];
}

// Fills a box around the measured text with the FRAME attributes (white
// when they give no fill) and outlines it.
[[nodiscard]] int FrameBox(GWDW* pW, const SHVW& s, const GTEXT& t, double dW, double dLo,
                           double dHi, int iTr) {
  SHVATTR a;
  HVAttrInit(&a);
  if (HVStr2Attr(s.cFrame.c_str(), static_cast<long>(s.cFrame.size()), &a, 0) < 0) HVAttrInit(&a);
  GFXATTR g;
  (void)_GGfxAttrInit(&g, 0);
  (void)HVAttr2GfxAttr(&a, &g, 0);
  g.lwidth = t.attr.lwidth;
  const double p = 0.25 * t.height;
  const double c = t.dir[0], sn = t.dir[1];
  const double dLoc[4][2] = {{-p, dLo - p}, {dW + p, dLo - p}, {dW + p, dHi + p}, {-p, dHi + p}};
  double d[8];
  for (int k = 0; k < 4; ++k) {
    d[2 * k] = t.pos[0] + c * dLoc[k][0] - sn * dLoc[k][1];
    d[2 * k + 1] = t.pos[1] + sn * dLoc[k][0] + c * dLoc[k][1];
  }
  GStateScope sKeep(pW, G_ATTR_ALL);
  GFXATTR f = g;
  if (f.hmode == 0) {
    f.hmode = 1;
    f.cmode = 2;  // white: the box hides what lies under the text
  }
  if (int iRc = _GGfxAttrSet(pW, &f, G_ATTR_ALL); iRc != 0) return GFail(iRc);
  if (int iRc = _GArea(pW, d, 4, G_CM | iTr); iRc != 0) return GFail(iRc);
  if (int iRc = _GGfxAttrSet(pW, &g, G_ATTR_ALL); iRc != 0) return GFail(iRc);
  if (int iRc = _GLine(pW, d, 4, G_CM | G_CLOSED | iTr); iRc != 0) return GFail(iRc);
  return 0;
}

// One unformatted item: measured, shifted by POSITION, framed, drawn.
[[nodiscard]] int DrawSingle(SLAYOUT& L, SHVW& s) {
  GTEXT t;
  if (int iRc = HVW2GT(s, L.pW, &t, L.iFlags); iRc != 0) return iRc;
  StartAt(L, s, &t);
  if (s.sText.text == nullptr) return 0;
  if (int iRc = _Gstrdup(&t.text, &s.sText); iRc != 0) return HvErr(kHvErrSystem);
  if (int iRc = _GText(nullptr, &t, G_TEXT_MEASURE | L.iFlags); iRc != 0) return GFail(iRc);
  const double dW = t.res[1], dLo = t.res[2], dHi = t.res[3];
  if (s.dAlign[0] != 0 || s.dAlign[1] != 0) {
    const double ax = s.dAlign[0] * dW, ay = s.dAlign[1] * t.height;
    t.pos[0] -= t.dir[0] * ax - t.dir[1] * ay;
    t.pos[1] -= t.dir[1] * ax + t.dir[0] * ay;
  }
  Clip(L.pW, s, L.iFlags);
  if (s.iFlags & kHvWFrame)
    if (int iRc = FrameBox(L.pW, s, t, dW, dLo, dHi, L.iFlags); iRc != 0) return iRc;
  if (int iRc = _GText(L.pW, &t, L.iFlags); iRc != 0) return GFail(iRc);
  L.dEnd[0] = t.pos[0] + t.dir[0] * dW;
  L.dEnd[1] = t.pos[1] + t.dir[1] * dW;
  return 0;
}

// The collected paragraph: the words of all its items, each measured once,
// placed on lines no longer than the first item's line length.
[[nodiscard]] int FlushParagraph(SLAYOUT& L) {
  if (L.lPara.empty()) return 0;
  std::vector<SHVW*> lItems;
  lItems.swap(L.lPara);
  const SHVW& s0 = *lItems.front();
  GTEXT t0;
  if (int iRc = HVW2GT(s0, L.pW, &t0, L.iFlags); iRc != 0) return iRc;
  StartAt(L, s0, &t0);
  const double dLine = s0.dLLX > 0 ? s0.dLLX * L.pW->cmfld[2] : s0.dLL * SizeFactor();
  const double dDist = (s0.dNext > 0 ? s0.dNext : 1.5) * t0.height;
  const double c = t0.dir[0], sn = t0.dir[1];
  double dAlong = 0;  // pen along the line, cm from the line's start
  int nLine = 0;
  bool bFirstWord = true;
  for (SHVW* p : lItems) {
    SHVW& s = *p;
    if (s.sText.text == nullptr) continue;
    GTEXT t;
    if (int iRc = HVW2GT(s, L.pW, &t, L.iFlags); iRc != 0) return iRc;
    Clip(L.pW, s, L.iFlags);
    // The width of a blank in this item's style.
    GTEXT sBlank;
    sBlank.height = t.height;
    sBlank.mode = t.mode;
    sBlank.spacing = t.spacing;
    sBlank.width = t.width;
    if (_Gstral(1, &sBlank.text) != 0) return HvErr(kHvErrSystem);
    sBlank.text.text[0] = ' ';
    sBlank.text.text[1] = '\0';
    sBlank.text.mod[0] = sBlank.text.mod[1] = 0;
    if (int iRc = _GText(nullptr, &sBlank, G_TEXT_MEASURE); iRc != 0) return GFail(iRc);
    const double dGap = sBlank.res[1];
    const long n = _Gstrlen(&s.sText);
    const char* cT = s.sText.text.get();
    const uint8_t* iM = s.sText.mod.get();
    long i = 0;
    while (i < n) {
      while (i < n && cT[i] == ' ' && iM[i] == 0) ++i;
      const long j0 = i;
      while (i < n && !(cT[i] == ' ' && iM[i] == 0)) ++i;
      if (i == j0) break;
      if (int iRc = SubStr(s.sText, j0, i, &t.text); iRc != 0) return iRc;
      if (int iRc = _GText(nullptr, &t, G_TEXT_MEASURE | L.iFlags); iRc != 0) return GFail(iRc);
      const double dW = t.res[1];
      double dAt = bFirstWord ? 0 : dAlong + dGap;
      if (!bFirstWord && dAt + dW > dLine) {
        ++nLine;
        dAt = 0;
      }
      bFirstWord = false;
      const double dAcross = -nLine * dDist;
      t.pos[0] = t0.pos[0] + c * dAt - sn * dAcross;
      t.pos[1] = t0.pos[1] + sn * dAt + c * dAcross;
      if (int iRc = _GText(L.pW, &t, L.iFlags); iRc != 0) return GFail(iRc);
      dAlong = dAt + dW;
      L.dEnd[0] = t.pos[0] + c * dW;
      L.dEnd[1] = t.pos[1] + sn * dW;
    }
  }
  return 0;
}

// Reads a position argument "x,y" (blanks or a comma between).
bool TwoNumbers(const char* c, double d[2]) {
  char* e = nullptr;
  d[0] = std::strtod(c, &e);
  if (e == c) return false;
  c = e;
  while (*c == ' ' || *c == ',') ++c;
  d[1] = std::strtod(c, &e);
  if (e == c) return false;
  for (c = e; *c == ' '; ++c) {
  }
  return *c == '\0' && std::isfinite(d[0]) && std::isfinite(d[1]);
}

// The options of an item that differ from a fresh one, each after a blank.
// bCMode: CMODE even when it is the fresh item's.
std::string OptStr(const SHVW& s, bool bCMode) {
  const SHVW z = HVWInit();
  std::string c;
  char cNum[kFmtGExactMax + 1];
  auto Num = [&](double d) { c.append(cNum, static_cast<std::size_t>(FmtGExact(cNum, d) - cNum)); };
  auto Opt = [&](const char* cName, double d, double dFresh) {
    if (d == dFresh) return;
    c += ' ';
    c += cName;
    c += '(';
    Num(d);
    c += ')';
  };
  Opt("x", s.dX, z.dX);
  Opt("y", s.dY, z.dY);
  Opt("z", s.dZ, z.dZ);
  Opt("angle", s.dAngle, z.dAngle);
  Opt("s", s.dSize, z.dSize);
  if (bCMode || s.iCMode != z.iCMode) c += " cmode(" + std::to_string(s.iCMode) + ")";
  if (s.dAlign[0] != z.dAlign[0] || s.dAlign[1] != z.dAlign[1]) {
    c += " pos(";
    Num(s.dAlign[0]);
    c += ',';
    Num(s.dAlign[1]);
    c += ')';
  }
  Opt("width", s.dWidth, z.dWidth);
  Opt("ll", s.dLL, z.dLL);
  Opt("llx", s.dLLX, z.dLLX);
  Opt("spacing", s.dSpacing, z.dSpacing);
  Opt("length", s.dLength, z.dLength);
  Opt("rotation", s.dRotation, z.dRotation);
  Opt("sx", s.dSX, z.dSX);
  Opt("sy", s.dSY, z.dSY);
  Opt("xrel", s.dXRel, z.dXRel);
  Opt("yrel", s.dYRel, z.dYRel);
  Opt("next", s.dNext, z.dNext);
  if (s.iFlags & kHvWContinue) c += " con";
  if (s.iFlags & kHvWBreak) c += " bre";
  if (s.iFlags & kHvWFormatSet) c += (s.iFlags & kHvWFormat) ? " fo(on)" : " fo(off)";
  if (s.iFlags & kHvWClipSet) c += (s.iFlags & kHvWClip) ? " clip(on)" : " clip(off)";
  // "d" and "default" in any case are the fresh item's HUE.
  if (!SameText(s.cHue.c_str(), "d") && !SameText(s.cHue.c_str(), "default"))
    c += " hue(" + s.cHue + ")";
  if (s.iFlags & kHvWFrame) {
    c += " frame";
    if (!Blank(s.cFrame.c_str())) c += "(" + s.cFrame + ")";
  }
  return c;
}

long Give(const std::string& c, char* cText) {
  if (cText != nullptr) std::memcpy(cText, c.c_str(), c.size() + 1);
  return static_cast<long>(c.size());
}

// Takes what the last item of lW leaves to the next one.
void Inherit(SHVW& s, bool bFormatGiven) {
  if (sHV.lW.empty()) return;
  const SHVW& p = sHV.lW.back();
  const double dLL = s.dLL, dLLX = s.dLLX;
  s.dLL = p.dLL;
  s.dLLX = p.dLLX;
  if (!bFormatGiven) s.iFlags = (s.iFlags & ~kHvWFormat) | (p.iFlags & kHvWFormat);
  if (s.iFlags & kHvWFormat) {
    if (!IsSet(s.dNext)) s.dNext = p.dNext;
  } else if (!IsSet(s.dX) && !IsSet(s.dY) && !IsSet(s.dXRel) && !IsSet(s.dYRel)) {
    s.dX = p.dX;
    s.dY = p.dY;
    s.dZ = p.dZ;
    s.iFlags |= kHvWFollow;
  } else {
    if (!IsSet(s.dX)) s.dX = p.dX;
    if (!IsSet(s.dY)) s.dY = p.dY;
    if (!IsSet(s.dZ)) s.dZ = p.dZ;
  }
  if (dLL > 0) s.dLL = dLL;
  if (dLLX > 0) s.dLLX = dLLX;
}

// The position of a GWRITE item: a click on a screen, a question on a file
// device. 0 picked, 1 the user ended it, or a failure.
[[nodiscard]] int PickPosition(GWDW* pW, SHVW& s) {
  double d[4] = {0, 0, 0, 0};
  if (_GWdwIsScreen(pW) == 1) {
    const int iRc = _GCursor(pW, nullptr, d, 1, G_LOGICAL);
    if (iRc == 1) return 1;
    if (iRc != 0) return HvErr(kHvErrCursor);
  } else if (_pvrl("Text position (x y)", d, 2) < 0) {
    return 1;
  }
  s.dX = d[0];
  s.dY = d[1];
  s.dXRel = s.dYRel = -DBL_MAX;
  s.iFlags = (s.iFlags & ~kHvWFollow) | kHvWFixed;
  return 0;
}

}  // namespace

SHVW HVWInit() { return SHVW{}; }

int HVWDup(SHVW& sTo, const SHVW& sFrom) {
  SHVW s;
  s.cText = sFrom.cText;
  s.iItem = sFrom.iItem;
  s.iFlags = sFrom.iFlags;
  s.iCMode = sFrom.iCMode;
  s.sAttr = sFrom.sAttr;
  s.cHue = sFrom.cHue;
  s.cFrame = sFrom.cFrame;
  s.dX = sFrom.dX, s.dY = sFrom.dY, s.dZ = sFrom.dZ;
  s.dAngle = sFrom.dAngle;
  s.dSize = sFrom.dSize;
  s.dAlign[0] = sFrom.dAlign[0], s.dAlign[1] = sFrom.dAlign[1];
  s.dWidth = sFrom.dWidth;
  s.dLL = sFrom.dLL, s.dLLX = sFrom.dLLX;
  s.dSpacing = sFrom.dSpacing, s.dLength = sFrom.dLength, s.dRotation = sFrom.dRotation;
  s.dSX = sFrom.dSX, s.dSY = sFrom.dSY;
  s.dXRel = sFrom.dXRel, s.dYRel = sFrom.dYRel;
  s.dNext = sFrom.dNext;
  if (sFrom.sText.text != nullptr && _Gstrdup(&s.sText, &sFrom.sText) != 0)
    return HvErr(kHvErrSystem);
  sTo = std::move(s);
  return 0;
}

int HVWFromArgs(std::span<void* const> pVal, std::size_t iFirst, const char* cText, SHVW* pW,
                const char* cLabel, int iFlags) {
  SHVW s = HVWInit();
  auto D = [&](std::size_t i) { return CmdDouble(pVal, iFirst + i); };
  auto T = [&](std::size_t i) { return CmdText(pVal, iFirst + i); };
  auto Fail = [cLabel](int iRc) {
    HVerrmsg(cLabel, iRc);
    return iRc;
  };
  // A bad HUE or FRAME string is told in the attribute reader's name.
  auto AttrFail = [](int iRc) {
    HVerrmsg("hvattr", iRc);
    return iRc;
  };
  const char* cPos = T(kHVWArgPosition);
  if (cPos != nullptr && !Blank(cPos) && !TwoNumbers(cPos, s.dAlign))
    return Fail(HvErr(kHvErrConversion));
  const double dSize = D(kHVWArgSize);
  if (!std::isfinite(dSize) || std::fabs(dSize) > kMaxSize) return Fail(HvErr(kHvErrSize));
  for (std::size_t i : {kHVWArgX, kHVWArgY, kHVWArgZ, kHVWArgXRel, kHVWArgYRel, kHVWArgNext})
    if (std::isnan(D(i)) || (D(i) != -DBL_MAX && std::isinf(D(i))))
      return Fail(HvErr(kHvErrConversion));
  for (std::size_t i : {kHVWArgAngle, kHVWArgWidth, kHVWArgLL, kHVWArgLLX, kHVWArgSpacing,
                        kHVWArgLength, kHVWArgRotation, kHVWArgSX, kHVWArgSY})
    if (!std::isfinite(D(i))) return Fail(HvErr(kHvErrConversion));
  if (cText != nullptr) {
    s.cText = cText;
    if (int iRc = HV2gstr(cText, &s.sText, iFlags); iRc != 0) return Fail(iRc);
  }
  HVAttrInit(&s.sAttr);
  if (const char* cHue = T(kHVWArgHue); cHue != nullptr) {
    s.cHue = cHue;
    if (!SameText(cHue, "d") && !SameText(cHue, "default"))
      if (int iRc = HVStr2Attr(cHue, static_cast<long>(std::strlen(cHue)), &s.sAttr, iFlags);
          iRc < 0)
        return AttrFail(iRc);
  }
  s.dX = D(kHVWArgX);
  s.dY = D(kHVWArgY);
  s.dZ = D(kHVWArgZ);
  s.dSize = dSize;
  s.dAngle = D(kHVWArgAngle);
  s.iCMode = CmdLong(pVal, iFirst + kHVWArgCMode);
  s.dWidth = D(kHVWArgWidth);
  s.dLL = D(kHVWArgLL);
  s.dLLX = D(kHVWArgLLX);
  s.dSpacing = D(kHVWArgSpacing);
  s.dLength = D(kHVWArgLength);
  s.dRotation = D(kHVWArgRotation);
  s.dSX = D(kHVWArgSX);
  s.dSY = D(kHVWArgSY);
  s.dXRel = D(kHVWArgXRel);
  s.dYRel = D(kHVWArgYRel);
  s.dNext = D(kHVWArgNext);
  if (CmdSwitch(pVal, iFirst + kHVWArgContinue) != 0) s.iFlags |= kHvWContinue;
  if (CmdSwitch(pVal, iFirst + kHVWArgBreak) != 0) s.iFlags |= kHvWBreak;
  auto OnOff = [&](std::size_t i, int iOn, int iSet) {
    const char* c = T(i);
    if (c == nullptr || Blank(c)) return 0;
    if (SameText(c, "on")) {
      s.iFlags |= iOn | iSet;
    } else if (SameText(c, "off")) {
      s.iFlags |= iSet;
    } else {
      return HvErr(kHvErrConversion);
    }
    return 0;
  };
  if (int iRc = OnOff(kHVWArgFormat, kHvWFormat, kHvWFormatSet); iRc != 0) return Fail(iRc);
  if (int iRc = OnOff(kHVWArgClipping, kHvWClip, kHvWClipSet); iRc != 0) return Fail(iRc);
  if (const char* c = T(kHVWArgFrame); c != nullptr && !Blank(c)) {
    s.iFlags |= kHvWFrame;
    s.cFrame = c;
    SHVATTR a;
    if (int iRc = HVStr2Attr(c, static_cast<long>(std::strlen(c)), &a, iFlags); iRc < 0)
      return AttrFail(iRc);
  } else if (c != nullptr && *c == ' ') {
    s.iFlags |= kHvWFrame;  // FRAME without a value: the default box
  }
  *pW = std::move(s);
  return 0;
}

int HVWSize(const SHVW& s, GWDW* pW, double* dHeight) {
  double h = (s.dSize > 0 ? s.dSize : SymbolSize()) * SizeFactor();
  for (int a = 0; a < 2; ++a) {
    const double dUnits = a == 0 ? s.dSX : s.dSY;
    if (!(dUnits > 0)) continue;
    if (pW == nullptr) return HvErr(kHvErrCmCoord);
    double d[4] = {pW->llim[0], pW->llim[2], pW->llim[0], pW->llim[2]};
    d[2 + a] += dUnits;
    if (_GCoord(pW, d, d, 2, 1) != 0 || !std::isfinite(d[2 + a] - d[a]))
      return HvErr(kHvErrCmCoord);
    h = std::fabs(d[2 + a] - d[a]);
  }
  *dHeight = h;
  return 0;
}

int HVW2GT(const SHVW& s, GWDW* pW, GTEXT* pT, int iFlags) {
  GTEXT& t = *pT;
  const int iSetMode = sHV.pPar ? sHV.pPar->iV[kPiCMode] : 1;
  const int iCMode = s.iCMode < 0 ? iSetMode : s.iCMode;
  t.mode = iCMode == 0 ? 0 : (iCMode == 1 || iCMode == 3) ? 2 : 1;
  if (int iRc = HVWSize(s, pW, &t.height); iRc != 0) return iRc;
  t.spacing = s.dSpacing;
  t.width = s.dLength;
  t.slant = s.dRotation;
  t.dir[0] = std::cos(s.dAngle * kPi / 180);
  t.dir[1] = std::sin(s.dAngle * kPi / 180);
  (void)_GGfxAttrInit(&t.attr, 0);
  if (int iRc = HVAttr2GfxAttr(&s.sAttr, &t.attr, iFlags); iRc != 0) return iRc;
  t.attr.lwidth = iCMode % 10 == 3 ? s.dWidth * t.height : s.dWidth * SizeFactor();
  t.pos[0] = t.pos[1] = -DBL_MAX;
  if (pW != nullptr && IsSet(s.dX) && IsSet(s.dY)) {
    double d[2] = {s.dX, s.dY};
    if (_GCoord(pW, d, d, 1, 1) != 0 || !std::isfinite(d[0]) || !std::isfinite(d[1]))
      return HvErr(kHvErrCmCoord);
    t.pos[0] = d[0];
    t.pos[1] = d[1];
  } else if (pW != nullptr && (IsSet(s.dX) || IsSet(s.dY))) {
    // One coordinate alone: the other is taken at the frame's edge.
    double d[2] = {IsSet(s.dX) ? s.dX : pW->llim[0], IsSet(s.dY) ? s.dY : pW->llim[2]};
    if (_GCoord(pW, d, d, 1, 1) != 0) return HvErr(kHvErrCmCoord);
    if (IsSet(s.dX)) t.pos[0] = d[0];
    if (IsSet(s.dY)) t.pos[1] = d[1];
  }
  if (pW != nullptr && IsSet(s.dXRel)) t.pos[0] = pW->cmfld[0] + s.dXRel * pW->cmfld[2];
  if (pW != nullptr && IsSet(s.dYRel)) t.pos[1] = pW->cmfld[1] + s.dYRel * pW->cmfld[3];
  return 0;
}

int HVW(const char* cText, int iItem, int iMode, int iFlags) {
  if (cText == nullptr || iMode == 0) {
    (void)_cmddec(
        "w:/s(4)angle(0)cmode(-1)       pos(0,0)width(0.1)spac(1)length(1)rot(0)hue(default)",
        kCmdDecQuiet);
    return 0;
  }
  if (iMode == 0x40000) return HVWDisp(iFlags);
  TraceScope sTr("hvw", iFlags);
  // The options stand after the last slash; the text before it is quoted.
  const std::string_view cAll(cText);
  const std::size_t iSlash = cAll.rfind('/');
  const std::string_view cBody = cAll.substr(0, iSlash);
  const char cQuote =
      cBody.find('\'') != std::string_view::npos && cBody.find('"') == std::string_view::npos
          ? '"'
          : '\'';
  std::string cLine = "W: ";
  cLine += cQuote;
  cLine += cBody;
  cLine += cQuote;
  if (iSlash != std::string_view::npos) cLine += cAll.substr(iSlash);
  CmdKeptDefaults sKeep("W:");
  // A W: line stays a W: line: its text may not give $SWITCH (GWRITE). The
  // handler's status comes back: a refused item leaves nothing behind.
  const std::size_t nBefore = sHV.lW.size();
  const int iRc = _cmddec(cLine.c_str(), kCmdDecQuiet | kCmdDecFixed | kCmdDecItem);
  if (iRc == 0) {
    // The file's item keeps its number; only the session's own are added.
    if (iItem != 0 && sHV.lW.size() > nBefore) {
      sHV.lW.back().iItem = iItem;
      sHV.lW.back().iFlags &= ~kHvWAdded;
    }
    return 0;
  }
  sKeep.Restore();
  return HvErr(kHvErrWItem);
}

long HVWStr(const SHVW* pW, char* cText, int iFlags) {
  TraceScope sTr("hvw(HVWStr)", iFlags);
  return Give("w:" + pW->cText + "/" + OptStr(*pW, false) + "\n", cText);
}

long HVDescrStr(const SHVDESCR* pD, char* cText, int iFlags) {
  TraceScope sTr("hvdescr(HVDescrStr)", iFlags);
  return Give("gdescr:" + OptStr(pD->sW, true) + "\n", cText);
}

int HVWDrawOne(SHVW& s, int iFlags) {
  GWDW* pW = sHV.pWdw.Get();
  if (pW == nullptr) return HvErr(kHvErrNoWindow);
  SLAYOUT L;
  L.pW = pW;
  L.iFlags = iFlags & kFlgTrace;
  int iRc = 0;
  if (s.iFlags & kHvWFormat) {
    L.lPara.push_back(&s);
    iRc = FlushParagraph(L);
  } else {
    iRc = DrawSingle(L, s);
  }
  (void)_GClpRct(pW, nullptr, G_CLIP_WINDOW | L.iFlags);
  (void)_GFlush(pW, L.iFlags);
  return iRc;
}

int HVWDisp(int iFlags) {
  TraceScope sTr("hvw(HVWDisp)", iFlags);
  if (sHV.lW.empty()) return 0;
  GWDW* pW = sHV.pWdw.Get();
  if (pW == nullptr) return HvErr(kHvErrNoWindow);
  SLAYOUT L;
  L.pW = pW;
  L.iFlags = iFlags & kFlgTrace;
  int iRc = 0;
  for (SHVW& s : sHV.lW) {
    const bool bNewPara = (s.iFlags & kHvWBreak) != 0 || s.cText.starts_with(' ');
    if ((s.iFlags & kHvWFormat) != 0) {
      if (bNewPara && (iRc = FlushParagraph(L)) != 0) break;
      L.lPara.push_back(&s);
      continue;
    }
    if ((iRc = FlushParagraph(L)) != 0) break;
    if ((iRc = DrawSingle(L, s)) != 0) break;
  }
  if (iRc == 0) iRc = FlushParagraph(L);
  (void)_GClpRct(pW, nullptr, G_CLIP_WINDOW | L.iFlags);
  return iRc;
}

int HVWcmd(std::span<void* const> pVal) {
  const int iTr = CmdSwitch(pVal, kHVWcmdArgCheck) != 0 ? kFlgTrace : 0;
  TraceScope sTr("hvwcmd", iTr);
  const char* cText = CmdText(pVal, kHVWcmdArgText);
  if (cText == nullptr || *cText == '\0') return 0;
  const bool bGwrite = CmdLong(pVal, kHVWcmdArgSwitch) == 1;
  const bool bLoop = bGwrite && CmdSwitch(pVal, kHVWcmdArgLoop) != 0;
  SHVW sNew;
  // A refused text is the handler's status (which a file's W: line reads).
  if (int iRc = HVWFromArgs(pVal, kHVWcmdArgCount, cText, &sNew, "hvwcmd", iTr); iRc != 0)
    return iRc;
  sNew.iItem = 0;
  sNew.iFlags |= kHvWAdded;
  const bool bFormatGiven = (sNew.iFlags & kHvWFormatSet) != 0;
  const bool bGiven =
      (IsSet(sNew.dX) || IsSet(sNew.dXRel)) && (IsSet(sNew.dY) || IsSet(sNew.dYRel));
  if (!bGwrite) {
    if (bGiven) sNew.iFlags |= kHvWFixed;
    Inherit(sNew, bFormatGiven);
    sHV.lW.push_back(std::move(sNew));
    return 0;
  }
  GWDW* pW = sHV.pWdw.Get();
  if (bGiven && !bLoop) {
    sNew.iFlags |= kHvWFixed;
    Inherit(sNew, bFormatGiven);
    sHV.lW.push_back(std::move(sNew));
    if (pW == nullptr) {
      _prtcl("<I> hvwcmd: no active display window, the text is kept for the next display",
             kPrtTerm | kPrtFile);
      return 0;
    }
    if (int iRc = HVWDrawOne(sHV.lW.back(), iTr); iRc < 0) HVerrmsg("hvwcmd", iRc);
    return 0;
  }
  if (pW == nullptr) {
    HVerrmsg("hvwcmd", HvErr(kHvErrNoWindow));
    return 0;
  }
  if (_GWdwIsScreen(pW) == 1)
    CmdClickInfo("GWRITE",
                 bLoop ? "where each text goes, one after the other," : "where the text goes");
  do {
    SHVW s;
    if (int iRc = HVWDup(s, sNew); iRc != 0) {
      HVerrmsg("hvwcmd", iRc);
      break;
    }
    const int iPick = PickPosition(pW, s);
    if (iPick == 1) break;
    if (iPick != 0) {
      HVerrmsg("hvwcmd", iPick);
      break;
    }
    Inherit(s, bFormatGiven);
    sHV.lW.push_back(std::move(s));
    if (int iRc = HVWDrawOne(sHV.lW.back(), iTr); iRc != 0) {
      if (iRc < 0) HVerrmsg("hvwcmd", iRc);
      break;
    }
  } while (bLoop);
  return 0;
}

}  // namespace hv
