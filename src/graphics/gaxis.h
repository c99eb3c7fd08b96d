// Axes: the choice of ticks for linear, logarithmic, square-root and
// reciprocal scales, the drawing (or measuring) of an axis line with its
// ticks, numbers, title and power-of-ten factor in the stroke font, and grid
// lines at the ticks across a plot field.
#pragma once

#include <vector>

#include "graphics/graphics.h"
#include "graphics/gtext.h"

namespace hv {

// Call flags of the axis operations (besides G_TRACE and G_QUIET).
inline constexpr int G_AX_TICKS = 0xF;          // any of bits 0-3: draw the ticks
inline constexpr int G_AX_TICK_LEFT = 0x2;      // ticks on the side turned by +90 degrees
inline constexpr int G_AX_NUM_RIGHT = 0x10;     // numbers and title on the -90 degrees side
inline constexpr int G_AX_NUM_LEFT = 0x20;      // numbers and title on the +90 degrees side
inline constexpr int G_AX_CENTRED = 0x40;       // numbers centred under their tick
inline constexpr int G_AX_PERP = 0x80;          // numbers perpendicular to the axis
inline constexpr int G_AX_DECIMAL = 0x100;      // at least one decimal in the numbers
inline constexpr int G_AX_REVERSED = 0x200000;  // values run from the axis end to its start
inline constexpr int G_AX_MEASURE = 0x400000;   // measure only: no window, nothing drawn

// Axis kinds of GAXTIC::kind (the window's axis types).
inline constexpr int G_AX_LIN = 1;
inline constexpr int G_AX_LOG = 2;
inline constexpr int G_AX_SQRT = 3;
inline constexpr int G_AX_RECIP = 4;

// A wished step that would give more ticks than this is ignored (the
// automatic step is taken); an axis on which even the automatic step gives
// more is too long (GErr(kGErrAxisLength)).
inline constexpr int kGAxMaxTicks = 5000;

// The ticks of one axis. The caller fills step, lower, upper and length;
// the tick routines fill the rest.
struct GAXTIC {
  int flags = 0;     // G_AX_REVERSED, copied from the call
  int kind = 0;      // G_AX_LIN ... G_AX_RECIP
  int sub = 1;       // ticks per numbered tick, 1 or 2 (not logarithmic)
  int phase = 0;     // 1: the first tick is an unnumbered half step
  int perdec = 0;    // logarithmic: ticks per decade (9)
  int mant0 = 0;     // logarithmic: mantissa index of the first tick, 0..8
  int count = 0;     // number of ticks
  double step = 0;   // wished step, 0 (or anything not > 0): automatic
  double lower = 0;  // value range
  double upper = 0;
  double length = 0;  // cm
  double vpcm = 0;    // value per cm (of the transformed value); logarithmic: decades per cm
  double pos0 = 0;    // first tick, cm from the origin
  double space = 0;   // cm between ticks; logarithmic: cm per decade
  double val0 = 0;    // first tick value (transformed); logarithmic: its decade exponent
  double vstep = 0;   // value between ticks (transformed); logarithmic: 1
  double mant[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // logarithmic: log10 1 ... log10 9
};

// An axis: where it lies, what it found, how it is lettered.
struct GAXIS {
  double org[2] = {0, 0};        // origin, cm
  double dir[2] = {1, 0};        // direction cos, sin
  double res[4] = {0, 0, 0, 0};  // reach before the start, beyond the end; extent on the
                                 // G_AX_NUM_RIGHT side, on the G_AX_NUM_LEFT side (cm)
  GTEXT text;                    // title, its height and the attributes of everything
  GAXTIC tic;
};

// Grid lines of one axis across a plot rectangle.
struct GAXGRID {
  double rect[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 (cm)
  int axis = 0;                   // 0: lines parallel to y at x positions; 1: parallel to x
  GAXTIC tic;                     // the ticks of that axis
  GFXATTR attr;                   // colour, line mode, width and raster function of the lines
};

// Compute the ticks only. 0, GErr(kGErrAddress) for a null record,
// GErr(kGErrLogLimits) for an invalid range, GErr(kGErrAxisLength) for a
// length that is not a positive number (or needs too many ticks).
[[nodiscard]] int _GAxLinTic(GAXTIC* pTic, int iFlags);
[[nodiscard]] int _GAxLogTic(GAXTIC* pTic, int iFlags);
[[nodiscard]] int _GAxSqrtTic(GAXTIC* pTic, int iFlags);
[[nodiscard]] int _GAxRecipTic(GAXTIC* pTic, int iFlags);

// Compute the ticks and draw the axis (or with G_AX_MEASURE only fill the
// results). The tick routine's statuses, and GErr(kGErrHandle) for a null
// window when drawing.
[[nodiscard]] int _GAxLin(GWDW* pW, GAXIS* pAx, int iFlags);
[[nodiscard]] int _GAxLog(GWDW* pW, GAXIS* pAx, int iFlags);
[[nodiscard]] int _GAxSqrt(GWDW* pW, GAXIS* pAx, int iFlags);
[[nodiscard]] int _GAxRecip(GWDW* pW, GAXIS* pAx, int iFlags);

// The number of decimals of x as "%G" prints it (at least 1 with
// G_AX_DECIMAL); GErr(kGErrFormat) when x prints as no number.
[[nodiscard]] int _GAxNumFmt(int iFlags, double x);

// Places one number text at the tick dPos cm from the origin whose length is
// dOffset cm, draws it (unless G_AX_MEASURE) and updates the results.
[[nodiscard]] int _GAxNum(GWDW* pW, GAXIS* pAx, const Gstr* pText, int iFlags, double dOffset,
                          double dPos);
// Places the title pText (may be null or empty) and, for iExp != 0, the
// factor "x10^iExp" beyond the numbers, draws them and updates the results.
[[nodiscard]] int _GAxTxt(GWDW* pW, GAXIS* pAx, const Gstr* pText, int iExp, int iFlags);

// Grid lines at the ticks. 0, GErr(kGErrHandle), GErr(kGErrAddress),
// GErr(kGErrDim) for an axis index other than 0 or 1, GErr(kGErrScale) for
// an unknown kind.
[[nodiscard]] int _GAxGrid(GWDW* pW, const GAXGRID* pGrid, int iFlags);

// One numbered tick: its distance from the origin (cm, reversal applied),
// its tick length as a fraction of a numbered tick's, and its text.
struct GAXNUM {
  double pos = 0;
  double tick = 1;
  Gstr text;
};
// The numbered ticks of computed ticks and the power of ten taken out of
// them (the factor's exponent), as the drawing routines place them.
[[nodiscard]] int GAxNumbers(const GAXTIC& sTic, int iFlags, std::vector<GAXNUM>& lOut, int* pExp);

// The factor text of exponent iExp: the multiplication cross, "10" and the
// exponent marked as superscript.
[[nodiscard]] int GAxFactor(int iExp, Gstr* pOut);

}  // namespace hv
