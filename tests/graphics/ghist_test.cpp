// Histograms: the staircases, separators and error bars that reach the
// device (through a device that notes its calls), their edge cases and bad
// input, and real PostScript output checked as text and rendered.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "gtestutil.h"

namespace hv::gtest {
namespace {

class GraphicsHisto : public GraphicsTest {
 protected:
  // A 10 x 8 cm window with the given logical limits on a TextLogDevice.
  TextLogDevice* Open(const double* dLim) { return OpenOnDevice<TextLogDevice>(pW, dLim); }
  GWDW* pW = nullptr;
};

constexpr double kCmLim[4] = {0, 10, 0, 8};     // logical units are cm
constexpr double kTenLim[4] = {0, 10, 0, 10};   // y: 0.8 cm a unit
constexpr double kLiftLim[4] = {0, 10, 2, 10};  // y: bottom at 2

// What reaches the device for each case. A closed polyline reaches the
// device starting at its last point.
TEST_F(GraphicsHisto, StaircasesReachingTheDevice) {
  struct Case {
    const char* cName;
    const double* dLim;
    double dBase;
    int iHmode;
    std::vector<double> dEdges, dCont, dLow, dUp;
    int iFlags;
    int iRc;
    const char* cWant;
  };
  const Case cCases[] = {
      {"outlined only",
       kCmLim,
       -DBL_MAX,
       0,
       {1, 2, 3, 4},
       {2, 5, 3},
       {},
       {},
       0,
       0,
       "L 1,0 1,2 2,2 2,5 3,5 3,3 4,3 4,0\n"},
      {"filled, then outlined open along the bottom",
       kCmLim,
       -DBL_MAX,
       1,
       {1, 2, 4},
       {2, 5},
       {},
       {},
       0,
       0,
       "F1 1,0 1,2 2,2 2,5 4,5 4,0\nL 1,0 1,2 2,2 2,5 4,5 4,0\n"},
      // Bins 1..3 reach into x 0..10 (edges -1, 2, 5, 11); the clipping cuts
      // the outline at the window's sides.
      {"only the bins reaching into the window",
       kCmLim,
       -DBL_MAX,
       0,
       {-3, -1, 2, 5, 11, 13},
       {1, 2, 3, 4, 6},
       {},
       {},
       0,
       0,
       "L 0,2 2,2 2,3 5,3 5,4 10,4\n"},
      {"wholly left of the window",
       kCmLim,
       -DBL_MAX,
       1,
       {-5, -3, -1},
       {2, 3},
       {},
       {},
       G_HIST_SEP,
       0,
       ""},
      {"wholly right of the window",
       kCmLim,
       -DBL_MAX,
       1,
       {11, 12, 13},
       {2, 3},
       {1, 1},
       {1, 1},
       G_HIST_SEP,
       0,
       ""},
      {"baseline 5 of 0..10: bars hang and stand, closed along 5",
       kTenLim,
       5,
       0,
       {1, 2, 3},
       {2, 8},
       {},
       {},
       0,
       0,
       "L 3,4 1,4 1,1.6 2,1.6 2,6.4 3,6.4 3,4\n"},
      {"baseline outside the window: on the bottom",
       kTenLim,
       20,
       0,
       {1, 2},
       {3},
       {},
       {},
       0,
       0,
       "L 1,0 1,2.4 2,2.4 2,0\n"},
      {"contents below the bottom drawn at the bottom",
       kLiftLim,
       -DBL_MAX,
       0,
       {1, 2, 3, 4},
       {1, 4, -7},
       {},
       {},
       0,
       0,
       "L 1,0 2,0 2,2 3,2 3,0 4,0\n"},
      {"equal neighbours add no points",
       kCmLim,
       -DBL_MAX,
       1,
       {1, 2, 3, 4, 5},
       {3, 3, 3, 5},
       {},
       {},
       0,
       0,
       "F1 1,0 1,3 4,3 4,5 5,5 5,0\nL 1,0 1,3 4,3 4,5 5,5 5,0\n"},
      {"separators up to the lower neighbour",
       kCmLim,
       -DBL_MAX,
       0,
       {1, 2, 3, 4},
       {2, 5, 3},
       {},
       {},
       G_HIST_SEP,
       0,
       "L 1,0 1,2 2,2 2,5 3,5 3,3 4,3 4,0\nL 2,0 2,2\nL 3,0 3,3\n"},
      {"separators need two bins",
       kCmLim,
       -DBL_MAX,
       0,
       {1, 2},
       {2},
       {},
       {},
       G_HIST_SEP,
       0,
       "L 1,0 1,2 2,2 2,0\n"},
      {"error bars at the centres",
       kCmLim,
       -DBL_MAX,
       0,
       {1, 3, 5},
       {2, 4},
       {1, 1},
       {0.5, 2},
       0,
       0,
       "L 1,0 1,2 3,2 3,4 5,4 5,0\nL 2,1 2,2.5\nL 4,3 4,6\n"},
      {"upper errors only: one-sided bars",
       kCmLim,
       -DBL_MAX,
       0,
       {1, 3, 5},
       {2, 4},
       {},
       {0.5, 2},
       0,
       0,
       "L 1,0 1,2 3,2 3,4 5,4 5,0\nL 2,2 2,2.5\nL 4,4 4,6\n"},
      // A bad bin splits the staircase into two, each on the bottom.
      {"NaN content left out",
       kCmLim,
       -DBL_MAX,
       0,
       {1, 2, 3, 4},
       {2, NAN, 3},
       {},
       {},
       G_HIST_SEP,
       GErr(kGErrLogLimits),
       "L 1,0 1,2 2,2 2,0\nL 3,0 3,3 4,3 4,0\n"},
      {"infinite first edge: its bin left out",
       kCmLim,
       -DBL_MAX,
       0,
       {-INFINITY, 2, 3, 4},
       {1, 2, 3},
       {},
       {},
       0,
       GErr(kGErrLogLimits),
       "L 2,0 2,2 3,2 3,3 4,3 4,0\n"},
      {"infinite last edge: its bin left out",
       kCmLim,
       -DBL_MAX,
       0,
       {1, 2, 3, INFINITY},
       {2, 3, 4},
       {},
       {},
       0,
       GErr(kGErrLogLimits),
       "L 1,0 1,2 2,2 2,3 3,3 3,0\n"},
      {"infinite content, error bars of the rest",
       kCmLim,
       -DBL_MAX,
       0,
       {1, 3, 5},
       {-INFINITY, 4},
       {1, 1},
       {},
       0,
       GErr(kGErrLogLimits),
       "L 3,0 3,4 5,4 5,0\nL 4,3 4,4\n"},
      {"NaN error: that bar left out",
       kCmLim,
       -DBL_MAX,
       0,
       {1, 3, 5},
       {2, 4},
       {NAN, 1},
       {},
       0,
       GErr(kGErrLogLimits),
       "L 1,0 1,2 3,2 3,4 5,4 5,0\nL 4,3 4,4\n"},
  };
  for (const Case& c : cCases) {
    TextLogDevice* pDev = Open(c.dLim);
    ASSERT_NE(nullptr, pDev);
    pW->attr.baseline = c.dBase;
    ASSERT_EQ(0, _GHMode(pW, c.iHmode, 0));
    const int n = static_cast<int>(c.dCont.size());
    ASSERT_EQ(c.dEdges.size(), c.dCont.size() + 1) << c.cName;
    EXPECT_EQ(c.iRc,
              _GHisto(pW, c.dEdges.data(), c.dCont.data(), c.dLow.empty() ? nullptr : c.dLow.data(),
                      c.dUp.empty() ? nullptr : c.dUp.data(), n, c.iFlags))
        << c.cName;
    EXPECT_EQ(c.cWant, pDev->cLog) << c.cName;
    EXPECT_LE(1, pDev->nFlush) << c.cName;
    _GClsWdw("*", 0);
  }
}

// Missing input and no bins on a real file: the statuses, nothing drawn
// for them, non-finite data leaving no trace, and a file that still renders.
TEST_F(GraphicsHisto, BadInputKeepsTheFileValid) {
  const double dLim[4] = {0, 10, 0, 8}, dFld[4] = {0, 0, 10, 8};
  const int iAx[2] = {1, 1};
  auto Scaled = [&](const char* cFile) {
    pW = OpenPS(cFile);
    if (pW == nullptr) return false;
    return _GScale(pW, dLim, iAx, 2, 1) == 0 && _GScale(pW, dFld, nullptr, 0, 2) == 0 &&
           _GScale(pW, nullptr, nullptr, 0, 0) == 0 && _GHMode(pW, 1, 0) == 0;
  };
  ASSERT_TRUE(Scaled("empty.eps"));
  ASSERT_EQ(0, _GClsWdw("*", 0));
  const std::string cEmpty = Body(ReadFile(Path("empty.eps")));
  const double dEdges[4] = {1, 2, 3, 4}, dCont[3] = {2, 5, 3}, dErr[3] = {1, 1, 1};
  ASSERT_TRUE(Scaled("none.eps"));
  EXPECT_EQ(GErr(kGErrHandle), _GHisto(nullptr, dEdges, dCont, dErr, dErr, 3, 0));
  EXPECT_EQ(GErr(kGErrAddress), _GHisto(pW, nullptr, dCont, dErr, dErr, 3, 0));
  EXPECT_EQ(GErr(kGErrAddress), _GHisto(pW, dEdges, nullptr, dErr, dErr, 3, 0));
  EXPECT_EQ(0, _GHisto(pW, dEdges, dCont, dErr, dErr, 0, G_HIST_SEP));
  EXPECT_EQ(0, _GHisto(pW, dEdges, dCont, dErr, dErr, -1, G_HIST_SEP));
  const double dNanEdges[4] = {NAN, NAN, NAN, NAN}, dBad[3] = {NAN, INFINITY, -INFINITY};
  EXPECT_EQ(GErr(kGErrLogLimits), _GHisto(pW, dEdges, dBad, dErr, dErr, 3, G_HIST_SEP));
  EXPECT_EQ(GErr(kGErrLogLimits), _GHisto(pW, dNanEdges, dCont, dErr, dErr, 3, G_HIST_SEP));
  ASSERT_EQ(0, _GClsWdw("*", 0));
  EXPECT_EQ(cEmpty, Body(ReadFile(Path("none.eps"))));
  ExpectValidEps(Path("none.eps"));
  // Bad errors: the staircase is drawn, the bars are not.
  ASSERT_TRUE(Scaled("bad.eps"));
  EXPECT_EQ(GErr(kGErrLogLimits), _GHisto(pW, dEdges, dCont, dBad, dBad, 3, G_HIST_SEP));
  ASSERT_EQ(0, _GClsWdw("*", 0));
  const std::string cBody = Body(ReadFile(Path("bad.eps")));
  EXPECT_NE(cEmpty, cBody);
  EXPECT_EQ(std::string::npos, cBody.find("nan")) << cBody;
  EXPECT_EQ(std::string::npos, cBody.find("inf")) << cBody;
  ExpectValidEps(Path("bad.eps"));
}

// A hatched histogram with separators, standing on a baseline, with error
// bars, rendered by Ghostscript.
TEST_F(GraphicsHisto, RenderedFilledWithErrorBars) {
  pW = OpenPS("hist.eps", 0, 6, 4);
  ASSERT_NE(nullptr, pW);
  const double dLim[4] = {0, 12, 0, 10}, dFld[4] = {0, 0, 6, 4};
  const int iAx[2] = {1, 1};
  ASSERT_EQ(0, _GScale(pW, dLim, iAx, 2, 1));
  ASSERT_EQ(0, _GScale(pW, dFld, nullptr, 0, 2));
  ASSERT_EQ(0, _GScale(pW, nullptr, nullptr, 0, 0));
  ASSERT_EQ(0, _GLWidth(pW, 0, 0.03));
  ASSERT_EQ(0, _GHMode(pW, 3, 0));
  const double dEdges[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const double dCont[8] = {1, 3, 6, 8, 7, 4, 2, 1}, dErr[8] = {1, 1.5, 2, 2, 2, 1.5, 1, 1};
  ASSERT_EQ(0, _GHisto(pW, dEdges, dCont, dErr, dErr, 8, G_HIST_SEP));
  ASSERT_EQ(0, _GHMode(pW, 1, 0));
  pW->attr.baseline = 5;
  const double dRight[3] = {9.5, 10.5, 11.5}, dVal[2] = {8, 2};
  ASSERT_EQ(0, _GHisto(pW, dRight, dVal, nullptr, nullptr, 2, 0));
  ASSERT_EQ(0, _GClsWdw("*", 0));
  ExpectPixels(Path("hist.eps"), "ghist_filled", cDir, 20);
}

}  // namespace
}  // namespace hv::gtest
