// The colour key of 2D plots (the display parameter KEY): a bar beside the
// frame that shows the levels of the current set's level list as they are
// drawn, a box per cluster interval in its attributes with the level values
// at the boundaries, a line sample per contour level with its value. The
// display lays it out with the axes, before the window is opened, so that the
// page fit makes room for it, and draws it after the axes.
#pragma once

#include <string>
#include <vector>

#include "graphics/graphics.h"

namespace hv {

struct SHVPAR;

// A key and its layout. Lengths are cm; "along" runs with the frame's side
// (upwards beside the frame, rightwards above and below it), "out" away
// from the frame.
struct SHVKEY {
  int iSide = 0;               // kHvKeyNone (nothing to show), kHvKeyRight ...
  int iKind = 0;               // G_2D_CLUSTER or G_2D_CONTOUR
  std::vector<double> dVal;    // the levels, ascending
  std::vector<GFXATTR> sAttr;  // how each level (a cluster interval: its lower level) is drawn
  std::vector<double> dFrac;   // a cluster box's share of its slot, per interval
  std::vector<std::string> cLabel;
  // HVKeyLayout:
  double dLen = 0;              // the frame's length along the side
  double dA0 = 0, dBarLen = 0;  // where the bar starts along the side, and its length
  double dGap = 0;              // from the axis texts out to the bar
  double dBar = 0;              // the bar's thickness
  double dLabelGap = 0;         // from the bar out to the labels
  double dText = 0;             // the labels' height
  int iStep = 1;                // every iStep-th level is labelled, from the first
  std::vector<double> dLabelW;  // the labels' widths at dText
  double dLabelExt = 0;         // the labels' extent out from dLabelGap
  double dRoom = 0;             // out from the axis texts to a gap beyond the labels
  double dOver[2] = {0, 0};     // how far labels reach beyond the frame's low and high end
};

// The key of a display with the set pPar: the side KEY gives, the level list
// HVH2Cut builds; iSide stays kHvKeyNone when KEY is none or nothing shown
// has levels to key (no 2D block shown, an isometric plot, a cluster plot of
// fewer than two levels). 0, or the level list's failure (not reported).
int HVKeyMake(const SHVPAR* pPar, SHVKEY* pKey, int iFlags);

// Lays the key out along a frame side of length dLen, with labels of at most
// dText (the axis numbers' height): smaller, and only every iStep-th one,
// where the levels stand too close for them. 0, or kHvDrawReported after
// the graphics library's message.
int HVKeyLayout(SHVKEY* pKey, double dLen, double dText, int iFlags);

// The rectangle the key covers (x0, y0, x1, y1) beside the frame dFrame
// (x, y, width, height) when its room starts dAt out from the frame's side.
void HVKeyBox(const SHVKEY& sKey, const double dFrame[4], double dAt, double dBox[4]);

// Draws the laid-out key beside the frame dFrame, dAt out from its side;
// the labels and the outline of the cluster boxes in sText (the axes'
// attributes). 0, or kHvDrawReported after the graphics library's message.
int HVKeyDisp(GWDW* pW, const SHVKEY& sKey, const double dFrame[4], double dAt,
              const GFXATTR& sText, int iFlags);

}  // namespace hv
