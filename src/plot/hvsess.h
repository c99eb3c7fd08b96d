// The session record sHV: everything the plot program holds between
// commands (what the last gread brought in, the five display parameter sets,
// what the last display left for later commands, the session flags), and
// HVclean, which empties it before each read and at shutdown.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "graphics/graphics.h"
#include "graphics/gtext.h"
#include "plot/hvh1.h"
#include "plot/hvh2.h"
#include "plot/hvpar.h"
#include "util/files.h"

namespace hv {

// A plot file in memory: its expanded path, its text as the loader gives it
// (lines ended by zero bytes, then the end mark), the offset of the next
// line and the number of lines consumed so far.
struct SHVFILE {
  std::string cPath;
  STXT sTxt;
  std::size_t nNext = 0;
  int iLine = 0;
};

// Text items, graphic elements, position records and the description: their
// records grow with the commands that make them.
struct SHVW {
  std::string cText;
  int iItem = 0;
};
struct SHVE {
  std::string cText;
  int iItem = 0;
};
struct SHVPOS {
  double dX = 0, dY = 0;
  double dZ = 0;  // a 2D block's value there (iKind kHvPos2D)
  int iKind = 0;
};
struct SHVDESCR {
  std::string cText;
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
int HVclean(int iFlags);
// Frees the parameter sets at shutdown (pParMode, pPar, pParPreset and the
// two others).
void HVParFree();

}  // namespace hv
