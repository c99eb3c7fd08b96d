// Drawing of one 1D block: its marker sizes, its representation (histogram
// over bin edges, bars, polyline or spline with markers and error bars), its
// polynomial overlay, and the text of that overlay's result. HVH1Disp and
// HVH1DispCount (plot/hvdraw.h) draw whole nodes with these.
#pragma once

#include "graphics/graphics.h"
#include "plot/hvdraw.h"
#include "plot/hvh1.h"
#include "plot/hvpar.h"

namespace hv {

// SHVH1BLK::iDisp after a display.
inline constexpr int kH1DispShown = 1;    // drawn
inline constexpr int kH1DispEdges = 2;    // drawn as a histogram over bin edges
inline constexpr int kH1DispPoly = 4;     // a polynomial overlay was fitted
inline constexpr int kH1DispFitData = 8;  // handed to the fit as its data

// HVH1BlkDisp flags: kHvDispSingle (the block is the one to fit) and
// the block's y values come from a B column (drawn as a plain line).
inline constexpr int kH1DispPlain = 0x20000;

// HVH1BlkFitStr prefixes: "<I> " on the first line and "    " on the
// others, "C:  " on every line (comment lines of a plot file), or none.
inline constexpr int kH1FitStrInfo = 0x10000;
inline constexpr int kH1FitStrComment = 0x20000;
inline constexpr int kH1FitStrPlain = 0x40000;

// Draws one block with the set into the window: 0, -43 for a null
// argument, -1 or the fit's code when the graphics library or the fit's
// data run out of memory (memory short here throws std::bad_alloc, for the
// command to report). A block without rows draws nothing. Failures of the
// polynomial fit are reported, not returned.
// *pShown (when given) takes the block's points when it is to be fitted.
[[nodiscard]] int HVH1BlkDisp(SHVH1BLK* pBlk, SHVPAR* pPar, GWDW* pWdw, SHVH1SHOWN* pShown,
                              int iFlags);
// The marker sizes (cm) of the block's display rows into pBlk->dMSize: the
// S values mapped by SLOG/SLIN, SMIN, SMAX and SAREA, or 1, each times
// SYMBOL x size factor x 0.5.
[[nodiscard]] int HVH1BlkDispSize(SHVH1BLK* pBlk, const SHVPAR* pPar, int iFlags);
// The polynomial overlay's result as text lines; with cText null the length
// needed. 0 for a block without fitted coefficients.
long HVH1BlkFitStr(const SHVH1BLK* pBlk, char* cText, int iFlags);

}  // namespace hv
