// The interactive cursor driven by real pointer motion and button presses
// (XTest) on the test server: every kind returns the picked points in the
// units asked for, and whatever the cursor drew is gone afterwards.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool) would replace gtest's names.
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/x11/x11dev_impl.h"
#include "graphics/x11_test_helpers.h"
#include "util/cancel.h"
#include "util/trace.h"

namespace hv {
namespace {

using x11test::Grab;
using x11test::Image;
using x11test::PointerScript;

GHD sHd;
constexpr int kW = 400, kH = 300;

class X11CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x11test::HaveServer());
    if (_pGHd == nullptr) {
      ASSERT_EQ(0, _GInit(&sHd, 0));
    }
    const int16_t iLim[4] = {0, 0, kW, kH};
    int rc = 1;
    pW = _GOpnWdw("*", "cursor", iLim, G_DEVICE, &rc);
    ASSERT_EQ(0, rc);
    // Logical 0..1000 on both axes over a plot field inset 1 cm.
    const double dLog[4] = {0, 1000, 0, 1000};
    const int iAx[2] = {1, 1};
    const double dFld[4] = {1, 1, pW->cmwdw[2] - 2, pW->cmwdw[3] - 2};
    ASSERT_EQ(0, _GScale(pW, dLog, iAx, 2, 1));
    ASSERT_EQ(0, _GScale(pW, dFld, iAx, 2, 2));
    ASSERT_EQ(0, _GScale(pW, dFld, iAx, 2, 0));
    // Something under the cursor, so that erasing is checked against a drawing.
    const double dDiag[4] = {0, 0, kW, kH};
    ASSERT_EQ(0, _GLine(pW, dDiag, 2, G_DEVICE));
    ASSERT_EQ(0, _GHMode(pW, 1, 0));
    const double dBox[8] = {150, 100, 250, 100, 250, 200, 150, 200};
    ASSERT_EQ(0, _GArea(pW, dBox, 4, G_DEVICE));
    ASSERT_EQ(0, _GHMode(pW, 0, 0));
    ASSERT_EQ(0, _GFlush(pW, 0));
  }
  void TearDown() override { _GClsWdw("*", 0); }

  Window Win() const { return x11::DevOf(*pW)->Win(); }
  Image Shot() {
    EXPECT_EQ(0, _GFlush(pW, 0));
    return Grab(Win());
  }

  // Pixel to cm and logical by the device-to-cm map of the plot field.
  void PxToCm(int px, int py, double& x, double& y) const {
    const double ppx = pW->dpc[0], ppy = pW->dpc[1];
    const double cmx = pW->cmfld[0], cmy = pW->cmfld[1];
    x = (px - (pW->pxfld[0] - cmx * ppx)) / ppx;
    y = (ppy * cmy + pW->pxfld[1] + pW->pxfld[3] - py) / ppy;
  }
  void PxToLog(int px, int py, double& x, double& y) const {
    PxToCm(px, py, x, y);
    x = (x - pW->cmfld[0]) / pW->cmfld[2] * 1000;
    y = (y - pW->cmfld[1]) / pW->cmfld[3] * 1000;
  }

  // Runs one cursor call with the pointer steps.
  int Run(int iMode, int iFlags, std::vector<PointerScript::Step> lSteps, double* dRes,
          int16_t* iStart = nullptr) {
    PointerScript sPtr(Win(), std::move(lSteps));
    const int iRc = _GCursor(pW, iStart, dRes, iMode, iFlags);
    sPtr.Join();
    EXPECT_EQ("", sPtr.Error());
    return iRc;
  }

  GWDW* pW = nullptr;
};

struct Case {
  int iKind;
  std::vector<PointerScript::Step> lSteps;
  int x0, y0, x1, y1;  // expected pixels (for kind 16 the rectangle min, max)
};

TEST_F(X11CursorTest, EveryKindPicksAndErasesItsLines) {
  const Case cCases[] = {
      {1, {{50, 60, 0}, {52, 61, 1}}, 52, 61, 52, 61},
      {2, {{90, 90, 0}, {70, 80, 1}}, 70, 80, 70, 80},
      {4, {{10, 20, 1}, {100, 120, 0}, {200, 150, 1}}, 10, 20, 200, 150},
      {8, {{30, 40, 1}, {200, 200, 0}, {300, 250, 1}}, 30, 40, 300, 250},
      {16, {{300, 250, 1}, {100, 100, 0}, {30, 40, 1}}, 30, 40, 300, 250},
      {16, {{35, 260, 1}, {310, 45, 1}}, 35, 45, 310, 260},
      {32, {{120, 30, 1}, {140, 220, 0}, {160, 230, 1}}, 120, 30, 160, 230},
      {64, {{40, 110, 1}, {60, 180, 0}, {390, 190, 1}}, 40, 110, 390, 190},
      {0, {{222, 111, 1}}, 222, 111, 222, 111},
  };
  const Image sBefore = Shot();
  for (const Case& c : cCases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.iKind);
    // Pixels as 16-bit integers, as doubles, in cm and in logical units.
    for (int iUnit : {G_DEVICE, 0, G_CM, G_LOGICAL}) {
      SCOPED_TRACE(::testing::Message() << "unit " << iUnit);
      double dRes[4] = {-1, -1, -1, -1};
      ASSERT_EQ(0, Run(c.iKind, iUnit, c.lSteps, dRes));
      double dWant[4] = {double(c.x0), double(c.y0), double(c.x1), double(c.y1)};
      if (iUnit == G_DEVICE) {
        int16_t iGot[4];
        std::memcpy(iGot, dRes, sizeof iGot);
        EXPECT_EQ(c.x0, iGot[0]);
        EXPECT_EQ(c.y0, iGot[1]);
        EXPECT_EQ(c.x1, iGot[2]);
        EXPECT_EQ(c.y1, iGot[3]);
        continue;
      }
      if (iUnit != 0) {
        auto Conv = [&](int px, int py, double& x, double& y) {
          iUnit == G_CM ? PxToCm(px, py, x, y) : PxToLog(px, py, x, y);
        };
        Conv(c.x0, c.y0, dWant[0], dWant[1]);
        Conv(c.x1, c.y1, dWant[2], dWant[3]);
        // y grows upward: the rectangle's smaller y is the lower pixel row.
        if (c.iKind == 16) std::swap(dWant[1], dWant[3]);
      }
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(dWant[i], dRes[i], 1e-9) << i;
    }
  }
  // The drawing is as before, the window takes no more input, the
  // attributes are those in force before.
  EXPECT_EQ(0, x11test::Diff(sBefore, Shot()));
  XWindowAttributes sWa{};
  XGetWindowAttributes(x11::DevOf(*pW)->Dpy(), Win(), &sWa);
  EXPECT_EQ(0, sWa.your_event_mask);
  EXPECT_EQ(3, pW->attr.fct);
  EXPECT_EQ(1, pW->attr.cmode);
}

TEST_F(X11CursorTest, OtherButtonsEndWithoutChangingTheDrawing) {
  const Image sBefore = Shot();
  double dRes[4] = {7, 7, 7, 7};
  // Button 3 at the first point; button 2 after a first pick of a rectangle.
  EXPECT_EQ(1, Run(2, G_CM, {{100, 100, 0}, {120, 130, 0}, {121, 131, 3}}, dRes));
  EXPECT_EQ(1, Run(16, G_CM, {{50, 50, 1}, {200, 220, 0}, {210, 230, 2}}, dRes));
  EXPECT_EQ(1, Run(8 | 0x100, 0, {{300, 200, 0}, {310, 210, 3}}, dRes,
                   std::vector<int16_t>{20, 20, 0, 0}.data()));
  EXPECT_EQ(7, dRes[0]) << "no result on an abort";
  EXPECT_EQ(0, x11test::Diff(sBefore, Shot()));
}

TEST_F(X11CursorTest, StartPointAndTravellingBox) {
  const Image sBefore = Shot();
  // A given start point: one pick completes the rubber line, and the pick
  // becomes the start of the next one.
  int16_t iStart[4] = {50, 60, 0, 0};
  double dRes[4];
  testing::internal::CaptureStderr();
  ASSERT_EQ(0, Run(8 | 0x100, G_DEVICE | G_TRACE, {{100, 100, 0}, {200, 120, 1}}, dRes, iStart));
  const std::string cTrace = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, cTrace.find("<D> Cursor loop.....\n<D> Cursor loop done\n"))
      << cTrace;
  int16_t iGot[4];
  std::memcpy(iGot, dRes, sizeof iGot);
  EXPECT_EQ((std::vector<int16_t>{50, 60, 200, 120}), std::vector<int16_t>(iGot, iGot + 4));
  EXPECT_EQ(200, iStart[0]);
  EXPECT_EQ(120, iStart[1]);
  // A box of 40 x 20 pixels travels with a drawn cross-hair.
  int16_t iBox[4] = {0, 0, 40, 20};
  ASSERT_EQ(0, Run(2 | 0x200, 0, {{60, 60, 0}, {100, 150, 0}, {110, 160, 1}}, dRes, iBox));
  EXPECT_EQ(110, dRes[0]);
  EXPECT_EQ(160, dRes[1]);
  EXPECT_EQ(0, x11test::Diff(sBefore, Shot()));
}

TEST_F(X11CursorTest, CursorDrawsWhileItWaits) {
  // While the loop runs, the cross-hair and rubber rectangle are on the
  // window (exclusive-or: black over white); checked from the pointer thread
  // before the final press.
  Image sDuring;
  double dRes[4];
  const Window xWin = Win();
  std::thread sProbe;
  {
    // Press and motion arrive together: the band must follow the motion
    // that came after the press.
    PointerScript sPtr(xWin, {{60, 70, 1}, {200, 40, 0}}, true);
    sProbe = std::thread([&] {
      sPtr.Join();
      // The loop draws once it has seen the motion; on a loaded machine that
      // may take a while, so look until the drawing is there (or 10 s pass).
      for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sDuring = Grab(xWin);
        if (static_cast<int>(sDuring.px.size()) == kW * kH &&
            sDuring.At(200, 5) == x11test::kBlack && sDuring.At(100, 70) == x11test::kBlack)
          break;
      }
      PointerScript sEnd(xWin, {{200, 40, 1}});
    });
    ASSERT_EQ(0, _GCursor(pW, nullptr, dRes, 16, 0));
    sProbe.join();
  }
  ASSERT_EQ(kW * kH, static_cast<int>(sDuring.px.size()));
  EXPECT_EQ(x11test::kBlack, sDuring.At(200, 5)) << "vertical hair";
  EXPECT_EQ(x11test::kBlack, sDuring.At(5, 40)) << "horizontal hair";
  EXPECT_EQ(x11test::kBlack, sDuring.At(60, 55)) << "rectangle side x0";
  EXPECT_EQ(x11test::kBlack, sDuring.At(100, 70)) << "rectangle side y0";
  EXPECT_EQ(x11test::kWhite, sDuring.At(200, 150)) << "exclusive-or over the black box";
  EXPECT_EQ(x11test::kBlack, sDuring.At(190, 150)) << "the box itself";
  EXPECT_EQ(60, dRes[0]);
  EXPECT_EQ(40, dRes[1]);
  EXPECT_EQ(200, dRes[2]);
  EXPECT_EQ(70, dRes[3]);
}

namespace {
volatile std::sig_atomic_t iBreak = 0;
int nPolls = 0;
}  // namespace

TEST_F(X11CursorTest, InterruptAbandonsTheLoopAndErases) {
  const Image sBefore = Shot();
  // The waiting loop is a poll point: a poll that abandons the command (as
  // the runtime's does after "no" to "terminate session") ends the cursor
  // with the rubber band erased and the window's state put back.
  struct sigaction sNew {
  }, sOld{};
  sNew.sa_handler = [](int) { iBreak = 1; };
  sigaction(SIGINT, &sNew, &sOld);
  nPolls = 0;
  CancelSetHook([] {
    ++nPolls;
    if (iBreak != 0) {
      iBreak = 0;
      throw Interrupted();
    }
  });
  const Window xWin = Win();
  std::thread sThr([xWin] {
    PointerScript sPtr(xWin, {{60, 70, 1}, {120, 90, 0}});  // a first corner, then a band
    sPtr.Join();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(getpid(), SIGINT);
  });
  double dRes[4];
  EXPECT_THROW((void)_GCursor(pW, nullptr, dRes, 16, 0), Interrupted);
  sThr.join();
  CancelSetHook(nullptr);
  sigaction(SIGINT, &sOld, nullptr);
  EXPECT_GT(nPolls, 0);
  EXPECT_EQ(0, x11test::Diff(sBefore, Shot()));
  XWindowAttributes sWa{};
  XGetWindowAttributes(x11::DevOf(*pW)->Dpy(), Win(), &sWa);
  EXPECT_EQ(0, sWa.your_event_mask);
  EXPECT_EQ(3, pW->attr.fct);
}

TEST_F(X11CursorTest, PostScriptWindowAndBadArguments) {
  const std::string cFile = ::testing::TempDir() + "x11cursor.ps";
  const double dLim[4] = {0, 0, 10, 10};
  int rc = 1;
  GWDW* pPs = _GOpnWdw(cFile.c_str(), "ps", dLim, G_CM, &rc);
  ASSERT_EQ(0, rc);
  const GFXATTR sBefore = pPs->attr;
  double dRes[4] = {3, 3, 3, 3};
  EXPECT_EQ(-8, _GCursor(pPs, nullptr, dRes, 2, G_CM));
  EXPECT_EQ(3, dRes[0]);
  EXPECT_EQ(sBefore.fct, pPs->attr.fct);
  EXPECT_EQ(sBefore.cmode, pPs->attr.cmode);
  _GClsWdw("ps", 0);
  std::remove(cFile.c_str());
  EXPECT_EQ(-5, _GCursor(nullptr, nullptr, dRes, 2, 0));
  EXPECT_EQ(-4, _GCursor(pW, nullptr, nullptr, 2, 0));
}

}  // namespace
}  // namespace hv
