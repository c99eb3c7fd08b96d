// Drawing of 1D blocks read from small plot files: what reaches the device
// for each representation (through a device that notes its calls), areas,
// marker sizes, value bands of Z blocks, the polynomial overlay and its text,
// the block count, and the hand-over of the shown block to the fit.
#include "plot/hvh1disp.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "fitcmd/fit.h"
#include "graphics/graphics.h"
#include "graphics/gtestutil.h"
#include "plot/hverrmsg.h"
#include "plot/hvfitcb.h"
#include "plot/hvpar.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"

namespace hv {
namespace {

// Notes polylines ("L"), fills ("F<hatch mode>") and markers ("M<number>",
// each point with its size after a colon, the colour when not black), with
// coordinates in cm rounded to 1e-4.
class LogDevice final : public gtest::SilentDevice {
 public:
  std::string cLog;
  int Polyline(GWDW&, std::span<const double> d, bool, int) override { return Note("L", d, {}); }
  int FillPolygon(GWDW& sW, std::span<const double> d, int) override {
    return Note("F" + std::to_string(sW.attr.hmode), d, {});
  }
  int Symbol(GWDW& sW, std::span<const double> d, std::span<const double> s, int iMarker, double,
             int) override {
    std::string c = "M" + std::to_string(iMarker);
    if ((sW.attr.cmode & 3) != 1)
      c += " c=" + Num(sW.attr.rgb[0]) + "," + Num(sW.attr.rgb[1]) + "," + Num(sW.attr.rgb[2]);
    return Note(c, d, s);
  }

 private:
  static std::string Num(double v) {
    char c[32];
    std::snprintf(c, sizeof c, "%g", std::round(v * 1e4) / 1e4 + 0.0);
    return c;
  }
  int Note(const std::string& cOp, std::span<const double> d, std::span<const double> s) {
    cLog += cOp;
    for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
      cLog += " " + Num(d[i]) + "," + Num(d[i + 1]);
      if (!s.empty()) cLog += ":" + Num(s[i / 2]);
    }
    cLog += "\n";
    return 0;
  }
};

class PlotH1Disp : public test::PlotRuntime {
 protected:
  void SetUp() override {
    test::PlotRuntime::SetUp();
    _pGHd = nullptr;
    ASSERT_EQ(0, _GInit(nullptr, 0));
    sFit.data = SFITDATA{};
    sFit.wdwname.clear();
    sPar = sHVPDef();
    sPar.dV[kPdSize] = 0.1;  // SYMBOL 4 (mm) gives markers of 0.2 cm half size
  }
  void TearDown() override {
    _GTerm(_pGHd, 0);
    _pGHd = nullptr;
    sFit.data = SFITDATA{};
    test::PlotRuntime::TearDown();
  }
  int Read(const std::string& cText) {
    SHVREADARGS sArgs;
    const std::string cPath = File("f.hv", cText);
    sArgs.cFile = cPath.c_str();
    test::FdCapture sErr(2);
    const int iRc = HVreadFile(sArgs, 0);
    cErr = sErr.Text();
    return iRc;
  }
  // A 10 x 8 cm window "w" whose logical units are cm, on a LogDevice.
  LogDevice* Open() {
    const double dCm[4] = {0, 0, 10, 8};
    int iRc = 1;
    pW = _GOpnWdw((cDir + "/w.eps").c_str(), "w", dCm, G_CM, &iRc);
    EXPECT_EQ(0, iRc);
    return pW == nullptr ? nullptr : gtest::ScaleOnDevice<LogDevice>(pW);
  }
  SHVH1& H1() { return sHV.lH1.front(); }
  // Draws the first node and hands what it showed to the fit, as the
  // display does after its drawing.
  int Show(int iFlags) {
    SHVH1SHOWN sShown;
    const int iRc = HVH1Disp(&H1(), &sPar, pW, &sShown, iFlags);
    if (iRc != 0) return iRc;
    return hvFitHandOver(sShown, pW, 0);
  }
  // Reads cText, draws its first node into a fresh window, returns the log.
  std::string Draw(const std::string& cText, int iFlags = 0) {
    EXPECT_EQ(0, Read(cText)) << cErr;
    LogDevice* p = Open();
    if (p == nullptr || sHV.lH1.empty()) return "";
    test::FdCapture sOut(1), sMsg(2);
    iDispRc = Show(iFlags);
    cOut = sOut.Text();
    cErr = sMsg.Text();
    return p->cLog;
  }
  SHVPAR sPar;
  GWDW* pW = nullptr;
  std::string cErr, cOut;
  int iDispRc = 0;
};

TEST_F(PlotH1Disp, HistogramOverBinEdges) {
  // Edges given downwards are sorted with their rows; n rows give n - 1
  // bins, the last y (9) is not drawn, the area uses the sorted edges.
  EXPECT_EQ("L 1,0 1,1 2,1 2,2 3,2 3,3 4,3 4,0\n", Draw("H: x y,h\n4 9\n3 3\n2 2\n1 1\n"));
  EXPECT_EQ(0, iDispRc);
  const SHVH1BLK& b = H1().sBlk[0];
  EXPECT_DOUBLE_EQ(6, b.dArea);
  EXPECT_EQ(kH1DispShown | kH1DispEdges, b.iDisp);
  EXPECT_EQ(1.5, b.pD[kH1AScratch][0]);  // the bin centres

  // Filled (hh), with error bars at the bin centres and a baseline.
  sPar.dV[kPdBaseline] = 1;
  EXPECT_EQ("F1 0,1 0,2 2,2 2,4 4,4 4,1\nL 4,1 0,1 0,2 2,2 2,4 4,4 4,1\nL 1,1.5 1,2.5\nL 3,3 3,5\n",
            Draw("H: x y,hh d\n0 2 0.5\n2 4 1\n4 0 0\n"));
  EXPECT_DOUBLE_EQ(12, H1().sBlk[0].dArea);
}

TEST_F(PlotH1Disp, HistogramWithErrorFlagIsPointsAndLine) {
  // "o": the rows are points: error bars, the closed line filled with the
  // dotted pattern, markers; no area.
  const std::string c = Draw("H: x y,ho d\n1 2 1\n3 4 1\n5 2 1\n");
  EXPECT_EQ(
      "L 1,1 1,3\nL 3,3 3,5\nL 5,1 5,3\nF8 1,2 3,4 5,2\nL 5,2 1,2 3,4 5,2\n"
      "M1 1,2:0.2 3,4:0.2 5,2:0.2\n",
      c);
  EXPECT_EQ(0, H1().sBlk[0].iDisp & kH1DispEdges);
  EXPECT_EQ(0, H1().sBlk[0].dArea);
}

TEST_F(PlotH1Disp, BarsInsideTheXRange) {
  // Bars of COLUMN 2 mm at x = 2; x = -1 and 11 lie outside the window. A
  // closed outline reaches the device starting at its last point.
  sPar.dV[kPdColumn] = 2;
  const std::string c = Draw("H: x y,uu d\n-1 3 1\n2 4 1\n11 5 1\n");
  EXPECT_EQ("F1 1.9,0 2.1,0 2.1,4 1.9,4\nL 1.9,4 1.9,0 2.1,0 2.1,4 1.9,4\nL 2,3 2,5\n", c);
  // Trapezoid over all rows: (3 + 4) / 2 * 3 + (4 + 5) / 2 * 9.
  EXPECT_DOUBLE_EQ(51, H1().sBlk[0].dArea);
  // From a baseline inside the window; outside it from the bottom.
  sPar.dV[kPdBaseline] = 5;
  EXPECT_EQ(0u, Draw("H: x y,uu\n2 4\n").find("F1 1.9,5 2.1,5 2.1,4 1.9,4\n"));
  sPar.dV[kPdBaseline] = 9;
  EXPECT_EQ(0u, Draw("H: x y,uu\n2 4\n").find("F1 1.9,0 2.1,0 2.1,4 1.9,4\n"));
}

TEST_F(PlotH1Disp, LinesMarkersAndErrorBars) {
  // x and y errors, the polyline, markers of SYMBOL 4 (0.2 cm); area by the
  // trapezoid rule. SORT orders the rows first.
  sPar.iV[kPiSort] = 1;
  const std::string c = Draw("H: x d y d\n3 0.5 2 1\n1 0.5 4 1\n");
  EXPECT_EQ("L 0.5,4 1.5,4\nL 2.5,2 3.5,2\nL 1,3 1,5\nL 3,1 3,3\nL 1,4 3,2\nM1 1,4:0.2 3,2:0.2\n",
            c);
  EXPECT_DOUBLE_EQ(6, H1().sBlk[0].dArea);
  // Symbol 0 draws no markers; an explicit symbol is used as given.
  EXPECT_EQ("L 1,4 3,2\n", Draw("H: x y,0\n1 4\n3 2\n"));
  EXPECT_EQ("L 1,4 3,2\nM13 1,4:0.2 3,2:0.2\n", Draw("H: x y,13\n1 4\n3 2\n"));
  // A spline: one smooth line from the first to the last point.
  const std::string cSpline = Draw("H: x y,s0\n0 0\n1 2\n2 1\n3 2\n");
  EXPECT_EQ(0u, cSpline.find("L 0,0 ")) << cSpline;
  EXPECT_EQ(cSpline.size() - 5, cSpline.find(" 3,2\n")) << cSpline;
  EXPECT_EQ(1, gtest::Count(cSpline, "\n"));
  EXPECT_LT(20, gtest::Count(cSpline, ","));
  // A B column is drawn as a plain line: no histogram, no error bars.
  EXPECT_EQ("L 1,4 3,2\nM1 1,4:0.2 3,2:0.2\n", Draw("H: x b,h d\n1 4 1\n3 2 1\n"));
}

TEST_F(PlotH1Disp, ZBlocks) {
  // All z = 0: lines and error bars, but no markers.
  EXPECT_EQ("L 1,1 1,3\nL 2,2 2,4\nL 1,2 2,3\n", Draw("H: x y d z\n1 2 1 0\n2 3 1 0\n"));
  // Sizes by |z| / max |z|.
  EXPECT_EQ("L 1,2 2,3 3,4\nM1 1,2:0.05 2,3:0.2 3,4:0\n", Draw("H: x y z\n1 2 -1\n2 3 4\n3 4 0\n"));
  // With cuts: the points of each band (lower, upper] in its colour; z = 1
  // and z = 9 lie outside every band.
  sPar.cS[kPsCuts] = "1 3 5;r(1) g(1)";
  sPar.cS[kPs2DColour] = "d";
  EXPECT_EQ("L 1,1 2,2 3,3 4,4 5,5\nM1 c=1,0,0 2,2:0.2 3,3:0.2\nM1 c=0,1,0 4,4:0.2\n",
            Draw("H: x y z\n1 1 1\n2 2 2\n3 3 3\n4 4 4\n5 5 9\n"));
}

TEST_F(PlotH1Disp, MarkerSizes) {
  struct Case {
    const char* cWhat;
    int iSLog, iSArea;
    double dMin, dMax;
    std::vector<double> dWant;  // for S = 1, 10, 100, in units of 0.2 cm
  };
  const Case cCases[] = {
      {"as given", 0, 0, DBL_MAX, -DBL_MAX, {1, 10, 100}},
      {"linear 0..100", 0, 0, 0, 100, {0.01, 0.1, 1}},
      {"linear, area", 0, 1, 0, 100, {0.1, std::sqrt(0.1), 1}},
      {"log", 1, 0, DBL_MAX, -DBL_MAX, {0, 1, 2}},
      {"log 1..100", 1, 0, 1, 100, {0, 0.5, 1}},
      {"below SMIN raised to 0", 0, 0, 10, 100, {0, 0, 1}},
  };
  ASSERT_EQ(0, Read("H: x y s\n1 1 1\n2 2 10\n3 3 100\n")) << cErr;
  SHVH1BLK& b = H1().sBlk[0];
  for (const Case& c : cCases) {
    sPar.iV[kPiSLog] = c.iSLog;
    sPar.iV[kPiSArea] = c.iSArea;
    sPar.dV[kPdSMin] = c.dMin;
    sPar.dV[kPdSMax] = c.dMax;
    ASSERT_EQ(0, HVH1BlkDispSize(&b, &sPar, 0));
    ASSERT_EQ(3u, b.dMSize.size());
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(0.2 * c.dWant[i], b.dMSize[i], 1e-12) << c.cWhat << " " << i;
    EXPECT_EQ(b.dMSize.data(), b.pD[kH1AMSize]) << c.cWhat;  // written back with the block
  }
  // Without an S column every marker has the size of SYMBOL.
  ASSERT_EQ(0, Read("H: x y\n1 1\n2 2\n")) << cErr;
  ASSERT_EQ(0, HVH1BlkDispSize(&H1().sBlk[0], &sPar, 0));
  EXPECT_EQ((std::vector<double>{0.2, 0.2}), H1().sBlk[0].dMSize);
  EXPECT_EQ(nullptr, H1().sBlk[0].pD[kH1AMSize]);
  EXPECT_EQ(-kHvErrPointer, HVH1BlkDispSize(nullptr, &sPar, 0));
}

TEST_F(PlotH1Disp, MomentsOneLinePerNode) {
  sPar.iV[kPiMoments] = 1;
  (void)Draw("H: x y1 y2 y3\n0 1 2 4\n2 1 2 4\n");
  EXPECT_EQ("<I> Area: 2 4 8\n", cOut);
}

TEST_F(PlotH1Disp, CountAndBadArguments) {
  ASSERT_EQ(0, Read("H: x y1 b y2\n1 1 1 --\n")) << cErr;
  // y2 has no complete row, b is drawn but not counted.
  EXPECT_EQ(1, HVH1DispCount(&H1(), 0));
  EXPECT_EQ(-kHvErrPointer, HVH1DispCount(nullptr, 0));
  Open();
  EXPECT_EQ(-kHvErrPointer, HVH1Disp(nullptr, &sPar, pW, nullptr, 0));
  EXPECT_EQ(-kHvErrPointer, HVH1Disp(&H1(), nullptr, pW, nullptr, 0));
  EXPECT_EQ(-kHvErrPointer, HVH1BlkDisp(&H1().sBlk[0], &sPar, nullptr, nullptr, 0));
  // A bad CUTS text ends the node's drawing with the cut's error.
  sPar.cS[kPsCuts] = "x y;";
  test::FdCapture sErr(2);
  EXPECT_EQ(-kHvErrCutItem, HVH1Disp(&H1(), &sPar, pW, nullptr, 0));
}

TEST_F(PlotH1Disp, FitHandOver) {
  // A single histogram: its bins at their centres, flagged as a histogram
  // fitted in the axis scales (FITMODE 0), errors given for y only.
  (void)Draw("H: x y,h d\n0 10 3\n2 20 4\n4 0 0\n", kHvDispSingle);
  EXPECT_EQ(kH1DispShown | kH1DispEdges | kH1DispFitData, H1().sBlk[0].iDisp);
  SFITDATA& d = sFit.data;
  ASSERT_EQ(2, d.nn);
  EXPECT_EQ(1.0, d.pdD[0][0][0]);
  EXPECT_EQ(3.0, d.pdD[0][0][1]);
  EXPECT_EQ(20.0, d.pdD[1][0][1]);
  EXPECT_EQ(4.0, d.pdE[1][2][1]);
  EXPECT_EQ(kFitDataBinArea | kFitDataAxes, d.flag);
  EXPECT_EQ(2.0, d.binsize);
  EXPECT_EQ(kFitModeNone, d.errmode[0]);
  EXPECT_EQ(kFitModeOwn, d.errmode[1]);
  EXPECT_EQ(kFitScaleLin, d.scale[1]);
  EXPECT_EQ("w", sFit.wdwname);
  EXPECT_EQ(pW, FitShownWdw()) << "the fit draws into the window shown in";

  // Points fitted to the data (FITMODE 1) on a log y axis; the block's
  // colour goes to the fit's curves.
  sPar.iV[kPiFitMode] = 1;
  ASSERT_EQ(0, Read("H: x y,r(1)\n1 10\n2 100\n4 1000\n")) << cErr;
  const double dLim[4] = {0, 10, 1, 1e4};
  const int iAx[2] = {1, 2};
  Open();
  ASSERT_EQ(0, _GScale(pW, dLim, iAx, 2, 1));
  ASSERT_EQ(0, _GScale(pW, nullptr, nullptr, 0, 0));
  ASSERT_EQ(0, Show(kHvDispSingle));
  EXPECT_EQ(3, sFit.data.nn);
  EXPECT_EQ(0u, sFit.data.flag);
  EXPECT_EQ(kFitScaleLog, sFit.data.scale[1]);
  EXPECT_DOUBLE_EQ(1.5, sFit.data.binsize);
  EXPECT_EQ(kFitModeNone, sFit.data.errmode[1]);
  EXPECT_EQ(1.0, sFit.attr.rgb[0]);

  // Two blocks shown: neither becomes the fit's data, unless it asks for a
  // polynomial overlay ("ff": curves span the data range).
  sFit.data = SFITDATA{};
  (void)Draw("H: x y1 y2\n1 1 5\n2 2 6\n");
  EXPECT_EQ(0, sFit.data.nn);
  (void)Draw("H: x y1 y2,ff\n1 1 5\n2 2 6\n");
  EXPECT_EQ(0, H1().sBlk[0].iDisp & kH1DispFitData);
  EXPECT_NE(0, H1().sBlk[1].iDisp & kH1DispFitData);
  ASSERT_EQ(2, sFit.data.nn);
  EXPECT_EQ(6.0, sFit.data.pdD[1][0][1]);
  EXPECT_EQ(kFitDataSpanData, sFit.data.flag);  // FITMODE 1 still
  // Z blocks are never fit data.
  sFit.data = SFITDATA{};
  (void)Draw("H: x y z\n1 1 1\n2 2 2\n", kHvDispSingle);
  EXPECT_EQ(0, sFit.data.nn);
}

TEST_F(PlotH1Disp, PolynomialOverlay) {
  // y = 1 + 2x exactly: a straight line over the window, no polyline of the
  // points, its coefficients written on the terminal and kept in the block.
  sPar.iV[kPiPoly] = 1;
  sPar.iV[kPiFitMode] = 1;
  const std::string c = Draw("H: x y,f\n1 3\n2 5\n3 7\n");
  EXPECT_EQ(0, iDispRc);
  const SHVH1BLK& b = H1().sBlk[0];
  ASSERT_EQ(2, b.sPoly.ncoef);
  EXPECT_NEAR(1, b.sPoly.coef[0], 1e-9);
  EXPECT_NEAR(2, b.sPoly.coef[1], 1e-9);
  EXPECT_NE(0, b.iDisp & kH1DispPoly);
  EXPECT_NE(std::string::npos, c.find("M1 1,3:0.2 2,5:0.2 3,7:0.2\n")) << c;
  EXPECT_EQ(std::string::npos, c.find("L 1,3 2,5 3,7\n")) << c;
  EXPECT_NE(std::string::npos, c.find("L 0,1 0.")) << c;  // from the window's left edge
  EXPECT_EQ(0u, cOut.find("<I> Polynomial coefficients:\n    p0 = 1 +- ")) << cOut;
  EXPECT_NE(std::string::npos, cOut.find("\n    p1 = 2 +- ")) << cOut;
  EXPECT_NE(std::string::npos, cOut.find(", ndf=1, p=")) << cOut;

  // A cubic on x 49995..50005, y = 100 + u + u^2/2 + u^3/4 with u = x - 50000:
  // monomials this far from 0 defeat the normal equations; the coefficients
  // of the powers of x come out exactly.
  sPar.iV[kPiPoly] = 3;
  std::string cCubic = "H: x y,f\n";
  for (int u = -5; u <= 5; ++u)
    cCubic += std::to_string(50000 + u) + " " +
              std::to_string(100 + u + 0.5 * u * u + 0.25 * u * u * u) + "\n";
  (void)Draw(cCubic);
  EXPECT_EQ("", cErr);
  const SPOLFITPAR& q = H1().sBlk[0].sPoly;
  ASSERT_EQ(4, q.ncoef);
  const double dCubic[] = {-31248750049900, 1874950001, -37499.5, 0.25};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(dCubic[k], q.coef[k], 1e-9 * std::fabs(dCubic[k])) << k;

  // Without POLYNOMIAL no overlay; too few points for the order: reported,
  // the drawing goes on.
  sPar.iV[kPiPoly] = INT_MIN;
  (void)Draw("H: x y,f\n1 3\n2 5\n");
  EXPECT_EQ(0, H1().sBlk[0].sPoly.ncoef);
  sPar.iV[kPiPoly] = 3;
  EXPECT_EQ("M1 1,3:0.2 2,5:0.2\n", Draw("H: x y,f\n1 3\n2 5\n"));
  EXPECT_EQ(0, iDispRc);
  EXPECT_EQ("<E> hvh1blkdisp: can't perform polynomial fit\n", cErr);
  EXPECT_EQ(0, H1().sBlk[0].sPoly.ncoef);
}

TEST_F(PlotH1Disp, FitStrText) {
  SHVH1BLK b;
  EXPECT_EQ(0, HVH1BlkFitStr(&b, nullptr, 0));  // nothing fitted
  b.sPoly.ncoef = 2;
  b.sPoly.coef = {1.5, -0.25};
  b.sPoly.coeferr = {0.1, 0.002};
  b.sPoly.chisq = 3.14159;
  b.sPoly.ndf = 7;
  b.sPoly.prob = 0.123456;
  const struct {
    int iFlags;
    const char* cWant;
  } cCases[] = {
      {0,
       "Polynomial coefficients:\np0 = 1.5 +- 0.1\np1 = -0.25 +- 0.002\n"
       "chi2=3.14, ndf=7, p=0.123\n"},
      {kH1FitStrInfo,
       "<I> Polynomial coefficients:\n    p0 = 1.5 +- 0.1\n    p1 = -0.25 +- 0.002\n"
       "    chi2=3.14, ndf=7, p=0.123\n"},
      {kH1FitStrComment,
       "C:  Polynomial coefficients:\nC:  p0 = 1.5 +- 0.1\nC:  p1 = -0.25 +- 0.002\n"
       "C:  chi2=3.14, ndf=7, p=0.123\n"},
      {kH1FitStrPlain,
       "Polynomial coefficients:\np0 = 1.5 +- 0.1\np1 = -0.25 +- 0.002\n"
       "chi2=3.14, ndf=7, p=0.123\n"},
  };
  for (const auto& c : cCases) {
    const long n = HVH1BlkFitStr(&b, nullptr, c.iFlags);
    std::string s(static_cast<std::size_t>(n), '\0');
    EXPECT_EQ(n, HVH1BlkFitStr(&b, s.data(), c.iFlags));
    EXPECT_EQ(c.cWant, s) << c.iFlags;
  }
}

TEST_F(PlotH1Disp, OnePageOfRepresentationsRenders) {
  // Bars, a hatched histogram with errors, points with error bars, a spline
  // with diamonds and a fitted line with its points, in colour on one page.
  ASSERT_EQ(0, Read("H: x y1,uur(1)g(0.8)b(0.3) y2,hjb(0.8) d2 y3,2 d3 y4,s4r(1) y5,fg(0.6)\n"
                    "0.5 1.0 1 0.3 3.0 0.2 5.0 2\n"
                    "1.5 1.5 3 0.5 3.5 0.3 6.0 3\n"
                    "2.5 2.0 4 0.5 5.0 0.2 6.5 4\n"
                    "3.5 1.5 2 0.4 4.5 0.4 5.5 5\n"
                    "4.5 1.0 1 0.3 4.0 0.2 6.0 6\n"
                    "5.5 0.5 0 0.0 3.0 0.3 7.0 7\n"))
      << cErr;
  const double dCm[4] = {0, 0, 16, 11}, dLim[4] = {0, 6, 0, 8}, dFld[4] = {2, 1.5, 13, 9};
  const int iAx[2] = {1, 1};
  int iRc = 1;
  const std::string cEps = cDir + "/page.eps";
  pW = _GOpnWdw(cEps.c_str(), "w", dCm, G_CM, &iRc);
  ASSERT_EQ(0, iRc);
  ASSERT_EQ(0, _GScale(pW, dLim, iAx, 2, 1));
  ASSERT_EQ(0, _GScale(pW, dFld, nullptr, 0, 2));
  ASSERT_EQ(0, _GScale(pW, nullptr, nullptr, 0, 0));
  const double dFrame[10] = {2, 1.5, 15, 1.5, 15, 10.5, 2, 10.5, 2, 1.5};
  ASSERT_EQ(0, _GLine(pW, dFrame, 5, G_CM));
  sPar.iV[kPiPoly] = 1;
  sPar.dV[kPdColumn] = 3;
  sPar.dV[kPdLineWidth] = 0.3;
  {
    test::FdCapture sOut(1);
    ASSERT_EQ(0, HVH1Disp(&H1(), &sPar, pW, nullptr, 0));
  }
  ASSERT_EQ(0, _GClsWdw("w", 0));
  const std::string cText = gtest::ReadFile(cEps);
  EXPECT_EQ(0u, cText.find("%!PS-Adobe-2.0 EPSF")) << cText.substr(0, 80);
  gtest::ExpectValidEps(cEps);
}

}  // namespace
}  // namespace hv
