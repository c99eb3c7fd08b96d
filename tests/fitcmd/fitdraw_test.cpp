// Fit curves drawn into a PostScript window, each compared with the same
// polylines drawn by the graphics library directly; x intervals asked on a
// file device.
#include "fitcmd/fitdraw.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "cmd/cmd_fixture.h"
#include "fit/fitmsg.h"
#include "graphics/gtestutil.h"

namespace hv {
namespace {

class FitDraw : public gtest::GraphicsTest {
 protected:
  // The body of an EPS page over x 0..4, y 0..40 after draw(pW) ran.
  template <typename F>
  std::string Drawn(const std::string& cFile, F draw) {
    GWDW* pW = OpenPS(cFile);
    if (pW == nullptr) return {};
    const double dLim[4] = {0, 4, 0, 40}, dField[4] = {1, 1, 8, 6};
    const int iAx[2] = {1, 1};
    EXPECT_EQ(0, _GScale(pW, dLim, iAx, 2, 1));
    EXPECT_EQ(0, _GScale(pW, dField, nullptr, 0, 2));
    EXPECT_EQ(0, _GScale(pW, nullptr, nullptr, 0, 0));
    draw(pW);
    EXPECT_EQ(0, _GClsWdw("w", 0));
    return gtest::Body(gtest::ReadFile(Path(cFile)));
  }
};

SFITDATA Curve() {
  // x out of order; the model is calibrated nowhere: x is drawn as given.
  const FitArr x = {3, 1, 2}, y = {5, 5, 5};
  SFITDATA s;
  EXPECT_EQ(0, fitDataBuild({.x = x, .y = y}, s, 0));
  s.cal.dcoeff[1] = 10;
  s.pdFF[0] = {30, 10, 20};
  s.pdCS[1] = {28, 8, 18};
  s.pdCS[2] = {32, 12, 22};
  return s;
}

TEST_F(FitDraw, ModelSortedByX) {
  SFITDATA s = Curve();
  const std::string cFit = Drawn("fit.eps", [&](GWDW* pW) {
    EXPECT_EQ(0, fitDataGfxLine(s, {pW, G_LOGICAL}, 0));
  });
  const std::string cWant = Drawn("want.eps", [](GWDW* pW) {
    const double d[] = {1, 10, 2, 20, 3, 30};
    EXPECT_EQ(0, _GLine(pW, d, 3, G_LOGICAL));
  });
  ASSERT_EQ(1, gtest::Count(cWant, "\ns\n")) << cWant;  // one stroked polyline
  EXPECT_EQ(cWant, cFit);
}

TEST_F(FitDraw, ConfidenceBandUpperEdgeFirst) {
  SFITDATA s = Curve();
  const std::string cFit = Drawn("fit.eps", [&](GWDW* pW) {
    EXPECT_EQ(0, fitDataGfxLine(s, {pW, G_LOGICAL}, kFitGfxBand));
  });
  const std::string cWant = Drawn("want.eps", [](GWDW* pW) {
    const double dUp[] = {1, 12, 2, 22, 3, 32}, dLo[] = {1, 8, 2, 18, 3, 28};
    EXPECT_EQ(0, _GLine(pW, dUp, 3, G_LOGICAL));
    EXPECT_EQ(0, _GLine(pW, dLo, 3, G_LOGICAL));
  });
  ASSERT_EQ(2, gtest::Count(cWant, "\ns\n")) << cWant;
  EXPECT_EQ(cWant, cFit);
}

// A missing model value (at an x the axis could not take) breaks the curve
// into the pieces on either side; a piece of one point draws nothing.
TEST_F(FitDraw, MissingModelBreaksTheCurve) {
  const FitArr x = {5, 1, 2, 3, 4, 6, 7}, y(7, 5.0);
  SFITDATA s;
  ASSERT_EQ(0, fitDataBuild({.x = x, .y = y}, s, 0));
  s.pdFF[0] = {35, 10, 20, -DBL_MAX, 28, -DBL_MAX, 39};
  const std::string cFit = Drawn("fit.eps", [&](GWDW* pW) {
    EXPECT_EQ(0, fitDataGfxLine(s, {pW, G_LOGICAL}, 0));
  });
  const std::string cWant = Drawn("want.eps", [](GWDW* pW) {
    const double d1[] = {1, 10, 2, 20}, d2[] = {4, 28, 5, 35};
    EXPECT_EQ(0, _GLine(pW, d1, 2, G_LOGICAL));
    EXPECT_EQ(0, _GLine(pW, d2, 2, G_LOGICAL));
  });
  ASSERT_EQ(2, gtest::Count(cWant, "\ns\n")) << cWant;
  EXPECT_EQ(cWant, cFit);
}

TEST_F(FitDraw, NothingToDraw) {
  SFITDATA sEmpty;
  SFITDATA s = Curve();
  EXPECT_EQ(-kFitErrDataCount, fitDataGfxLine(sEmpty, {nullptr, G_LOGICAL}, kFlgQuiet));
  EXPECT_EQ(-kFitErrAddress, fitDataGfxLine(s, {nullptr, G_LOGICAL}, kFlgQuiet));
}

// On a file device the interval is asked for; a bad answer asks again, an
// empty field keeps the limit offered.
TEST_F(FitDraw, PromptOnAFileDevice) {
  GWDW* pW = OpenPS("p.eps");
  ASSERT_NE(nullptr, pW);
  const std::string cAsk = "Window limits (a pair of numbers) : ";
  struct Case {
    const char* cInput;
    std::string cAsked;
    double x0, x1;
  };
  const Case cCases[] = {
      {"x\n7,3\n", cAsk + cAsk, 3, 7},  // ordered, after a second try
      {",9\n", cAsk, 3, 9},             // the lower limit offered stays
      {"", cAsk, 3, 9},                 // end of input keeps both
  };
  SFITWDW w;
  w.nDim = 2;
  w.lim[0][0] = 1;
  w.lim[0][1] = 2;
  w.lim[1][0] = 5;
  for (const Case& c : cCases) {
    test::StdinFeed sIn(c.cInput);
    test::FdCapture sOut(1);
    ASSERT_EQ(0, fitWdwPrompt(w, {pW, G_LOGICAL}, 0)) << c.cInput;
    EXPECT_EQ(c.cAsked, sOut.Text()) << c.cInput;
    EXPECT_EQ(1, w.nDim);
    EXPECT_EQ(c.x0, w.lim[0][0]) << c.cInput;
    EXPECT_EQ(c.x1, w.lim[0][1]) << c.cInput;
    EXPECT_EQ(-DBL_MAX, w.lim[1][0]);  // a fresh window otherwise
  }
  EXPECT_EQ(-kFitErrAddress, fitWdwPrompt(w, {nullptr, G_LOGICAL}, kFlgQuiet));
  EXPECT_EQ(-1, _pvrl(nullptr, w.lim[0], 2));
  EXPECT_EQ(-1, _pvrl("q", w.lim[0], 0));
}

}  // namespace
}  // namespace hv
