// The X11 screen window as the graphics library sees it: one display
// connection, one top-level window and the two graphics contexts it draws with.
// Shared by the device routines, the cursor and their tests; the rest of the
// program sees only x11dev.h, so Xlib stays inside this folder.
#pragma once

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/gdev.h"
#include "graphics/x11/xres.h"

namespace hv::x11 {

// Process-wide X error handler: prints the error block and lets the program go on.
int x11Error(Display* pDpy, XErrorEvent* pEv);

// Fill patterns of the hatch modes 2..8: 16 x 8 bits, two bytes a row,
// least significant bit leftmost (the X bitmap order).
extern const unsigned char cHatchBits[9][16];

// The device object of an X11 window (GWDW::pDev). The Px... routines work
// in pixels on the two graphics contexts; the GDevice entries take the core's
// device-unit doubles and call them.
class X11Device final : public GDevice {
 public:
  X11Device();
  ~X11Device() override;
  X11Device(const X11Device&) = delete;
  X11Device& operator=(const X11Device&) = delete;

  // Opens the display named (empty or containing "*": the default one) and
  // reads the screen's centimetres per pixel. -19 when it cannot be opened.
  [[nodiscard]] int Connect(std::string_view cDisplay, int iFlags);
  // Creates, names and maps the window on the pixel rectangle pxwdw (x, y,
  // width, height) and replaces width and height by the real size. -11 when
  // the window cannot be made.
  [[nodiscard]] int OpenWindow(const std::string& cName, int16_t pxwdw[4], int iFlags);

  // Attribute mapping onto the graphics contexts.
  // iMode: 1 black, 2 white, else the colour r, g, b (0..1).
  void PxColour(int iMode, double dR, double dG, double dB);
  void PxFunction(int iFct);
  void PxLineWidth(int iPx);
  void PxLineMode(int iLMode, int iWidthPx);
  [[nodiscard]] int PxHatchMode(int iHMode);
  void PxClip(const int16_t pxRect[4]);

  // Drawing in pixels: pts holds x, y pairs.
  [[nodiscard]] int PxLines(std::span<const int16_t> pts, bool bClosed);
  [[nodiscard]] int PxPoints(std::span<const int16_t> pts);
  [[nodiscard]] int PxPolygon(std::span<const int16_t> pts);
  // arc: x, y, width, height of the bounding rectangle, start and end angle
  // in 1/64 degree. iClosure: 0 chord, 1 pie slice, other values open.
  [[nodiscard]] int PxArc(const int arc[6], int iClosure);
  [[nodiscard]] int PxFillArc(const int arc[6], int iCount, int iClosure);
  void PxFlush();

  // Waits for an event of one of the given types on the window, dropping
  // the others; -11 when the connection is lost first.
  [[nodiscard]] int WaitEvent(std::initializer_list<int> iTypes, XEvent& sEv);
  // The next event of the connection, blocking; -11 when it is lost.
  [[nodiscard]] int NextEvent(XEvent& sEv);
  [[nodiscard]] bool Lost() const { return *pLost; }

  Display* Dpy() const { return pDisplay.get(); }
  Window Win() const { return sWindow.Get(); }
  GC GcLine() const { return sGcLine.Get(); }
  GC GcFill() const { return sGcFill.Get(); }
  int Screen() const { return iScreen; }

  // GDevice
  int Close(GWDW& sW, int iFlags) override;
  int Flush(GWDW& sW, int iFlags) override;
  int Polyline(GWDW& sW, std::span<const double> dPts, bool bClosed, int iFlags) override;
  int FillPolygon(GWDW& sW, std::span<const double> dPts, int iFlags) override;
  int Points(GWDW& sW, std::span<const double> dPts, int iFlags) override;
  int Curve(GWDW& sW, std::span<const double> dPts, int iFlags) override;
  int EllLine(GWDW& sW, const GARC& sArc, int iClosure, int iFlags) override;
  int EllArea(GWDW& sW, const GARC& sArc, int iClosure, int iFlags) override;
  int Symbol(GWDW& sW, std::span<const double> dPts, std::span<const double> dSizes, int iMarker,
             double dFactor, int iFlags) override;
  int SetClip(GWDW& sW, int iMode, int iFlags) override;
  int SetColour(GWDW& sW, int iMode, const double dRgb[3], int iFlags) override;
  int SetFunction(GWDW& sW, int iFct, int iFlags) override;
  int SetLineWidth(GWDW& sW, double dWidth, int iFlags) override;
  int SetLineMode(GWDW& sW, int iLmode, int iFlags) override;
  int SetHatchWidth(GWDW& sW, double dWidth, int iFlags) override;
  int SetHatchMode(GWDW& sW, int iHmode, int iFlags) override;
  int Cursor(GWDW& sW, int16_t* iStart, int iMode, int iPts[4], int iFlags) override;
  int Background(GWDW& sW, const GIMG& sImg, int iFlags) override;

  double dCmPerPx[2] = {0.0422, 0.0426};  // centimetres per pixel in x, y
  int iMaxPoints = 0;                     // points per polyline request, 0: no limit

 private:
  void PxChunk(const XPoint* pPts, int n);
  // Device-unit doubles (or pixel pairs) into sBuf; the number of points.
  int ToPixels(std::span<const double> dPts);
  int FromPixels(std::span<const int16_t> pts);
  // Drawing of the first n points of sBuf.
  [[nodiscard]] int BufLines(int n, bool bClosed);
  [[nodiscard]] int BufPoints(int n);
  [[nodiscard]] int BufPolygon(int n);

  // Markers waiting to be sent, reused from call to call.
  struct SMarkBatch {
    static constexpr std::size_t kCells = 4096;  // slots of the overlap grid
    std::vector<XArc> sFillArc, sLineArc;
    std::vector<XRectangle> sRect;
    std::vector<XSegment> sSeg;
    std::vector<XPoint> sDot;
    std::vector<XPoint> sPoly;  // polygons of iPolyLen corners each
    int iPolyLen = 0;
    int iCell = 1;  // grid cell size in pixels: at least a marker box
    std::vector<uint32_t> iGrid = std::vector<uint32_t>(kCells, 0);
    std::size_t nCells = 0;
    // Marks the cells of the box of half size r about (x, y); true when one
    // of them was marked before.
    bool Occupied(int x, int y, int r);
    bool Full() const {
      return nCells > kCells / 2 || sSeg.size() + sFillArc.size() + sLineArc.size() + sRect.size() +
                                            sDot.size() + sPoly.size() >=
                                        16384;
    }
    void Clear();
  };
  void SendMarks();

  XDisplayPtr pDisplay;  // declared first: released last
  std::unique_ptr<bool> pLost = std::make_unique<bool>(false);
  int iScreen = 0;
  XWindowRes sWindow;
  XGcRes sGcFill;
  XGcRes sGcLine;
  XPixmapRes sStipple;
  std::vector<XPoint> sBuf;  // reused for every polyline
  SMarkBatch sMark;
};

// The device of an X11 window, or null for any other window.
X11Device* DevOf(GWDW& sW);

// A line width in cm as whole pixels of a screen with dPerCm pixels per cm:
// truncated, 0..32767.
inline int WidthPx(double dCm, double dPerCm) {
  const double dPx = dCm * dPerCm;
  return dPx > 0 ? static_cast<int>(std::min(dPx, 32767.0)) : 0;
}

}  // namespace hv::x11
