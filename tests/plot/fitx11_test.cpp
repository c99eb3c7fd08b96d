// FIT on the X server: the curve is drawn in exclusive-or at every step and
// drawn again to erase it, so after the fit the window holds the data and
// the final curve only, the same pixels as a one-step fit from the result
// drawn on a fresh display.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>

#include <string>

#include "fit/fit.h"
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
  SHVREADARGS sArgs;
  const std::string cPath = File("p.plot", "'A line'\nH: x y d\n" + cRows);
  sArgs.cFile = cPath.c_str();
  ASSERT_EQ(0, HVreadFile(sArgs, 0));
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

}  // namespace
}  // namespace hv
