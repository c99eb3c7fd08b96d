// Weighted polynomial fit. Reference results were computed once with mpmath
// 1.3.0 at 40 digits from the normal equations in exact form (inverse by
// mp.matrix, quantiles by mp.erfinv and mp.findroot on mp.betainc).
#include "num/polyfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "support/nistlinear.h"

namespace hv {
namespace {

using Vec = std::vector<double>;

// A data record of the given points; dy1/dy2 may be empty (no errors).
SPOLFITDATA Data(const Vec& x, const Vec& y, const Vec& dy1 = {}, const Vec& dy2 = {}) {
  SPOLFITDATA d;
  EXPECT_EQ(0, polfitDataAlloc(static_cast<int>(x.size()), &d, 0));
  for (std::size_t i = 0; i < x.size(); ++i) {
    d.x[i] = x[i];
    d.y[i] = y[i];
    if (!dy1.empty()) d.dy1[i] = dy1[i];
    if (!dy2.empty()) d.dy2[i] = dy2[i];
  }
  return d;
}

SPOLFITPAR Par(int ncoef, int flags = 0, double conf = 0) {
  SPOLFITPAR p;
  EXPECT_EQ(0, polfitParAlloc(ncoef, &p, 0));
  p.flags = flags;
  p.conf = conf;
  return p;
}

void ExpectRel(const Vec& want, const Vec& got, double dTol) {
  ASSERT_EQ(want.size(), got.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(want[i], got[i], dTol * std::fabs(want[i])) << "element " << i;
}

const Vec cX = {0, 1, 2, 3, 4, 5}, cY = {1.1, 2.9, 9.2, 19.1, 32.8, 51.2};
const Vec cDy1 = {0.1, 0.2, 0.3, 0.2, 0.5, 0.4}, cDy2 = {0.1, 0.2, 0.1, 0.4, 0.5, 0.4};

TEST(Polfit, WeightedQuadratic) {
  SPOLFITDATA d = Data(cX, cY, cDy1, cDy2);
  SPOLFITPAR p = Par(3);
  ASSERT_EQ(0, polfitFit(&d, &p, 0));
  EXPECT_EQ(3, p.ndf);
  ExpectRel({1.0851794804146751, -0.024930745235583213, 2.0075091951704018}, p.coef, 1e-11);
  ExpectRel({0.098103010949412853, 0.1562222723550893, 0.038146876855039282}, p.coeferr, 1e-11);
  EXPECT_NEAR(1.5744673008877082, p.chisq, 1e-10);
  EXPECT_NEAR(0.33480705591216707, p.prob, 1e-9);
  EXPECT_DOUBLE_EQ(1 / (0.2 * 0.2), d.w[2]);  // mean of the two errors

  // The band at data points and beyond, at the default level 0.683 (conf 0
  // is outside (0, 1)) and at 0.95; the quantile is good to about 1e-6.
  SPOLFITDATA e = Data({2.5, 6}, {0, 0});
  ASSERT_EQ(0, polfitFct(&e, &p, 0));
  ExpectRel({0.15058438063485794, 0.61401339424108921}, e.band1, 3e-6);
  EXPECT_EQ(e.band1, e.band2);
  const double c[3] = {1.0851794804146751, -0.024930745235583213, 2.0075091951704018};
  EXPECT_NEAR(c[0] + c[1] * 6 + c[2] * 36, e.yfit[1], 1e-9);
  p.conf = 0.95;
  ASSERT_EQ(0, polfitFct(&e, &p, 0));
  EXPECT_NEAR(0.29495065486479679, e.band1[0], 3e-6 * 0.295);
}

TEST(Polfit, WithoutErrorsScalesByFitQuality) {
  SPOLFITDATA d = Data(cX, cY, cDy1, cDy2);  // errors ignored with the flag
  SPOLFITPAR p = Par(3, kPolFitNoErrors, 0.9);
  ASSERT_EQ(0, polfitFit(&d, &p, 0));
  ExpectRel({1.078571428571429, -0.050714285714286812, 2.010714285714286}, p.coef, 1e-11);
  ExpectRel({0.18908120128736399, 0.17785523043531153, 0.034144052579192033}, p.coeferr, 1e-10);
  EXPECT_NEAR(0.13057142857143058, p.chisq, 1e-12);
  EXPECT_EQ(0.0, p.prob);
  EXPECT_EQ(Vec(6, 1.0), d.w);

  // polfitFct reproduces the fit's curve and band and leaves par alone.
  const SPOLFITPAR sBefore = p;
  SPOLFITDATA e = Data(cX, Vec(6, 0.0));
  ASSERT_EQ(0, polfitFct(&e, &p, 0));
  ExpectRel(d.yfit, e.yfit, 1e-14);
  ExpectRel(d.band1, e.band1, 1e-14);
  EXPECT_EQ(sBefore.coeferr, p.coeferr);
  SPOLFITDATA f = Data({2.5, 6}, {0, 0});
  ASSERT_EQ(0, polfitFct(&f, &p, 0));
  ExpectRel({0.308384936445187, 0.87826877179390956}, f.band1, 3e-6);
}

TEST(Polfit, ExactLine) {
  // Points on a line: chi-square 0; without errors the scaled coefficient
  // errors and the band vanish as well.
  const Vec x = {-2, 0, 1, 3, 7}, y = {-3, 1, 3, 7, 15};
  for (int iFlags : {0, kPolFitNoErrors}) {
    SPOLFITDATA d = Data(x, y);
    SPOLFITPAR p = Par(2, iFlags);
    ASSERT_EQ(0, polfitFit(&d, &p, 0));
    EXPECT_NEAR(1.0, p.coef[0], 1e-13);
    EXPECT_NEAR(2.0, p.coef[1], 1e-13);
    EXPECT_NEAR(0.0, p.chisq, 1e-24);
    ExpectRel(y, d.yfit, 1e-13);
    if (iFlags != 0) {
      EXPECT_NEAR(0.0, p.coeferr[0], 1e-11);
      EXPECT_NEAR(0.0, p.coeferr[1], 1e-11);
      for (double b : d.band1) EXPECT_NEAR(0.0, b, 1e-10);
    } else {
      EXPECT_GT(p.coeferr[1], 0.1);     // unit weights: errors from the design alone
      EXPECT_NEAR(0.0, p.prob, 1e-12);  // cumulative: P(chi2 <= 0)
    }
  }
}

TEST(Polfit, FarFromZero) {
  // Powers of x on an interval far from 0 are nearly collinear; the
  // references are the exact least-squares solutions of the stored doubles
  // (rational arithmetic).
  // A quintic on [1000, 1001.1], unit weights: coefficients of 1e14 whose
  // curve stays below 1.
  Vec xf, yf;
  for (int i = 0; i < 12; ++i) {
    xf.push_back(1000 + 0.1 * i);
    yf.push_back(std::sin(0.3 * i));
  }
  SPOLFITDATA d = Data(xf, yf);
  SPOLFITPAR p = Par(6);
  ASSERT_EQ(0, polfitFit(&d, &p, 0));
  ExpectRel({146415477035511.72, -728740824670.87842, 1450815055.1995628, -1444154.9874067407,
             718.75072271779698, -0.14308544287525241},
            p.coef, 1e-9);
  ExpectRel({1.1924020299663766e+17, 595873367233120.88, 1191091757387.2803, 1190437098.6003444,
             594891.37898816192, 118.91287353861476},
            p.coeferr, 1e-9);
  EXPECT_NEAR(4.0560169044863605e-06, p.chisq, 1e-12);
  EXPECT_NEAR(0.00033141251652062711, d.yfit[0], 1e-12);
  EXPECT_NEAR(0.99688483986713394, d.yfit[5], 1e-12);
  EXPECT_NEAR(-0.15741735154799336, d.yfit[11], 1e-12);

  // A cubic background on channels 49500 to 50500 with statistical errors.
  Vec xc, yc, ec;
  for (int i = 0; i <= 100; ++i) {
    const double x = 49500.0 + 10 * i, u = x - 5e4;
    xc.push_back(x);
    yc.push_back(200 + 0.05 * u + 1e-5 * u * u - 3e-8 * u * u * u + 0.6 * ((i * 37) % 11 - 5));
    ec.push_back(std::sqrt(yc.back()));
  }
  SPOLFITDATA c = Data(xc, yc, ec, ec);
  SPOLFITPAR q = Par(4);
  ASSERT_EQ(0, polfitFit(&c, &q, 0));
  ExpectRel(
      {3527304.4317322527, -211.28102461489567, 0.0042177201741462923, -2.8058828769701282e-08},
      q.coef, 1e-9);
  ExpectRel({9045118.4591685664, 542.77762701206177, 0.010856773424513752, 7.2385364759435943e-08},
            q.coeferr, 1e-9);
  EXPECT_NEAR(1.8248587870543258, q.chisq, 1e-9 * 1.8248587870543258);
  SPOLFITDATA e = Data({50000, 50500}, {0, 0});
  ASSERT_EQ(0, polfitFct(&e, &q, 0));
  EXPECT_NEAR(200.04014053811738, e.yfit[0], 1e-10);
  ExpectRel({2.1139213498619047, 5.6704228547426361}, e.band1,
            1e-6);  // the Gaussian quantile of 0.683
}

TEST(Polfit, Errors) {
  SPOLFITDATA d = Data(cX, cY);
  SPOLFITPAR p = Par(3);
  EXPECT_EQ(-2, polfitFit(nullptr, &p, 0));
  EXPECT_EQ(-2, polfitFit(&d, nullptr, 0));
  SPOLFITPAR p0;
  EXPECT_EQ(-3, polfitFit(&d, &p0, 0));
  SPOLFITDATA d0;
  EXPECT_EQ(-4, polfitFit(&d0, &p, 0));
  SPOLFITDATA dShort = d;
  dShort.y.resize(2);
  EXPECT_EQ(-4, polfitFit(&dShort, &p, 0));
  SPOLFITPAR p6 = Par(6);  // as many coefficients as points
  EXPECT_EQ(-5, polfitFit(&d, &p6, 0));

  // Singular: one x value for a line; all x at 0 for a line.
  SPOLFITDATA dSame = Data({2, 2, 2, 2}, {1, 2, 3, 4});
  SPOLFITPAR p2 = Par(2);
  EXPECT_EQ(-6, polfitFit(&dSame, &p2, 0));
  SPOLFITDATA dZero = Data({0, 0, 0}, {1, 2, 3});
  EXPECT_EQ(-6, polfitFit(&dZero, &p2, 0));
  // Fewer distinct x than coefficients: a cubic through three x values.
  SPOLFITDATA dThree = Data({1, 1, 2, 2, 3, 3}, {1, 2, 3, 4, 5, 6});
  SPOLFITPAR p4 = Par(4);
  EXPECT_EQ(-6, polfitFit(&dThree, &p4, 0));
  SPOLFITDATA dNaN = Data({1, 2, std::nan(""), 4}, {1, 2, 3, 4});
  EXPECT_EQ(-6, polfitFit(&dNaN, &p2, 0));
  SPOLFITPAR pNoConst = Par(1, kPolFitNoConst);  // nothing left to fit
  EXPECT_EQ(-3, polfitFit(&d, &pNoConst, 0));

  // polfitFct on a record that was never fitted (ndf 0), or with no data.
  SPOLFITDATA e = Data({1}, {0});
  EXPECT_EQ(-5, polfitFct(&e, &p, 0));
  EXPECT_EQ(-3, polfitFct(&e, &p0, 0));
  EXPECT_EQ(-4, polfitFct(&d0, &p, 0));
  EXPECT_EQ(-2, polfitFct(nullptr, &p, 0));
}

TEST(Polfit, RecordLifecycle) {
  SPOLFITDATA d;
  EXPECT_EQ(-4, polfitDataAlloc(0, &d, 0));
  EXPECT_EQ(-2, polfitDataAlloc(3, nullptr, 0));
  ASSERT_EQ(0, polfitDataAlloc(3, &d, 0));
  EXPECT_EQ(3, d.count);
  for (const Vec* v :
       {&d.w, &d.x, &d.dx1, &d.dx2, &d.y, &d.dy1, &d.dy2, &d.yfit, &d.band1, &d.band2})
    EXPECT_EQ(Vec(3, 0.0), *v);
  d.x[1] = 5;
  SPOLFITDATA c;
  ASSERT_EQ(0, polfitDataDup(&c, &d, 0));
  d.x[1] = 6;
  EXPECT_EQ(5.0, c.x[1]);  // deep copy
  EXPECT_EQ(0, polfitDataFree(&c, 0));
  EXPECT_EQ(0, c.count);
  EXPECT_TRUE(c.x.empty());

  SPOLFITPAR p;
  EXPECT_EQ(-4, polfitParAlloc(0, &p, 0));
  ASSERT_EQ(0, polfitParAlloc(4, &p, 0));
  EXPECT_EQ(4, p.ncoef);
  EXPECT_EQ(16u, p.covar.size());
  EXPECT_EQ(Vec(4, 0.0), p.coef);
  SPOLFITPAR q;
  ASSERT_EQ(0, polfitParDup(&q, &p, 0));
  EXPECT_EQ(p.covar, q.covar);
  EXPECT_EQ(0, polfitParFree(&p, 0));
  EXPECT_EQ(0, p.ncoef);
  EXPECT_EQ(-2, polfitParFree(nullptr, 0));
}

// The NIST StRD linear regression problems with one predictor, fitted
// without errors: every coefficient, its standard deviation and the
// residual standard deviation against the certified values.
TEST(Polfit, NistLinear) {
  for (const char* cName : test::kNistLinear) {
    SCOPED_TRACE(cName);
    const test::SNistLinear s = test::ReadNistLinear(cName);
    ASSERT_FALSE(s.cert.empty());
    ASSERT_FALSE(s.x.empty());
    ASSERT_FALSE(std::isnan(s.dResSd));
    const bool bNoConst = std::isnan(s.cert[0]);
    SPOLFITDATA d = Data(s.x, s.y);
    SPOLFITPAR p =
        Par(static_cast<int>(s.cert.size()), kPolFitNoErrors | (bNoConst ? kPolFitNoConst : 0));
    const int iRc = polfitFit(&d, &p, 0);
    EXPECT_EQ(0, iRc);
    if (iRc != 0) continue;
    double dCoef = 15, dSd = 15;
    for (std::size_t k = bNoConst ? 1 : 0; k < s.cert.size(); ++k) {
      dCoef = std::fmin(dCoef, test::NistDigits(s.cert[k], p.coef[k]));
      dSd = std::fmin(dSd, test::NistDigits(s.sd[k], p.coeferr[k]));
    }
    const double dRes = test::NistDigits(s.dResSd, std::sqrt(p.chisq / p.ndf));
    std::printf("%-9s digits: coefficients %.1f, standard deviations %.1f, residual sd %.1f\n",
                cName, dCoef, dSd, dRes);
    EXPECT_GE(dCoef, 7.0);
    EXPECT_GE(dSd, 7.0);
    EXPECT_GE(dRes, 7.0);
    if (bNoConst) {
      EXPECT_EQ(0.0, p.coef[0]);
      EXPECT_EQ(0.0, p.coeferr[0]);
      EXPECT_EQ(static_cast<int>(s.x.size()) - static_cast<int>(s.cert.size()) + 1, p.ndf);
    }
  }
}

}  // namespace
}  // namespace hv
