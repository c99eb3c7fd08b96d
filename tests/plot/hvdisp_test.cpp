// The display driver through its commands: axis ranges (unset minima on log
// axes, SPACE around an empty range, limits from options over the data),
// reversed axes, the sides of AXES, the page fit with its warnings and the
// overlay that follows a reduced scale, and the refusals that leave the
// previous window in place.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <string>

#include "graphics/graphics.h"
#include "plot/hvcmd.h"
#include "plot/hvpar.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"
#include "support/filesize.h"

namespace hv {
namespace {

class PlotDisp : public test::PlotDisplayRuntime {
 protected:
  // Reads a plot file of the given text and displays it into an EPS file
  // of the test's directory with the further options; the window or null.
  GWDW* Show(const std::string& cPlot, const std::string& cOpts, const char* cEps = "d.eps") {
    EXPECT_EQ(0, ReadPlot(cPlot));
    Run(std::string("gdisp /device(") + cDir + "/" + cEps + ") /nodsname " + cOpts);
    return sHV.pWdw.Get();
  }
};

constexpr char cLine[] = "'t'\nH: x y\n2 10\n4 30\n8 20\n";

TEST_F(PlotDisp, AxisRanges) {
  struct Case {
    const char* cPlot;
    const char* cOpts;
    double dX0, dX1, dY0, dY1;
  };
  const Case cCases[] = {
      // The data's range, widened by 5 % on each side.
      {cLine, "", 1.7, 8.3, 9, 31},
      // Options override the data; no SPACE leaves them as given.
      {cLine, "/xmin(0) xmax(10) nospace", 0, 10, 10, 30},
      // A log axis without a minimum starts at 1e-6 of its maximum (no data:
      // the default maximum 100).
      {"'t'\n", "/xlog nospace", 1e-4, 100, 0, 70},
      // SPACE on a log axis multiplies by 0.95 and 1.05.
      {cLine, "/ylog", 1.7, 8.3, 9.5, 31.5},
      // An empty range grows by 5 % of its value, or by 0.05 around 0.
      {"'t'\nH: x y\n5 0\n", "", 4.75, 5.25, -0.05, 0.05},
      // With a 2D block the 1D blocks do not widen the ranges.
      {"'t'\nH: x y\n-50 -50\n50 50\nH2(m) (x=0 to 2)*1+0 (y=0 to 2)*2+0 z\n1 2 3\n4 5 6\n7 8 9\n",
       "", -0.1, 2.1, -0.2, 4.2},
  };
  for (const Case& c : cCases) {
    SCOPED_TRACE(std::string(c.cPlot) + " " + c.cOpts);
    GWDW* pW = Show(c.cPlot, c.cOpts);
    ASSERT_NE(nullptr, pW) << cErr;
    EXPECT_NEAR(c.dX0, pW->llim[0], 1e-12);
    EXPECT_NEAR(c.dX1, pW->llim[1], 1e-12);
    EXPECT_NEAR(c.dY0, pW->llim[2], 1e-12);
    EXPECT_NEAR(c.dY1, pW->llim[3], 1e-12);
  }
}

TEST_F(PlotDisp, ReversedAxisAndScaleTypes) {
  GWDW* pW = Show("'t'\nX-: 'depth'\nP: ylog\nH: x y\n1 1\n2 100\n", "");
  ASSERT_NE(nullptr, pW);
  EXPECT_EQ(-1, pW->axtype[0]);
  EXPECT_EQ(2, pW->axtype[1]);
  // x0 on the right edge of the frame.
  double d[2] = {pW->llim[0], pW->llim[2]};
  ASSERT_EQ(0, _GCoord(pW, d, d, 1, 1));
  EXPECT_NEAR(pW->cmfld[0] + pW->cmfld[2], d[0], 1e-9);
}

// The sides drawn: the bottom and left axes of AXES(l(nonum) d) reach the
// frame's bottom and left edges only, and nothing stands left of the frame
// but the axis line (no numbers, no title).
TEST_F(PlotDisp, AxesSidesAndNumbers) {
  const std::string cPlot = "'t'\nY: 'counts'\nH: x y\n2 10\n4 30\n";
  ASSERT_NE(nullptr, Show(cPlot, "/axes(l(nonum) d)"));
  const double dLeftBare = sHV.dFrameX;
  ASSERT_NE(nullptr, Show(cPlot, "/axes(l d)"));
  const double dLeftNumbered = sHV.dFrameX;
  EXPECT_NEAR(0.1, dLeftBare, 1e-9);  // the margin alone
  EXPECT_GT(dLeftNumbered, dLeftBare + 0.5);
  ASSERT_NE(nullptr, Show(cPlot, "/axes(UP(num) Right)"));
  EXPECT_NEAR(0.1, sHV.dFrameX, 1e-9);
  EXPECT_NEAR(0.1, sHV.dFrameY, 1e-9);
}

// SCALING(2) does not fit on A4: the plot is reduced with one "retrying"
// and one final warning, the reference scale with it, so that an overlay
// with SCREL(1) is drawn at the same scale.
TEST_F(PlotDisp, PageFitReducesTheScale) {
  ASSERT_NE(nullptr, Show(cLine, "/scaling(2)"));
  const double dScale = sHV.dScale;
  EXPECT_LT(dScale, 2.0);
  EXPECT_DOUBLE_EQ(dScale, sHV.dScaleRef);
  char cFinal[64];
  std::snprintf(cFinal, sizeof cFinal, "<W> scaling reduced to %G\n", dScale);
  EXPECT_EQ(1u, [&] {
    std::size_t n = 0;
    for (std::size_t i = cOut.find("retrying..."); i != std::string::npos;
         i = cOut.find("retrying...", i + 1))
      ++n;
    return n;
  }()) << cOut;
  EXPECT_NE(std::string::npos, cOut.find(cFinal)) << cOut;
  GWDW* pW = sHV.pWdw.Get();
  const double dPage[2] = {17.0, 27.7};
  const bool bLand = (pW->flags & G_LANDSCAPE) != 0;
  EXPECT_LE(pW->cmwdw[2], (bLand ? dPage[1] : dPage[0]) + 1e-9);
  EXPECT_LE(pW->cmwdw[3], (bLand ? dPage[0] : dPage[1]) + 1e-9);
  Run("gover /screl(1)");
  EXPECT_EQ("", cErr);
  EXPECT_DOUBLE_EQ(dScale, sHV.dScale);
  EXPECT_EQ(pW, sHV.pWdw.Get());
}

// Display window limits: gswindow orders and stores them without a redraw,
// and only a display with the WINDOW switch of an axis uses them; the
// expand commands store what is given and show the plot again within it.
TEST_F(PlotDisp, WindowLimits) {
  GWDW* pW = Show(cLine, "/nospace");
  ASSERT_NE(nullptr, pW);
  const uint64_t iSerial = pW->serial;
  Run("gswindow 10 5");
  EXPECT_EQ("", cErr);
  EXPECT_EQ(5, sHV.dWdwLim[0]);
  EXPECT_EQ(10, sHV.dWdwLim[1]);
  EXPECT_EQ(iSerial, sHV.pWdw.Get()->serial);  // not redrawn
  Run("gdisp /nospace");
  EXPECT_EQ(2, sHV.pWdw.Get()->llim[0]);  // no XWINDOW: the data's range
  Run("gdisp /xwindow nospace");
  EXPECT_EQ(5, sHV.pWdw.Get()->llim[0]);
  EXPECT_EQ(10, sHV.pWdw.Get()->llim[1]);
  EXPECT_EQ(10, sHV.pWdw.Get()->llim[2]);  // y from the data
  Run("gxexpand inf 7");                   // keeps xmin 5, redraws with XWINDOW
  EXPECT_EQ("", cErr);
  pW = sHV.pWdw.Get();
  ASSERT_NE(nullptr, pW);
  EXPECT_NE(iSerial, pW->serial);
  EXPECT_EQ(5, pW->llim[0]);
  EXPECT_EQ(7, pW->llim[1]);
  Run("gexpand 3 6 15 25");
  pW = sHV.pWdw.Get();
  EXPECT_EQ(3, pW->llim[0]);
  EXPECT_EQ(6, pW->llim[1]);
  EXPECT_EQ(15, pW->llim[2]);
  EXPECT_EQ(25, pW->llim[3]);
  // A pick on a PostScript window fails as a cursor error and changes nothing.
  Run("gswindow");
  EXPECT_NE(std::string::npos, cErr.find("cursor error")) << cErr;
  EXPECT_EQ(3, sHV.dWdwLim[0]);
  EXPECT_EQ(6, sHV.dWdwLim[1]);
}

// A plot file's DEVICE serves the displays of that file only: the file read
// next is shown where the user's own device says. A preset or the display's
// own option goes before the file's.
TEST_F(PlotDisp, FileDeviceStaysWithItsFile) {
  const std::string cMine = cDir + "/mine.eps", cFig = cDir + "/fig.eps";
  const std::string cWithDevice = std::string(cLine) + "P: device(" + cFig + ")\n";
  auto Shown = [&](const std::string& cOpts) {
    Run("gdisp /nodsname " + cOpts);
    const GWDW* pW = sHV.pWdw.Get();
    return pW != nullptr ? pW->file : "(" + cErr + ")";
  };
  ASSERT_NE(nullptr, Show(cLine, "", "mine.eps"));
  ASSERT_EQ(0, ReadPlot(cWithDevice));
  EXPECT_EQ(cFig, Shown(""));
  EXPECT_EQ(cFig, Shown("/xlog")) << "every display of the file";
  ASSERT_EQ(0, ReadPlot(cLine));
  EXPECT_EQ(cMine, Shown(""));
  ASSERT_EQ(0, ReadPlot(cWithDevice));
  Run("GPRESET /device(" + cDir + "/preset.eps)");
  EXPECT_EQ(cDir + "/preset.eps", Shown(""));
  Run("GPRESET /clear");
  EXPECT_EQ(cDir + "/opt.eps", Shown("/device(" + cDir + "/opt.eps)"));
  ASSERT_EQ(0, ReadPlot(cLine));
  EXPECT_EQ(cDir + "/opt.eps", Shown("")) << "the user's last device stays in force";
}

// What cannot be shown is refused before a window is opened: the previous
// window stays, and no file is made for the refused display.
TEST_F(PlotDisp, RefusalsKeepThePreviousWindow) {
  Run("gover");
  EXPECT_NE(std::string::npos, cErr.find("no active display window")) << cErr;
  GWDW* pW = Show(cLine, "");
  ASSERT_NE(nullptr, pW);
  const std::string cName = pW->name;
  struct Case {
    const char* cPlot;
    const char* cOpts;
    const char* cMsg;
  };
  const Case cCases[] = {
      {"'t'\nH: x y\n5 7\n", "/nospace", "can't set up display scale"},
      {"'t'\nH: x y\n1 1.7976931348623157e308\n2 1\n", "", "can't set up display scale"},
      {"'t'\nH: x y\n1 -5\n2 10\n", "/ylog nospace ymin(-1)", "can't set up display scale"},
      {cLine, "/axcolour(r(x))", "conversion error"},
      {cLine, "/size(a9)", "wrong size parameter"},
  };
  const double dScaleRef = sHV.dScaleRef;
  for (const Case& c : cCases) {
    SCOPED_TRACE(std::string(c.cPlot) + " " + c.cOpts);
    const std::string cSet(static_cast<std::size_t>(HVPStr(sHV.pPar.get(), nullptr, 0)), ' ');
    EXPECT_EQ(pW, Show(c.cPlot, c.cOpts + std::string(" scaling(3)"), "refused.eps"));
    EXPECT_NE(std::string::npos, cErr.find(c.cMsg)) << cErr;
    EXPECT_FALSE(std::filesystem::exists(cDir + "/refused.eps"));
    // The current set and the scale are those of the display before.
    std::string cNow(cSet.size() + 1, '\0');
    (void)HVPStr(sHV.pPar.get(), cNow.data(), 0);
    EXPECT_EQ(std::string::npos, cNow.find("scaling(3)"));
    EXPECT_EQ(dScaleRef, sHV.dScaleRef);
  }
  for (const std::string& cDev : {cDir + "/missing/x.eps", cDir}) {
    Run("gdisp /device(" + cDev + ")");
    EXPECT_NE(std::string::npos, cErr.find("can't open display window")) << cErr;
    EXPECT_EQ(pW, sHV.pWdw.Get());
  }
  EXPECT_EQ(cName, sHV.pWdw.Name());
}

// An EPS file that fills up while the plot is drawn is reported once, by its
// device, when the first write fails: the drawings after it (elements, axes,
// title, texts) get the same failure back and say nothing more.
TEST_F(PlotDisp, WriteFailureIsReportedOnce) {
  std::string cPlot = "'a title'\nX: 'x'\nY: 'y'\nW: 'text' /x(1) y(1)\n";
  cPlot += "E: LINE(0,0,1,1)\nE: FRAME(0,0,2,2)\nH: x y\n";
  for (int i = 0; i < 20000; ++i) cPlot += std::to_string(i) + " " + std::to_string(i % 7) + "\n";
  ASSERT_EQ(0, ReadPlot(cPlot));
  // Room for the header and prolog, which are written when the window
  // opens, but not for the drawing.
  FileSizeLimit sLimit(16384);
  ASSERT_TRUE(sLimit.Set());
  Run("gdisp /device(" + cDir + "/full.eps) /nodsname");
  std::string cMsg = cErr;
  {
    test::FdCapture sErr(2);
    EXPECT_NE(0, _GClsWdw("*", 0));
    cMsg += sErr.Text();
  }
  sLimit.Lift();
  auto Count = [&cMsg](const std::string& c) {
    std::size_t n = 0;
    for (std::size_t i = cMsg.find(c); i != std::string::npos; i = cMsg.find(c, i + 1)) ++n;
    return n;
  };
  // Each report names the file that failed (the plot's, and the recording
  // kept for GCOPY), with the system's reason.
  EXPECT_EQ(1u, Count("full.eps (File too large) : can't write output file")) << cMsg;
  EXPECT_EQ(Count(" (File too large) : can't write output file"), Count("can't write output file"))
      << cMsg;
  EXPECT_FALSE(std::filesystem::exists(cDir + "/full.eps"));
}

// A display whose scale cannot be set up says why after the error, with
// what to give instead: for each scale type's range, an empty or too large
// range, SCALING, FORMAT, a frame too large to draw and an axis without
// ticks.
TEST_F(PlotDisp, RefusedScaleSaysWhy) {
  struct Case {
    const char* cPlot;
    const char* cOpts;
    const char* cWhy;  // the line after the error
  };
  const Case cCases[] = {
      {cLine, "/ylog ymin(0)",
       "y range includes values <= 0 on a logarithmic axis: give /ymin(...) or /ylin"},
      {cLine, "/xsqrt xmin(-1)",
       "x range includes values < 0 on a square-root axis: give /xmin(...) or /xlin"},
      {cLine, "/xrecip xmin(-1)",
       "x range includes 0 on a reciprocal axis: give /xmin(...) and /xmax(...) of one sign, or "
       "/xlin"},
      {cLine, "/xrecip xmin(1e-320) xmax(1e-319) noxspace",
       "x range 9.99989E-321..9.99989E-320 is too close to 0 for a reciprocal axis: give "
       "/xmin(...) and /xmax(...), or /xlin"},
      {"'t'\nH: x y\n5 7\n", "/nospace",
       "x minimum 5 is not below the maximum 5: give /xmin(...) less than /xmax(...)"},
      {cLine, "/xmin(9)",
       "x minimum 9 is not below the maximum 8: give /xmin(...) less than /xmax(...)"},
      {cLine, "/xmin(-1e308) xmax(1e308) noxspace",
       "x range -1E+308..1E+308 is too large to show: give /xmin(...) and /xmax(...)"},
      {cLine, "/scaling(0)",
       "scaling 0 is not a positive number: give /scaling(...) greater than 0"},
      {cLine, "/format(-1)",
       "format -1 is not a positive number: give /format(...) greater than 0"},
      {cLine, "/format(0) xmin(0) xmax(1e-10) ymax(1e300) nospace",
       "format 0 takes the aspect of the axis ranges, here INF: give /format(...) greater than 0"},
      {cLine, "/format(1e308) scaling(100)",
       "the plot frame of 2000 x INF cm cannot be drawn: give another /scaling(...) or "
       "/format(...)"},
      {cLine, "/format(1e300)",
       "the y axis finds no tick marks for 9..31 over 2E+301 cm (bad axis length): give "
       "/yticdist(...), other /ymin(...) and /ymax(...), or /ylin"},
  };
  for (const Case& c : cCases) {
    SCOPED_TRACE(std::string(c.cPlot) + " " + c.cOpts);
    (void)Show(c.cPlot, c.cOpts);
    EXPECT_EQ(std::string("<E> hvdisp: can't set up display scale\n<I> hvdisp: ") + c.cWhy + "\n",
              cErr);
  }
  ASSERT_NE(nullptr, Show(cLine, ""));
  Run("gover /screl(1e308)");
  EXPECT_EQ(
      "<E> hvdisp: can't set up display scale\n<I> hvdisp: the plot frame of INF x INF cm cannot "
      "be drawn: give another /screl(...) or /format(...)\n",
      cErr);
}

// A scale type stays in force; a later display it refuses tells where it
// came from. Given by the display itself or by the plot file, it needs no
// such word.
TEST_F(PlotDisp, RefusedScaleOfAnEarlierDisplay) {
  const std::string cLog =
      "<E> hvdisp: can't set up display scale\n"
      "<I> hvdisp: y range includes values <= 0 on a logarithmic axis: give /ymin(...) or /ylin\n";
  ASSERT_NE(nullptr, Show("'t'\nP: ymin(0)\nH: x y\n2 10\n4 30\n", "/ylog ymin(1)"));
  const std::string cDisp = "gdisp /device(" + cDir + "/d.eps) /nodsname";
  Run(cDisp);
  EXPECT_EQ(cLog +
                "<I> hvdisp: the logarithmic y axis of an earlier display stays in force: /ylin or "
                "/auto go back to a linear one\n",
            cErr);
  Run(cDisp + " /ylog");
  EXPECT_EQ(cLog, cErr);
  Run(cDisp + " /ylin");
  EXPECT_EQ("", cErr);
  EXPECT_EQ(1, sHV.pWdw.Get()->axtype[1]);
  (void)Show("'t'\nP: ylog ymin(0)\nH: x y\n2 10\n4 30\n", "");
  EXPECT_EQ(cLog, cErr);
}

}  // namespace
}  // namespace hv
