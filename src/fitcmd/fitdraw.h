// Fit curves into a graphics window (the model or the edges of its
// confidence band over the data's x), and x intervals and number pairs
// asked of the user on that window or at the prompt.
#pragma once

#include "fit/fitdata.h"

namespace hv {

struct GWDW;

// A graphics window to draw into and the flags of its drawing calls (the
// coordinate type, G_LOGICAL for data).
struct SFITGFX {
  GWDW* pW = nullptr;
  int iGFlags = 0;
};
// Flag bit 0 of fitDataGfxLine: the confidence band instead of the model.
inline constexpr int kFitGfxBand = 1;
// Draws the model pdF[0] over the true, uncalibrated x as one polyline
// sorted by x, or with kFitGfxBand the two edges of the confidence band
// (upper pdCS[2], then lower pdCS[1]); then flushes the window. -4 without
// points, -3 without a window. Drawing failures are the graphics library's
// to report.
[[nodiscard]] int fitDataGfxLine(SFITDATA& sData, const SFITGFX& sGfx, int iFlags);

// Asks for an x interval: on a file device the question "Window limits (a
// pair of numbers)" with the window's x limits offered (an empty answer
// keeps them), on a screen two positions marked with the cursor. The
// window becomes nDim 1 with lim[0] the smaller and the larger x. -3
// without a graphics window, -35 when the cursor or the question fails.
[[nodiscard]] int fitWdwPrompt(SFITWDW& sWdw, const SFITGFX& sGfx, int iFlags);
// Asks cQuestion until the answer reads as a list of at most n doubles
// (an empty field keeps the value offered in dValues); returns the number
// of values read, 0 for an empty answer or the end of input, -1 without a
// question or values or for n < 1.
[[nodiscard]] int _pvrl(const char* cQuestion, double* dValues, int n);

}  // namespace hv
