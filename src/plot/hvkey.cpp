// The colour key of 2D plots: made from the same level list the 2D display
// draws with, laid out beside one side of the frame and drawn there. Kept
// apart from the display driver, which only gives it room and a place.
#include "plot/hvkey.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "graphics/g2d.h"
#include "graphics/gtext.h"
#include "plot/hvattr.h"
#include "plot/hvcut.h"
#include "plot/hvdraw.h"
#include "plot/hverrmsg.h"
#include "plot/hvpar.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

int GFail(int iRc) { return HVGfxFail("hvkey", iRc); }

// Sizes in label heights (the axis numbers' height): the gap between the
// axis texts and the bar, the bar's thickness, the gap before the labels.
constexpr double kGap = 0.8;
constexpr double kBar = 1.5;
constexpr double kLabelGap = 0.5;
// Labels shrink to fit between their neighbours, down to this share of the
// axis numbers' height; below it only every second, third ... is shown.
constexpr double kMinText = 0.6;
// The thinnest contour line sample, in label heights.
constexpr double kSampleWidth = 0.06;

bool Vertical(int iSide) { return iSide == kHvKeyRight || iSide == kHvKeyLeft; }

int Slots(const SHVKEY& k) {
  const int n = static_cast<int>(k.dVal.size());
  return k.iKind == G_2D_CLUSTER ? n - 1 : n;
}

// The length of a slot of the bar: an interval or a level.
double Pitch(const SHVKEY& k) { return k.dBarLen / Slots(k); }

// Where level j's label stands along the side: a cluster level at the
// boundary of its intervals, a contour level in the middle of its slot.
double LabelAt(const SHVKEY& k, int j) {
  const double p = Pitch(k);
  return k.dA0 + (k.iKind == G_2D_CLUSTER ? j * p : (j + 0.5) * p);
}

int LabelText(const std::string& c, double dHeight, GTEXT* pT) {
  if (_Gstral(static_cast<long>(c.size()), &pT->text) != 0) return GFail(GErr(kGErrSystem));
  std::memcpy(pT->text.text.get(), c.c_str(), c.size() + 1);
  std::memset(pT->text.mod.get(), 0, c.size() + 1);
  pT->height = dHeight;
  pT->spacing = 1;
  return 0;
}

// A point dA along the side and dOut out from it, in cm.
void Place(const SHVKEY& k, const double dFrame[4], double dA, double dOut, double* p) {
  switch (k.iSide) {
    case kHvKeyRight:
      p[0] = dFrame[0] + dFrame[2] + dOut;
      p[1] = dFrame[1] + dA;
      break;
    case kHvKeyLeft:
      p[0] = dFrame[0] - dOut;
      p[1] = dFrame[1] + dA;
      break;
    case kHvKeyUp:
      p[0] = dFrame[0] + dA;
      p[1] = dFrame[1] + dFrame[3] + dOut;
      break;
    default:
      p[0] = dFrame[0] + dA;
      p[1] = dFrame[1] - dOut;
      break;
  }
}

// The rectangle a0..a1 along by o0..o1 out, as four corners in cm.
void Rect(const SHVKEY& k, const double dFrame[4], double a0, double a1, double o0, double o1,
          double d[8]) {
  Place(k, dFrame, a0, o0, d);
  Place(k, dFrame, a1, o0, d + 2);
  Place(k, dFrame, a1, o1, d + 4);
  Place(k, dFrame, a0, o1, d + 6);
}

}  // namespace

int HVKeyMake(const SHVPAR* pPar, SHVKEY* pKey, int iFlags) {
  TraceScope sTr("hvkey(HVKeyMake)", iFlags);
  if (pPar == nullptr || pKey == nullptr) return HvErr(kHvErrPointer);
  *pKey = SHVKEY{};
  const int iSide = pPar->iV[kPiKey];
  if (iSide <= kHvKeyNone || iSide > kHvKeyDown || HVH2Shown().empty()) return 0;
  SHVH2CUT sCut;
  if (int iRc = HVH2Cut(pPar, &sCut, (iFlags & kFlgTrace) | kHvCutQuiet); iRc != 0) return iRc;
  const int iKind = sCut.mode & G_2D_KIND;
  const std::size_t n = sCut.cv.size();
  if (!((iKind == G_2D_CLUSTER && n >= 2) || (iKind == G_2D_CONTOUR && n >= 1))) return 0;
  SHVKEY k;
  k.iSide = iSide;
  k.iKind = iKind;
  for (const SHVCUTV& c : sCut.cv) {
    k.dVal.push_back(c.dVal);
    GFXATTR g;
    (void)_GGfxAttrInit(&g, 0);
    (void)HVAttr2GfxAttr(&c.sAttr, &g, 0);
    k.sAttr.push_back(g);
    k.cLabel.push_back(Format("%G", c.dVal));
  }
  // A cluster box is as large as the plot draws its cells: edge to edge
  // (and scattered points) fill the slot, growing boxes take k / (n - 1).
  if (iKind == G_2D_CLUSTER) {
    const bool bGrow = (sCut.mode & G_2D_CELLS) == 0;
    for (std::size_t j = 1; j < n; ++j) {
      double f = 1;
      if (bGrow) {
        f = static_cast<double>(j) / static_cast<double>(n - 1);
        if ((sCut.mode & G_2D_SQRT) != 0) f = std::sqrt(f);
      }
      k.dFrac.push_back(f);
    }
  }
  *pKey = std::move(k);
  return 0;
}

int HVKeyLayout(SHVKEY* pKey, double dLen, double dText, int iFlags) {
  TraceScope sTr("hvkey(HVKeyLayout)", iFlags);
  if (pKey == nullptr) return HvErr(kHvErrPointer);
  SHVKEY& k = *pKey;
  if (k.iSide == kHvKeyNone) return 0;
  const int iTr = iFlags & kFlgTrace;
  const int n = static_cast<int>(k.dVal.size());
  const bool bVert = Vertical(k.iSide);
  k.dLen = dLen;
  k.dGap = kGap * dText;
  k.dBar = kBar * dText;
  k.dLabelGap = kLabelGap * dText;
  // The widest label at the full height: widths grow with the height.
  double dWide = 0;
  for (const std::string& c : k.cLabel) {
    GTEXT t;
    if (int iRc = LabelText(c, dText, &t); iRc != 0) return iRc;
    if (int iRc = _GText(nullptr, &t, G_TEXT_MEASURE | iTr); iRc != 0) return GFail(iRc);
    dWide = std::max(dWide, t.res[1]);
  }
  // Neighbouring labels keep a third of their height apart beside the frame
  // and a fifth of the widest label's width above and below it.
  auto Fit = [&](int iStep) {
    const double dPitch = iStep * Pitch(k);
    if (bVert) return std::min(dText, dPitch / 1.35);
    return dWide > 0 ? std::min(dText, dText * dPitch / (1.2 * dWide)) : dText;
  };
  auto Choose = [&] {
    k.iStep = 1;
    while (k.iStep < n && Fit(k.iStep) < kMinText * dText) ++k.iStep;
    k.dText = Fit(k.iStep);
  };
  k.dA0 = 0;
  k.dBarLen = dLen;
  Choose();
  // Beside the frame the labels at a cluster key's ends end flush with the
  // frame: its bar is shorter by half a label at each end.
  if (bVert && k.iKind == G_2D_CLUSTER) {
    const double dIn = std::min(k.dText / 2, dLen / 4);
    k.dA0 = dIn;
    k.dBarLen = dLen - 2 * dIn;
    Choose();
  }
  k.dLabelW.assign(static_cast<std::size_t>(n), 0);
  k.dLabelExt = 0;
  k.dOver[0] = k.dOver[1] = 0;
  for (int j = 0; j < n; j += k.iStep) {
    GTEXT t;
    if (int iRc = LabelText(k.cLabel[static_cast<std::size_t>(j)], k.dText, &t); iRc != 0)
      return iRc;
    if (int iRc = _GText(nullptr, &t, G_TEXT_MEASURE | iTr); iRc != 0) return GFail(iRc);
    const double w = t.res[1];
    k.dLabelW[static_cast<std::size_t>(j)] = w;
    // Half the label's length along the side, centred on its place.
    const double dHalf = bVert ? k.dText / 2 : w / 2;
    const double a = LabelAt(k, j);
    k.dOver[0] = std::max(k.dOver[0], dHalf - a);
    k.dOver[1] = std::max(k.dOver[1], a + dHalf - dLen);
    k.dLabelExt = std::max(k.dLabelExt, bVert ? w : k.dText);
  }
  // The labels keep a gap to what follows: the title, the window's edge.
  k.dRoom = k.dGap + k.dBar + k.dLabelGap + k.dLabelExt + k.dLabelGap;
  return 0;
}

void HVKeyBox(const SHVKEY& k, const double dFrame[4], double dAt, double dBox[4]) {
  double d[8];
  Rect(k, dFrame, -k.dOver[0], k.dLen + k.dOver[1], dAt + k.dGap, dAt + k.dRoom - k.dLabelGap, d);
  dBox[0] = std::min(d[0], d[4]);
  dBox[1] = std::min(d[1], d[5]);
  dBox[2] = std::max(d[0], d[4]);
  dBox[3] = std::max(d[1], d[5]);
}

int HVKeyDisp(GWDW* pW, const SHVKEY& k, const double dFrame[4], double dAt, const GFXATTR& sText,
              int iFlags) {
  TraceScope sTr("hvkey(HVKeyDisp)", iFlags);
  if (k.iSide == kHvKeyNone) return 0;
  if (pW == nullptr) return HvErr(kHvErrPointer);
  const int iTr = iFlags & kFlgTrace;
  const int n = static_cast<int>(k.dVal.size());
  const double p = Pitch(k), a0 = k.dA0;
  const double o0 = dAt + k.dGap, o1 = o0 + k.dBar;
  GStateScope sKeep(pW, G_ATTR_ALL | iTr);
  if (k.iKind == G_2D_CLUSTER) {
    // A box per interval in its lower level's attributes, centred in its
    // slot, then the slots outlined in the axes' attributes.
    for (int j = 0; j + 1 < n; ++j) {
      GFXATTR g = k.sAttr[static_cast<std::size_t>(j)];
      if (g.hmode == 0) g.hmode = 1;
      if (int iRc = _GGfxAttrSet(pW, &g, G_ATTR_ALL | iTr); iRc != 0) return GFail(iRc);
      const double f = k.dFrac[static_cast<std::size_t>(j)];
      const double a = a0 + (j + 0.5) * p, o = (o0 + o1) / 2;
      const double da = f * p / 2, dO = f * k.dBar / 2;
      double d[8];
      Rect(k, dFrame, a - da, a + da, o - dO, o + dO, d);
      if (int iRc = _GArea(pW, d, 4, G_CM | iTr); iRc != 0) return GFail(iRc);
    }
    GFXATTR g = sText;
    if (int iRc = _GGfxAttrSet(pW, &g, G_ATTR_ALL | iTr); iRc != 0) return GFail(iRc);
    for (int j = 0; j + 1 < n; ++j) {
      double d[8];
      Rect(k, dFrame, a0 + j * p, a0 + (j + 1) * p, o0, o1, d);
      if (int iRc = _GLine(pW, d, 4, G_CM | G_CLOSED | iTr); iRc != 0) return GFail(iRc);
    }
  } else {
    // A line sample per level across the bar beside the frame, along it
    // above and below; at least as wide as a thin pen, so that its colour
    // reads.
    for (int j = 0; j < n; ++j) {
      GFXATTR g = k.sAttr[static_cast<std::size_t>(j)];
      g.lwidth = std::max(g.lwidth, kSampleWidth * k.dText);
      if (int iRc = _GGfxAttrSet(pW, &g, G_ATTR_ALL | iTr); iRc != 0) return GFail(iRc);
      const double a = LabelAt(k, j);
      double d[4];
      if (Vertical(k.iSide)) {
        Place(k, dFrame, a, o0, d);
        Place(k, dFrame, a, o1, d + 2);
      } else {
        const double da = std::min(0.4 * p, k.dBar);
        Place(k, dFrame, a - da, (o0 + o1) / 2, d);
        Place(k, dFrame, a + da, (o0 + o1) / 2, d + 2);
      }
      if (int iRc = _GLine(pW, d, 2, G_CM | iTr); iRc != 0) return GFail(iRc);
    }
  }
  // The labels: beside the frame centred on their place and read from the
  // bar outwards, above and below it centred under or over their place.
  const double oLabel = o1 + k.dLabelGap;
  for (int j = 0; j < n; j += k.iStep) {
    GTEXT t;
    if (int iRc = LabelText(k.cLabel[static_cast<std::size_t>(j)], k.dText, &t); iRc != 0)
      return iRc;
    t.attr = sText;
    const double w = k.dLabelW[static_cast<std::size_t>(j)];
    const double a = LabelAt(k, j);
    double d[2];
    switch (k.iSide) {
      case kHvKeyRight:
        Place(k, dFrame, a, oLabel, d);
        d[1] -= k.dText / 2;
        break;
      case kHvKeyLeft:
        Place(k, dFrame, a, oLabel + w, d);
        d[1] -= k.dText / 2;
        break;
      case kHvKeyUp:
        Place(k, dFrame, a - w / 2, oLabel, d);
        break;
      default:
        Place(k, dFrame, a - w / 2, oLabel + k.dText, d);
        break;
    }
    t.pos[0] = d[0];
    t.pos[1] = d[1];
    if (int iRc = _GText(pW, &t, iTr); iRc != 0) return GFail(iRc);
  }
  return 0;
}

}  // namespace hv
