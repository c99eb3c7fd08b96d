// Distributions and special functions against reference values. Unless noted,
// the expected values were computed once with mpmath 1.3.0 at 40 significant
// digits (mp.loggamma, mp.gammainc and mp.betainc with regularized=True,
// mp.erfinv, mp.findroot on those for the quantiles) and rounded to 17 digits.
#include "num/dist.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "num/special.h"

namespace hv {
namespace {

// Gamma is negative between 0 and -1 and between -2 and -3 but positive between -1 and -2, so
// lgamma_r reports the sign apart from the logarithm of the absolute value. The three negative
// arguments cover both signs: Gamma(-0.5) = -3.5449 gives ln 3.5449 = 1.2655 with sign -1.
TEST(Special, LogGammaAgainstReference) {
  struct Case {
    double x, dWant;
    int iSign;
  };
  constexpr Case cCases[] = {{0.5, 0.57236494292470009, 1},     {1, 0.0, 1},
                             {1.5, -0.12078223763524522, 1},    {2.5, 0.28468287047291916, 1},
                             {10, 12.80182748008147, 1},        {100.3, 360.51470572905812, 1},
                             {12345.6, 103959.18506616846, 1},  {0.1, 2.2527126517342059, 1},
                             {1e-3, 6.9071788853838537, 1},     {-0.5, 1.2655121234846454, -1},
                             {-2.5, -0.056243716497674051, -1}, {-1.3, 1.2024757863901113, 1}};
  // The tolerance has an absolute part because the expected value at x = 1 is 0, and a relative
  // part for large results: at 12345.6 it adds about 1e-9 to the fixed 5e-10.
  for (const Case& c : cCases) {
    // 0 is neither valid sign, so a call that leaves the sign unset fails the check below.
    int iSign = 0;
    // Lanczos' six-term form is good to about 2e-10.
    EXPECT_NEAR(c.dWant, lgamma_r(&iSign, c.x), 5e-10 + 1e-14 * std::fabs(c.dWant)) << "x=" << c.x;
    EXPECT_EQ(c.iSign, iSign) << "x=" << c.x;
  }
  EXPECT_NEAR(0.57236494292470009, lgamma_r(nullptr, 0.5), 5e-10);  // null sign pointer
}

TEST(Special, LogGammaPoles) {
  // Gamma has its poles at zero and the negative integers. The result there is the finite DBL_MAX,
  // not infinity, so exact comparison works.
  for (double x : {0.0, -1.0, -2.0, -7.0}) {
    int iSign = 0;
    EXPECT_EQ(DBL_MAX, lgamma_r(&iSign, x)) << x;
  }
}

TEST(Special, IncompleteGamma) {
  struct Case {
    double a, x, dWant;
  };
  // gammainc is the regularized lower function, rising from 0 to 1 in x; for a = 1 it is 1 -
  // exp(-x), hence 0.632 at x = 1. The pairs lie on both sides of x = a. The tolerance is purely
  // relative, so the last case, about x^2 / 2 = 5e-7, must be right to about 5e-16.
  constexpr Case cCases[] = {{0.5, 0.1, 0.34527915398142298},   {1, 1, 0.63212055882855768},
                             {3, 2, 0.32332358381693654},       {3, 5, 0.87534798051691886},
                             {10, 12, 0.75760783832948765},     {100, 90, 0.15822098918643017},
                             {100, 110, 0.84172132993991291},   {0.1, 3, 0.99843472825288565},
                             {1000, 1100, 0.99894067674607002}, {2, 1e-3, 4.996667916333403e-7}};
  for (const Case& c : cCases)
    EXPECT_NEAR(c.dWant, gammainc(c.a, c.x), 1e-9 * c.dWant) << c.a << ", " << c.x;
  EXPECT_EQ(0.0, gammainc(2, 0));
  EXPECT_EQ(0.0, gammainc(2, -1));
  EXPECT_EQ(0.0, gammainc(1000, 1));  // exp(L) underflows: the series is skipped
  // The exact value is 1 - 2001 exp(-2000), which is 1 in double precision.
  EXPECT_EQ(1.0, gammainc(2, 2000));
  EXPECT_TRUE(std::isnan(gammainc(0, 1)));
}

TEST(Special, IncompleteBetaAndBeta) {
  struct Case {
    double a, b, x, dWant;
  };
  // Some entries can be checked by hand: a = b gives 0.5 at x = 0.5, a = b = 1 gives x itself, and
  // the first is the binomial sum 0.3456 + 0.1536 + 0.0256 = 0.5248.
  constexpr Case cCases[] = {{2, 3, 0.4, 0.5248},
                             {0.5, 0.5, 0.2, 0.29516723530086656},
                             {5, 0.5, 0.9, 0.31664291502001231},
                             {10, 10, 0.5, 0.5},
                             {1, 1, 0.3, 0.3},
                             {2.5, 7, 0.05, 0.022447403350811892},
                             {50, 60, 0.48, 0.70520771965800999},
                             {0.3, 4, 0.999, 0.99999999999987659}};
  for (const Case& c : cCases)
    EXPECT_NEAR(c.dWant, betainc(c.a, c.b, c.x), 1e-9 * c.dWant)
        << c.a << ", " << c.b << ", " << c.x;
  EXPECT_EQ(0.0, betainc(2, 3, 0));
  EXPECT_EQ(1.0, betainc(2, 3, 1));

  struct BCase {
    double a, b, dWant;
    int iSign;
  };
  // B(a, b) = Gamma(a) Gamma(b) / Gamma(a + b), so B(2, 3) = 1 * 2 / 24 = 1/12. In the last case
  // the returned value is itself negative, and iSign repeats that sign.
  constexpr BCase cBeta[] = {{0.5, 0.5, 3.1415926535897932, 1},
                             {2, 3, 0.083333333333333333, 1},
                             {1.5, 2.25, 0.2270179700685818, 1},
                             {-0.5, 2, -4.0, -1}};
  for (const BCase& c : cBeta) {
    int iSign = 0;
    EXPECT_NEAR(c.dWant, beta(c.a, c.b, &iSign), 1e-9 * std::fabs(c.dWant)) << c.a << ", " << c.b;
    EXPECT_EQ(c.iSign, iSign);
  }
  // The sign argument may be left out. A second argument of 0 or -3 gives DBL_MAX, as the poles of
  // lgamma_r do.
  EXPECT_EQ(DBL_MAX, beta(2, 0));
  EXPECT_EQ(DBL_MAX, beta(2, -3));
}

TEST(Dist, ChiSquareAndStudentProbabilities) {
  struct Case {
    int ndf;
    double x, dWant;
  };
  // Both functions are cumulative probabilities. With two degrees of freedom chiProb is 1 -
  // exp(-x/2), so x = 3 gives 1 - exp(-1.5) = 0.7769.
  constexpr Case cChi[] = {{1, 1, 0.6826894921370859},       {2, 3, 0.77686983985157017},
                           {10, 5, 0.10882198108584876},     {30, 40, 0.89513571889201533},
                           {1, 1e-4, 0.0079787126292632076}, {200, 150, 0.0033524414981869919}};
  for (const Case& c : cChi) EXPECT_NEAR(c.dWant, chiProb(c.ndf, c.x), 1e-9 * c.dWant) << c.ndf;
  // With one degree of freedom tProb is 1/2 + atan(t)/pi, so t = 1 gives 0.75.
  constexpr Case cT[] = {{1, 1, 0.75},
                         {5, -2, 0.050969739414929178},
                         {30, 0.3, 0.61687694735782359},
                         {2, 10, 0.99507377148833715},
                         {1000, 1, 0.84122379095766385},
                         {3, 1e-6, 0.50000036755259695}};  // small t keeps its digits
  for (const Case& c : cT) EXPECT_NEAR(c.dWant, tProb(c.ndf, c.x), 2e-10) << c.ndf << ", " << c.x;
  // Without a positive number of degrees of freedom both functions return 0 instead of failing. A
  // negative chi-square also has probability 0, while infinite t must reach the limits 1 and 0
  // exactly.
  EXPECT_EQ(0.0, chiProb(0, 1));
  EXPECT_EQ(0.0, chiProb(-3, 1));
  EXPECT_EQ(0.0, chiProb(4, -1));
  EXPECT_EQ(0.0, tProb(0, 1));
  EXPECT_EQ(1.0, tProb(4, HUGE_VAL));
  EXPECT_EQ(0.0, tProb(4, -HUGE_VAL));
}

TEST(Dist, UpperTailKeepsItsDigits) {
  // P(chi2 >= x), the p-value of a fit, from its closed forms (e^-h times a
  // finite sum for even ndf, erfc(sqrt(h)) plus one for odd ndf, h = x/2):
  // far below the machine epsilon it keeps its digits, where 1 - P is 0.
  struct Case {
    int ndf;
    double x, dWant;
  };
  constexpr Case cCases[] = {{1, 1, 0.31731050786291404},        {2, 3, 0.22313016014842982},
                             {10, 5, 0.8911780189141515},        {30, 40, 0.10486428110798471},
                             {3, 0.5, 0.9188914116546758},       {2, 73.68, 1.0013624151501482e-16},
                             {97, 259.4, 9.541836398517554e-17}, {1, 100, 1.5239706048320995e-23},
                             {5, 200, 2.840622898641532e-41},    {50, 400, 4.2491598410243275e-56}};
  for (const Case& c : cCases) {
    EXPECT_NEAR(c.dWant, chiProbUpper(c.ndf, c.x), 1e-7 * c.dWant) << c.ndf << ", " << c.x;
    EXPECT_NEAR(1.0, chiProb(c.ndf, c.x) + chiProbUpper(c.ndf, c.x), 1e-15) << c.ndf;
    EXPECT_NEAR(c.dWant, gammaincc(0.5 * c.ndf, 0.5 * c.x), 1e-7 * c.dWant) << c.ndf;
  }
  EXPECT_EQ(1.0, chiProbUpper(0, 1));
  EXPECT_EQ(1.0, chiProbUpper(4, -1));
  EXPECT_EQ(0.0, chiProbUpper(4, HUGE_VAL));
  EXPECT_EQ(0.0, chiProbUpper(2, 2000));  // below the smallest double
  EXPECT_TRUE(std::isnan(gammaincc(0, 1)));
  // Its inverse, into both tails: the true quantile within 1e-6.
  for (int ndf : {1, 3, 17, 500}) {
    for (double q : {1e-40, 1e-12, 0.02, 0.5, 0.98, 1 - 1e-9}) {
      const double x = chiQuantilUpper(ndf, q);
      EXPECT_GE(chiProbUpper(ndf, x - 1e-6), q) << ndf << ", " << q;
      EXPECT_LE(chiProbUpper(ndf, x + 1e-6), q) << ndf << ", " << q;
    }
  }
  EXPECT_EQ(0.0, chiQuantilUpper(0, 0.5));
  EXPECT_EQ(0.0, chiQuantilUpper(3, 1));
  EXPECT_EQ(DBL_MAX, chiQuantilUpper(3, 0));
  EXPECT_TRUE(std::isnan(chiQuantilUpper(3, NAN)));
}

TEST(Dist, Densities) {
  // Student t density: Gamma((n+1)/2) / (sqrt(n pi) Gamma(n/2)) (1 + t^2/n)^-(n+1)/2;
  // chi-square density: x^(k/2-1) e^(-x/2) / (2^(k/2) Gamma(k/2)), both by mpmath.
  EXPECT_NEAR(0.31830988618379067, tDist(1, 0), 1e-9);
  // By the formula above: the factor is 0.375, and (1 + 2.25/4)^-2.5 = 1.25^-5 = 0.32768, which
  // gives 0.12288.
  EXPECT_NEAR(0.12288, tDist(4, 1.5), 1e-9);
  EXPECT_NEAR(0.3068884392841238, tDist(25, -0.7), 1e-9);
  EXPECT_EQ(0.0, tDist(0, 0.5));
  EXPECT_NEAR(0.4393912894677224, chiDist(1, 0.5), 1e-9);
  EXPECT_NEAR(0.16734762011132237, chiDist(4, 3), 1e-9);
  EXPECT_NEAR(0.066926308769991677, chiDist(10, 12), 1e-9);
  EXPECT_EQ(0.0, chiDist(0, 1));
  EXPECT_EQ(0.0, chiDist(3, -1));
}

TEST(Dist, Quantiles) {
  struct Case {
    int ndf;
    double p, dWant;
  };
  // The bisection stops at a bracket narrower than 1e-6 and returns its middle.
  constexpr Case cChi[] = {{1, 0.6827, 1.0000434271174666},
                           {5, 0.95, 11.070497693516352},
                           {30, 0.01, 14.953456528455439},
                           {2, 0.5, 1.3862943611198906},
                           {100, 0.999, 149.44925277903871}};
  // Two entries have closed forms: chi-square with two degrees of freedom gives -2 ln(1 - p) = 2
  // ln 2 = 1.3863 at p = 0.5, and t with one gives tan(pi (p - 1/2)) = 1 at p = 0.75.
  for (const Case& c : cChi) EXPECT_NEAR(c.dWant, chiQuantil(c.ndf, c.p), 1e-6) << c.ndf;
  constexpr Case cT[] = {{3, 0.975, 3.1824463052837084},
                         {10, 0.1, -1.3721836411103356},
                         {1, 0.75, 1.0},
                         {1000, 0.8415, 1.00114272147152},
                         {2, 0.5, 0.0}};
  for (const Case& c : cT) EXPECT_NEAR(c.dWant, tQuantil(c.ndf, c.p), 1e-6) << c.ndf << ", " << c.p;

  // Far into the tails and for many degrees of freedom the start bracket has
  // to move many times; the true quantile must lie within 1e-6 of the result.
  for (int ndf : {1, 3, 17, 500}) {
    for (double p : {1e-9, 0.02, 0.5, 0.98, 1 - 1e-9}) {
      // No reference values are needed here. The probabilities never fall as x grows, so p lying
      // between the values at x - 1e-6 and x + 1e-6 confines the true quantile to that interval.
      // For small chi-square quantiles x - 1e-6 can be negative, where chiProb is 0 and the lower
      // check still holds.
      const double x = chiQuantil(ndf, p);
      EXPECT_LE(chiProb(ndf, x - 1e-6), p) << ndf << ", " << p;
      EXPECT_GE(chiProb(ndf, x + 1e-6), p) << ndf << ", " << p;
      const double t = tQuantil(ndf, p);
      EXPECT_LE(tProb(ndf, t - 1e-6), p) << ndf << ", " << p;
      EXPECT_GE(tProb(ndf, t + 1e-6), p) << ndf << ", " << p;
    }
  }
  // Tiny arguments are not rounded to 0: P(1/2, x) ~ 2 sqrt(x / pi), and
  // for one degree of freedom tProb(1, t) ~ 1/(pi |t|) far out (mpmath).
  EXPECT_NEAR(7.9788456080286533e-9, chiProb(1, 1e-16), 1e-17);
  EXPECT_NEAR(3.1830988618379067e-10, tProb(1, -1e9), 1e-18);
}

// p at or below 0 gives the lower end of the range, 0 for chi-square and -DBL_MAX for t; p at or
// above 1 gives DBL_MAX. Zero degrees of freedom give 0, and a NaN probability comes back as NaN
// instead of being taken for a boundary.
TEST(Dist, QuantileBoundaries) {
  EXPECT_EQ(0.0, chiQuantil(0, 0.5));
  EXPECT_EQ(0.0, chiQuantil(3, 0));
  EXPECT_EQ(0.0, chiQuantil(3, -0.5));
  EXPECT_EQ(DBL_MAX, chiQuantil(3, 1));
  EXPECT_EQ(DBL_MAX, chiQuantil(3, 1.5));
  EXPECT_EQ(0.0, tQuantil(0, 0.9));
  EXPECT_EQ(-DBL_MAX, tQuantil(5, 0));
  EXPECT_EQ(DBL_MAX, tQuantil(5, 1));
  EXPECT_TRUE(std::isnan(chiQuantil(3, NAN)));
}

TEST(Special, InverseErf) {
  struct Case {
    double y, dWant;
  };
  constexpr Case cCases[] = {{0.683, 0.70756062265683611},
                             {-0.5, -0.47693627620446987},
                             {0.999, 2.3267537655135245},
                             {0.1, 0.088855990494257692}};
  for (const Case& c : cCases) {
    // Starts at 1 so that the 0 expected on success has to be written by erfinv.
    int iFlag = 1;
    EXPECT_NEAR(c.dWant, erfinv(c.y, &iFlag), 1e-6) << c.y;
    EXPECT_EQ(0, iFlag);
  }
  struct Edge {
    double y, dWant;
  };
  // The inverse is infinite at 1 and -1 and undefined beyond, so the result is held at 4 or -4 and
  // the flag set to -1. The flag starts at 0 here, so a missing write shows.
  constexpr Edge cEdges[] = {{1, 4}, {1.5, 4}, {-1, -4}, {-7, -4}};
  for (const Edge& c : cEdges) {
    int iFlag = 0;
    EXPECT_EQ(c.dWant, erfinv(c.y, &iFlag)) << c.y;
    EXPECT_EQ(-1, iFlag) << c.y;
  }
}

}  // namespace
}  // namespace hv
