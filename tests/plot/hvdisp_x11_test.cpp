// One plot shown by gdisp on the X server and written by gdisp into an EPS
// file: the window read back and the file rendered by Ghostscript at the
// screen's resolution are the same picture. Lines and strokes rasterise
// differently on the two devices, so the inked boxes and the ink of each
// part of the page are compared, not the pixels.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/graphics.h"
#include "graphics/gtestutil.h"
#include "graphics/x11/x11dev_impl.h"
#include "graphics/x11_test_helpers.h"
#include "plot/hvcmd.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"

namespace hv {
namespace {

using X11DisplayVsEps = test::PlotDisplayRuntime;

TEST_F(X11DisplayVsEps, SamePicture) {
  ASSERT_TRUE(x11test::HaveServer());
  std::string cRows;
  for (int i = 0; i <= 60; ++i)
    cRows +=
        std::to_string(i) + " " + std::to_string(20 + (i % 7) * 9 + (i == 30 ? 300 : 0)) + " 4\n";
  ASSERT_EQ(0, ReadPlot("'A histogram with errors'\nX: 'channel'\n"
                        "Y: 'counts'\nH: x y,h d\n" +
                        cRows));

  Run("gdisp /device(*) /port /nodsname");
  ASSERT_EQ("", cErr);
  GWDW* pX = sHV.pWdw.Get();
  ASSERT_NE(nullptr, pX);
  ASSERT_EQ(G_DEV_X11, pX->flags & G_DEV_MASK);
  const double dPxPerCm = pX->dpc[0];
  const double dCm[2] = {pX->cmwdw[2], pX->cmwdw[3]};
  const x11test::Image sX = x11test::Grab(x11::DevOf(*pX)->Win());
  ASSERT_GT(sX.iW, 100);

  Run("gdisp /device(" + cDir + "/x.eps) /port /nodsname");
  ASSERT_EQ("", cErr);
  GWDW* pP = sHV.pWdw.Get();
  ASSERT_NE(nullptr, pP);
  // The layout does not depend on the device.
  EXPECT_DOUBLE_EQ(dCm[0], pP->cmwdw[2]);
  EXPECT_DOUBLE_EQ(dCm[1], pP->cmwdw[3]);
  ASSERT_EQ(0, _GClsWdw(pP->name.c_str(), 0));
  std::string cLog;
  const std::string cPpm = cDir + "/x.ppm";
  ASSERT_EQ(0, gtest::Run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop",
                           "-sDEVICE=ppmraw", "-r" + std::to_string(dPxPerCm * 2.54),
                           "-sOutputFile=" + cPpm, cDir + "/x.eps"},
                          cLog))
      << cLog;
  gtest::Image sP;
  ASSERT_TRUE(gtest::ReadPpm(cPpm, sP));
  EXPECT_NEAR(sX.iW, sP.iW, 2);
  EXPECT_NEAR(sX.iH, sP.iH, 2);

  x11test::Ink sInkX(sX.iW, sX.iH), sInkP(sP.iW, sP.iH);
  for (int y = 0; y < sX.iH; ++y)
    for (int x = 0; x < sX.iW; ++x) sInkX.Add(x, y, sX.At(x, y));
  for (int y = 0; y < sP.iH; ++y)
    for (int x = 0; x < sP.iW; ++x) {
      const uint8_t* p = &sP.cRgb[(static_cast<std::size_t>(y) * sP.iW + x) * 3];
      sInkP.Add(x, y, uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
  const int kBoxTol = 3;  // pixels
  EXPECT_NEAR(sInkX.x0, sInkP.x0, kBoxTol);
  EXPECT_NEAR(sInkX.x1, sInkP.x1, kBoxTol);
  EXPECT_NEAR(sInkX.y0, sInkP.y0, kBoxTol);
  EXPECT_NEAR(sInkX.y1, sInkP.y1, kBoxTol);
  // Hairlines are one pixel on the screen and anti-aliased-free single
  // pixels in the rendering: the ink agrees within a third, part by part.
  const double dAll = static_cast<double>(sInkX.n) / static_cast<double>(sInkP.n);
  EXPECT_GT(dAll, 0.67) << sInkX.n << " X11, " << sInkP.n << " EPS";
  EXPECT_LT(dAll, 1.5) << sInkX.n << " X11, " << sInkP.n << " EPS";
  for (int r = 0; r < x11test::kInkCells; ++r)
    for (int c = 0; c < x11test::kInkCells; ++c) {
      const long a = sInkX.nCell[r][c], b = sInkP.nCell[r][c];
      if (std::max(a, b) < 50) continue;  // nearly empty parts
      EXPECT_GT(static_cast<double>(a), 0.5 * static_cast<double>(b)) << "cell " << r << "," << c;
      EXPECT_LT(static_cast<double>(a), 2.0 * static_cast<double>(b)) << "cell " << r << "," << c;
    }
}

}  // namespace
}  // namespace hv

namespace hv {
namespace {

// gexpand without values: a rectangle dragged in the window (two presses of
// the first button) becomes the display window, ordered whichever corner
// came first, and the plot is shown again within it; a pick ended by the
// third button changes nothing and shows nothing again.
TEST_F(X11DisplayVsEps, ZoomByDraggedRectangle) {
  ASSERT_TRUE(x11test::HaveServer());
  ASSERT_EQ(0, ReadPlot("'t'\nH: x y\n0 0\n100 50\n"));
  Run("gdisp /device(*) /nospace /nodsname");
  ASSERT_EQ("", cErr);
  GWDW* pW = sHV.pWdw.Get();
  ASSERT_NE(nullptr, pW);
  const uint64_t iSerial = pW->serial;
  // Pixels of the plot field: x from its left edge, y rows from the top.
  const int px = pW->pxfld[0] - pW->pxwdw[0], py = pW->pxfld[1] - pW->pxwdw[1];
  const int pw = pW->pxfld[2], ph = pW->pxfld[3];
  const Window xWin = x11::DevOf(*pW)->Win();
  {
    // The first corner is the upper right one: 80 % across, 20 % down.
    x11test::PointerScript sPtr(
        xWin, {{px + pw * 8 / 10, py + ph * 2 / 10, 1}, {px + pw * 2 / 10, py + ph * 6 / 10, 1}});
    Run("gexpand");
    sPtr.Join();
    ASSERT_EQ("", sPtr.Error());
  }
  // Before it waits, the command says what to click and how to get out.
  EXPECT_EQ(
      "<I> gexpand: in the plot window, click two opposite corners of the new display window with "
      "the left mouse button; any other button stops\n",
      cErr);
  const double dPx = 100.0 / pw, dPy = 50.0 / ph;  // data per pixel
  EXPECT_NEAR(20, sHV.dWdwLim[0], 2 * dPx);
  EXPECT_NEAR(80, sHV.dWdwLim[1], 2 * dPx);
  EXPECT_NEAR(20, sHV.dWdwLim[2], 2 * dPy);
  EXPECT_NEAR(40, sHV.dWdwLim[3], 2 * dPy);
  pW = sHV.pWdw.Get();
  ASSERT_NE(nullptr, pW);
  EXPECT_NE(iSerial, pW->serial);  // shown again
  EXPECT_EQ(sHV.dWdwLim[0], pW->llim[0]);
  EXPECT_EQ(sHV.dWdwLim[3], pW->llim[3]);

  const uint64_t iZoomed = pW->serial;
  double dBefore[6];
  std::copy(sHV.dWdwLim, sHV.dWdwLim + 6, dBefore);
  {
    x11test::PointerScript sPtr(x11::DevOf(*pW)->Win(), {{px + 5, py + 5, 3}});
    Run("gexpand");
    sPtr.Join();
    ASSERT_EQ("", sPtr.Error());
  }
  EXPECT_EQ(
      "<I> gexpand: in the plot window, click two opposite corners of the new display window with "
      "the left mouse button; any other button stops\n",
      cErr);
  EXPECT_TRUE(std::equal(dBefore, dBefore + 6, sHV.dWdwLim));
  EXPECT_EQ(iZoomed, sHV.pWdw.Get()->serial);
}

// The band commands say which two clicks they wait for; on a file device
// nothing waits, so nothing is said before the cursor error.
TEST_F(X11DisplayVsEps, BandPicksSayWhatToClick) {
  ASSERT_TRUE(x11test::HaveServer());
  ASSERT_EQ(0, ReadPlot("'t'\nH: x y\n0 0\n100 50\n"));
  Run("gdisp /device(*) /nospace /nodsname");
  ASSERT_EQ("", cErr);
  struct Case {
    const char* cCmd;
    const char* cWhat;
  };
  for (const Case& c : {Case{"gxexpand", "x range"}, Case{"gyexpand", "y range"}}) {
    GWDW* pW = sHV.pWdw.Get();
    ASSERT_NE(nullptr, pW);
    x11test::PointerScript sPtr(x11::DevOf(*pW)->Win(), {{10, 10, 3}});
    Run(c.cCmd);
    sPtr.Join();
    ASSERT_EQ("", sPtr.Error());
    EXPECT_EQ(std::string("<I> ") + c.cCmd +
                  ": in the plot window, click the two ends of the new " + c.cWhat +
                  " with the left mouse button; any other button stops\n",
              cErr);
  }
  Run("gdisp /device(band.eps) /nodsname");
  Run("gxexpand");
  EXPECT_EQ("<E> hvxpand: cursor error\n", cErr);
}

}  // namespace
}  // namespace hv
