// Window limits and the cursor-driven commands: gswindow stores display
// window limits (given or dragged as a rectangle), the expand commands store
// them and show the plot again within them; gline draws lines that become
// graphic elements; gimage reads the image a plot frame is then placed on.
#include <algorithm>
#include <cfloat>
#include <memory>
#include <string>
#include <string_view>

#include "cmd/cmd.h"
#include "graphics/graphics.h"
#include "plot/hvattr.h"
#include "plot/hvcmd.h"
#include "plot/hvelmnt.h"
#include "plot/hverrmsg.h"
#include "plot/hvitems.h"
#include "plot/hvpar.h"
#include "plot/hvsess.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

// Arguments of gswindow and of the three expand commands: four values (a
// minimum not given is +DBL_MAX, a maximum -DBL_MAX), then CHECK for
// gswindow, $switch and CHECK for the expand commands.
enum : std::size_t { kWdwArg0, kWdwArg1, kWdwArg2, kWdwArg3, kSetArgCheck };
enum : std::size_t { kXpandArgSwitch = kSetArgCheck, kXpandArgCheck };

enum : int { kXpandBoth = 0, kXpandX = 1, kXpandY = 2 };

// Cursor kinds: a rubber rectangle, a vertical band, a horizontal band.
constexpr int kCurRect = G_CUR_RECT;
constexpr int kCurXBand = 32;
constexpr int kCurYBand = 64;
constexpr int kCurLine = 8;  // a rubber line from the first point

bool MinGiven(double d) { return d != DBL_MAX; }
bool MaxGiven(double d) { return d != -DBL_MAX; }

void SetAxis(int a, double d0, double d1) {
  sHV.dWdwLim[2 * a] = std::min(d0, d1);
  sHV.dWdwLim[2 * a + 1] = std::max(d0, d1);
}

// Lets the user pick with the cursor in the plot window: the two points of
// a band or the corners of a rectangle, in logical coordinates; the command
// cCmd first says what to click (cWhat). 0, 1 when the pick was ended by
// another button (nothing is to change), or a negative code after its
// message.
[[nodiscard]] int Pick(const char* cLabel, const char* cCmd, const char* cWhat, int iKind,
                       double dOut[4], int iFlags) {
  GWDW* pW = sHV.pWdw.Get();
  if (pW == nullptr) {
    HVerrmsg(cLabel, HvErr(kHvErrNoWindow));
    return HvErr(kHvErrNoWindow);
  }
  if (_GWdwIsScreen(pW) == 1) CmdClickInfo(cCmd, cWhat);
  const int iRc = _GCursor(pW, nullptr, dOut, iKind, G_LOGICAL | (iFlags & kFlgTrace));
  if (iRc < 0) {
    HVerrmsg(cLabel, HvErr(kHvErrCursor));
    return HvErr(kHvErrCursor);
  }
  return iRc;
}

}  // namespace

int HVsetwdw(std::span<void* const> pVal) {
  const int iTr = CmdSwitch(pVal, kSetArgCheck) != 0 ? kFlgTrace : 0;
  TraceScope sTr("hvsetwdw", iTr);
  const double x0 = CmdDouble(pVal, kWdwArg0), x1 = CmdDouble(pVal, kWdwArg1);
  const double y0 = CmdDouble(pVal, kWdwArg2), y1 = CmdDouble(pVal, kWdwArg3);
  const bool bX = MinGiven(x0) && MaxGiven(x1), bY = MinGiven(y0) && MaxGiven(y1);
  if (bX || bY) {
    if (bX) SetAxis(0, x0, x1);
    if (bY) SetAxis(1, y0, y1);
    return 0;
  }
  double d[4];
  if (Pick("hvsetwdw", "gswindow", "two opposite corners of the new display window", kCurRect, d,
           iTr) != 0)
    return 0;
  SetAxis(0, d[0], d[2]);
  SetAxis(1, d[1], d[3]);
  return 0;
}

int HVxpand(std::span<void* const> pVal) {
  const int iTr = CmdSwitch(pVal, kXpandArgCheck) != 0 ? kFlgTrace : 0;
  TraceScope sTr("hvxpand", iTr);
  const int iSwitch = CmdLong(pVal, kXpandArgSwitch);
  const double v0 = CmdDouble(pVal, kWdwArg0), v1 = CmdDouble(pVal, kWdwArg1);
  const char* cRedraw = nullptr;
  const char* cCmd = iSwitch == kXpandX ? "gxexpand" : iSwitch == kXpandY ? "gyexpand" : "gexpand";
  if (iSwitch == kXpandX || iSwitch == kXpandY) {
    const int a = iSwitch == kXpandX ? 0 : 1;
    if (MinGiven(v0) || MaxGiven(v1)) {
      if (MinGiven(v0)) sHV.dWdwLim[2 * a] = v0;
      if (MaxGiven(v1)) sHV.dWdwLim[2 * a + 1] = v1;
    } else {
      double d[4];
      const char* cWhat =
          a == 0 ? "the two ends of the new x range" : "the two ends of the new y range";
      if (Pick("hvxpand", cCmd, cWhat, a == 0 ? kCurXBand : kCurYBand, d, iTr) != 0) return 0;
      SetAxis(a, d[a], d[a + 2]);
    }
    cRedraw = a == 0 ? "GDISP/XWINDOW" : "GDISP/YWINDOW";
  } else if (iSwitch == kXpandBoth) {
    const double y0 = CmdDouble(pVal, kWdwArg2), y1 = CmdDouble(pVal, kWdwArg3);
    if (!MinGiven(y0) && !MaxGiven(y1) && !MinGiven(v0) && !MaxGiven(v1)) {
      double d[4];
      if (Pick("hvxpand", cCmd, "two opposite corners of the new display window", kCurRect, d,
               iTr) != 0)
        return 0;
      SetAxis(0, d[0], d[2]);
      SetAxis(1, d[1], d[3]);
    } else {
      if (MinGiven(v0)) sHV.dWdwLim[0] = v0;
      if (MaxGiven(v1)) sHV.dWdwLim[1] = v1;
      if (MinGiven(y0)) sHV.dWdwLim[2] = y0;
      if (MaxGiven(y1)) sHV.dWdwLim[3] = y1;
    }
    cRedraw = "GDISP/XWINDOW YWINDOW";
  } else {
    HVerrmsg("hvxpand", HvErr(kHvErrCmdNotImpl));
    return 0;
  }
  (void)_cmddec(cRedraw, kCmdDecQuiet);  // the display reports what it refuses
  return 0;
}

// Each rubber line becomes a LINE element in data coordinates with the MODE
// attributes; in a loop each further line starts where the last one ended,
// until the pick is ended by another button.
int HVline(std::span<void* const> pVal) {
  const int iTr = CmdSwitch(pVal, kHVlineArgCheck) != 0 ? kFlgTrace : 0;
  TraceScope sTr("hvline", iTr);
  GWDW* pW = sHV.pWdw.Get();
  if (pW == nullptr) {
    HVerrmsg("hvline", HvErr(kHvErrNoWindow));
    return 0;
  }
  const char* cArg = CmdText(pVal, kHVlineArgMode);
  const std::string cMode(TrimBlanks(cArg != nullptr ? cArg : ""));
  SHVATTR sAttr;
  HVAttrInit(&sAttr);
  if (int iRc =
          HVStr2Attr(cMode.c_str(), static_cast<long>(cMode.size()), &sAttr, kHvAttrElement | iTr);
      iRc < 0) {
    HVerrmsg("hvattr", iRc);
    return 0;
  }
  const bool bLoop = CmdSwitch(pVal, kHVlineArgLoop) != 0;
  if (_GWdwIsScreen(pW) == 1)
    CmdClickInfo("gline", bLoop ? "the start and the end of the first line, then the end of each "
                                  "next one,"
                                : "the start and the end of the line");
  int16_t iStart[4] = {0, 0, 0, 0};
  double dFrom[2] = {0, 0};
  for (bool bFirst = true;; bFirst = false) {
    double d[4];
    const int iRc =
        _GCursor(pW, iStart, d, bFirst ? kCurLine : kCurLine | G_CUR_START, G_LOGICAL | iTr);
    if (iRc == 1) break;
    if (iRc != 0) {
      HVerrmsg("hvline", HvErr(kHvErrCursor));
      break;
    }
    if (!bFirst) {  // joined exactly, not through the pixel of the start point
      d[0] = dFrom[0];
      d[1] = dFrom[1];
    }
    SHVE e;
    e.iType = kHvELine;
    e.nNum = 4;
    e.nArg = cMode.empty() ? 4 : 5;
    e.iFlags = kHvEAdded;
    std::copy(d, d + 4, e.dArg);
    e.sAttr = sAttr;
    e.cAttr = cMode;
    if (int iDraw = HVEAdd(std::move(e), iTr); iDraw != 0) {
      if (iDraw < 0) HVerrmsg("hvline", iDraw);
      break;
    }
    if (!bLoop) break;
    // The next line starts at this one's end: its pixel for the rubber band.
    dFrom[0] = d[2];
    dFrom[1] = d[3];
    double c[2] = {d[2], d[3]};
    int16_t iPx[2] = {0, 0};
    if (_GCoord(pW, c, c, 1, 1) != 0 || _GCoord(pW, c, iPx, 1, 2) != 0) {
      HVerrmsg("hvline", HvErr(kHvErrCursor));
      break;
    }
    iStart[0] = iPx[0];
    iStart[1] = iPx[1];
  }
  return 0;
}

// The image is read first: a file that cannot be read leaves the session as
// it was. Then the session is emptied as for a read and holds the image.
int HVimage(std::span<void* const> pVal) {
  const int iTr = CmdSwitch(pVal, kHVimageArgCheck) != 0 ? kFlgTrace : 0;
  TraceScope sTr("hvimage", iTr);
  const char* cArg = CmdText(pVal, kHVimageArgFile);
  const std::string cFile(cArg != nullptr ? TrimBlanks(cArg) : std::string_view());
  if (cFile.empty()) {
    HVerrmsg("hvimage", HvErr(kHvErrNoFile));
    return 0;
  }
  int iRc = 0;
  auto pImg = std::make_unique<SHVIMG>();
  pImg->cPath = cFile;
  pImg->pImage = _GImgRead(cFile.c_str(), iTr, &iRc);
  if (!pImg->pImage) {
    HVerrmsg(_Gerrstr(iRc), HvErr(kHvErrReadImage));  // the library's text is the subject
    return 0;
  }
  // The session's sets exist from start-up on: none of these fails.
  (void)HVclean(iTr);
  (void)HVPInit(sHV.pParFile.get(), iTr);
  (void)HVPResetOnRead(sHV.pPar.get(), iTr);
  (void)HVW(nullptr, 0, 0, iTr);
  sHV.pImg = std::move(pImg);
  return 0;
}

}  // namespace hv
