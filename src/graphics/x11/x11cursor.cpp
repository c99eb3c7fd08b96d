// The interactive cursor of an X11 window: cross-hairs, bands and rubber
// lines drawn with exclusive-or so that drawing them twice erases them, picks
// with the first mouse button, any other button ends without a pick.
#include "graphics/x11/x11dev.h"

#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "graphics/graphics.h"
#include "graphics/x11/x11dev_impl.h"

namespace hv::x11 {

namespace {

constexpr int kModeStart = 0x100;  // start[0..1] holds the first point
constexpr int kModeBox = 0x200;    // a box of start[2] x start[3] pixels travels along

// The lines the cursor draws with exclusive-or; drawing them a second time
// erases them. Whatever is still drawn goes when the object does, also when
// an interrupt abandons the loop.
class CursorDraw {
 public:
  CursorDraw(X11Device& sDev, int iKind, bool bBox, int iBoxW, int iBoxH, int iWidth,
             int iHeight)
      : sD(sDev),
        bVert(iKind == 2 || iKind == 4 || iKind == 8 || iKind == 16 || iKind == 32),
        bHorz(iKind == 2 || iKind == 4 || iKind == 8 || iKind == 16 || iKind == 64),
        bRubberLine(iKind == 8),
        bRubberRect(iKind == 16),
        bShowBox(bBox),
        iBw(iBoxW),
        iBh(iBoxH),
        iW(iWidth),
        iH(iHeight) {}
  ~CursorDraw() {
    if (!sD.Lost()) Erase();
  }
  CursorDraw(const CursorDraw&) = delete;
  CursorDraw& operator=(const CursorDraw&) = delete;

  // The picked points (x, y pairs) the rubber band starts from.
  int iPts[4] = {0, 0, 0, 0};
  int nPts = 0;

  // Moves the drawn cursor to the pointer at (x, y), erasing the old one.
  void Move(int x, int y) {
    Erase();
    Draw(x, y);
    bOn = true;
    iX = x;
    iY = y;
  }
  void Erase() {
    if (bOn) Draw(iX, iY);
    bOn = false;
  }

 private:
  void Draw(int x, int y) {
    Display* pDpy = sD.Dpy();
    Window xWin = sD.Win();
    GC gc = sD.GcLine();
    if (bVert) XDrawLine(pDpy, xWin, gc, x, 0, x, iH - 1);
    if (bHorz) XDrawLine(pDpy, xWin, gc, 0, y, iW - 1, y);
    if (nPts >= 1 && bRubberLine) XDrawLine(pDpy, xWin, gc, iPts[0], iPts[1], x, y);
    if (nPts >= 1 && bRubberRect) {
      // Two sides from the first point; the cross-hair draws the other two.
      XPoint sP[3] = {{static_cast<short>(x), static_cast<short>(iPts[1])},
                      {static_cast<short>(iPts[0]), static_cast<short>(iPts[1])},
                      {static_cast<short>(iPts[0]), static_cast<short>(y)}};
      XDrawLines(pDpy, xWin, gc, sP, 3, CoordModeOrigin);
    }
    // The box hangs from its lower left corner, where a text placed there starts.
    if (bShowBox && iBw > 0 && iBh > 0)
      XDrawRectangle(pDpy, xWin, gc, x, y - iBh, static_cast<unsigned>(iBw),
                     static_cast<unsigned>(iBh));
  }

  X11Device& sD;
  bool bVert, bHorz, bRubberLine, bRubberRect, bShowBox;
  int iBw, iBh, iW, iH;
  bool bOn = false;  // drawn at (iX, iY)
  int iX = 0, iY = 0;
};

// Restores the pointer shape, event mask and attributes on every way out.
class CursorRestore {
 public:
  CursorRestore(GWDW& sW, X11Device& sDev, const GFXATTR& sSaved)
      : sWin(sW), sD(sDev), sOld(sSaved) {}
  ~CursorRestore() {
    if (!sD.Lost()) {
      XUndefineCursor(sD.Dpy(), sD.Win());
      XSelectInput(sD.Dpy(), sD.Win(), NoEventMask);
      // Synchronised, not only flushed: once the call returns, no client of
      // the server sees the window still taking pointer input.
      XSync(sD.Dpy(), False);
    }
    (void)_GGfxAttrSet(&sWin, &sOld, G_NORECORD | G_ATTR_RGB | G_ATTR_FCT | G_ATTR_LWIDTH);
  }
  CursorRestore(const CursorRestore&) = delete;
  CursorRestore& operator=(const CursorRestore&) = delete;

 private:
  GWDW& sWin;
  X11Device& sD;
  GFXATTR sOld;
};

}  // namespace

int Cursor(GWDW& sW, int16_t* iStart, double* dResult, int iMode, int iFlags) {
  X11Device* pDev = DevOf(sW);
  if (pDev == nullptr) return GErr(kGErrDevice);
  if (dResult == nullptr) return GErr(kGErrAddress);
  if (pDev->Lost()) return GErr(kGErrWindow);
  const int iKind = iMode & 0xFF;
  const bool bStart = (iMode & kModeStart) != 0 && iStart != nullptr;
  const bool bBox = (iMode & kModeBox) != 0 && iStart != nullptr;
  const bool bTwo = iKind == 4 || iKind == 8 || iKind == 16 || iKind == 32 || iKind == 64;
  const int nNeed = bTwo ? 2 : 1;
  const int iQuiet = (iFlags & G_TRACE) | G_NORECORD;

  // Exclusive-or with a thin line, black turned white: drawing twice erases.
  GFXATTR sSaved;
  if (int iRc = _GGfxAttrGet(&sW, &sSaved, iQuiet | G_ATTR_ALL); iRc != 0) return iRc;
  GFXATTR sXor = sSaved;
  sXor.fct = 6;
  sXor.lwidth = 0;
  if ((sXor.cmode & 3) == 1) sXor.cmode = (sXor.cmode & ~3) | 2;
  if (int iRc = _GGfxAttrSet(&sW, &sXor, iQuiet | G_ATTR_RGB | G_ATTR_FCT | G_ATTR_LWIDTH);
      iRc != 0) {
    (void)_GGfxAttrSet(&sW, &sSaved, iQuiet | G_ATTR_RGB | G_ATTR_FCT | G_ATTR_LWIDTH);
    return iRc;
  }
  CursorRestore sRestore(sW, *pDev, sSaved);

  Display* pDpy = pDev->Dpy();
  Window xWin = pDev->Win();
  XEvent sEv;
  XSync(pDpy, False);
  while (XCheckWindowEvent(pDpy, xWin, PointerMotionMask, &sEv)) {
  }
  XWindowAttributes sWa{};
  XGetWindowAttributes(pDpy, xWin, &sWa);
  if (sWa.map_state == IsUnmapped) {
    XSelectInput(pDpy, xWin, StructureNotifyMask | ExposureMask);
    XMapWindow(pDpy, xWin);
    if (int iRc = pDev->WaitEvent({MapNotify, Expose}, sEv); iRc != 0) return iRc;
    XGetWindowAttributes(pDpy, xWin, &sWa);
  }
  XSetInputFocus(pDpy, xWin, RevertToNone, CurrentTime);
  XSelectInput(pDpy, xWin, ButtonPressMask | PointerMotionMask);
  XCursorRes sShape;
  if (iKind == 1) {
    sShape = XCursorRes(pDpy, XCreateFontCursor(pDpy, XC_crosshair));
    XDefineCursor(pDpy, xWin, sShape.Get());
  } else {
    XUndefineCursor(pDpy, xWin);
  }

  CursorDraw sDraw(*pDev, iKind, bBox, bBox ? iStart[2] : 0, bBox ? iStart[3] : 0, sWa.width,
                   sWa.height);
  int* iPts = sDraw.iPts;
  if (bStart) {
    iPts[0] = iStart[0];
    iPts[1] = iStart[1];
    sDraw.nPts = 1;
  }
  {
    // Show the cursor at once where the pointer is, not only after it moves.
    Window xRoot, xChild;
    int iRx, iRy, iWx, iWy;
    unsigned uMask;
    if (XQueryPointer(pDpy, xWin, &xRoot, &xChild, &iRx, &iRy, &iWx, &iWy, &uMask) &&
        iWx >= 0 && iWy >= 0 && iWx < sWa.width && iWy < sWa.height)
      sDraw.Move(iWx, iWy);
  }

  if (iFlags & G_TRACE) std::fprintf(stderr, "<D> Cursor loop.....\n");
  int iRc = 0;
  for (;;) {
    if (int iErr = pDev->NextEvent(sEv); iErr != 0) {
      iRc = iErr;
      break;
    }
    if (sEv.xany.window != xWin) continue;
    if (sEv.type == MotionNotify) {
      // Only the newest of the motions queued next counts. A motion queued
      // behind a button press stays there: taking it first would draw the
      // band at the later position and then jump back to the press.
      XEvent sNext;
      while (XEventsQueued(pDpy, QueuedAlready) > 0) {
        XPeekEvent(pDpy, &sNext);
        if (sNext.type != MotionNotify || sNext.xany.window != xWin) break;
        XNextEvent(pDpy, &sEv);
      }
      sDraw.Move(sEv.xmotion.x, sEv.xmotion.y);
    } else if (sEv.type == ButtonPress) {
      const int x = sEv.xbutton.x, y = sEv.xbutton.y;
      if (sEv.xbutton.button != Button1) {
        iRc = 1;
        break;
      }
      sDraw.Erase();
      int& n = sDraw.nPts;
      if (n >= nNeed) n = nNeed - 1;  // a given start point is replaced
      iPts[2 * n] = x;
      iPts[2 * n + 1] = y;
      ++n;
      if (bStart) {
        iStart[0] = static_cast<int16_t>(x);
        iStart[1] = static_cast<int16_t>(y);
      }
      if (n >= nNeed) break;
      sDraw.Move(x, y);
    }
  }
  sDraw.Erase();
  if (iFlags & G_TRACE) std::fprintf(stderr, "<D> Cursor loop done\n");
  if (iRc != 0) return iRc;

  if (nNeed == 1) iPts[2] = iPts[0], iPts[3] = iPts[1];
  if (iFlags & G_DEVICE) {
    int16_t iOut[4];
    for (int i = 0; i < 4; ++i) iOut[i] = static_cast<int16_t>(iPts[i]);
    if (iKind == 16) {
      iOut[0] = static_cast<int16_t>(std::min(iPts[0], iPts[2]));
      iOut[1] = static_cast<int16_t>(std::min(iPts[1], iPts[3]));
      iOut[2] = static_cast<int16_t>(std::max(iPts[0], iPts[2]));
      iOut[3] = static_cast<int16_t>(std::max(iPts[1], iPts[3]));
    }
    std::memcpy(dResult, iOut, sizeof iOut);
    return 0;
  }
  double dOut[4] = {double(iPts[0]), double(iPts[1]), double(iPts[2]), double(iPts[3])};
  if (iFlags & (G_CM | G_LOGICAL)) {
    int16_t iPx[4];
    for (int i = 0; i < 4; ++i) iPx[i] = static_cast<int16_t>(iPts[i]);
    if (int iErr = _GCoord(&sW, iPx, dOut, 2, 8); iErr != 0) return iErr;
    if (iFlags & G_LOGICAL)
      if (int iErr = _GCoord(&sW, dOut, dOut, 2, 4); iErr != 0) return iErr;
  }
  if (iKind == 16) {
    const double dX0 = std::min(dOut[0], dOut[2]), dX1 = std::max(dOut[0], dOut[2]);
    const double dY0 = std::min(dOut[1], dOut[3]), dY1 = std::max(dOut[1], dOut[3]);
    dOut[0] = dX0, dOut[1] = dY0, dOut[2] = dX1, dOut[3] = dY1;
  }
  std::copy(dOut, dOut + 4, dResult);
  return 0;
}

}  // namespace hv::x11
