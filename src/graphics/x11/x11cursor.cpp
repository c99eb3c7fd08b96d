// The interactive cursor of an X11 window: cross-hairs, bands and rubber
// lines drawn with exclusive-or so that drawing them twice erases them, picks
// with the first mouse button, any other button ends without a pick.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "graphics/graphics.h"
#include "graphics/x11/x11dev.h"
#include "graphics/x11/x11dev_impl.h"

namespace hv::x11 {

namespace {

// The lines the cursor draws with exclusive-or; drawing them a second time
// erases them. Whatever is still drawn goes when the object does, also when
// an interrupt abandons the loop.
class CursorDraw {
 public:
  CursorDraw(X11Device& sDev, int iKind, bool bBox, int iBoxW, int iBoxH, int iWidth, int iHeight)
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

// Pointer input on the window for one cursor call: pending motions dropped,
// the window mapped, the focus, button and motion events and the pointer
// shape; all taken back on every way out.
class CursorInput {
 public:
  explicit CursorInput(X11Device& sDev) : sD(sDev) {}
  ~CursorInput() {
    if (sD.Lost()) return;
    XUndefineCursor(sD.Dpy(), sD.Win());
    XSelectInput(sD.Dpy(), sD.Win(), NoEventMask);
    // Synchronised, not only flushed: once the call returns, no client of
    // the server sees the window still taking pointer input.
    XSync(sD.Dpy(), False);
  }
  CursorInput(const CursorInput&) = delete;
  CursorInput& operator=(const CursorInput&) = delete;

  // Takes the input; sWa gets the window's attributes (its size). Kind 1
  // shows the cross-hair pointer shape, the others none.
  int Start(int iKind, XWindowAttributes& sWa) {
    Display* pDpy = sD.Dpy();
    Window xWin = sD.Win();
    XEvent sEv;
    XSync(pDpy, False);
    while (XCheckWindowEvent(pDpy, xWin, PointerMotionMask, &sEv)) {
    }
    XGetWindowAttributes(pDpy, xWin, &sWa);
    if (sWa.map_state == IsUnmapped) {
      XSelectInput(pDpy, xWin, StructureNotifyMask | ExposureMask);
      XMapWindow(pDpy, xWin);
      if (int iRc = sD.WaitEvent({MapNotify, Expose}, sEv); iRc != 0) return iRc;
      XGetWindowAttributes(pDpy, xWin, &sWa);
    }
    XSetInputFocus(pDpy, xWin, RevertToNone, CurrentTime);
    XSelectInput(pDpy, xWin, ButtonPressMask | PointerMotionMask);
    if (iKind == 1) {
      sShape = XCursorRes(pDpy, XCreateFontCursor(pDpy, XC_crosshair));
      XDefineCursor(pDpy, xWin, sShape.Get());
    } else {
      XUndefineCursor(pDpy, xWin);
    }
    return 0;
  }

 private:
  X11Device& sD;
  XCursorRes sShape;
};

// Shows the cursor at once where the pointer is, not only after it moves.
void ShowAtPointer(X11Device& sD, CursorDraw& sDraw, const XWindowAttributes& sWa) {
  Window xRoot, xChild;
  int iRx, iRy, iWx, iWy;
  unsigned uMask;
  if (XQueryPointer(sD.Dpy(), sD.Win(), &xRoot, &xChild, &iRx, &iRy, &iWx, &iWy, &uMask) &&
      iWx >= 0 && iWy >= 0 && iWx < sWa.width && iWy < sWa.height)
    sDraw.Move(iWx, iWy);
}

// Only the newest of the motions of the window queued next counts. A motion
// queued behind a button press stays there: taking it first would draw the
// band at the later position and then jump back to the press.
void NewestMotion(Display* pDpy, Window xWin, XEvent& sEv) {
  XEvent sNext;
  while (XEventsQueued(pDpy, QueuedAlready) > 0) {
    XPeekEvent(pDpy, &sNext);
    if (sNext.type != MotionNotify || sNext.xany.window != xWin) break;
    XNextEvent(pDpy, &sEv);
  }
}

// Follows the pointer until nNeed points are picked with the first button
// (0) or another button ends the call (1); a failing connection gives its
// status. A given start point (in sDraw, and in iStart) is replaced by the
// press that would make one point too many; iStart follows every press.
int PickLoop(X11Device& sD, CursorDraw& sDraw, int nNeed, int16_t* iStart) {
  Display* pDpy = sD.Dpy();
  const Window xWin = sD.Win();
  XEvent sEv;
  for (;;) {
    if (int iRc = sD.NextEvent(sEv); iRc != 0) return iRc;
    if (sEv.xany.window != xWin) continue;
    if (sEv.type == MotionNotify) {
      NewestMotion(pDpy, xWin, sEv);
      sDraw.Move(sEv.xmotion.x, sEv.xmotion.y);
    } else if (sEv.type == ButtonPress) {
      if (sEv.xbutton.button != Button1) return 1;
      const int x = sEv.xbutton.x, y = sEv.xbutton.y;
      sDraw.Erase();
      int& n = sDraw.nPts;
      if (n >= nNeed) n = nNeed - 1;
      sDraw.iPts[2 * n] = x;
      sDraw.iPts[2 * n + 1] = y;
      ++n;
      if (iStart != nullptr) {
        iStart[0] = static_cast<int16_t>(x);
        iStart[1] = static_cast<int16_t>(y);
      }
      if (n >= nNeed) return 0;
      sDraw.Move(x, y);
    }
  }
}

}  // namespace

int X11Device::Cursor(GWDW& /*sW*/, int16_t* iStart, int iMode, int iPts[4], int iFlags) {
  if (iPts == nullptr) return GErr(kGErrAddress);
  if (Lost()) return GErr(kGErrWindow);
  const int iKind = iMode & 0xFF;
  const bool bStart = (iMode & G_CUR_START) != 0 && iStart != nullptr;
  const bool bBox = (iMode & G_CUR_BOX) != 0 && iStart != nullptr;
  const bool bTwo = iKind == 4 || iKind == 8 || iKind == G_CUR_RECT || iKind == 32 || iKind == 64;
  const int nNeed = bTwo ? 2 : 1;

  CursorInput sInput(*this);
  XWindowAttributes sWa{};
  if (int iRc = sInput.Start(iKind, sWa); iRc != 0) return iRc;
  CursorDraw sDraw(*this, iKind, bBox, bBox ? iStart[2] : 0, bBox ? iStart[3] : 0, sWa.width,
                   sWa.height);
  if (bStart) {
    sDraw.iPts[0] = iStart[0];
    sDraw.iPts[1] = iStart[1];
    sDraw.nPts = 1;
  }
  ShowAtPointer(*this, sDraw, sWa);
  if (iFlags & G_TRACE) std::fprintf(stderr, "<D> Cursor loop.....\n");
  const int iRc = PickLoop(*this, sDraw, nNeed, bStart ? iStart : nullptr);
  sDraw.Erase();
  if (iFlags & G_TRACE) std::fprintf(stderr, "<D> Cursor loop done\n");
  if (iRc != 0) return iRc;
  std::copy(sDraw.iPts, sDraw.iPts + 4, iPts);
  if (nNeed == 1) iPts[2] = iPts[0], iPts[3] = iPts[1];
  return 0;
}

}  // namespace hv::x11
