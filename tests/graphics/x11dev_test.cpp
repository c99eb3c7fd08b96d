// The X11 device against a real (virtual) X server: opening and naming the
// window, the error paths, the attribute mapping and the drawing routines,
// each checked in the pixels read back from the server.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool) would replace gtest's names.
#include <X11/Xlib.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/x11/abitmap.h"
#include "graphics/x11/x11dev_impl.h"
#include "graphics/x11_test_helpers.h"

extern char** environ;

namespace hv {
namespace {

using x11test::Grab;
using x11test::Image;
using x11test::kBlack;
using x11test::kWhite;

GHD sHd;

class X11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x11test::HaveServer());
    if (_pGHd == nullptr) {
      ASSERT_EQ(0, _GInit(&sHd, 0));
    }
  }
  void TearDown() override { _GClsWdw("*", 0); }

  // A window of w x h pixels on the test server.
  GWDW* OpenPx(int w, int h, const char* cName = "x11test") {
    const int16_t iLim[4] = {0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
    int rc = 1;
    GWDW* pW = _GOpnWdw("*", cName, iLim, G_DEVICE, &rc);
    EXPECT_EQ(0, rc);
    return pW;
  }
  static x11::X11Device& Dev(GWDW* pW) { return *x11::DevOf(*pW); }
  static Image Shot(GWDW* pW) {
    EXPECT_EQ(0, _GFlush(pW, 0));
    return Grab(Dev(pW).Win());
  }
  static int Count(const Image& s, uint32_t c) {
    int n = 0;
    for (uint32_t p : s.px) n += p == c;
    return n;
  }
};

std::string ReadFile(const std::string& cPath) {
  std::ifstream f(cPath);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The program stays usable with the PostScript device after an X11 failure.
void ExpectPostScriptWorks() {
  const std::string cFile = ::testing::TempDir() + "x11_after_failure.ps";
  const double dLim[4] = {0, 0, 10, 10};
  int rc = 1;
  GWDW* pW = _GOpnWdw(cFile.c_str(), "psafter", dLim, G_CM, &rc);
  ASSERT_EQ(0, rc);
  ASSERT_NE(nullptr, pW);
  const double dPts[4] = {1, 1, 5, 5};
  EXPECT_EQ(0, _GLine(pW, dPts, 2, G_DEVICE));
  _GClsWdw("psafter", 0);
  const std::string cText = ReadFile(cFile);
  EXPECT_NE(std::string::npos, cText.find("%%Pages: 1")) << cText.substr(0, 200);
  std::remove(cFile.c_str());
}

// The device's pixel routines, reached through its object: arcs are the
// bounding rectangle x, y, width, height and the start and end angle in 1/64
// degree. -5 for a missing window or one that is not a screen, -4 for null data.
x11::X11Device* ScreenOf(GWDW* pW) { return pW != nullptr ? x11::DevOf(*pW) : nullptr; }
int DrawArc(GWDW* pW, const int* iArc, int iClosure) {
  x11::X11Device* pDev = ScreenOf(pW);
  if (pDev == nullptr) return GErr(kGErrHandle);
  return pDev->PxArc(iArc, iClosure);
}
int FillArc(GWDW* pW, const int* iArc, int iCount, int iClosure) {
  x11::X11Device* pDev = ScreenOf(pW);
  if (pDev == nullptr) return GErr(kGErrHandle);
  return pDev->PxFillArc(iArc, iCount, iClosure);
}

// ------------------------------------------------------------------ opening

TEST_F(X11Test, OpenNamesMapsAndReadsTheRealSize) {
  const std::string cDisplay = std::getenv("DISPLAY");  // ":N"
  const std::string cNum = cDisplay.substr(cDisplay.find(':') + 1);
  for (const std::string& cDev : {std::string("*"), cDisplay, "unix:" + cNum + ".0"}) {
    SCOPED_TRACE(cDev);
    const double dLim[4] = {0, 0, 12, 9};
    int rc = 1;
    GWDW* pW = _GOpnWdw(cDev.c_str(), "  hv@test", dLim, G_CM, &rc);
    ASSERT_EQ(0, rc);
    ASSERT_NE(nullptr, pW);
    EXPECT_EQ(1, _GWdwIsScreen(pW));
    EXPECT_EQ(2, pW->csize);
    x11::X11Device& sD = Dev(pW);
    char* cTitle = nullptr;
    ASSERT_NE(0, XFetchName(sD.Dpy(), sD.Win(), &cTitle));
    EXPECT_STREQ("hv@test", cTitle);
    XFree(cTitle);
    XWindowAttributes sWa{};
    ASSERT_NE(0, XGetWindowAttributes(sD.Dpy(), sD.Win(), &sWa));
    EXPECT_EQ(IsViewable, sWa.map_state);
    EXPECT_EQ(0, sWa.x);
    EXPECT_EQ(0, sWa.y);
    EXPECT_EQ(sWa.width, pW->pxwdw[2]);
    EXPECT_EQ(sWa.height, pW->pxwdw[3]);
    EXPECT_DOUBLE_EQ(sWa.width / 12.0, pW->dpc[0]);
    EXPECT_DOUBLE_EQ(sWa.height / 9.0, pW->dpc[1]);
    // cm to pixels from the screen's millimetres.
    Display* pDpy = sD.Dpy();
    const double dCmPx = 0.1 * DisplayWidthMM(pDpy, 0) / DisplayWidth(pDpy, 0);
    EXPECT_EQ(static_cast<int>(12 / dCmPx), sWa.width);
    const Image s = Shot(pW);
    EXPECT_EQ(static_cast<int>(s.px.size()), Count(s, kWhite)) << "a new window is white";

    const Window xWin = sD.Win();
    _GClsWdw("hv@test", 0);
    EXPECT_EQ(nullptr, _GFndWdw("hv@test"));
    Display* pProbe = XOpenDisplay(nullptr);
    Window xRoot, xParent, *pKids = nullptr;
    unsigned nKids = 0;
    XQueryTree(pProbe, DefaultRootWindow(pProbe), &xRoot, &xParent, &pKids, &nKids);
    for (unsigned i = 0; i < nKids; ++i) EXPECT_NE(xWin, pKids[i]) << "window still exists";
    if (pKids != nullptr) XFree(pKids);
    XCloseDisplay(pProbe);
  }
}

TEST_F(X11Test, WindowLargerThanTheScreenTakesItsRealSize) {
  Display* pProbe = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, pProbe);
  const double dCmX = 0.1 * DisplayWidthMM(pProbe, 0) / DisplayWidth(pProbe, 0);
  const double dCmY = 0.1 * DisplayHeightMM(pProbe, 0) / DisplayHeight(pProbe, 0);
  const int iScreenW = DisplayWidth(pProbe, 0);
  XCloseDisplay(pProbe);
  const double dLim[4] = {0, 0, 1.5 * iScreenW * dCmX, 300 * dCmY};
  int rc = 1;
  GWDW* pW = _GOpnWdw("*", "big", dLim, G_CM, &rc);
  ASSERT_EQ(0, rc);
  XWindowAttributes sWa{};
  ASSERT_NE(0, XGetWindowAttributes(Dev(pW).Dpy(), Dev(pW).Win(), &sWa));
  EXPECT_EQ(sWa.width, pW->pxwdw[2]);
  EXPECT_EQ(sWa.height, pW->pxwdw[3]);
  EXPECT_DOUBLE_EQ(sWa.width / dLim[2], pW->dpc[0]);
  EXPECT_DOUBLE_EQ(sWa.height / dLim[3], pW->dpc[1]);

  // Beyond 16-bit pixels the caller is asked to retry smaller.
  const double dHuge[4] = {0, 0, 40000 * dCmX, 10};
  EXPECT_EQ(nullptr, _GOpnWdw("*", "huge", dHuge, G_CM, &rc));
  EXPECT_EQ(-10, rc);
}

TEST_F(X11Test, BadDisplaysAndLimitsFailCleanly) {
  // A display number nobody serves, and limits the device refuses.
  std::string cFree;
  for (int n = 3000; n < 3100 && cFree.empty(); ++n) {
    struct stat st;
    if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) != 0)
      cFree = ":" + std::to_string(n);
  }
  const double dOk[4] = {0, 0, 5, 5};
  const double dNeg[4] = {0, -1, 5, 5};
  const double dEmpty[4] = {0, 0, 0, 5};
  const int16_t iNeg[4] = {0, 0, -5, 5};
  struct Case {
    std::string cDev;
    const void* pLim;
    int iType, iRc;
  } const cCases[] = {
      {cFree, dOk, G_CM, -19},
      {"*", dNeg, G_CM, -9},
      {"*", dEmpty, G_CM, -9},
      {"*", iNeg, G_DEVICE, -9},
  };
  for (const Case& c : cCases) {
    SCOPED_TRACE(c.cDev);
    int rc = 0;
    EXPECT_EQ(nullptr, _GOpnWdw(c.cDev.c_str(), "bad", c.pLim, c.iType, &rc));
    EXPECT_EQ(c.iRc, rc);
    EXPECT_EQ(nullptr, _GFndWdw("bad"));
  }
  ExpectPostScriptWorks();
}

TEST_F(X11Test, RefusedConnectionGivesOpenDisplayError) {
  // The server wants the cookie of the fixture; an empty authority file has none.
  const std::string cEmpty = ::testing::TempDir() + "x11_empty_xauth";
  { std::ofstream f(cEmpty); }
  const char* cOld = std::getenv("XAUTHORITY");
  const std::string cKeep = cOld != nullptr ? cOld : "";
  ASSERT_FALSE(cKeep.empty()) << "the fixture sets XAUTHORITY";
  setenv("XAUTHORITY", cEmpty.c_str(), 1);
  const double dLim[4] = {0, 0, 5, 5};
  int rc = 0;
  testing::internal::CaptureStderr();
  GWDW* pW = _GOpnWdw("*", "refused", dLim, G_CM, &rc);
  testing::internal::GetCapturedStderr();
  setenv("XAUTHORITY", cKeep.c_str(), 1);
  std::remove(cEmpty.c_str());
  EXPECT_EQ(nullptr, pW);
  EXPECT_EQ(-19, rc);
  ExpectPostScriptWorks();
}

TEST_F(X11Test, ProtocolErrorPrintsTheBlockAndTheProgramGoesOn) {
  GWDW* pW = OpenPx(200, 100);
  ASSERT_NE(nullptr, pW);
  Display* pDpy = Dev(pW).Dpy();
  testing::internal::CaptureStderr();
  XFreePixmap(pDpy, 0x5A5A5A);  // no such pixmap
  const unsigned long lSerial = NextRequest(pDpy) - 1;
  XSync(pDpy, False);
  const std::string cErr = testing::internal::GetCapturedStderr();
  char cText[129] = {0};
  XGetErrorText(pDpy, BadPixmap, cText, 128);
  char cWant[1024];
  std::snprintf(cWant, sizeof cWant,
                "<SYS> %s\n<E>   XError occured\n      type=0\n      display=%X\n"
                "      resourceID=5A5A5A\n      serial number=%d\n"
                "      error,request,minor code=4,36,0\n",
                cText, static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pDpy)),
                static_cast<int>(lSerial));
  EXPECT_EQ(cWant, cErr);
  // Still drawing.
  const double dPts[4] = {10, 10, 100, 10};
  EXPECT_EQ(0, _GLine(pW, dPts, 2, G_DEVICE));
  EXPECT_EQ(kBlack, Shot(pW).At(50, 10));
}

TEST_F(X11Test, ServerDyingMidSessionLeavesTheProgramUsable) {
  const char* cScript = std::getenv("HV_XVFB_SCRIPT");
  ASSERT_NE(nullptr, cScript) << "the fixture names its start script";
  int n = 500;
  for (struct stat st; n < 700; ++n)
    if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) != 0 &&
        stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) != 0)
      break;
  const std::string cState = ::testing::TempDir() + "x11_dying_" + std::to_string(getpid());
  auto Run = [&](const char* cCmd) {
    const std::string cN = std::to_string(n);
    std::vector<std::string> lArgs = {"/bin/sh", cScript, cCmd, cN, cState};
    std::vector<char*> pArgv;
    for (std::string& s : lArgs) pArgv.push_back(s.data());
    pArgv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, pArgv[0], nullptr, nullptr, pArgv.data(), environ) != 0) return -1;
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
  };
  ASSERT_EQ(0, Run("start"));
  const std::string cKeep = std::getenv("XAUTHORITY");
  setenv("XAUTHORITY", (cState + ".auth").c_str(), 1);
  const std::string cDev = ":" + std::to_string(n);
  const int16_t iLim[4] = {0, 0, 200, 150};
  int rc = 1;
  GWDW* pW = _GOpnWdw(cDev.c_str(), "dying", iLim, G_DEVICE, &rc);
  setenv("XAUTHORITY", cKeep.c_str(), 1);
  ASSERT_EQ(0, rc);
  const double dPts[4] = {10, 10, 100, 100};
  EXPECT_EQ(0, _GLine(pW, dPts, 2, G_DEVICE));
  EXPECT_EQ(0, _GFlush(pW, 0));
  ASSERT_EQ(0, Run("stop"));

  testing::internal::CaptureStderr();
  EXPECT_EQ(0, _GLine(pW, dPts, 2, G_DEVICE));
  EXPECT_EQ(0, _GFlush(pW, 0));
  double dRes[4] = {0, 0, 0, 0};
  EXPECT_EQ(-11, _GCursor(pW, nullptr, dRes, 2, 0));
  _GClsWdw("dying", 0);
  const std::string cErr = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, cErr.find("<E> X11 : connection to display \"" + cDev)) << cErr;
  ExpectPostScriptWorks();
}

// ------------------------------------------------------------------ drawing

TEST_F(X11Test, PolylineIsDrawnWithTheLineContext) {
  GWDW* pW = OpenPx(300, 200);
  ASSERT_NE(nullptr, pW);
  const double dOpen[6] = {10, 20, 110, 20, 110, 120};
  ASSERT_EQ(0, _GLine(pW, dOpen, 3, G_DEVICE));
  const double dTri[6] = {150, 150, 250, 150, 250, 50};  // closed: 250,50 back to 150,150
  ASSERT_EQ(0, _GLine(pW, dTri, 3, G_DEVICE | G_CLOSED));
  const Image s = Shot(pW);
  for (int x = 10; x <= 110; ++x) EXPECT_EQ(kBlack, s.At(x, 20)) << x;
  for (int y = 20; y <= 120; ++y) EXPECT_EQ(kBlack, s.At(110, y)) << y;
  EXPECT_EQ(kWhite, s.At(60, 21));
  EXPECT_EQ(kWhite, s.At(60, 70)) << "an open polyline is not closed";
  EXPECT_EQ(kBlack, s.At(200, 100)) << "closing edge of the triangle";
}

// A path over distinct pixels whose every segment has interior pixels that
// no other segment touches: rows 3 px apart walked in steps of 4 px, so a
// segment lost at a chunk boundary leaves a gap.
std::vector<double> Serpentine(int nPts, int iCols) {
  std::vector<double> d;
  for (int i = 0; i < nPts; ++i) {
    const int r = i / iCols, c = i % iCols;
    d.push_back(5 + 4 * ((r % 2 == 0) ? c : iCols - 1 - c));
    d.push_back(5 + 3 * r);
  }
  return d;
}

TEST_F(X11Test, LongPolylinesAreSentInJoinedChunks) {
  GWDW* pW = OpenPx(1000, 1000);
  ASSERT_NE(nullptr, pW);
  x11::X11Device& sD = Dev(pW);
  const int iServer = sD.iMaxPoints;
  ASSERT_GT(iServer, 1000) << "the server reports its request limit";
  // The server's own limit, and tiny ones that put many boundaries in the path
  // (2: every chunk a single segment; 3: chunks of two segments).
  for (int iLimit : {iServer, 2, 3, 7}) {
    SCOPED_TRACE(iLimit);
    const int iCols = 240;
    const int nPts = iLimit == iServer ? 2 * iServer + 1001 : 40 * iCols + 17;
    ASSERT_LE(5 + 3 * (nPts / iCols), 1000);
    XClearWindow(sD.Dpy(), sD.Win());
    sD.iMaxPoints = iLimit;
    const std::vector<double> dPts = Serpentine(nPts, iCols);
    ASSERT_EQ(0, _GLine(pW, dPts.data(), nPts, G_DEVICE));
    const Image s = Shot(pW);
    int iGaps = 0;
    for (int i = 1; i < nPts; ++i) {
      const int x0 = static_cast<int>(dPts[2 * i - 2]), y0 = static_cast<int>(dPts[2 * i - 1]);
      const int x1 = static_cast<int>(dPts[2 * i]), y1 = static_cast<int>(dPts[2 * i + 1]);
      // the middle pixel of each segment
      if (s.At((x0 + x1) / 2, (y0 + y1) / 2) != kBlack) ++iGaps;
    }
    EXPECT_EQ(0, iGaps);
    EXPECT_EQ(kWhite, s.At(7, 6)) << "nothing between the rows";
  }
  sD.iMaxPoints = iServer;
}

TEST_F(X11Test, ColourFunctionAndLineWidthReachTheContexts) {
  GWDW* pW = OpenPx(300, 200);
  ASSERT_NE(nullptr, pW);
  GFXATTR a;
  _GGfxAttrInit(&a, 0);
  a.cmode = 3;
  a.rgb[0] = 1;  // red
  ASSERT_EQ(0, _GGfxAttrSet(pW, &a, G_ATTR_RGB));
  const double dRed[4] = {10, 10, 200, 10};
  ASSERT_EQ(0, _GLine(pW, dRed, 2, G_DEVICE));
  // Exclusive-or: drawing the same line twice takes it away again.
  a.fct = 6;
  a.cmode = 2;
  ASSERT_EQ(0, _GGfxAttrSet(pW, &a, G_ATTR_RGB | G_ATTR_FCT));
  const double dTwice[4] = {10, 50, 200, 50};
  ASSERT_EQ(0, _GLine(pW, dTwice, 2, G_DEVICE));
  EXPECT_EQ(kBlack, Shot(pW).At(100, 50)) << "white xor white";
  ASSERT_EQ(0, _GLine(pW, dTwice, 2, G_DEVICE));
  // A raster function beyond 15 is no-operation.
  a.fct = 99;
  a.cmode = 1;
  ASSERT_EQ(0, _GGfxAttrSet(pW, &a, G_ATTR_RGB | G_ATTR_FCT));
  const double dNoop[4] = {10, 70, 200, 70};
  ASSERT_EQ(0, _GLine(pW, dNoop, 2, G_DEVICE));
  // Line width in cm becomes whole pixels of the line context.
  a.fct = 3;
  ASSERT_EQ(0, _GGfxAttrSet(pW, &a, G_ATTR_FCT));
  const double dCm = 7.4 / pW->dpc[0];  // 7.4 px, truncated to 7
  ASSERT_EQ(0, _GLWidth(pW, 0, dCm));
  EXPECT_EQ(7, pW->attr.ilwidth);
  const double dWide[4] = {20, 120, 200, 120};
  ASSERT_EQ(0, _GLine(pW, dWide, 2, G_DEVICE));

  const Image s = Shot(pW);
  EXPECT_EQ(0xFF0000u, s.At(100, 10));
  EXPECT_EQ(kWhite, s.At(100, 50));
  EXPECT_EQ(kWhite, s.At(100, 70));
  int iRows = 0;
  for (int y = 100; y < 140; ++y) iRows += s.At(100, y) == kBlack;
  EXPECT_EQ(7, iRows);
}

TEST_F(X11Test, LineModesGiveTheirDashes) {
  GWDW* pW = OpenPx(300, 200);
  ASSERT_NE(nullptr, pW);
  // Pattern along a horizontal line starting at x = 10; '#' drawn. A new
  // window draws lines 1 pixel wide with round caps, so every dash of the
  // list (4, 4 / 1, 3 / 4, 5, 1, 6) grows by one pixel into the gap after it.
  struct Case {
    int iMode;
    const char* cWant;
  } const cCases[] = {
      {2, "#####...#####...#####..."},  {4, "##..##..##..##..##..##.."},
      {6, "#####....##.....#####...."}, {1, "########################"},
      {3, "########################"},
  };
  int y = 10;
  for (const Case& c : cCases) {
    SCOPED_TRACE(c.iMode);
    ASSERT_EQ(0, _GLMode(pW, c.iMode, 0));
    const double dPts[4] = {10, double(y), 250, double(y)};
    ASSERT_EQ(0, _GLine(pW, dPts, 2, G_DEVICE));
    const Image s = Shot(pW);
    std::string cGot;
    for (std::size_t i = 0; c.cWant[i] != '\0'; ++i)
      cGot += s.At(10 + static_cast<int>(i), y) == kBlack ? '#' : '.';
    EXPECT_EQ(c.cWant, cGot);
    y += 10;
  }
  // The gaps grow with the line width: 3 px gives the dashes 4, 7, a period
  // of 11 pixels along the line.
  ASSERT_EQ(0, _GLWidth(pW, 0, 3.5 / pW->dpc[0]));
  ASSERT_EQ(3, pW->attr.ilwidth);
  ASSERT_EQ(0, _GLMode(pW, 2, 0));
  const double dWide[4] = {10, 150, 290, 150};
  ASSERT_EQ(0, _GLine(pW, dWide, 2, G_DEVICE));
  const Image s = Shot(pW);
  int iOn = 0, iPeriod11 = 0, iPeriod8 = 0;
  for (int x = 20; x < 200; ++x) {
    iOn += s.At(x, 150) == kBlack;
    iPeriod11 += s.At(x, 150) == s.At(x + 11, 150);
    iPeriod8 += s.At(x, 150) == s.At(x + 8, 150);
  }
  EXPECT_GT(iOn, 60);
  EXPECT_LT(iOn, 140);
  EXPECT_EQ(180, iPeriod11);
  EXPECT_LT(iPeriod8, 180);
}

TEST_F(X11Test, HatchModesFillWithTheirStipples) {
  GWDW* pW = OpenPx(200, 200);
  ASSERT_NE(nullptr, pW);
  using Fn = std::function<bool(int, int)>;  // is (x, y) set in the pattern
  const Fn fVert = [](int x, int) { return x % 4 == 3; };
  const Fn fHorz = [](int, int y) { return y % 4 == 0; };
  const Fn fRise = [](int x, int y) { return x % 8 == 7 - y % 8; };
  const Fn fFall = [](int x, int y) { return x % 8 == y % 8; };
  struct Case {
    int iMode;
    bool bBlackUnder;  // area painted black first
    Fn fSet;           // black pixels of the pattern
    bool bOpaque;      // pixels outside the pattern turn white
  } const cCases[] = {
      {1, false, [](int, int) { return true; }, false},
      {2, false, fVert, false},
      {3, false, fHorz, false},
      {4, false, [&](int x, int y) { return fVert(x, y) || fHorz(x, y); }, false},
      {5, false, fRise, false},
      {6, false, fFall, false},
      {7, false, [&](int x, int y) { return fRise(x, y) || fFall(x, y); }, false},
      {8, false, [&](int x, int y) { return fVert(x, y) && fHorz(x, y); }, false},
      {0x83, true, fHorz, true},
      {0x80, true, [](int, int) { return false; }, true},
      {0x82, true, fVert, true},
  };
  for (const Case& c : cCases) {
    SCOPED_TRACE(c.iMode);
    XClearWindow(Dev(pW).Dpy(), Dev(pW).Win());
    const double dBox[8] = {16, 16, 80, 16, 80, 64, 16, 64};
    if (c.bBlackUnder) {
      ASSERT_EQ(0, _GHMode(pW, 1, 0));
      ASSERT_EQ(0, _GArea(pW, dBox, 4, G_DEVICE));
    }
    ASSERT_EQ(0, _GHMode(pW, c.iMode, 0));
    ASSERT_EQ(0, _GArea(pW, dBox, 4, G_DEVICE));
    const Image s = Shot(pW);
    int iBad = 0;
    for (int y = 20; y < 60; ++y)
      for (int x = 20; x < 76; ++x) {
        const uint32_t uWant =
            c.fSet(x, y) ? kBlack : (c.bOpaque || !c.bBlackUnder ? kWhite : kBlack);
        iBad += s.At(x, y) != uWant;
      }
    EXPECT_EQ(0, iBad);
    EXPECT_EQ(kWhite, s.At(120, 120)) << "outside the area";
  }
}

TEST_F(X11Test, ClipRectangleHoldsOnBothContexts) {
  GWDW* pW = OpenPx(400, 300);
  ASSERT_NE(nullptr, pW);
  // Plot field 2 cm in from the left and bottom, 4 x 3 cm.
  const double dLog[4] = {0, 1, 0, 1};
  const int iAx[2] = {1, 1};
  const double dFld[4] = {2, 2, 4, 3};
  ASSERT_EQ(0, _GScale(pW, dLog, iAx, 2, 1));
  ASSERT_EQ(0, _GScale(pW, dFld, iAx, 2, 2));
  ASSERT_EQ(0, _GScale(pW, dFld, iAx, 2, 0));
  _GClpRct(pW, nullptr, G_CLIP_FIELD);
  const int x0 = pW->pxfld[0], y0 = pW->pxfld[1], w = pW->pxfld[2], h = pW->pxfld[3];
  ASSERT_GT(w, 10);
  ASSERT_GT(h, 10);
  // Device points are not clipped by the library: only the server clip stops them.
  ASSERT_EQ(0, _GHMode(pW, 1, 0));
  const double dAll[8] = {0, 0, 400, 0, 400, 300, 0, 300};
  ASSERT_EQ(0, _GArea(pW, dAll, 4, G_DEVICE));
  Image s = Shot(pW);
  EXPECT_EQ(w * h, Count(s, kBlack));
  EXPECT_EQ(kBlack, s.At(x0, y0));
  EXPECT_EQ(kBlack, s.At(x0 + w - 1, y0 + h - 1));
  EXPECT_EQ(kWhite, s.At(x0 - 1, y0));
  EXPECT_EQ(kWhite, s.At(x0 + w, y0 + h));

  XClearWindow(Dev(pW).Dpy(), Dev(pW).Win());
  const double dLine[4] = {0, y0 + 5.0, 400, y0 + 5.0};
  ASSERT_EQ(0, _GLine(pW, dLine, 2, G_DEVICE));
  s = Shot(pW);
  EXPECT_EQ(w, Count(s, kBlack));

  // Back to the whole window.
  _GClpRct(pW, nullptr, G_CLIP_WINDOW);
  ASSERT_EQ(0, _GLine(pW, dLine, 2, G_DEVICE));
  EXPECT_EQ(400, Count(Shot(pW), kBlack));
}

TEST_F(X11Test, ArcsWithChordPieAndOpenClosures) {
  GWDW* pW = OpenPx(400, 300);
  ASSERT_NE(nullptr, pW);
  // Quarter arcs 0..90 degrees of radius 40 around (cx, cy); y grows downward,
  // so the arc runs from (cx + 40, cy) up to (cx, cy - 40).
  const int cx = 100, cy = 150, r = 40;
  struct Case {
    int iClosure;
    bool bFill;
    int iCount;
    bool bRadii, bChord, bInner, bArc;
  } const cCases[] = {
      {1, false, 3, true, false, false, true},    // pie outline: both radii
      {0, false, 3, false, true, false, true},    // chord outline
      {-1, false, 3, false, false, false, true},  // open arc
      {1, true, 3, true, true, true, true},       // filled slice
      {0, true, 3, false, true, false, true},     // filled segment
      {1, true, 1, false, false, false, false},   // count 1: nothing
  };
  auto Near = [](const Image& s, int x, int y) {  // arcs are rasterised within a pixel
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (s.At(x + dx, y + dy) == kBlack) return true;
    return false;
  };
  for (const Case& c : cCases) {
    SCOPED_TRACE(::testing::Message() << c.iClosure << (c.bFill ? " fill " : " line ") << c.iCount);
    XClearWindow(Dev(pW).Dpy(), Dev(pW).Win());
    const int iArc[6] = {cx - r, cy - r, 2 * r, 2 * r, 0, 90 * 64};
    ASSERT_EQ(0, c.bFill ? FillArc(pW, iArc, c.iCount, c.iClosure) : DrawArc(pW, iArc, c.iClosure));
    const Image s = Shot(pW);
    // Outlines are probed on their lines, fills just inside the edges.
    const int iIn = c.bFill ? 3 : 0;
    EXPECT_EQ(c.bRadii, s.At(cx + r / 2, cy - iIn) == kBlack) << "radius to the start";
    EXPECT_EQ(c.bRadii, s.At(cx + iIn, cy - r / 2) == kBlack) << "radius to the end";
    EXPECT_EQ(c.bChord, s.At(cx + r / 2 + iIn, cy - r / 2 - iIn) == kBlack) << "chord";
    EXPECT_EQ(c.bInner, s.At(cx + r / 4, cy - r / 4) == kBlack) << "inside the slice";
    if (c.bFill)
      EXPECT_EQ(c.bArc, s.At(cx + 25, cy - 25) == kBlack) << "inside the arc";
    else
      EXPECT_EQ(c.bArc, Near(s, cx + 28, cy - 28)) << "on the arc";
    EXPECT_EQ(kWhite, s.At(cx - r / 2, cy + r / 2)) << "other quadrant";
  }
  // A rectangle of at most one pixel is a point.
  XClearWindow(Dev(pW).Dpy(), Dev(pW).Win());
  const int iDot[6] = {300, 50, 1, 1, 0, 360 * 64};
  ASSERT_EQ(0, DrawArc(pW, iDot, -1));
  const int iDot2[6] = {310, 50, 0, 0, 0, 360 * 64};
  ASSERT_EQ(0, FillArc(pW, iDot2, 3, 1));
  const Image s = Shot(pW);
  EXPECT_EQ(kBlack, s.At(300, 50));
  EXPECT_EQ(kBlack, s.At(310, 50));
  EXPECT_EQ(2, Count(s, kBlack));
  // Null data and foreign windows.
  EXPECT_EQ(-4, DrawArc(pW, nullptr, 0));
  EXPECT_EQ(-5, DrawArc(nullptr, iDot, 0));
}

TEST_F(X11Test, PointsCurvesAndMarkers) {
  GWDW* pW = OpenPx(400, 300);
  ASSERT_NE(nullptr, pW);
  // Points stay whole dots even with a hatch pattern in force for areas.
  ASSERT_EQ(0, _GHMode(pW, 3, 0));
  const double dPts[6] = {201, 201, 203, 205, 250, 251};
  ASSERT_EQ(0, _GPoint(pW, dPts, 3, G_DEVICE));
  ASSERT_EQ(0, _GHMode(pW, 0, 0));
  // Bezier: ends and the middle B(1/2) = (P0 + 3 P1 + 3 P2 + P3) / 8.
  const double dBez[8] = {20, 20, 20, 180, 180, 180, 180, 20};
  ASSERT_EQ(0, _GCurve(pW, dBez, 4, G_DEVICE));
  // Marker 13: solid triangle; marker 3 over black: white inside, black outline.
  ASSERT_EQ(0, _GHMode(pW, 1, 0));
  const double dBlack[8] = {300, 20, 380, 20, 380, 100, 300, 100};
  ASSERT_EQ(0, _GArea(pW, dBlack, 4, G_DEVICE));
  const double dSize[1] = {10 / pW->dpc[0]};  // half size 10 px
  const double dM13[2] = {330, 150};
  ASSERT_EQ(0, _GSymbol(pW, dM13, dSize, 13, 1, G_DEVICE, 0.01, 0.1));
  const double dM3[2] = {340, 60};
  ASSERT_EQ(0, _GSymbol(pW, dM3, dSize, 3, 1, G_DEVICE, 0.01, 0.1));
  const double dM27[2] = {330, 250};
  ASSERT_EQ(0, _GSymbol(pW, dM27, dSize, 27, 1, G_DEVICE, 0.01, 0.1));

  const Image s = Shot(pW);
  EXPECT_EQ(kBlack, s.At(201, 201));
  EXPECT_EQ(kBlack, s.At(203, 205));
  EXPECT_EQ(kBlack, s.At(250, 251));
  EXPECT_EQ(kWhite, s.At(202, 202));
  EXPECT_EQ(kBlack, s.At(20, 20));
  EXPECT_EQ(kBlack, s.At(180, 20));
  EXPECT_EQ(kBlack, s.At(100, 140));
  EXPECT_EQ(kWhite, s.At(100, 100));
  EXPECT_EQ(kBlack, s.At(330, 152)) << "marker 13 filled";
  EXPECT_EQ(kWhite, s.At(340, 62)) << "marker 3 white inside";
  EXPECT_EQ(kBlack, s.At(340, 70)) << "marker 3 base";
  EXPECT_EQ(kBlack, s.At(340, 45)) << "outside marker 3";
  for (int y = 230; y < 270; ++y)
    for (int x = 310; x < 350; ++x) ASSERT_EQ(kWhite, s.At(x, y)) << "marker 27 is empty";
}

// Markers are sent in batches; overlapping markers still stack as if drawn
// one by one (a later white or hatched one hides an earlier one), also when
// the size changes from marker to marker.
TEST_F(X11Test, BatchedMarkersStackLikeSingleOnes) {
  GWDW* pA = OpenPx(300, 200, "batch");
  GWDW* pB = OpenPx(300, 200, "single");
  ASSERT_NE(nullptr, pA);
  ASSERT_NE(nullptr, pB);
  std::vector<double> dPts, dSz;
  for (int i = 0; i < 60; ++i) {
    dPts.push_back(20 + 4 * i);
    dPts.push_back(40 + (i % 7) * 18);
    dSz.push_back((i % 5 == 4 ? 14 : 9) / pA->dpc[0]);
  }
  const int n = static_cast<int>(dSz.size());
  for (GWDW* p : {pA, pB}) {
    ASSERT_EQ(0, _GHMode(p, 1, 0));
    const double dBar[8] = {0, 90, 300, 90, 300, 110, 0, 110};
    ASSERT_EQ(0, _GArea(p, dBar, 4, G_DEVICE));
  }
  for (int iMarker : {6, 3, 11, 22, 2, 41, 14, 20, 0, 9}) {
    const GFXATTR sBefore = pA->attr;
    ASSERT_EQ(0, _GSymbol(pA, dPts.data(), dSz.data(), iMarker, n, G_DEVICE, 0.15, 0.05));
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(0, _GSymbol(pB, &dPts[2 * i], &dSz[i], iMarker, 1, G_DEVICE, 0.15, 0.05));
    EXPECT_EQ(sBefore.lwidth, pA->attr.lwidth);
    EXPECT_EQ(sBefore.ilwidth, pA->attr.ilwidth);
    EXPECT_EQ(sBefore.hmode, pA->attr.hmode);
    EXPECT_EQ(sBefore.lmode, pA->attr.lmode);
    const Image a = Shot(pA), b = Shot(pB);
    EXPECT_EQ(0, x11test::Diff(a, b)) << "marker " << iMarker;
    EXPECT_GT(Count(a, kBlack), 200) << "marker " << iMarker;
  }
}

// Centres are clipped, not shapes: a marker just outside the clip rectangle
// is left out even where it would reach inside, one on the edge is drawn;
// 27 and 55 draw nothing.
TEST_F(X11Test, MarkerCentresAreClipped) {
  GWDW* pW = OpenPx(200, 150);
  ASSERT_NE(nullptr, pW);
  const double dLim[4] = {0, 1, 0, 1};
  const int iAx[2] = {1, 1};
  ASSERT_EQ(0, _GScale(pW, dLim, iAx, 2, 1));
  ASSERT_EQ(0, _GScale(pW, pW->cmwdw, nullptr, 0, 2));
  ASSERT_EQ(0, _GScale(pW, nullptr, nullptr, 0, 0));
  const double dEdge = pW->clip[0] + pW->clip[2], dMid = pW->clip[1] + 0.5 * pW->clip[3];
  const double dSz[1] = {12 / pW->dpc[0]};
  const double dOut[2] = {dEdge + 0.5 / pW->dpc[0], dMid};
  ASSERT_EQ(0, _GSymbol(pW, dOut, dSz, 11, 1, G_CM, 0.1, 0.1));
  const double dIn[2] = {pW->clip[0] + 0.5 * pW->clip[2], dMid};
  ASSERT_EQ(0, _GSymbol(pW, dIn, dSz, 27, 1, G_CM, 0.1, 0.1));
  ASSERT_EQ(0, _GSymbol(pW, dIn, dSz, 55, 1, G_CM, 0.1, 0.1));
  EXPECT_EQ(200 * 150, Count(Shot(pW), kWhite));
  const double dOn[2] = {dEdge, dMid};
  ASSERT_EQ(0, _GSymbol(pW, dOn, dSz, 11, 1, G_CM, 0.1, 0.1));
  const Image s = Shot(pW);
  EXPECT_EQ(kBlack, s.At(195, 75));
  EXPECT_EQ(kWhite, s.At(180, 75));
}

// ------------------------------------------------------------------ bitmaps

TEST(X11Bitmap, CreateAndFree) {
  struct Case {
    int iW, iRows, iPlanes;
    bool bMade;
    int iBpr, iHavePlanes;
  } const cCases[] = {
      {8, 2, 1, true, 1, 1},   {9, 3, 2, true, 2, 2},   {17, 4, 12, true, 3, 8},
      {5, 5, 0, true, 1, 0},   {0, 5, 1, false, 0, 0},  {5, 0, 1, false, 0, 0},
      {-3, 5, 1, false, 0, 0}, {5, 5, -1, false, 0, 0}, {600000, 1, 1, false, 0, 0},
  };
  for (const Case& c : cCases) {
    SCOPED_TRACE(::testing::Message() << c.iW << "x" << c.iRows << "x" << c.iPlanes);
    std::unique_ptr<GABITMAP> p = _GCreateABitMap(c.iW, c.iRows, c.iPlanes);
    ASSERT_EQ(c.bMade, p != nullptr);
    if (!p) continue;
    EXPECT_EQ(c.iBpr, p->iBytesPerRow);
    EXPECT_EQ(c.iRows, p->iRows);
    EXPECT_EQ(c.iHavePlanes, p->iPlanes);
    for (int i = 0; i < 8; ++i) {
      const std::size_t nWant = i < c.iHavePlanes ? std::size_t(c.iBpr) * c.iRows : 0;
      ASSERT_EQ(nWant, p->pPlane[i].size()) << i;
      for (uint8_t b : p->pPlane[i]) ASSERT_EQ(0, b);
    }
    _GFreeABitMap(p);
    EXPECT_EQ(nullptr, p);
  }
  std::unique_ptr<GABITMAP> pNull;
  _GFreeABitMap(pNull);  // allowed
  EXPECT_EQ(nullptr, pNull);
}

}  // namespace
}  // namespace hv
