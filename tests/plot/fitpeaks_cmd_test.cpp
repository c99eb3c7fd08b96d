// FPEAKS, FLIKELIHOOD and FSTORE as a session runs them: a plot file read,
// shown on an EPS device, handed to the fit, and the results kept in the
// session by the plot program's store callbacks.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "fitcmd/fit.h"
#include "graphics/graphics.h"
#include "plot/hvcmd.h"
#include "plot/hvfitcb.h"
#include "plot/hvh1.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"
#include "support/spectrum.h"

namespace hv {
namespace {

class FitSession : public test::PlotFitRuntime {
 protected:
  void Show(const std::string& cName, const std::string& cText) {
    File(cName, cText);
    Run("gread '" + cDir + "/" + cName + "'");
    ASSERT_EQ("", cErr);
    Run("gdisp /device(" + cDir + "/shown.eps) /nodsname");
    ASSERT_EQ("", cErr);
  }
  static double Par(int g) {
    SFITPAR p;
    EXPECT_EQ(0, fitFctBlkParGetByNum(sFit.fctblk, g, p, 0));
    return p.val;
  }
  static void SetPar(int g, double d) {
    SFITPAR p;
    ASSERT_EQ(0, fitFctBlkParGetByNum(sFit.fctblk, g, p, 0));
    p.val = d;
    ASSERT_EQ(0, fitFctBlkParPutByNum(sFit.fctblk, g, p, 0));
  }
};

// The search finds every peak near its place; the fit from there reaches
// the chi-square of the fit started at the true values.
TEST_F(FitSession, PeaksThenFitReachTheMinimumFromTheTruth) {
  struct Case {
    int m, k;
  };
  for (const Case c : {Case{1000, 1}, Case{1000, 5}, Case{100000, 5}, Case{100000, 20}}) {
    SCOPED_TRACE(::testing::Message() << c.m << " channels, " << c.k << " peaks");
    const test::SSpectrum sp = test::Spectrum(c.m, c.k, 23);
    Show("spectrum.plot", test::SpectrumText(sp));
    Run("FINIT /noconfirm");
    Run("FMLFIT /e3(1e-10)");
    Run("fpol 1");
    Run("FLAST /keep");
    Run("FPEAKS " + std::to_string(c.k) + " /significance(5) /fwhm(" +
        std::to_string(12 * c.m / 1000) + ")");
    ASSERT_EQ("", cErr);
    const std::string cWant = "<I> " + std::to_string(c.k) + " peak(s) found, " +
                              std::to_string(c.k) + " peak(s) accepted";
    EXPECT_NE(std::string::npos, cOut.find(cWant)) << cOut;
    ASSERT_EQ(2 + 3 * c.k, sFit.fctblk.np);
    for (int j = 0; j < c.k; ++j)
      EXPECT_LT(std::fabs(Par(4 + 3 * j) - sp.pos[j]), sp.fwhm[j] / 2) << "peak " << j;
    Run("FIT /iterations(300) /nodisplay");
    ASSERT_EQ("", cErr);
    const double dChiSearch = sFit.fctblk.stat.chisq;
    SetPar(1, sp.b0);
    SetPar(2, sp.b1);
    for (int j = 0; j < c.k; ++j) {
      SetPar(3 + 3 * j, sp.area[j]);
      SetPar(4 + 3 * j, sp.pos[j]);
      SetPar(5 + 3 * j, sp.fwhm[j]);
    }
    Run("FIT /iterations(300) /nodisplay");
    ASSERT_EQ("", cErr);
    EXPECT_NEAR(sFit.fctblk.stat.chisq, dChiSearch, 1e-7 * dChiSearch);
    // And about as many degrees of freedom as chi-square: a good fit.
    EXPECT_LT(std::fabs(dChiSearch / sFit.fctblk.stat.ndf - 1), 0.15);
  }
}

// Missing values (-DBL_MAX) in the shown data are left out of the search;
// data that are all missing are too few, and the model stays.
TEST_F(FitSession, MissingValuesAreLeftOut) {
  const test::SSpectrum sp = test::Spectrum(1000, 5, 29);
  Show("spectrum.plot", test::SpectrumText(sp));
  std::vector<double> y = sp.y;
  for (std::size_t i = 0; i < y.size(); i += 7) y[i] = -DBL_MAX;
  ASSERT_EQ(0, fitDataBuild({.x = sp.x, .y = y}, sFit.data, 0));
  Run("FPEAKS 5 /fwhm(12) /significance(5) /nodisplay");
  ASSERT_EQ("", cErr);
  EXPECT_NE(std::string::npos, cOut.find("<I> 5 peak(s) found, 5 peak(s) accepted")) << cOut;
  ASSERT_EQ(15, sFit.fctblk.np);
  for (int j = 0; j < 5; ++j)
    EXPECT_LT(std::fabs(Par(2 + 3 * j) - sp.pos[j]), sp.fwhm[j] / 2) << "peak " << j;
  y.assign(y.size(), -DBL_MAX);
  ASSERT_EQ(0, fitDataBuild({.x = sp.x, .y = y}, sFit.data, 0));
  Run("FPEAKS 5 /nodisplay");
  EXPECT_NE(std::string::npos, cErr.find("too few data")) << cErr;
  EXPECT_EQ(15, sFit.fctblk.np);
}

constexpr char cLine[] =
    "'line'\nH: x y d\n1 3.1 0.2\n2 4.9 0.2\n3 7.2 0.3\n4 8.8 0.3\n5 11.1 0.4\n6 13.0 0.4\n";
constexpr double cLineY[] = {3.1, 4.9, 7.2, 8.8, 11.1, 13.0};
constexpr double cLineE[] = {0.2, 0.2, 0.3, 0.3, 0.4, 0.4};

// Chi-square of the line a + b x over the six points, summed here.
double LineChi(double a, double b) {
  double s = 0;
  for (int i = 0; i < 6; ++i) s += std::pow((cLineY[i] - a - b * (i + 1)) / cLineE[i], 2);
  return s;
}

TEST_F(FitSession, LikelihoodScanIsTheChiSquareProfile) {
  Show("line.plot", cLine);
  Run("fpol 1");
  Run("FIT /nodisplay");
  ASSERT_EQ("", cErr);
  const double a = Par(1), b = Par(2);
  struct Case {
    const char* cArgs;
    int iPar;
    std::vector<double> vGrid;
  };
  const Case cCases[] = {
      {"/parameters(1) /limits(0,2) /nsteps(5)", 1, {0, 0.5, 1, 1.5, 2}},
      {"/parameters(1) /limits(2,0) /nsteps(5)", 1, {0, 0.5, 1, 1.5, 2}},
      {"/parameters(2) /limits(1,100) /nsteps(3) /logarithmic", 2, {1, 10, 100}},
      {"/parameters(2) /limits(-1,1) /nsteps(3) /logarithmic", 2, {-1, 0, 1}},
      {"/limits(1,1) /nsteps(1)", 1, {1}},
  };
  for (const Case& c : cCases) {
    sHV.sFitH1Like = SHVH1{};
    Run(std::string("FLIKELIHOOD ") + c.cArgs);
    ASSERT_EQ("", cErr) << c.cArgs;
    ASSERT_EQ(1u, sHV.sFitH1Like.sBlk.size()) << c.cArgs;
    const SHVH1BLK& blk = sHV.sFitH1Like.sBlk[0];
    ASSERT_EQ(static_cast<long>(c.vGrid.size()), blk.nDisp) << c.cArgs;
    for (std::size_t i = 0; i < c.vGrid.size(); ++i) {
      const double p = HVH1Val(blk, kH1AX, static_cast<long>(i));
      EXPECT_NEAR(c.vGrid[i], p, 1e-12 * (1 + std::fabs(p))) << c.cArgs;
      const double dWant = c.iPar == 1 ? LineChi(p, b) : LineChi(a, p);
      EXPECT_NEAR(dWant, HVH1Val(blk, kH1AY, static_cast<long>(i)), 1e-9 * dWant) << c.cArgs;
    }
  }
  // The model is untouched by the scans.
  EXPECT_EQ(a, Par(1));
  EXPECT_EQ(b, Par(2));
  // Open limits become +-2^1023: the grid stays finite, the chi-square at
  // its ends does not.
  sHV.sFitH1Like = SHVH1{};
  Run("FLIKELIHOOD /parameters(1) /nsteps(3)");
  ASSERT_EQ("", cErr);
  ASSERT_EQ(1u, sHV.sFitH1Like.sBlk.size());
  const SHVH1BLK& blk = sHV.sFitH1Like.sBlk[0];
  EXPECT_EQ(-8.98846567431158e307, HVH1Val(blk, kH1AX, 0));
  EXPECT_EQ(0, HVH1Val(blk, kH1AX, 1));
  EXPECT_EQ(8.98846567431158e307, HVH1Val(blk, kH1AX, 2));
  EXPECT_EQ(INFINITY, HVH1Val(blk, kH1AY, 0));
  EXPECT_NEAR(LineChi(0, b), HVH1Val(blk, kH1AY, 1), 1e-9 * LineChi(0, b));
  // A model that cannot be computed at a grid point stores nothing.
  sHV.sFitH1Like = SHVH1{};
  Run("FLIKELIHOOD /parameters(2) /nsteps(3)");
  EXPECT_NE(std::string::npos, cErr.find("fit function not calculable")) << cErr;
  EXPECT_TRUE(sHV.sFitH1Like.sBlk.empty());
}

TEST_F(FitSession, StoreIntoTheSessionAndAFile) {
  Show("line.plot", cLine);
  Run("fpol 1");
  Run("FIT /nodisplay");
  ASSERT_EQ("", cErr);
  const double a = Par(1), b = Par(2);
  struct Case {
    const char* cArgs;
    int iKind;  // 0 curve, 1 difference, 2 chi
  };
  for (const Case& c :
       {Case{"", 0}, Case{"/difference", 1}, Case{"/chi", 2}, Case{"/chi /difference", 2}}) {
    sHV.sFitH1 = SHVH1{};
    Run(std::string("FSTORE ") + c.cArgs);
    ASSERT_EQ("", cErr) << c.cArgs;
    ASSERT_EQ(1u, sHV.sFitH1.sBlk.size());
    const SHVH1BLK& blk = sHV.sFitH1.sBlk[0];
    ASSERT_EQ(6, blk.nDisp);
    for (int i = 0; i < 6; ++i) {
      const double f = a + b * (i + 1), y = HVH1Val(blk, kH1AY, i);
      EXPECT_EQ(i + 1, HVH1Val(blk, kH1AX, i));
      if (c.iKind == 0) {
        EXPECT_NEAR(f, y, 1e-12 * f) << c.cArgs;
        // The band is the model's error at the point: narrower than the data's.
        EXPECT_GT(HVH1Val(blk, kH1AYUp, i), 0);
        EXPECT_LT(HVH1Val(blk, kH1AYUp, i), cLineE[i]);
        EXPECT_EQ(HVH1Val(blk, kH1AYUp, i), HVH1Val(blk, kH1AYLow, i));
      } else {
        // The net error combines the data's with the model's.
        const double e = HVH1Val(blk, kH1AYUp, i);
        if (c.iKind == 1) {
          EXPECT_NEAR(cLineY[i] - f, y, 1e-12) << c.cArgs;
          EXPECT_GT(e, cLineE[i]);
        } else {
          EXPECT_EQ(1, e);
          EXPECT_GT(std::fabs((cLineY[i] - f) / cLineE[i]), std::fabs(y));
        }
      }
    }
  }
  // Into a file that gread reads back as the curve.
  Run("FSTORE '" + cDir + "/curve'");
  ASSERT_EQ("", cErr);
  Run("gread '" + cDir + "/curve'");
  ASSERT_EQ("", cErr);
  ASSERT_EQ(1u, sHV.lH1.size());
  const SHVH1BLK& blk = sHV.lH1.front().sBlk.at(0);
  ASSERT_EQ(6, blk.nDisp);
  // The file holds six significant digits.
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(a + b * (i + 1), HVH1Val(blk, kH1AY, i), 1e-5 * (a + b * (i + 1)));
  // A place that cannot be written keeps the session's block.
  Show("line.plot", cLine);
  Run("fpol 1");
  Run("FIT /nodisplay");
  sHV.sFitH1 = SHVH1{};
  Run("FSTORE");
  Run("FSTORE '" + cDir + "/nodir/x'");
  EXPECT_NE(std::string::npos, cErr.find("store failed")) << cErr;
  EXPECT_EQ(1u, sHV.sFitH1.sBlk.size());
}

}  // namespace
}  // namespace hv
