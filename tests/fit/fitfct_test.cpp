// The function block: building and cutting it, parameter transfer, the peak
// mapping, covariance and the listings.
#include "fit/fitfct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/fitmsg.h"
#include "util/trace.h"

namespace hv {
namespace {

constexpr int kQ = kFlgQuiet;

// Values run from 1 to np, so a copied value shows which position it came from. The check is
// EXPECT because ASSERT needs a function returning void.
SFITFCT Make(int iType, int np, int order = 0) {
  SFITFCT f;
  EXPECT_EQ(0, fitFctBuiltin(iType, np, order, f, 0));
  for (int j = 0; j < np; ++j) f.val[j] = j + 1;
  return f;
}

// Gauss (2 peaks), polynomial of order 2, Gauss (1 peak), appended in turn.
SFITFCTBLK Mixed() {
  SFITFCTBLK b;
  // Keep has to be set before the first put, or each put would replace the one before. Parameters
  // then number 1 to 6 for the two peaks, 7 to 9 for the polynomial and 10 to 12 for the third
  // peak.
  b.status = kFitBlkKeep;
  SFITFCT g2 = Make(kFitTypeGauss, 6), p = Make(kFitTypePoly, 3), g1 = Make(kFitTypeGauss, 3);
  for (SFITFCT* f : {&g2, &p, &g1}) EXPECT_EQ(0, fitFctBlkFctPut(b, *f, 0));
  return b;
}

TEST(FitFct, KeepAppendsAndOtherwiseReplaces) {
  SFITFCTBLK b = Mixed();  // keep set on an empty block: every function appends
  EXPECT_EQ(3, b.nf);
  EXPECT_EQ(12, b.np);
  EXPECT_NE(0u, b.status & kFitBlkKeep);
  EXPECT_EQ(0.001, b.stat.lambda);
  b.status = 0;
  SFITFCT e = Make(kFitTypeExpon, 3);
  ASSERT_EQ(0, fitFctBlkFctPut(b, e, 0));
  EXPECT_EQ(1, b.nf);
  EXPECT_EQ(3, b.np);
  EXPECT_EQ("1 exponentials + constant term", b.psFF[0].text);
}

TEST(FitFct, PeakMapping) {
  const SFITFCTBLK b = Mixed();
  const int iPeaks[3] = {1, 2, 3};
  int iPars[3] = {};
  ASSERT_EQ(0, fitFctBlkPeak2Par(b, iPeaks, 3, iPars, 0));
  EXPECT_EQ(1, iPars[0]);
  EXPECT_EQ(4, iPars[1]);
  EXPECT_EQ(10, iPars[2]);  // after the polynomial's three parameters
  // Three parameters belong to a peak, so 6 still gives peak 2 and 12 gives peak 3; 7 and 9 lie in
  // the polynomial and answer 0.
  const int iAsk[5] = {1, 6, 7, 9, 12};
  int iGot[5] = {};
  ASSERT_EQ(0, fitFctBlkPar2Peak(b, iAsk, 5, iGot, 0));
  EXPECT_EQ(1, iGot[0]);
  EXPECT_EQ(2, iGot[1]);
  EXPECT_EQ(0, iGot[2]);
  EXPECT_EQ(0, iGot[3]);
  EXPECT_EQ(3, iGot[4]);
  const int iBad = 4;
  EXPECT_EQ(-kFitErrPeakNum, fitFctBlkPeak2Par(b, &iBad, 1, iPars, kQ));
  EXPECT_EQ(-kFitErrPeakCount, fitFctBlkPeak2Par(b, iPeaks, 0, iPars, kQ));
  const int iBadPar = 13;
  EXPECT_EQ(-kFitErrParNum, fitFctBlkPar2Peak(b, &iBadPar, 1, iGot, kQ));

  SFITFCTBLK p;
  // One function comes out per peak: the two-peak Gauss is split in two and the polynomial is left
  // out, hence 3 functions and 9 parameters.
  ASSERT_EQ(0, fitFctBlkPeaks(b, p, 0));
  EXPECT_EQ(3, p.nf);
  EXPECT_EQ(9, p.np);
  EXPECT_EQ((std::vector<double>{4, 5, 6}), p.psFF[1].val);  // the second peak's slice
  EXPECT_EQ((std::vector<double>{1, 2, 3}), p.psFF[2].val);
  SFITFCTBLK q;
  SFITFCT poly = Make(kFitTypePoly, 2);
  ASSERT_EQ(0, fitFctBlkFctPut(q, poly, 0));
  EXPECT_EQ(-kFitErrNoPeakFct, fitFctBlkPeaks(q, p, kQ));
}

TEST(FitFct, DeletingAFunctionDropsReferencesIntoIt) {
  SFITFCTBLK b = Mixed();
  SFITPAR p;
  ASSERT_EQ(0, fitFctBlkParGetByNum(b, 12, p, 0));
  // refnum counts from 0, while the number given to get and put counts from 1: 5 is the last
  // parameter of function 1.
  p.reftyp = kFitRelQuot, p.refnum = 5, p.refval = 2, p.flag = kFitParFixed;  // into function 1
  ASSERT_EQ(0, fitFctBlkParPutByNum(b, 12, p, 0));
  ASSERT_EQ(0, fitFctBlkParGetByNum(b, 11, p, 0));
  p.reftyp = kFitRelDiff, p.refnum = 6, p.refval = 1;  // into the polynomial
  ASSERT_EQ(0, fitFctBlkParPutByNum(b, 11, p, 0));
  // Row 11, column 6 of a 12 by 12 matrix; with the six leading parameters gone it becomes row 5,
  // column 0 of a 6 by 6 one.
  b.alpha[11 * 12 + 6] = 7;  // an element that moves with the polynomial
  ASSERT_EQ(0, fitFctBlkFctDelByNum(b, 1, 0));
  EXPECT_EQ(2, b.nf);
  EXPECT_EQ(6, b.np);
  EXPECT_EQ(kFitRelNone, b.reftyp[5]);
  EXPECT_EQ(kFitRelDiff, b.reftyp[4]);
  EXPECT_EQ(0, b.refnum[4]);  // renumbered to the polynomial's new place
  EXPECT_EQ(7, b.alpha[5 * 6 + 0]);
  EXPECT_EQ(-kFitErrFctNum, fitFctBlkFctDelByNum(b, 3, kQ));
  const int iList[3] = {2, 1, 3};
  SFITFCTBLK c;
  // A count of 2 takes only entries 2 and 1, which swaps the functions. A count of 3 also reaches
  // entry 3, which the shortened block does not have.
  ASSERT_EQ(0, fitFctBlkByNum(b, iList, 2, c, 0));
  EXPECT_EQ(kFitTypeGauss, c.psFF[0].type);
  EXPECT_EQ(-kFitErrFctNum, fitFctBlkByNum(b, iList, 3, c, kQ));
}

TEST(FitFct, CovarianceWithAZeroRowAndListings) {
  SFITFCTBLK b;
  SFITFCT g = Make(kFitTypeGauss, 3);
  // This is 2*sqrt(2*ln 2), the ratio of a Gauss curve's full width at half maximum to its sigma,
  // so the sigma view below lists 1.
  g.val[2] = 2.354820045;
  ASSERT_EQ(0, fitFctBlkFctPut(b, g, 0));
  // alpha = [[4, 2, 0], [2, 2, 0], [0, 0, 0]]: inverse [[0.5, -0.5], [-0.5, 1]].
  b.alpha = {4, 2, 0, 2, 2, 0, 0, 0, 0};
  ASSERT_EQ(0, fitFctBlkCovar(b, 0));
  EXPECT_DOUBLE_EQ(0.5, b.covar[0]);
  EXPECT_DOUBLE_EQ(-0.5, b.covar[1]);
  EXPECT_DOUBLE_EQ(1, b.covar[4]);
  EXPECT_EQ(0, b.covar[8]);
  std::string c;
  // The listing holds correlations: -0.5 / sqrt(0.5 * 1) = -0.707. Parameter 3 has zero variance
  // and shows 0.000 instead of a division by zero.
  ASSERT_EQ(0, fitFctBlkCovarStr(b, &c, 0));
  EXPECT_EQ("   PAR      1      2\n     2 -0.707\n     3  0.000  0.000\n", c);
  ASSERT_EQ(0, fitFctBlkParStrByNum(b, 3, &c, kFitViewWidth | kFitViewSigma));
  EXPECT_EQ(
      "     1            1          0          0         -INF         +INF Var Off            ", c);
  // Number 0 asks for the heading line rather than a parameter.
  ASSERT_EQ(0, fitFctBlkParStrByNum(b, 0, &c, 0));
  EXPECT_EQ(
      " Param        Value  Neg Error  Pos Error  Lower Limit  Upper Limit F/V Err RefPar Typ ", c);
  // Rows 2 and 3 are multiples of row 1. The failed inversion must also clear the 0.5 left in
  // covar by the call above.
  b.alpha = {1, 2, 3, 2, 4, 6, 3, 6, 9};  // singular
  EXPECT_EQ(-kFitErrInvert, fitFctBlkCovar(b, kQ));
  EXPECT_EQ(0, b.covar[0]);
}

TEST(FitFct, ErrorsScaleWithoutDataErrors) {
  SFITFCTBLK b;
  SFITFCT g = Make(kFitTypePoly, 1);
  ASSERT_EQ(0, fitFctBlkFctPut(b, g, 0));
  b.covar = {4};
  b.stat.status = kFitStatNoErr;
  b.stat.chisq = 18;
  b.stat.ndf = 2;
  SFITPAR p;
  // errsym is sqrt(4) = 2. Without data errors the other two are also multiplied by sqrt(chisq /
  // ndf) = sqrt(18 / 2) = 3, giving 6.
  ASSERT_EQ(0, fitFctBlkParGetByNum(b, 1, p, 0));
  EXPECT_DOUBLE_EQ(2, p.errsym);
  EXPECT_DOUBLE_EQ(6, p.errneg);
  EXPECT_DOUBLE_EQ(6, p.errpos);
  EXPECT_EQ(-kFitErrParNum, fitFctBlkParGetByNum(b, 2, p, kQ));
}

}  // namespace
}  // namespace hv
