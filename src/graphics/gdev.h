// The device interface of the graphics library: what the core asks of a
// PostScript file, a figure drawn through cairo or an X11 screen window once
// points are converted, clipped and recorded. Everything here is in device
// units (PostScript and figures: cm of the window; X11: pixels, origin top
// left, y down) and already normalised by the core (clamped widths, hatch
// modes reduced, colours scaled), so a back end only writes or draws. The one switch from device
// code to back end is GDevOpen in gdev.cpp.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace hv {

struct GWDW;
struct GIMG;

// A device coordinate as a 16-bit X11 pixel: rounded half away from zero and
// clamped to -32768..32767; +inf gives 32767, -inf and NaN give -32768.
inline int16_t GPixel(double d) {
  const double r = std::round(d);
  if (!(r >= -32768.0)) return -32768;  // NaN fails every comparison
  if (r > 32767.0) return 32767;
  return static_cast<int16_t>(r);
}

// A line width as devices get it: 0..16383 cm; negative and NaN give 0.
inline double GLineWidth(double dWidth) { return dWidth > 0 ? std::min(dWidth, 16383.0) : 0.0; }

// One arc or ellipse in device units. A full ellipse has dA1 = 0, dA2 = 360.
struct GARC {
  double dCx = 0, dCy = 0;  // centre
  double dRx = 0, dRy = 0;  // radii (X11: half the pixel rectangle)
  double dA1 = 0, dA2 = 0;  // start and end angle, degrees counter-clockwise
};

// Closure of an arc: pie slice through the centre, chord, or none (full ellipse).
inline constexpr int kGArcChord = 0;
inline constexpr int kGArcPie = 1;
inline constexpr int kGArcOpen = -1;

class GDevice {  // what the core asks of a device: clipped, in device units
 public:
  virtual ~GDevice() = default;

  // Finishes the output: a file gets its trailer (and is printed and, when
  // temporary, removed); a screen window and its connection are released.
  // Called once by _GFreeWdw; the object is destroyed afterwards.
  [[nodiscard]] virtual int Close(GWDW& sW, int iFlags) = 0;
  // Pushes pending output to the file or the X server.
  [[nodiscard]] virtual int Flush(GWDW& sW, int iFlags) = 0;

  // A polyline through dPts (x, y interleaved, at least 2 points). bClosed
  // joins the last point to the first.
  [[nodiscard]] virtual int Polyline(GWDW& sW, std::span<const double> dPts, bool bClosed,
                                     int iFlags) = 0;
  // Fills the polygon dPts (at least 3 points, even-odd rule) with the hatch
  // mode in force (sW.attr.hmode, never 0 here).
  [[nodiscard]] virtual int FillPolygon(GWDW& sW, std::span<const double> dPts, int iFlags) = 0;
  // Fills the axis-parallel boxes dBoxes (corners x0, y0, x1, y1 each) like
  // four-point polygons; by default one FillPolygon each.
  [[nodiscard]] virtual int FillBoxes(GWDW& sW, std::span<const double> dBoxes, int iFlags);
  // Dots of the line width at each point.
  [[nodiscard]] virtual int Points(GWDW& sW, std::span<const double> dPts, int iFlags) = 0;
  // A cubic Bezier curve through four control points (8 values).
  [[nodiscard]] virtual int Curve(GWDW& sW, std::span<const double> dPts, int iFlags) = 0;
  // Outline and fill of an ellipse or arc; iClosure is kGArcPie, kGArcChord
  // or kGArcOpen. The fill uses the hatch mode in force.
  [[nodiscard]] virtual int EllLine(GWDW& sW, const GARC& sArc, int iClosure, int iFlags) = 0;
  [[nodiscard]] virtual int EllArea(GWDW& sW, const GARC& sArc, int iClosure, int iFlags) = 0;
  // Marker iMarker (0..49) at each point; dSizes are the half sizes in cm,
  // one per point; the line width is dFactor times the size while drawing.
  // The core has set line mode, hatch mode and hatch width for the marker.
  [[nodiscard]] virtual int Symbol(GWDW& sW, std::span<const double> dPts,
                                   std::span<const double> dSizes, int iMarker, double dFactor,
                                   int iFlags) = 0;

  // Clipping to the rectangle the core stored: sW.clip in cm, and for iMode
  // G_CLIP_FIELD sW.pxfld, for G_CLIP_WINDOW sW.pxwdw in pixels.
  [[nodiscard]] virtual int SetClip(GWDW& sW, int iMode, int iFlags) = 0;
  // iMode: 1 black, 2 white, otherwise the colour dRgb (0..1, final values).
  [[nodiscard]] virtual int SetColour(GWDW& sW, int iMode, const double dRgb[3], int iFlags) = 0;
  // Raster function 0..15 (3: copy); PostScript ignores it.
  [[nodiscard]] virtual int SetFunction(GWDW& sW, int iFct, int iFlags) = 0;
  // Line width in cm, already clamped to 0..16383. The device stores its own
  // unit in sW.attr.ilwidth when it has one (X11 pixels).
  [[nodiscard]] virtual int SetLineWidth(GWDW& sW, double dWidth, int iFlags) = 0;
  // Line mode (2 dashed, 4 dotted, 6 dash-dot, others solid), dash lengths
  // from the line width in force (sW.attr.lwidth, sW.attr.ilwidth).
  [[nodiscard]] virtual int SetLineMode(GWDW& sW, int iLmode, int iFlags) = 0;
  // Hatch spacing in cm (added to the line width in force).
  [[nodiscard]] virtual int SetHatchWidth(GWDW& sW, double dWidth, int iFlags) = 0;
  // Hatch mode 0..8 with 0x80 for opaque; values above 8 already reduced.
  [[nodiscard]] virtual int SetHatchMode(GWDW& sW, int iHmode, int iFlags) = 0;

  // Interactive input on a screen window: iMode and iStart as for _GCursor.
  // The core has set the attributes the cursor draws with (exclusive-or) and
  // puts them back afterwards. iPts gets the picked pixels x0, y0, x1, y1 (a
  // kind taking one point repeats it). 0 for a pick with the first button,
  // 1 when another button ended it, or a failure status. A device without
  // input has none.
  [[nodiscard]] virtual int Cursor(GWDW& sW, int16_t* iStart, int iMode, int iPts[4], int iFlags);
  // Shows a one-plane image as the window's background (black on white,
  // tiled). A device without a background has none.
  [[nodiscard]] virtual int Background(GWDW& sW, const GIMG& sImg, int iFlags);
};

// What is device-specific outside the device objects, switched by the device
// code in sW.flags (bits 8-15); nothing else in the core names a device.
// Process-wide set-up of the devices (the X error handlers), from _GInit.
void GDevInit(int iFlags);
// Limits check before opening: checks pLimits (type in the low byte of
// sW.flags) and fills cmwdw (and pxwdw); a screen device connects to its
// display here and sets sW.pDev.
[[nodiscard]] int GDevCheck(GWDW& sW, const void* pLimits, int iFlags);
// Creates the window's device after GDevCheck: sets sW.pDev, csize and dpc.
[[nodiscard]] int GDevOpen(GWDW& sW, int iFlags);
// Prints a finished file on a printer queue: "lpr -P<queue> <file>" run
// without a shell and waited for. A failure to start it or a non-zero exit
// is reported; the caller goes on.
void GDevPrint(const std::string& cQueue, const std::string& cFile);
// Reads an X bitmap file from its start into w, h and the rows of sData
// ((w + 7) / 8 bytes each): 0, 1 when the reader refuses the file,
// GErr(kGErrSystem) when memory runs out.
[[nodiscard]] int GDevReadBitmap(std::FILE* pFile, unsigned& w, unsigned& h,
                                 std::vector<uint8_t>& sData, int iFlags);

}  // namespace hv
