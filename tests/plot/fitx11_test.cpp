// FIT on the X server: the curve is drawn in exclusive-or at every step and
// drawn again to erase it, so after the fit the window holds the data and
// the final curve only, the same pixels as a one-step fit from the result
// drawn on a fresh display.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>

#include <string>

#include "fitcmd/fit.h"
#include "graphics/graphics.h"
#include "graphics/x11/x11dev_impl.h"
#include "graphics/x11_test_helpers.h"
#include "plot/hvcmd.h"
#include "plot/hvfitcb.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"

namespace hv {
namespace {

class X11FitCurve : public test::PlotDisplayRuntime {
 protected:
  void SetUp() override {
    test::PlotDisplayRuntime::SetUp();
    ASSERT_EQ(0, fitInit(0));
    hvFitInstall();
  }
  void TearDown() override {
    (void)fitTerm(0);
    test::PlotDisplayRuntime::TearDown();
  }
  x11test::Image Window() {
    GWDW* pX = sHV.pWdw.Get();
    EXPECT_NE(nullptr, pX);
    if (pX == nullptr) return {};
    (void)_GFlush(pX, 0);
    return x11test::Grab(x11::DevOf(*pX)->Win());
  }
};

TEST_F(X11FitCurve, MovingCurveLeavesOnlyTheFinalOne) {
  ASSERT_TRUE(x11test::HaveServer());
  std::string cRows;
  for (int i = 0; i <= 40; ++i)
    cRows += std::to_string(i) + " " + std::to_string(30 + 2 * i + (i % 5) * 3) + " 3\n";
  ASSERT_EQ(0, ReadPlot("'A line'\nH: x y d\n" + cRows));
  Run("gdisp /device(*) /nodsname");
  ASSERT_EQ("", cErr);
  const x11test::Image sData = Window();
  ASSERT_GT(sData.iW, 100);

  // From far off, so that the curve moves over several steps.
  Run("fpol 1");
  Run("FPARAMETERS 1,2 /guess(100,-1)");
  Run("FIT /iterations(10)");
  ASSERT_EQ("", cErr);
  const x11test::Image sFit1 = Window();
  EXPECT_GT(x11test::Diff(sData, sFit1), 50) << "a curve was drawn";

  Run("gdisp /device(*) /nodsname");
  ASSERT_EQ("", cErr);
  EXPECT_EQ(0, x11test::Diff(sData, Window())) << "the same data again";
  Run("FIT /iterations(1)");
  ASSERT_EQ("", cErr);
  EXPECT_EQ(0, x11test::Diff(sFit1, Window()));
}

// FPEAKS PROMPT on the screen: a pick of the first button is a peak top
// (position, and the height that gives the area for the FWHM), another
// button ends the input; the pick is the cursor's own logical value. One
// cursor call per command: a pointer script can only be sure of reaching a
// cursor loop that runs when it starts.
TEST_F(X11FitCurve, PeakTopPickedWithTheCursor) {
  ASSERT_TRUE(x11test::HaveServer());
  std::string cRows;
  for (int i = 0; i <= 100; ++i)
    cRows += std::to_string(i) + " " + std::to_string(20 + i % 7) + "\n";
  ASSERT_EQ(0, ReadPlot("'Peaks'\nH: x y\n" + cRows));
  Run("gdisp /device(*) /nodsname");
  ASSERT_EQ("", cErr);
  GWDW* pX = sHV.pWdw.Get();
  ASSERT_NE(nullptr, pX);
  const auto xWin = x11::DevOf(*pX)->Win();
  {
    x11test::PointerScript sPtr(xWin, {{300, 200, 0}, {310, 205, 1}});
    Run("FPEAKS 1 /prompt /fwhm(10) /nodisplay");
    sPtr.Join();
    ASSERT_EQ("", sPtr.Error());
  }
  // Before it waits, the command says what to click.
  ASSERT_EQ(
      "<I> FPEAKS: in the plot window, click the top of each peak, one after the other, with the "
      "left mouse button; any other button stops\n",
      cErr);
  ASSERT_EQ(3, sFit.fctblk.np);
  double dWant[4];
  {
    x11test::PointerScript sPtr(xWin, {{310, 205, 1}});
    ASSERT_EQ(0, _GCursor(pX, nullptr, dWant, 2, G_LOGICAL));
    sPtr.Join();
  }
  SFITPAR sArea, sPos, sWidth;
  ASSERT_EQ(0, fitFctBlkParGetByNum(sFit.fctblk, 1, sArea, 0));
  ASSERT_EQ(0, fitFctBlkParGetByNum(sFit.fctblk, 2, sPos, 0));
  ASSERT_EQ(0, fitFctBlkParGetByNum(sFit.fctblk, 3, sWidth, 0));
  EXPECT_GT(dWant[0], 0);
  EXPECT_DOUBLE_EQ(dWant[0], sPos.val);
  EXPECT_DOUBLE_EQ(1.0644670194312262 * 10 * dWant[1], sArea.val);
  EXPECT_EQ(10, sWidth.val);
  // Another button at once: no peak, and the model stays.
  {
    x11test::PointerScript sPtr(xWin, {{100, 100, 3}});
    Run("FPEAKS 2 /prompt /nodisplay");
    sPtr.Join();
  }
  EXPECT_NE(std::string::npos, cErr.find("no peaks found")) << cErr;
  EXPECT_EQ(3, sFit.fctblk.np);
  EXPECT_EQ(sPos.val, sFit.fctblk.psFF[0].val[1]);
}

}  // namespace
}  // namespace hv
