// The session record sHV: everything the plot program holds between
// commands (what the last gread brought in, the five display parameter sets,
// what the last display left for later commands, the session flags), and
// HVclean, which empties it before each read and at shutdown.
#pragma once

#include <cfloat>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "graphics/graphics.h"
#include "graphics/gtext.h"
#include "plot/hvattr.h"
#include "plot/hvh1.h"
#include "plot/hvh2.h"
#include "plot/hvpar.h"
#include "util/files.h"

namespace hv {

// A plot file in memory: its expanded path, its text as the loader gives it
// (lines ended by zero bytes, then the end mark), the offset of the next
// line and the number of lines consumed so far. For a data file (bData) the
// text holds the lines of the plot file that stands for it up to its H:
// lines; gsave writes the blocks' rows after them, and needs a name to
// write to (the data file itself is never overwritten).
struct SHVFILE {
  std::string cPath;
  STXT sTxt;
  std::size_t nNext = 0;
  int iLine = 0;
  bool bData = false;
};

// A text item (W:, T:, GWRITE) and the description (D:, GDESCR:, gdescr),
// which uses the same record. Positions are data coordinates, -DBL_MAX when
// unset; sizes and lengths are in units of the current set (the display
// multiplies them by its size factor).
inline constexpr int kHvWFormat = 0x1;      // FORMAT ON: part of a paragraph
inline constexpr int kHvWBreak = 0x2;       // BREAK: starts a new paragraph
inline constexpr int kHvWContinue = 0x4;    // CONTINUE: starts where the last text ended
inline constexpr int kHvWClip = 0x8;        // CLIPPING ON: clipped to the frame
inline constexpr int kHvWFrame = 0x10;      // FRAME given: drawn in a filled box
inline constexpr int kHvWFixed = 0x20;      // position fixed (given, or picked by GWRITE)
inline constexpr int kHvWFormatSet = 0x40;  // FORMAT given (ON or OFF), for saving
inline constexpr int kHvWClipSet = 0x80;    // CLIPPING given (ON or OFF), for saving
inline constexpr int kHvWFollow = 0x100;    // x, y taken from the item before
inline constexpr int kHvWAdded = 0x200;     // added in the session, not read from a file
struct SHVW {
  std::string cText;  // TEXT as given
  int iItem = 0;      // W:/T: line number within a read, 0 for GWRITE and W: outside one
  int iFlags = 0;     // kHvW... bits
  int iCMode = -1;    // CMODE; < 0 takes the current set's
  SHVATTR sAttr;      // from HUE; line width from WIDTH
  std::string cHue = "DEFAULT";
  std::string cFrame;  // FRAME attribute string
  double dX = -DBL_MAX, dY = -DBL_MAX, dZ = -DBL_MAX;
  double dAngle = 0;          // degrees
  double dSize = 4;           // <= 0: SYMBOL of the current set
  double dAlign[2] = {0, 0};  // POSITION
  double dWidth = 0.1;
  double dLL = 20, dLLX = 0;
  double dSpacing = 1, dLength = 1, dRotation = 0;
  double dSX = 0, dSY = 0;
  double dXRel = -DBL_MAX, dYRel = -DBL_MAX;
  double dNext = -DBL_MAX;  // line distance in text sizes; <= 0 means 1.5
  Gstr sText;               // TEXT through the markup
};
// A fresh item: what every W:, GWRITE and description starts from.
SHVW HVWInit();
// A deep copy (the graphic string too); 0 or -1 when memory runs out.
[[nodiscard]] int HVWDup(SHVW& sTo, const SHVW& sFrom);

// A graphic element of an E: or call line or gelement.
inline constexpr int kHvECm = 0x1;
inline constexpr int kHvEHatch = 0x2;
inline constexpr int kHvEFill = 0x4;
inline constexpr int kHvEClip = 0x8;
inline constexpr int kHvEMirror = 0x10;
inline constexpr int kHvEAdded = 0x20;  // added in the session (gline, gelement), for saving
inline constexpr int kHvEMaxArg = 20;
struct SHVE {
  std::string cText;  // the line as read, for tracing
  int iItem = 0;
  SHVATTR sAttr;
  int iType = 0;   // element type (the table of hvelmnt.cpp)
  int nArg = 0;    // arguments given
  int nNum = 0;    // of which numbers, in dArg
  int iFlags = 0;  // kHvE... bits
  double dArg[kHvEMaxArg] = {};
  std::string cAttr;  // the attribute argument as given (nArg > nNum)
  double dWidth = 0;  // <= 0: LINEWIDTH of the current set
};
struct SHVPOS {
  double dX = 0, dY = 0;
  double dZ = 0;  // a 2D block's value there (iKind kHvPos2D)
  int iKind = 0;
};
struct SHVDESCR {
  SHVW sW;  // the legend's options: position, size, line distance, HUE, FRAME
};
// The image gimage read: the plot is placed on it instead of drawing data.
struct SHVIMG {
  std::string cPath;
  std::unique_ptr<GIMG> pImage;
};

// A text replacement variable: "$1" ... "$8" with gread's &1 ... &8.
struct SHVVAR {
  std::string cName;
  std::string cValue;
};

// Bits of sHV.iFlags.
inline constexpr uint32_t kHvXReversed = 0x01000000;
inline constexpr uint32_t kHvYReversed = 0x02000000;
inline constexpr uint32_t kHvZReversed = 0x04000000;
inline constexpr uint32_t kHvReversed = 0x07000000;
inline constexpr uint32_t kHvLongList = 0x10000000;
inline constexpr uint32_t kHvPerBin = 0x20000000;
inline constexpr uint32_t kHvRecord = 0x40000000;
inline constexpr uint32_t kHvStartFlags = 0x60000000;

// Window limits are unset at -DBL_MAX, like the parameter sets' doubles.
struct SHV {
  double dScale = 1.0;
  double dScaleRef = 1.0;
  double dFrameX = 0, dFrameY = 0;
  double dFrameW = 0, dFrameH = 0;
  double dHeadX = 0, dHeadY = 0;
  double dFitTxtX = 0, dFitTxtY = 0;
  // The room of the fit's text: inside the frame, clear of its ticks (x0,
  // y0, x1, y1 in cm; x1 <= x0 before a display set it).
  double dFitTxtBox[4] = {0, 0, 0, 0};
  double dWdwLim[6];  // xmin, xmax, ymin, ymax, zmin, zmax
  double dHeadSize = 0;
  uint32_t iFlags = kHvStartFlags;
  int iClip = 0;
  GWdwRef pWdw;
  std::unique_ptr<SHVPAR> pPar;
  std::unique_ptr<SHVPAR> pParPreset;
  std::unique_ptr<SHVPAR> pParFile;
  std::unique_ptr<SHVPAR> pParMode;
  std::unique_ptr<SHVPAR> pParScale;
  Gstr sTitle, sXText, sYText, sZText;
  std::unique_ptr<SHVDESCR> pDescr;
  std::unique_ptr<SHVIMG> pImg;
  SHVFILE sFile;
  SHVH1 sFitH1, sFitH1Like;
  SHVH2 sFitH2;
  std::list<SHVH1> lH1;
  std::list<SHVH2> lH2;
  std::list<SHVW> lW;
  std::list<SHVE> lE;
  std::list<SHVPOS> lPos;
  std::list<SHVVAR> lVar;
  char cHyphen = static_cast<char>(155);
  bool bShown = false;  // a display has merged pPar since the last read
  std::string cWdwName;
};
extern SHV sHV;

// Start-up values of the whole record, without the parameter sets.
void HVInit();
// Creates the five parameter sets: pPar with the defaults, the others all
// unset. Throws std::bad_alloc when memory is short.
void HVParAlloc();
// Empties the session contents; keeps the parameter sets other than the
// file's, the window limits, the scale fields and the window.
[[nodiscard]] int HVclean(int iFlags);
// Frees the parameter sets at shutdown (pParMode, pPar, pParPreset and the
// two others).
void HVParFree();

}  // namespace hv
