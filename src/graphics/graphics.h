// The graphics library: output windows on a PostScript file or an X11
// screen, their coordinate systems (logical, cm, device), attributes,
// recording and the basic drawing operations. Statuses are 0 or minus an
// index into the library's message table (_Gerrstr).
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/gdev.h"
#include "util/files.h"

namespace hv {

// Call flags: trace, coordinate type of the points, recording.
inline constexpr int G_TRACE = static_cast<int>(0x80000000u);
inline constexpr int G_QUIET = 0x40000000;  // the caller reports a failure
inline constexpr int G_LOGICAL = 1;
inline constexpr int G_CM = 2;
inline constexpr int G_DEVICE = 4;
inline constexpr int G_NORECORD = 0x08000000;
inline constexpr int G_CLOSED = 0x20000;  // _GLine: join the last point to the first
inline constexpr int G_PIE = 0x20000;     // arcs: close through the centre
inline constexpr int G_CHORD = 0x40000;   // arcs: close by the chord

// Window flags: device code (bits 8-15), clip mode, options.
inline constexpr int G_DEV_PS = 0x0100;
inline constexpr int G_DEV_FIG = 0x0200;
inline constexpr int G_DEV_HPGL = 0x0400;
inline constexpr int G_DEV_IFF = 0x0800;
inline constexpr int G_DEV_X11 = 0x1000;
inline constexpr int G_DEV_PDF = 0x2000;  // figures drawn through cairo
inline constexpr int G_DEV_SVG = 0x4000;
inline constexpr int G_DEV_PNG = 0x8000;
inline constexpr int G_DEV_FIGURE = G_DEV_PDF | G_DEV_SVG | G_DEV_PNG;
inline constexpr int G_DEV_MASK = 0xFF00;
inline constexpr int G_CLIP_FIELD = 0x100000;
inline constexpr int G_CLIP_WINDOW = 0x200000;
inline constexpr int G_CLIP_MASK = 0xF00000;
inline constexpr int G_MONO = 0x01000000;
inline constexpr int G_PORTRAIT = 0x02000000;
inline constexpr int G_LANDSCAPE = 0x04000000;
inline constexpr int G_SCALED = 0x10000000;
inline constexpr int G_TMPFILE = 0x20000000;
inline constexpr int G_RECORD = 0x40000000;

// Attribute selection bits of _GGfxAttrGet / _GGfxAttrSet.
inline constexpr int G_ATTR_RGB = 0x10000;
inline constexpr int G_ATTR_HMODE = 0x20000;
inline constexpr int G_ATTR_LMODE = 0x40000;
inline constexpr int G_ATTR_HWIDTH = 0x80000;
inline constexpr int G_ATTR_LWIDTH = 0x100000;
inline constexpr int G_ATTR_FCT = 0x200000;
inline constexpr int G_ATTR_BASELINE = 0x400000;
inline constexpr int G_ATTR_ALL = 0x7F0000;

// Longest device or file name kept in a window; longer ones are cut.
inline constexpr std::size_t kGNameMax = 4096;
// Resolution of a PNG figure unless the device string gives one, and the
// largest it may give ("fig.png@300"), in pixels per inch.
inline constexpr int kGPngDpi = 150;
inline constexpr int kGPngDpiMax = 4800;

// True for the devices whose units are cm of the window (the PostScript file
// and the figures): their maps from cm are the identity.
inline bool GDevInCm(int iFlags) {
  const int iCode = iFlags & G_DEV_MASK;
  return iCode == G_DEV_PS || iCode == G_DEV_PDF || iCode == G_DEV_SVG || iCode == G_DEV_PNG;
}

// Graphic attributes: what a drawing is done with.
struct GFXATTR {
  double hwidth = 0;           // cm, hatch spacing added to the line width
  double lwidth = 0;           // cm, line width
  double cwidth = 0;           // cm, carried and inspected, never applied
  double rgb[3] = {0, 0, 0};   // red, green, blue, nominally 0..1
  double baseline = -DBL_MAX;  // histogram bars start here; -DBL_MAX: unset
  int cmode = 1;               // 1 black, 2 white, 0/3 rgb; +4: rgb as given
  int fct = 3;                 // raster function 0..15, 3 = copy
  int hmode = 0;               // hatch mode 0..8, +0x80 opaque
  int lmode = 1;               // line mode; +8: lines not drawn
  int16_t ilwidth = 0;         // line width in device units (X11 pixels)
  int16_t ihwidth = 0;         // hatch width in device units (not maintained)
  int16_t icwidth = 0;         // third width in device units (not maintained)
};

// One output window. Built by _GOpnWdw, owned by the handle's list.
struct GWDW {
  std::string name;        // window name, the key of _GFndWdw
  uint64_t serial = 0;     // unique for the process; 0 before opening
  uint8_t type = 0;        // list node type byte
  uint8_t pri = 0;         // list node priority byte
  int flags = 0;           // limit type, device code, clip mode, G_MONO ... G_RECORD
  int ndim = 0;            // 2 once logical limits are set
  int16_t csize = 0;       // bytes per device coordinate: 8 PostScript, 2 X11
  int axtype[2] = {0, 0};  // 1 lin, 2 log10, 3 sqrt, 4 reciprocal; < 0 reversed
  FilePtr record;          // recording (temporary file) while G_RECORD is set
  int tflags = 0;          // element transformation: 1 shift in cm, 2 centre in cm, 4 centre given
  double shift[3] = {0, 0, 0};      // element shift dx, dy (the third is not read)
  double centre[2] = {0, 0};        // element rotation centre
  double angle = 0;                 // element rotation, degrees counter-clockwise
  double cmwdw[4] = {0, 0, 0, 0};   // window rectangle in cm: x, y, width, height
  double clip[4] = {0, 0, 0, 0};    // clipping rectangle in cm: x, y, width, height
  int16_t pxwdw[4] = {0, 0, 0, 0};  // window rectangle in pixels (X11)
  double dpc[2] = {0, 0};           // device units per cm in x, y
  double pen[2] = {0, 0};           // pen position, logical
  double tlim[4] = {0, 0, 0, 0};    // transformed logical limits x0, x1, y0, y1
  double llim[4] = {0, 0, 0, 0};    // logical limits as given x0, x1, y0, y1
  double cmfld[4] = {0, 0, 0, 0};   // plot field in cm: x, y, width, height
  int16_t pxfld[4] = {0, 0, 0, 0};  // plot field in pixels: x, top row, width, height (X11)
  // Affine maps, row by row (a b c / d e f: x' = a x + b y + c, y' = d x + e y + f).
  double l2cm[6] = {0, 0, 0, 0, 0, 0};  // logical (after the axis function) to cm
  double cm2d[6] = {0, 0, 0, 0, 0, 0};  // cm to device
  double cm2l[6] = {0, 0, 0, 0, 0, 0};  // cm to logical (before the inverse axis function)
  double d2cm[6] = {0, 0, 0, 0, 0, 0};  // device to cm
  GFXATTR attr;                         // attributes in force on the device
  std::string device;                   // X11 display name or printer queue
  std::string file;                     // output file name
  int dpi = 0;                    // PNG figure: pixels per inch from the device string, 0: kGPngDpi
  std::unique_ptr<GDevice> pDev;  // the back end: PostScript stream or X11 connection
  // Point buffers lent to the drawing calls (GPtsBuf), kept with their
  // capacity so that drawing does not allocate once they have grown.
  std::vector<std::vector<double>> lScratch;

  GWDW() = default;
  GWDW(GWDW&&) = default;
  GWDW& operator=(GWDW&&) = default;
  // A window dropped without _GFreeWdw still finishes its device (a file
  // gets its trailer), so a failed open never leaves half a file.
  ~GWDW();
};

// The library handle: one per process, reached through _pGHd.
struct GHD {
  int flags = 0;            // bit 31: trace given at initialisation
  std::list<GWDW> windows;  // open windows, last opened at the tail
};
extern GHD* _pGHd;

// Library and windows.
[[nodiscard]] int _GInit(GHD* pHd, int iFlags);
int _GTerm(GHD* pHd, int iFlags);
// pLimits: four doubles (cm, G_CM in the low byte of iFlags) or four int16_t
// (pixels, G_DEVICE, X11 only). Null with *pRc set on failure.
[[nodiscard]] GWDW* _GOpnWdw(const char* cDevice, const char* cName, const void* pLimits,
                             int iFlags, int* pRc);
// Closing finishes the device: a file that could not be written completely
// gives GErr(kGErrWrite) (reported unless G_QUIET) and is not printed.
int _GClsWdw(const char* cName, int iFlags);
int _GFreeWdw(GWDW* pW, int iFlags);
// Told of every window whose device _GFreeWdw has finished, however it was
// closed (by name, all at once, replaced by a new window of its name, at
// _GTerm): iRc 0 when its file is complete, else the failure, which the
// device has reported. The library says nothing about a file written well;
// the host installs a hook to say it. nullptr removes it.
using GClosedHook = void (*)(const GWDW& sW, int iRc);
void _GSetClosedHook(GClosedHook pHook);
[[nodiscard]] GWDW* _GFndWdw(const char* cName);
// The open window of that name if it is still the one with that serial
// number (not closed, nor replaced by another one of the same name), or null.
[[nodiscard]] GWDW* _GFndWdw(const char* cName, uint64_t iSerial);

// A window kept across calls (by the plot session, the fit): holders keep
// this instead of the pointer and ask for the window when they use it. A
// window closed or reopened under the same name since gives null; memory of
// a closed window is never touched.
class GWdwRef {
 public:
  GWdwRef() = default;
  explicit GWdwRef(const GWDW* pW)
      : cName(pW != nullptr ? pW->name : std::string()), iSerial(pW != nullptr ? pW->serial : 0) {}
  [[nodiscard]] GWDW* Get() const { return _GFndWdw(cName.c_str(), iSerial); }
  [[nodiscard]] const std::string& Name() const { return cName; }

 private:
  std::string cName;
  uint64_t iSerial = 0;
};
[[nodiscard]] int _GWdwIsScreen(const GWDW* pW);
int _GWdwName(const char* cBase, char* cBuf, std::size_t nSize);
// The device string as a window reads it: blanks trimmed, and a name put
// in single or double quotes (so that it may hold blanks) taken without
// them.
[[nodiscard]] std::string_view GDevText(std::string_view cDevice);
[[nodiscard]] int _GGetDev(GWDW* pW, const char* cDevice, int iFlags);
// 1 when output on the device string goes to a printer queue (a queue
// alone, "queue:", or "queue:file.eps"), 0 when not (also for a string no
// device takes), -4 for a null string. Nothing is made on the way.
[[nodiscard]] int _GDevPrinter(const char* cDevice, int iFlags);
[[nodiscard]] int _GChkDev(GWDW* pW, const void* pLimits, int iFlags);

// Coordinates and page.
[[nodiscard]] int _GScale(GWDW* pW, const double* dValues, const int* iAxtypes, int iNdim,
                          int iType);
// Device points: doubles for PostScript, int16_t pairs for X11.
[[nodiscard]] int _GCoord(GWDW* pW, const void* pIn, void* pOut, int n, int iType);
[[nodiscard]] int _GTrafo2(GWDW* pW, int iFlags, double* dMatrix);
void gCopyScale(const double* dScale, double* dPts, int n);
[[nodiscard]] int _GSize(const char* cText, double* dSize, int iFlags);
[[nodiscard]] int _GOptSize(const double* dPage, const double* dPlot, double* dScale, int iFlags);
int _GClpRct(GWDW* pW, const double* dRect, int iFlags);
int _GFlush(GWDW* pW, int iFlags);

// Indexes of the message table; a failing call returns GErr(index), that is
// -index. kGErrSystem (-1) means that errno tells the cause.
enum GErrIdx : int {
  kGErrUnknown = 0,  // "unknown error"
  kGErrSystem,       // "run time system error"
  kGErrInit,         // "initialization failed"
  kGErrTwice,        // "can't initialize twice"
  kGErrAddress,      // "bad address"
  kGErrHandle,       // "bad graphics handle"
  kGErrCoords,       // "bad coordinates, can't transform"
  kGErrName,         // "bad window name"
  kGErrDevice,       // "unsupported output device"
  kGErrLimits,       // "bad window limits"
  kGErrRetry,        // "bad window limits, retry": the caller may shrink and retry
  kGErrWindow,       // "can't open display window"
  kGErrChipMem,      // "no chip memory"
  kGErrCoordType,    // "bad coordinate type"
  kGErrTransform,    // "invalid coordinate transformation"
  kGErrScale,        // "invalid coordinate scale"
  kGErrDim,          // "invalid dimension"
  kGErrLogLimits,    // "invalid logical limits"
  kGErrCmLimits,     // "invalid cm limits"
  kGErrOpenDisplay,  // "XOpenDisplay() failed"
  kGErrPageSize,     // "invalid plotfield size"
  kGErrText,         // "bad text address"
  kGErrNoRecording,  // "no plotfile active"
  kGErrPoints,       // "invalid # of data points"
  kGErrCuts,         // "2D: invalid # of cuts"
  kGErrAxisLength,   // "bad axis length"
  kGErrElement,      // "bad graphic element"
  kGErrSpline,       // "can't compute spline coefficients"
  kGErrParams,       // "invalid # of parameters"
  kGErrPolyFit,      // "can't compute least squares polynomial"
  kGErrImageType,    // "bad image type (not implemented)"
  kGErrIlbmChunk,    // "(ILBM image) invalid chunk length"
  kGErrIlbmForm,     // "(ILBM image) no/invalid form chunk"
  kGErrIlbmFile,     // "(ILBM image) no/invalid ILBM file"
  kGErrIlbmHeader,   // "(ILBM image) no/invalid bitmap header"
  kGErrIlbmColours,  // "(ILBM image) no/invalid colour map"
  kGErrIlbmPixels,   // "(ILBM image) invalid pixel dimensions"
  kGErrXbm,          // "bad xbm-file"
  kGErrBitmap,       // "bad bitmap parameters"
  kGErrDomain,       // "math domain error"
  kGErrFormat,       // "numeric format error"
  kGErrDevContext,   // "can't open device context"
  kGErrDevCaps,      // "can't query device caps"
  kGErrWdwContext,   // "can't open window device context"
  kGErrPresSpace,    // "can't create presentation space"
  kGErrBadDevCaps,   // "invalid device caps"
  kGErrNo2DValues,   // "no 2D data values within limits"
  kGErr2DPoints,     // "2D window: invalid # of points"
  kGErrWrite,        // "can't write output file": a PostScript file or a recording
  kGMsgCount         // number of texts; any other index reads "unknown error"
};

// Messages.
int _Gerrmsg(const char* cSubject, int iRc);
[[nodiscard]] const char* _Gerrstr(int iRc);
[[nodiscard]] int GErr(int iIdx);

// Attributes.
int _GGfxAttrInit(GFXATTR* pA, int iFlags);
[[nodiscard]] int _GGfxAttrGet(GWDW* pW, GFXATTR* pA, int iFlags);
[[nodiscard]] int _GGfxAttrSet(GWDW* pW, const GFXATTR* pA, int iFlags);
int _GGfxAttrInspect(const GFXATTR* pA, int iFlags);
[[nodiscard]] int _GLWidth(GWDW* pW, int iFlags, double dWidth);
[[nodiscard]] int _GLMode(GWDW* pW, int iLmode, int iFlags);
[[nodiscard]] int _GHWidth(GWDW* pW, int iFlags, double dWidth);
[[nodiscard]] int _GHMode(GWDW* pW, int iHmode, int iFlags);

// Window state kept for a scope: the attributes selected by the G_ATTR_...
// bits of iFlags are saved and, with G_NORECORD, recording is suspended;
// both come back when the scope ends, on every way out. Restore() puts them
// back at once and gives the status of doing so; the scope then does nothing
// more. Used by drawings that change attributes for a part (markers, the
// cursor, text) and must leave the window as they found it.
class GStateScope {
 public:
  GStateScope(GWDW* pW, int iFlags);
  ~GStateScope() { (void)Restore(); }
  GStateScope(const GStateScope&) = delete;
  GStateScope& operator=(const GStateScope&) = delete;
  [[nodiscard]] int Restore();

 private:
  GWDW* pWdw;
  int iKeep;        // G_ATTR_... bits to put back, with G_TRACE
  int iRecord = 0;  // the G_RECORD bit taken away
  GFXATTR sSaved;
};

// Basic drawing: convert, clip, record, hand to the device. Points are x, y
// interleaved doubles in the coordinate type of the flags (G_DEVICE points
// are device units as doubles on both devices).
[[nodiscard]] int _GLine(GWDW* pW, const double* dPts, int n, int iFlags);
[[nodiscard]] int _GArea(GWDW* pW, const double* dPts, int n, int iFlags);
[[nodiscard]] int _GPoint(GWDW* pW, const double* dPts, int n, int iFlags);
// n filled axis-parallel boxes, each given by two opposite corners (x0, y0,
// x1, y1), with the hatch mode in force: as many _GArea rectangles, written
// compactly where the device can.
[[nodiscard]] int _GBoxes(GWDW* pW, const double* dBoxes, int n, int iFlags);
[[nodiscard]] int _GCurve(GWDW* pW, const double* dPts, int n, int iFlags);
// dArc: centre x, y, radius x, y and (iCount 3) start and end angle.
[[nodiscard]] int _GEllLine(GWDW* pW, const double* dArc, int iCount, int iFlags);
[[nodiscard]] int _GEllArea(GWDW* pW, const double* dArc, int iCount, int iFlags);
[[nodiscard]] int _GSymbol(GWDW* pW, const double* dPts, const double* dSizes, int iMarker,
                           int iCount, int iFlags, double dFactor, double dHwidth);

// Shapes. Each takes its parameter record (doubles, lengths in the units of
// the coordinate type, angles in degrees counter-clockwise), ends in the
// basic operations above and flushes.
inline constexpr int G_ARROW_2PT = 0x100000;    // _GArrow: tip and tail given
inline constexpr int G_ARROW_POLAR = 0x200000;  // _GArrow: tip, length and direction given
inline constexpr int G_ERRBAR_VERT = 0x100000;  // _GErrBar: vertical bars
inline constexpr int G_POLY_AXIS = 0x100000;    // _GPoly: fit in the axis space
inline constexpr int G_POLY_DATA = 0x10000;     // _GPoly: curve over the data's x range only
[[nodiscard]] int _GRect(GWDW* pW, const double* dRec, int iFlags);
[[nodiscard]] int _GCross(GWDW* pW, const double* dRec, int iFlags);
[[nodiscard]] int _GArrow(GWDW* pW, const double* dRec, int iFlags);
[[nodiscard]] int _GDecay(GWDW* pW, const double* dRec, int iFlags);
[[nodiscard]] int _GFinger(GWDW* pW, const double* dRec, int iFlags);
[[nodiscard]] int _GScissor(GWDW* pW, const double* dRec, int iFlags);
[[nodiscard]] int _GCircle(GWDW* pW, const double* dRec, int iFlags);
[[nodiscard]] int _GArc(GWDW* pW, const double* dRec, int iFlags);
[[nodiscard]] int _GEllipse(GWDW* pW, const double* dRec, int iFlags);
[[nodiscard]] int _GRsistor(GWDW* pW, const double* dRec, int iFlags);
[[nodiscard]] int _GDiode(GWDW* pW, const double* dRec, int iFlags);
[[nodiscard]] int _GCapcty(GWDW* pW, const double* dRec, int iFlags);
[[nodiscard]] int _GTsistor(GWDW* pW, const double* dRec, int iFlags);
[[nodiscard]] int _GGrid(GWDW* pW, const double* dRec, int iFlags);
// Error bars of n points; either error array may be null, not both.
[[nodiscard]] int _GErrBar(GWDW* pW, const double* dX, const double* dY, const double* dLow,
                           const double* dUp, int n, int iFlags);
// A vertical line from the baseline (or the lower edge) to each point.
[[nodiscard]] int _GVertLine(GWDW* pW, const double* dPts, int n, int iFlags);

// Curves through data.
struct SPOLFITDATA;
struct SPOLFITPAR;
[[nodiscard]] int _GSpline(GWDW* pW, const double* dX, const double* dY, const double* dYLow,
                           const double* dYUp, const double* dXLow, const double* dXUp,
                           double dSmooth, int n, int iFlags);
[[nodiscard]] int _GPoly(GWDW* pW, const SPOLFITDATA* pData, SPOLFITPAR* pPar, int iFlags);
// n x values equally spaced in the x axis space over dRange (a, b), or over
// the window's x extent when dRange is null, into every iStride-th of dOut.
[[nodiscard]] int _GRamp(GWDW* pW, const double* dRange, int iFlags, double* dOut, int iStride,
                         int n);
// The number of points used for smooth curves in this window.
[[nodiscard]] int _GBrkPnt(GWDW* pW, int iReserved);

// Interactive cursor (X11 windows only). The mode is the kind in the low
// byte (1 pointer shape, 2 cross-hair, 4 two points, 8 rubber line,
// G_CUR_RECT rectangle, 32 vertical and 64 horizontal line) with options.
inline constexpr int G_CUR_RECT = 16;
inline constexpr int G_CUR_START = 0x100;  // iStart[0..1]: a given first point (pixels)
inline constexpr int G_CUR_BOX = 0x200;    // a box of iStart[2] x iStart[3] pixels travels along
[[nodiscard]] int _GCursor(GWDW* pW, int16_t* iStart, double* dResult, int iMode, int iFlags);

// Replays the recording of pSrc on a new window named cName on cDevice.
[[nodiscard]] GWDW* _GCopy(GWDW* pSrc, const char* cDevice, const char* cName, const double* dPage,
                           int iFlags, int* pRc);

// Images: a monochrome X bitmap file (XBM) read into memory and shown as the
// background of a screen window. ILBM files ("iff") are known by name only.
inline constexpr int G_IMG_XBM = 2;
struct GIMG {
  int kind = 0;        // G_IMG_XBM
  uint16_t width = 0;  // pixels
  uint16_t height = 0;
  uint16_t planes = 0;        // 1 for XBM
  std::vector<uint8_t> data;  // rows of (width + 7) / 8 bytes, least significant bit leftmost
  std::vector<uint8_t> body;  // the packed body of kinds that have one (none is read yet)
};
// Null with *pRc: GErr(kGErrAddress) for no path, kGErrImageType for a name
// not ending in ".xbm" (the file is not opened), kGErrIlbmPixels for a width
// or height outside 1..65535, kGErrXbm for anything the bitmap reader
// refuses (a missing file included), kGErrSystem when memory runs out.
[[nodiscard]] std::unique_ptr<GIMG> _GImgRead(const char* cPath, int iFlags, int* pRc);
// Makes the image the window's background, tiled from the top left corner
// under everything drawn: 0, GErr(kGErrHandle) for no window, kGErrAddress
// for no image, kGErrDevice for a window that is not on a screen,
// kGErrImageType for a kind other than XBM, kGErrBitmap when the server
// cannot make the pixmap.
[[nodiscard]] int _GImgDisp(GWDW* pW, const GIMG* pImg, int iFlags);
// Frees the image and leaves the pointer null; GErr(kGErrAddress) for none.
int _GImgFree(std::unique_ptr<GIMG>& pImg, int iFlags);

// Histograms. dEdges holds n + 1 ascending bin edges, dCont n contents;
// either error array may be null (no bars on that side). The bins reaching
// into the window's x range are drawn in logical coordinates as a staircase
// standing on the baseline in force (or the window's bottom), filled with
// the hatch mode, outlined, with error bars at the bin centres, and flushed.
// A bin with a non-finite edge or content is left out and, the rest drawn,
// gives GErr(kGErrLogLimits).
inline constexpr int G_HIST_SEP = 1;  // _GHisto: separator lines between the bins
[[nodiscard]] int _GHisto(GWDW* pW, const double* dEdges, const double* dCont, const double* dLow,
                          const double* dUp, int n, int iFlags);

}  // namespace hv
