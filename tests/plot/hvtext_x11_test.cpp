// Items placed with the cursor on the X server: GWRITE at a click (once and
// in a loop), gdescr's box dropped where it is clicked, gpos positions,
// gline's rubber lines, which gsave writes as elements. The
// clicks are XTest events at known pixels; what is kept must be the data
// coordinates of those pixels, and the window must show the drawing.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/x11/x11dev_impl.h"
#include "graphics/x11_test_helpers.h"
#include "plot/hvcmd.h"
#include "plot/hvelmnt.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"

namespace hv {
namespace {

using x11test::PointerScript;

class X11Items : public test::PlotRuntime {
 protected:
  void SetUp() override {
    test::PlotRuntime::SetUp();
    _pGHd = nullptr;
    ASSERT_EQ(0, _GInit(nullptr, 0));
    const std::string cDisp = std::string(cGdispDef) + cHVP();
    const std::string cWrite = std::string(cGwriteDef) + cHVW;
    const std::string cDescr = std::string(cGdescrDef) + cHVW;
    ASSERT_EQ(0, _cmddef(cDisp.c_str(), HVdisp, 0));
    ASSERT_EQ(0, _cmddef(cWrite.c_str(), HVWcmd, 0));
    ASSERT_EQ(0, _cmddef(cDescr.c_str(), HVDescrCmd, 0));
    ASSERT_EQ(0, _cmddef(cGposDef, HVPosCmd, 0));
    SHVREADARGS sArgs;
    const std::string cPath =
        File("p.plot", "'Cursor'\nP: xmin(0) xmax(10) ymin(0) ymax(10)\nH: x y\n1 1\n9 9\n");
    sArgs.cFile = cPath.c_str();
    ASSERT_EQ(0, HVreadFile(sArgs, 0));
  }
  void TearDown() override {
    _GTerm(_pGHd, 0);
    _pGHd = nullptr;
    test::PlotRuntime::TearDown();
  }
  Window Win() { return x11::DevOf(*sHV.pWdw.Get())->Win(); }
  x11test::Image Shot() {
    (void)_GFlush(sHV.pWdw.Get(), 0);
    return x11test::Grab(Win());
  }
  // The pixel of a data point.
  void ToPx(double x, double y, int* px, int* py) {
    double d[2] = {x, y};
    GWDW* pW = sHV.pWdw.Get();
    ASSERT_EQ(0, _GCoord(pW, d, d, 1, 1));
    int16_t i[2] = {0, 0};  // X11 device points are pixel pairs of the window
    ASSERT_EQ(0, _GCoord(pW, d, i, 1, 2));
    *px = i[0];
    *py = i[1];
  }
  // Runs a command while the pointer clicks. The clicks go to the server
  // together once the first pick listens, so that those for the later picks
  // of a loop wait in the program's queue.
  void RunWith(const std::string& cLine, std::vector<PointerScript::Step> lSteps) {
    PointerScript sPtr(Win(), std::move(lSteps), true);
    Run(cLine);
    sPtr.Join();
    EXPECT_EQ("", sPtr.Error());
  }
  double dTol() {  // a pixel in data units, and a little
    GWDW* pW = sHV.pWdw.Get();
    return 1.5 * 10 / (pW->cmfld[2] * pW->dpc[0]);
  }
};

TEST_F(X11Items, CursorPlacedItems) {
  ASSERT_TRUE(x11test::HaveServer());
  Run("gdisp /device(*) /nodsname");
  ASSERT_EQ("", cErr);
  ASSERT_NE(nullptr, sHV.pWdw.Get());
  int px = 0, py = 0, qx = 0, qy = 0;
  ToPx(3, 7, &px, &py);
  ToPx(6, 2, &qx, &qy);

  // One click: the item is kept at the clicked point and drawn there.
  const x11test::Image sBefore = Shot();
  RunWith("gwrite 'Clicked' /s(5)", {{px, py, 1}});
  EXPECT_EQ(
      "<I> GWRITE: in the plot window, click where the text goes with the left mouse button; any "
      "other button stops\n",
      cErr);
  ASSERT_EQ(1u, sHV.lW.size());
  EXPECT_NEAR(3, sHV.lW.back().dX, dTol());
  EXPECT_NEAR(7, sHV.lW.back().dY, dTol());
  EXPECT_TRUE(sHV.lW.back().iFlags & kHvWFixed);
  const x11test::Image sAfter = Shot();
  long nNear = 0;  // changed pixels right of and above the click
  for (int y = py - 30; y <= py; ++y)
    for (int x = px; x <= px + 120; ++x)
      if (x >= 0 && y >= 0 && x < sAfter.iW && y < sAfter.iH && sAfter.At(x, y) != sBefore.At(x, y))
        ++nNear;
  EXPECT_GT(nNear, 20) << "the text is drawn at the click";

  // A loop: two clicks, then another button ends it.
  RunWith("gwrite 'Again' /loop /s(3)", {{px, qy, 1}, {qx, qy, 1}, {qx, py, 3}});
  EXPECT_EQ(
      "<I> GWRITE: in the plot window, click where each text goes, one after the other, with the "
      "left mouse button; any other button stops\n",
      cErr)
      << "said once for the loop";
  ASSERT_EQ(3u, sHV.lW.size());
  EXPECT_NEAR(6, sHV.lW.back().dX, dTol());
  EXPECT_NEAR(2, sHV.lW.back().dY, dTol());

  // The description without a position is placed by a click.
  RunWith("gdescr /s(3)", {{qx, py, 1}});
  EXPECT_EQ(
      "<I> gdescr: in the plot window, click where the description goes with the left mouse "
      "button; any other button stops\n",
      cErr);
  ASSERT_NE(nullptr, sHV.pDescr);
  EXPECT_NEAR(6, sHV.pDescr->sW.dX, dTol());
  EXPECT_NEAR(7, sHV.pDescr->sW.dY, dTol());

  // Positions: written out and kept, until the other button.
  RunWith("gpos /loop", {{px, py, 1}, {qx, qy, 1}, {qx, qy, 2}});
  EXPECT_EQ(
      "<I> gpos: in the plot window, click the positions, one after the other, with the left mouse "
      "button; any other button stops\n",
      cErr);
  ASSERT_EQ(2u, sHV.lPos.size());
  EXPECT_NEAR(3, sHV.lPos.front().dX, dTol());
  EXPECT_NEAR(2, sHV.lPos.back().dY, dTol());
  EXPECT_NE(std::string::npos, cOut.find(' ')) << cOut;

  // An aborted pick adds nothing.
  RunWith("gwrite 'Not kept'", {{px, py, 3}});
  EXPECT_EQ(3u, sHV.lW.size());
}

// Lines drawn in a loop: each a LINE element with the MODE attributes, the
// next starting exactly where the last ended, drawn at once, and written by
// gsave so that reading the file back gives the same elements.
TEST_F(X11Items, LinesBecomeSavedElements) {
  ASSERT_TRUE(x11test::HaveServer());
  ASSERT_EQ(0, _cmddef(cGlineDef, HVline, 0));
  ASSERT_EQ(0, _cmddef(cGsaveDef, HVsave, 0));
  Run("gdisp /device(*) /nodsname");
  ASSERT_EQ("", cErr);
  ASSERT_NE(nullptr, sHV.pWdw.Get());
  int ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
  ToPx(2, 2, &ax, &ay);
  ToPx(8, 3, &bx, &by);
  ToPx(5, 8, &cx, &cy);
  const x11test::Image sBefore = Shot();
  RunWith("gline /loop /mode(d)", {{ax, ay, 1}, {bx, by, 1}, {cx, cy, 1}, {cx, cy, 3}});
  EXPECT_EQ(
      "<I> gline: in the plot window, click the start and the end of the first line, then the end "
      "of each next one, with the left mouse button; any other button stops\n",
      cErr);
  ASSERT_EQ(2u, sHV.lE.size());
  const SHVE& e0 = sHV.lE.front();
  const SHVE& e1 = sHV.lE.back();
  EXPECT_EQ(kHvELine, e0.iType);
  EXPECT_EQ(4, e0.nNum);
  EXPECT_TRUE(e0.iFlags & kHvEAdded);
  EXPECT_EQ(2, e0.sAttr.iLMode);  // dashed
  EXPECT_NEAR(2, e0.dArg[0], dTol());
  EXPECT_NEAR(2, e0.dArg[1], dTol());
  EXPECT_NEAR(8, e0.dArg[2], dTol());
  EXPECT_NEAR(3, e0.dArg[3], dTol());
  EXPECT_EQ(e0.dArg[2], e1.dArg[0]);  // joined
  EXPECT_EQ(e0.dArg[3], e1.dArg[1]);
  EXPECT_NEAR(5, e1.dArg[2], dTol());
  EXPECT_NEAR(8, e1.dArg[3], dTol());
  const x11test::Image sAfter = Shot();
  long nChanged = 0;  // around the middle of the first line
  const int mx = (ax + bx) / 2, my = (ay + by) / 2;
  for (int y = my - 6; y <= my + 6; ++y)
    for (int x = mx - 6; x <= mx + 6; ++x)
      if (sAfter.At(x, y) != sBefore.At(x, y)) ++nChanged;
  EXPECT_GT(nChanged, 0) << "the line is drawn at once";

  const std::vector<SHVE> lKept(sHV.lE.begin(), sHV.lE.end());
  const std::string cSaved = cDir + "/lines.plot";
  Run("gsave '" + cSaved + "'");
  EXPECT_EQ("", cErr);
  SHVREADARGS sArgs;
  sArgs.cFile = cSaved.c_str();
  ASSERT_EQ(0, HVreadFile(sArgs, 0));
  ASSERT_EQ(2u, sHV.lE.size());
  auto p = sHV.lE.begin();
  for (const SHVE& e : lKept) {
    EXPECT_EQ(kHvELine, p->iType);
    EXPECT_EQ(0, p->iFlags);  // read from the file now
    for (int k = 0; k < 4; ++k) EXPECT_EQ(e.dArg[k], p->dArg[k]) << k;
    EXPECT_EQ(2, p->sAttr.iLMode);
    ++p;
  }
}

}  // namespace
}  // namespace hv
