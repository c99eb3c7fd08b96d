// The X11 device: display connection, the top-level window, its two graphics
// contexts (one for lines, one for fills and points) and the attribute
// mapping onto them. The process-wide error handlers live here too, so that a
// protocol error or a lost server is reported and the program goes on.
#include "graphics/x11/x11dev.h"

#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "graphics/graphics.h"
#include "graphics/x11/x11dev_impl.h"
#include "util/cancel.h"
#include "util/msgline.h"
#include "util/trace.h"

namespace hv::x11 {

const unsigned char cHatchBits[9][16] = {
    {0},                                               // 0: empty pattern
    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,   // 1: solid (fill style
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},  //    solid, not stippled)
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88,   // 2: vertical lines
     0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},
    {0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 3: horizontal lines
     0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xff, 0xff, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88,  // 4: grid
     0xff, 0xff, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},
    {0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0x10, 0x10,  // 5: rising diagonals
     0x08, 0x08, 0x04, 0x04, 0x02, 0x02, 0x01, 0x01},
    {0x01, 0x01, 0x02, 0x02, 0x04, 0x04, 0x08, 0x08,  // 6: falling diagonals
     0x10, 0x10, 0x20, 0x20, 0x40, 0x40, 0x80, 0x80},
    {0x81, 0x81, 0x42, 0x42, 0x24, 0x24, 0x18, 0x18,  // 7: diagonal cross
     0x18, 0x18, 0x24, 0x24, 0x42, 0x42, 0x81, 0x81},
    {0x88, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 8: dotted lines
     0x88, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
};

namespace {

// A lost connection ends in Xlib's I/O error path, which would call exit();
// the exit handler below returns instead and marks the window's connection
// dead, after which Xlib turns every request on it into a no-op.
int OnIOError(Display* pDpy) {
  MsgNoteError();
  std::fprintf(stderr, "<E> X11 : connection to display \"%s\" lost\n",
               pDpy != nullptr ? DisplayString(pDpy) : "");
  std::fflush(stderr);
  return 0;
}

// Connect registers this per display with the address of the flag behind Lost(). Once it is set,
// the waiting loops give up with an error instead of blocking on a dead connection.
void OnLost(Display*, void* pData) {
  if (pData != nullptr) *static_cast<bool*>(pData) = true;
}

// Catches the errors of one group of requests (XSync, own handler, the old
// one back) so that they become a status instead of a printed block.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* pDpy) : pDisplay(pDpy) {
    // Errors arrive asynchronously. Draining the earlier requests first lets their errors go to
    // the previous handler, so they are not blamed on the group being trapped.
    XSync(pDisplay, False);
    iCode = 0;
    pOld = XSetErrorHandler(&Trap);
  }
  // There is no sync here, so an error of a request sent after the last Check() may reach the
  // restored handler instead of the trap.
  ~ErrorTrap() { XSetErrorHandler(pOld); }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // The error code of the first failing request since the trap was set, 0 if none.
  int Check() {
    // The round trip forces the server to answer for the requests so far; without it iCode could
    // still be 0 although one of them is about to fail.
    XSync(pDisplay, False);
    return iCode;
  }

 private:
  static int Trap(Display*, XErrorEvent* pEv) {
    if (iCode == 0) iCode = pEv->error_code;
    return 0;
  }
  // Static because Xlib passes no user pointer to an error handler. All traps therefore share it,
  // and a nested trap would clear the code of the outer one: use one at a time.
  static inline int iCode = 0;
  Display* pDisplay;
  XErrorHandler pOld = nullptr;
};

}  // namespace

int x11Error(Display* pDpy, XErrorEvent* pEv) {
  char cText[129] = {0};
  XGetErrorText(pDpy, pEv->error_code, cText, 128);
  MsgNoteError();
  std::fprintf(stderr, "<SYS> %s\n", cText);
  std::fprintf(stderr, "<E>   XError occured\n");
  std::fprintf(stderr, "      type=%X\n", static_cast<unsigned>(pEv->type));
  std::fprintf(stderr, "      display=%X\n",
               static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pEv->display)));
  std::fprintf(stderr, "      resourceID=%X\n", static_cast<unsigned>(pEv->resourceid));
  std::fprintf(stderr, "      serial number=%d\n", static_cast<int>(pEv->serial));
  std::fprintf(stderr, "      error,request,minor code=%X,%X,%X\n",
               static_cast<unsigned>(pEv->error_code), static_cast<unsigned>(pEv->request_code),
               static_cast<unsigned>(pEv->minor_code));
  std::fflush(stderr);
  return 0;
}

// These two handlers apply to the whole process. The exit handler that keeps a lost server from
// ending the program is set per display, in Connect.
void InstallErrorHandlers() {
  XSetErrorHandler(&x11Error);
  XSetIOErrorHandler(&OnIOError);
}

X11Device::X11Device() = default;

// The server objects go before the connection they were made on: the
// members are destroyed in reverse order and pDisplay is declared first.
X11Device::~X11Device() = default;

int X11Device::Connect(std::string_view cDisplay, int iFlags) {
  TraceScope sTr("x11dev(Connect)", iFlags);
  std::string cName(cDisplay);
  const bool bDefault = cName.empty() || cName.find('*') != std::string::npos;
  // With a null name Xlib takes the display from the DISPLAY environment variable.
  pDisplay.reset(XOpenDisplay(bDefault ? nullptr : cName.c_str()));
  if (!pDisplay) return GErr(kGErrOpenDisplay);
  Display* pDpy = pDisplay.get();
  XSetIOErrorExitHandler(pDpy, &OnLost, pLost.get());
  iScreen = DefaultScreen(pDpy);
  const int iWPx = DisplayWidth(pDpy, iScreen), iHPx = DisplayHeight(pDpy, iScreen);
  const int iWMm = DisplayWidthMM(pDpy, iScreen), iHMm = DisplayHeightMM(pDpy, iScreen);
  // For example, 1920 pixels over 508 mm give 0.1 * 508 / 1920 = 0.0265 cm per pixel. A screen
  // that reports no physical size keeps the preset values, so ChkDev never divides by zero.
  if (iWPx > 0 && iWMm > 0) dCmPerPx[0] = 0.1 * iWMm / iWPx;
  if (iHPx > 0 && iHMm > 0) dCmPerPx[1] = 0.1 * iHMm / iHPx;
  // The size is in 4-byte units, of which a polyline request spends 3 on its header and one on
  // each point. Halving leaves a wide margin: 65535 units give (65535 - 3) / 2 = 32766 points.
  // SendMarks doubles the number again to get back to a request size.
  const long lMax = XMaxRequestSize(pDpy);
  iMaxPoints = lMax > 3 ? static_cast<int>((lMax - 3) / 2) : 0;
  return 0;
}

int X11Device::OpenWindow(const std::string& cName, int16_t pxwdw[4], int iFlags) {
  TraceScope sTr("x11dev(x11OpnWdw)", iFlags);
  if (!pDisplay || pxwdw == nullptr) return GErr(kGErrWindow);
  Display* pDpy = pDisplay.get();
  const unsigned long lWhite = WhitePixel(pDpy, iScreen);
  const unsigned long lBlack = BlackPixel(pDpy, iScreen);
  XSetWindowAttributes sAttr{};
  sAttr.background_pixel = lWhite;
  sAttr.border_pixel = lWhite;
  sAttr.backing_store = Always;
  sAttr.backing_planes = AllPlanes;
  sAttr.save_under = True;
  sAttr.event_mask = ExposureMask;
  const unsigned long lMask =
      CWBackPixel | CWBorderPixel | CWBackingStore | CWBackingPlanes | CWSaveUnder | CWEventMask;
  {
    ErrorTrap sTrap(pDpy);
    Window xWin = XCreateWindow(pDpy, RootWindow(pDpy, iScreen), pxwdw[0], pxwdw[1],
                                static_cast<unsigned>(std::max<int>(pxwdw[2], 1)),
                                static_cast<unsigned>(std::max<int>(pxwdw[3], 1)), 0,
                                CopyFromParent, InputOutput, CopyFromParent, lMask, &sAttr);
    if (xWin != 0) sWindow = XWindowRes(pDpy, xWin);
    if (sTrap.Check() != 0 || xWin == 0 || Lost()) return GErr(kGErrWindow);
  }
  Window xWin = sWindow.Get();
  XStoreName(pDpy, xWin, cName.c_str());
  XWMHints sHints{};
  sHints.flags = InputHint;
  sHints.input = False;
  XSetWMHints(pDpy, xWin, &sHints);
  XSizeHints sSize{};
  sSize.flags = USPosition;
  sSize.x = 0;
  sSize.y = 0;
  XSetWMNormalHints(pDpy, xWin, &sSize);
  XMoveWindow(pDpy, xWin, 0, 0);
  XMapWindow(pDpy, xWin);
  XEvent sEv;
  if (int iRc = WaitEvent({Expose}, sEv); iRc != 0) return iRc;
  XFlush(pDpy);

  XWindowAttributes sReal{};
  if (XGetWindowAttributes(pDpy, xWin, &sReal) == 0) return GErr(kGErrWindow);
  pxwdw[2] = GPixel(sReal.width);
  pxwdw[3] = GPixel(sReal.height);

  XGCValues sV{};
  sV.function = GXcopy;
  sV.plane_mask = AllPlanes;
  sV.foreground = lBlack;
  sV.background = lWhite;
  sV.line_width = 1;
  sV.line_style = LineSolid;
  sV.cap_style = CapRound;
  sV.join_style = JoinRound;
  sV.fill_style = FillSolid;
  sV.fill_rule = EvenOddRule;
  sV.arc_mode = ArcChord;
  const unsigned long lGcMask = GCFunction | GCPlaneMask | GCForeground | GCBackground |
                                GCLineWidth | GCLineStyle | GCCapStyle | GCJoinStyle | GCFillStyle |
                                GCFillRule | GCArcMode;
  sGcFill = XGcRes(pDpy, XCreateGC(pDpy, xWin, lGcMask, &sV));
  sGcLine = XGcRes(pDpy, XCreateGC(pDpy, xWin, lGcMask, &sV));
  if (!sGcFill || !sGcLine) return GErr(kGErrWindow);
  return 0;
}

void X11Device::PxColour(int iMode, double dR, double dG, double dB) {
  // OpenWindow makes the line context after the fill context and Close drops it first, so for a
  // window that opened successfully this one test covers both.
  if (!sGcLine) return;
  Display* pDpy = pDisplay.get();
  // Black serves mode 1 and is also the fallback when the colour cannot be allocated below.
  unsigned long lPixel = BlackPixel(pDpy, iScreen);
  if (iMode == 2) {
    lPixel = WhitePixel(pDpy, iScreen);
  } else if (iMode != 1) {
    XColor sCol{};
    // Components arrive normalised; anything else (NaN included) counts as 0.
    auto Chan = [](double d) {
      // Scales to the 16-bit range of X and truncates: 0.5 gives 32767, and 1.7 is capped to
      // 65535.
      return static_cast<unsigned short>((d > 0 ? std::min(d, 1.0) : 0.0) * 65535);
    };
    sCol.red = Chan(dR);
    sCol.green = Chan(dG);
    sCol.blue = Chan(dB);
    sCol.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(pDpy, DefaultColormap(pDpy, iScreen), &sCol) != 0) lPixel = sCol.pixel;
  }
  XSetForeground(pDpy, sGcFill.Get(), lPixel);
  XSetForeground(pDpy, sGcLine.Get(), lPixel);
}

void X11Device::PxFunction(int iFct) {
  if (!sGcLine) return;
  // A function outside 0..15 becomes a no-op, so drawing leaves the screen unchanged instead of
  // raising a protocol error.
  const int iF = (iFct >= 0 && iFct < 16) ? iFct : GXnoop;
  XSetFunction(pDisplay.get(), sGcFill.Get(), iF);
  XSetFunction(pDisplay.get(), sGcLine.Get(), iF);
}

void X11Device::PxLineWidth(int iPx) {
  if (!sGcLine) return;
  XGCValues sV{};
  // Width 0 is valid in X: it selects the server's fast thin line, about one pixel wide.
  sV.line_width = std::max(iPx, 0);
  XChangeGC(pDisplay.get(), sGcLine.Get(), GCLineWidth, &sV);
}

void X11Device::PxLineMode(int iLMode, int iWidthPx) {
  if (!sGcLine) return;
  Display* pDpy = pDisplay.get();
  GC gc = sGcLine.Get();
  int iDash[4] = {0, 0, 0, 0};
  const int w = std::max(iWidthPx, 0);
  switch (iLMode) {
    case 2:
      iDash[0] = 4, iDash[1] = 4 + w, iDash[2] = 4, iDash[3] = 4 + w;
      break;
    case 4:
      iDash[0] = 1, iDash[1] = 3 + w, iDash[2] = 1, iDash[3] = 3 + w;
      break;
    case 6:
      iDash[0] = 4, iDash[1] = 5 + w, iDash[2] = 1, iDash[3] = 6 + w;
      break;
    default:
      break;
  }
  XGCValues sV{};
  sV.cap_style = CapRound;
  sV.join_style = JoinRound;
  if (iDash[0] != 0) {
    char cDash[4];
    // Dash lengths are bytes and 0 is not allowed.
    for (int i = 0; i < 4; ++i) cDash[i] = static_cast<char>(std::clamp(iDash[i], 1, 255));
    XSetDashes(pDpy, gc, 0, cDash, 4);
    sV.line_style = LineOnOffDash;
  } else {
    sV.line_style = LineSolid;
  }
  XChangeGC(pDpy, gc, GCLineStyle | GCCapStyle | GCJoinStyle, &sV);
}

// The low seven bits choose the pattern and bit 0x80 makes it opaque: 0x83 is pattern 3 with its
// gaps painted in the background colour, 3 alone leaves the gaps untouched.
int X11Device::PxHatchMode(int iHMode) {
  if (!sGcFill) return 0;
  Display* pDpy = pDisplay.get();
  GC gc = sGcFill.Get();
  int iPat = iHMode & 0x7f;
  // Out-of-range numbers fall back to the empty pattern: -1 & 0x7f is 127, which becomes 0.
  if (iPat > 8) iPat = 0;
  if (iPat == 1) {
    XSetFillStyle(pDpy, gc, FillSolid);
    return 0;
  }
  // The context may still refer to the old pixmap; the X server keeps its storage for as long as
  // something uses it, so freeing it first does no harm.
  sStipple.Reset();
  Pixmap xPix = XCreateBitmapFromData(pDpy, sWindow.Get(),
                                      reinterpret_cast<const char*>(cHatchBits[iPat]), 16, 8);
  if (xPix == 0) return GErr(kGErrWindow);
  sStipple = XPixmapRes(pDpy, xPix);
  XSetStipple(pDpy, gc, xPix);
  XSetFillStyle(pDpy, gc, (iHMode & 0x80) != 0 ? FillOpaqueStippled : FillStippled);
  return 0;
}

void X11Device::PxClip(const int16_t pxRect[4]) {
  if (!sGcLine || pxRect == nullptr) return;
  // The minimum of 0 matters because a negative size would wrap in the unsigned field: -1 would
  // become 65535. A size of 0 clips everything away.
  XRectangle sR{pxRect[0], pxRect[1], static_cast<unsigned short>(std::max<int>(pxRect[2], 0)),
                static_cast<unsigned short>(std::max<int>(pxRect[3], 0))};
  XSetClipRectangles(pDisplay.get(), sGcFill.Get(), 0, 0, &sR, 1, Unsorted);
  XSetClipRectangles(pDisplay.get(), sGcLine.Get(), 0, 0, &sR, 1, Unsorted);
}

void X11Device::PxFlush() {
  // A full round trip, so errors of earlier requests have been reported when it returns. False
  // keeps queued events for NextEvent.
  if (pDisplay) XSync(pDisplay.get(), False);
}

// Events that do not match are consumed and gone for later callers too. An interrupt during the
// wait leaves through an exception.
int X11Device::WaitEvent(std::initializer_list<int> iTypes, XEvent& sEv) {
  Display* pDpy = pDisplay.get();
  if (pDpy == nullptr) return GErr(kGErrWindow);
  for (;;) {
    if (int iRc = NextEvent(sEv); iRc != 0) return iRc;
    if (sEv.xany.window == sWindow.Get() &&
        std::find(iTypes.begin(), iTypes.end(), sEv.type) != iTypes.end())
      return 0;
  }
}

int X11Device::NextEvent(XEvent& sEv) {
  Display* pDpy = pDisplay.get();
  if (pDpy == nullptr) return GErr(kGErrWindow);
  for (;;) {
    // XNextEvent is only called with an event queued: on a connection that
    // was lost it would not return an event at all.
    if (Lost()) return GErr(kGErrWindow);
    if (XPending(pDpy) > 0) {
      XNextEvent(pDpy, &sEv);
      return 0;
    }
    if (Lost()) return GErr(kGErrWindow);
    pollfd sFd{ConnectionNumber(pDpy), POLLIN, 0};
    // A waiting loop is an interrupt poll point: "no" throws hv::Interrupted.
    if (poll(&sFd, 1, 100) <= 0) CancelPoll();
  }
}

// The result is borrowed: sW.pDev keeps ownership. It is also null when the flags say X11 but no
// device has been set yet.
X11Device* DevOf(GWDW& sW) {
  if ((sW.flags & G_DEV_MASK) != G_DEV_X11) return nullptr;
  return dynamic_cast<X11Device*>(sW.pDev.get());
}

int ChkDev(GWDW& sW, const void* pLimits, int iFlags) {
  TraceScope sTr("x11dev(ChkDev)", iFlags);
  if (pLimits == nullptr) return GErr(kGErrAddress);
  const int iType = sW.flags & 0xFF;
  if (iType != G_CM && iType != G_DEVICE) return GErr(kGErrCoordType);
  // The device stays local until all checks have passed, so an early return closes the connection
  // again and leaves sW.pDev as it was. The limits in sW may already be partly overwritten by
  // then.
  auto pDev = std::make_unique<X11Device>();
  if (int iRc = pDev->Connect(sW.device, iFlags); iRc != 0) return iRc;
  const double* dPer = pDev->dCmPerPx;
  if (iType == G_CM) {
    const double* dLim = static_cast<const double*>(pLimits);
    for (int i = 0; i < 4; ++i) {
      sW.cmwdw[i] = dLim[i];
      if (!(dLim[i] >= 0)) return GErr(kGErrLimits);  // also NaN
      // Entries 0 and 2 use the x scale, 1 and 3 the y scale. At 0.0422 cm per pixel, 10 cm is
      // 236.97 and is truncated to 236; the test that follows keeps the result within int16_t.
      const double dPx = dLim[i] / dPer[i % 2];
      if (dPx > 32767) return GErr(kGErrRetry);
      sW.pxwdw[i] = static_cast<int16_t>(dPx);
    }
  } else {
    const int16_t* iLim = static_cast<const int16_t*>(pLimits);
    for (int i = 0; i < 4; ++i) {
      sW.pxwdw[i] = iLim[i];
      if (iLim[i] < 0) return GErr(kGErrLimits);
      sW.cmwdw[i] = iLim[i] * dPer[i % 2];
    }
  }
  // Tested in pixels, after truncation: a width of 0.03 cm at 0.0422 cm per pixel is positive but
  // ends up as 0 and is refused.
  if (sW.pxwdw[2] <= 0 || sW.pxwdw[3] <= 0) return GErr(kGErrLimits);
  sW.pDev = std::move(pDev);
  return 0;
}

int Open(GWDW& sW, int iFlags) {
  X11Device* pDev = DevOf(sW);
  if (pDev == nullptr) return GErr(kGErrWindow);
  if (int iRc = pDev->OpenWindow(sW.name, sW.pxwdw, iFlags); iRc != 0) return iRc;
  sW.csize = 2;
  // Uses the real pixel size, so the requested centimetres span the whole window: 500 pixels
  // granted for 10 cm make 50 per cm, whatever the screen's own resolution.
  sW.dpc[0] = sW.cmwdw[2] > 0 ? sW.pxwdw[2] / sW.cmwdw[2] : 1 / pDev->dCmPerPx[0];
  sW.dpc[1] = sW.cmwdw[3] > 0 ? sW.pxwdw[3] / sW.cmwdw[3] : 1 / pDev->dCmPerPx[1];
  return 0;
}

// The server objects are released while the connection still exists, and the connection goes last.
// The device object itself survives, and the attribute setters then return early because the
// contexts are empty.
int X11Device::Close(GWDW& /*sW*/, int iFlags) {
  const bool bTrace = (iFlags & G_TRACE) != 0;
  if (bTrace) std::fprintf(stderr, "<D> freepixmap...\n");
  sStipple.Reset();
  if (bTrace) std::fprintf(stderr, "<D> freegc...\n");
  sGcLine.Reset();
  sGcFill.Reset();
  sWindow.Reset();
  if (bTrace) std::fprintf(stderr, "<D> closedisplay...\n");
  pDisplay.reset();
  return 0;
}

// The image becomes a pixmap of the screen's depth, black on white, and the
// window's background: the server tiles it from the top left corner under
// whatever is drawn and keeps it when the window is cleared. The pixmap is
// released at once; the window holds its own reference.
int X11Device::Background(GWDW& /*sW*/, const GIMG& sImg, int iFlags) {
  TraceScope sTr("x11dev(Background)", iFlags);
  Display* pDpy = Dpy();
  if (pDpy == nullptr || !sWindow || Lost()) return GErr(kGErrWindow);
  if (sImg.width == 0 || sImg.height == 0 ||
      sImg.data.size() < static_cast<std::size_t>((sImg.width + 7) / 8) * sImg.height)
    return GErr(kGErrBitmap);
  ErrorTrap sTrap(pDpy);
  // The reader does not write into the rows; Xlib only lacks the const.
  char* pBits = reinterpret_cast<char*>(const_cast<uint8_t*>(sImg.data.data()));
  XPixmapRes sPix(pDpy,
                  XCreatePixmapFromBitmapData(pDpy, Win(), pBits, sImg.width, sImg.height,
                                              BlackPixel(pDpy, iScreen), WhitePixel(pDpy, iScreen),
                                              static_cast<unsigned>(DefaultDepth(pDpy, iScreen))));
  if (sTrap.Check() != 0 || !sPix) return GErr(kGErrBitmap);
  XSetWindowBackgroundPixmap(pDpy, Win(), sPix.Get());
  XClearWindow(pDpy, Win());
  XFlush(pDpy);
  if (sTrap.Check() != 0 || Lost()) return GErr(kGErrBitmap);
  return 0;
}

int X11Device::Flush(GWDW& /*sW*/, int /*iFlags*/) {
  PxFlush();
  return 0;
}

int X11Device::SetClip(GWDW& sW, int iMode, int /*iFlags*/) {
  const int16_t* pRect = (iMode & G_CLIP_MASK) == G_CLIP_FIELD ? sW.pxfld : sW.pxwdw;
  PxClip(pRect);
  return 0;
}

int X11Device::SetColour(GWDW& /*sW*/, int iMode, const double dRgb[3], int /*iFlags*/) {
  if (dRgb == nullptr) return GErr(kGErrAddress);
  PxColour(iMode, dRgb[0], dRgb[1], dRgb[2]);
  return 0;
}

int X11Device::SetFunction(GWDW& /*sW*/, int iFct, int /*iFlags*/) {
  PxFunction(iFct);
  return 0;
}

// The pixel width is stored as well, because SetLineMode sizes the dash gaps from it and Symbol
// restores it after drawing markers. At 50 pixels per cm, 0.05 cm is 2.5 and becomes 2.
int X11Device::SetLineWidth(GWDW& sW, double dWidth, int /*iFlags*/) {
  const int iPx = WidthPx(dWidth, sW.dpc[0]);
  sW.attr.ilwidth = static_cast<int16_t>(iPx);
  PxLineWidth(iPx);
  return 0;
}

// Relies on the width stored by SetLineWidth, so after a change of width the mode has to be set
// again for the gaps to fit.
int X11Device::SetLineMode(GWDW& sW, int iLmode, int /*iFlags*/) {
  PxLineMode(iLmode, sW.attr.ilwidth);
  return 0;
}

// The patterns are fixed bitmaps without an adjustable spacing, so the width is accepted and has
// no effect.
int X11Device::SetHatchWidth(GWDW& /*sW*/, double /*dWidth*/, int /*iFlags*/) { return 0; }

int X11Device::SetHatchMode(GWDW& /*sW*/, int iHmode, int /*iFlags*/) {
  return PxHatchMode(iHmode);
}

}  // namespace hv::x11
