// Fit data records: the host's hand-over, error modes, the transforms into
// the fit scale and back, and net data.
#include "fit/fitdata.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fit/fitmsg.h"

namespace hv {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
using Vec = FitArr;

// A record of the points with y's given errors and a model in pdFF.
SFITDATA Make(const Vec& x, const Vec& y, const Vec& ylo = {}, const Vec& yhi = {}) {
  SFITDATA s;
  EXPECT_EQ(0, fitDataBuild({.x = x, .y = y, .ylo = ylo, .yhi = yhi}, s, 0));
  return s;
}

// The values of an array; an empty one holds zeros.
Vec Val(const FitArr& a, std::size_t n) { return a.empty() ? Vec(n, 0.0) : a; }

// Distance in units in the last place.
double Ulps(double a, double b) {
  if (a == b) return 0;
  return std::fabs(a - b) / (std::nextafter(std::fabs(b), DBL_MAX) - std::fabs(b));
}

TEST(FitData, BuildFromDisplayedPoints) {
  const Vec x = {1, 2, 4, 7}, y = {5, 6, 7, 8}, zero(4, 0.0), lo = {0, 0, kNaN, 0};
  SFITDATA s;
  ASSERT_EQ(0, fitDataBuild({.x = x,
                             .xlo = zero,
                             .xhi = zero,
                             .y = y,
                             .ylo = lo,
                             .yhi = zero,
                             .flag = kFitDataAxes | kFitDataBinArea,
                             .scale = {2, 3}},
                            s, 0));
  EXPECT_EQ(4, s.nn);
  EXPECT_EQ(x, s.pdD[0][0]);
  EXPECT_EQ(y, s.pdD[1][0]);
  EXPECT_TRUE(std::isnan(s.pdE[1][1][2]));
  EXPECT_DOUBLE_EQ(2.0, s.binsize);       // (7 - 1) / 3
  EXPECT_EQ(kFitModeNone, s.errmode[0]);  // all zero
  EXPECT_EQ(kFitModeOwn, s.errmode[1]);   // a NaN counts as given
  EXPECT_EQ(kFitDataAxes | kFitDataBinArea, s.flag);
  EXPECT_EQ(2, s.scale[0]);
  EXPECT_EQ(3, s.scale[1]);
  EXPECT_EQ(0.0, s.cal.dcoeff[0]);
  EXPECT_EQ(1.0, s.cal.dcoeff[1]);
  EXPECT_TRUE(s.pdDS[0][0].empty());  // nothing else is in use yet

  struct Case {
    Vec x, y, ylo;
    int iRc;
    double dBin;
  };
  const Case cCases[] = {
      {{3}, {1}, {}, 0, 1.0},                        // one point: width 1
      {{5, 3, 1}, {1, 2, 3}, {0.5, 0, 0}, 0, -2.0},  // descending x
      {{kNaN, 1}, {1, 2}, {}, 0, 1.0},               // no finite width
      {{}, {}, {}, -kFitErrDataCount, 0},
      {{1, 2}, {1}, {}, -kFitErrDataCount, 0},
      {{1, 2}, {1, 2}, {1}, -kFitErrDataCount, 0},
  };
  for (const Case& c : cCases) {
    SFITDATA t = s;  // a failure leaves the record as it was
    EXPECT_EQ(c.iRc, fitDataBuild({.x = c.x, .y = c.y, .ylo = c.ylo}, t, kFlgQuiet));
    if (c.iRc != 0) {
      EXPECT_EQ(s.pdD[0][0], t.pdD[0][0]);
      continue;
    }
    EXPECT_EQ(c.dBin, t.binsize);
    EXPECT_EQ(c.ylo.empty() ? kFitModeNone : kFitModeOwn, t.errmode[1]);
  }
}

TEST(FitData, AllocInitFree) {
  SFITDATA s;
  EXPECT_EQ(-kFitErrDataCount, fitDataAlloc(0, s, kFlgQuiet));
  ASSERT_EQ(0, fitDataAlloc(3, s, 0));
  EXPECT_EQ(3, s.nn);
  EXPECT_EQ(1.0, s.binsize);
  FitUse(s.pdW[1][0], s.nn)[1] = 7;
  s.flag = 3;
  s.errmode[1] = 4;
  s.cal.dcoeff[1] = 2;
  s.iPd[1][0] = kFitScaled;
  s.binsize = 0.5;
  EXPECT_EQ(0, fitDataInit(s, 0));
  EXPECT_EQ(3, s.nn);
  EXPECT_EQ(Vec(3, 0.0), s.pdW[1][0]);  // kept, zeroed
  EXPECT_EQ(0u, s.flag);
  EXPECT_EQ(0, s.errmode[1]);
  EXPECT_EQ(1.0, s.cal.dcoeff[1]);
  EXPECT_EQ(kFitTrue, s.iPd[1][0]);
  EXPECT_EQ(1.0, s.binsize);
  EXPECT_EQ(0, fitDataFree(s, 0));
  EXPECT_EQ(0, s.nn);
  EXPECT_TRUE(s.pdW[1][0].empty());
}

// Each error mode on values with zero and negative counts; mode 0 keeps
// what is there.
TEST(FitData, ErrorModes) {
  const Vec y = {4, 0, -9, 2.25}, lo = {0.1, 0, 0.3, 0.4}, hi = {1, 0, 3, 4};
  const Vec model = {16, 0, -1, 1};
  struct Case {
    int iMode;
    double dPct;
    Vec lo, hi;
  };
  const Case cCases[] = {
      {kFitModeUndef, 0, {7, 7, 7, 7}, {8, 8, 8, 8}},
      {kFitModeNone, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {kFitModeOwn, 0, lo, hi},
      {kFitModeStat, 0, {2, 0, 3, 1.5}, {2, 0, 3, 1.5}},
      {kFitModePct, 10, {0.4, 0, 0.9, 0.225}, {0.4, 0, 0.9, 0.225}},
      {kFitModeTheory, 0, {4, 0, 1, 1}, {4, 0, 1, 1}},
  };
  for (const Case& c : cCases) {
    SFITDATA s = Make({1, 2, 3, 4}, y, lo, hi);
    s.pdFF[0] = model;  // pdF names pdFF until the model is transformed back
    s.pdD[1][1] = {7, 7, 7, 7};
    s.pdD[1][2] = {8, 8, 8, 8};
    s.errmode[1] = c.iMode;
    s.errpct[1] = c.dPct;
    ASSERT_EQ(0, fitDataErr(s, 1, 0)) << c.iMode;
    const Vec vLo = Val(s.pdD[1][1], 4), vUp = Val(s.pdD[1][2], 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_DOUBLE_EQ(c.lo[i], vLo[i]) << c.iMode << " " << i;
      EXPECT_DOUBLE_EQ(c.hi[i], vUp[i]) << c.iMode << " " << i;
    }
  }
  // x has no given errors: own errors are zero.
  SFITDATA s = Make({1, 2}, {3, 4});
  s.errmode[0] = kFitModeOwn;
  ASSERT_EQ(0, fitDataErr(s, 0, 0));
  EXPECT_EQ(Vec(2, 0.0), Val(s.pdD[0][1], 2));
}

// Bad input gives the fit's message and leaves the record as it was.
TEST(FitData, ErrorModesRefuseBadInput) {
  struct Case {
    const char* cWhat;
    int iMode;
    double dPct;
    Vec y, lo;
    Vec model;
    int d;
    int iRc;
  };
  const Case cCases[] = {
      {"mode 6", 6, 0, {1}, {}, {}, 1, -kFitErrErrMode},
      {"mode -1", -1, 0, {1}, {}, {}, 1, -kFitErrErrMode},
      {"percent 0", kFitModePct, 0, {1}, {}, {}, 1, -kFitErrErrMode},
      {"percent < 0", kFitModePct, -5, {1}, {}, {}, 1, -kFitErrErrMode},
      {"percent NaN", kFitModePct, kNaN, {1}, {}, {}, 1, -kFitErrErrMode},
      {"negative own error", kFitModeOwn, 0, {1, 2}, {0.5, -0.5}, {}, 1, -kFitErrErrMode},
      {"NaN own error", kFitModeOwn, 0, {1, 2}, {0.5, kNaN}, {}, 1, -kFitErrNaN},
      {"infinite own error", kFitModeOwn, 0, {1, 2}, {kInf, 1}, {}, 1, -kFitErrNaN},
      {"NaN count", kFitModeStat, 0, {1, kNaN}, {}, {}, 1, -kFitErrNaN},
      {"infinite count", kFitModePct, 5, {-kInf, 1}, {}, {}, 1, -kFitErrNaN},
      {"infinite model", kFitModeTheory, 0, {1, 2}, {}, {1, kInf}, 1, -kFitErrNaN},
      {"dimension 2", kFitModeStat, 0, {1}, {}, {}, 2, -kFitErrDim},
      {"dimension -1", kFitModeStat, 0, {1}, {}, {}, -1, -kFitErrDim},
  };
  for (const Case& c : cCases) {
    SFITDATA s = Make(Vec(c.y.size(), 1.0), c.y, c.lo, c.lo);
    s.pdFF[0] = c.model;
    s.pdD[1][1] = Vec(c.y.size(), 7.0);
    s.errmode[1] = c.iMode;
    s.errpct[1] = c.dPct;
    EXPECT_EQ(c.iRc, fitDataErr(s, c.d, kFlgQuiet)) << c.cWhat;
    EXPECT_EQ(Vec(c.y.size(), 7.0), s.pdD[1][1]) << c.cWhat;
    EXPECT_TRUE(s.pdD[1][2].empty()) << c.cWhat;
  }
  SFITDATA sEmpty;
  sEmpty.errmode[1] = kFitModeStat;
  EXPECT_EQ(-kFitErrDataCount, fitDataErr(sEmpty, 1, kFlgQuiet));
}

// y into every axis scale and back; the errors are the derivative of the
// transform times the error.
TEST(FitData, ScaleTransforms) {
  struct Case {
    int iScale;
    double v, e;
    double dWant, dWantErr;
  };
  const Case cCases[] = {
      {kFitScaleLin, 100, 10, 100, 10},
      {kFitScaleLog, 100, 10, 2, 0.043429448190325176},
      {kFitScaleSqrt, 16, 2, 4, 0.25},
      {kFitScaleRecip, 4, 1, 0.25, -0.0625},
      {7, 3, 1, 3, 1},  // an unknown type copies
  };
  for (const Case& c : cCases) {
    SFITDATA s = Make({1}, {c.v}, {c.e}, {c.e});
    s.flag = kFitDataAxes;
    s.scale[1] = c.iScale;
    ASSERT_EQ(0, fitDataErr(s, 1, 0));
    ASSERT_EQ(0, fitDataScale(s, 1, kFitWithErrors)) << c.iScale;
    EXPECT_DOUBLE_EQ(c.dWant, FitPd(s, 1, 0)[0]) << c.iScale;
    EXPECT_DOUBLE_EQ(c.dWantErr, FitPd(s, 1, 1)[0]) << c.iScale;
    EXPECT_DOUBLE_EQ(c.dWantErr, FitPd(s, 1, 2)[0]) << c.iScale;
    EXPECT_EQ(c.v, s.pdD[1][0][0]);  // the true scale stays

    // A model equal to the transformed data comes back as the data.
    s.pdFF[0] = {c.dWant};
    s.pdFF[1] = s.pdFF[2] = {c.dWantErr};
    ASSERT_EQ(0, fitDataScaleFct(s, 1, kFitWithErrors));
    EXPECT_DOUBLE_EQ(c.v, FitPdF(s, 0)[0]) << c.iScale;
    EXPECT_DOUBLE_EQ(c.e, FitPdF(s, 1)[0]) << c.iScale;
    EXPECT_EQ(&s.pdFS[0], &FitPdF(s, 0));
  }
  // Without flag bit 0 the axes do not matter: y is used as it is, and the
  // model is copied back.
  SFITDATA s = Make({1}, {100}, {10}, {10});
  s.scale[1] = kFitScaleLog;
  ASSERT_EQ(0, fitDataErr(s, 1, 0));
  ASSERT_EQ(0, fitDataScale(s, 1, kFitWithErrors));
  EXPECT_EQ(&s.pdD[1][0], &FitPd(s, 1, 0));
  EXPECT_EQ(&s.pdD[1][2], &FitPd(s, 1, 2));
  s.pdFF[0] = {5};
  ASSERT_EQ(0, fitDataScaleFct(s, 1, 0));
  EXPECT_EQ(Vec{5}, s.pdFS[0]);
  EXPECT_EQ(&s.pdFF[0], &FitPdF(s, 0));
  EXPECT_EQ(-kFitErrScaleSource, fitDataScaleFct(s, 3, kFlgQuiet));
}

// Forward and back again: exact to 1 ulp for sqrt and reciprocal, within
// the error amplification of 10^x for the logarithm; the errors come back
// as well. The reciprocal's error squares 1/v, so it stays off the extremes.
TEST(FitData, ScaleRoundTrip) {
  const Vec vWide = {1e-300, 3e-7, 0.1, 0.5, 1, 3, 7.25, 1e10, 1e300};
  const Vec eWide = {1e-301, 1e-8, 0.01, 0.2, 1, 0.5, 3, 1e9, 1e299};
  for (int iScale : {kFitScaleLog, kFitScaleSqrt, kFitScaleRecip}) {
    const bool bWide = iScale != kFitScaleRecip;
    const Vec v(vWide.begin() + (bWide ? 0 : 1), vWide.end() - (bWide ? 0 : 1));
    const Vec e(eWide.begin() + (bWide ? 0 : 1), eWide.end() - (bWide ? 0 : 1));
    SFITDATA s = Make(Vec(v.size(), 1.0), v, e, e);
    s.flag = kFitDataAxes;
    s.scale[1] = iScale;
    ASSERT_EQ(0, fitDataErr(s, 1, 0));
    ASSERT_EQ(0, fitDataScale(s, 1, kFitWithErrors)) << iScale;
    for (int k = 0; k < 3; ++k) s.pdFF[k] = s.pdDS[1][k];
    ASSERT_EQ(0, fitDataScaleFct(s, 1, kFitWithErrors));
    for (std::size_t i = 0; i < v.size(); ++i) {
      const double dLimit = iScale == kFitScaleLog ? 4 * (1 + std::fabs(std::log(v[i]))) : 1;
      EXPECT_LE(Ulps(s.pdFS[0][i], v[i]), dLimit) << iScale << " " << v[i];
      EXPECT_LE(Ulps(s.pdFS[1][i], e[i]), dLimit + 2) << iScale << " " << v[i];
    }
  }
}

// x is calibrated into the fit scale (errors by the slope) and then
// transformed by its axis; y is not calibrated.
TEST(FitData, ScaleCalibratesX) {
  SFITDATA s = Make({3, 4.5}, {1, 2});
  s.pdE[0][1] = s.pdE[0][2] = {0.5, 1};
  s.errmode[0] = kFitModeOwn;
  s.cal.dcoeff[0] = 1;
  s.cal.dcoeff[1] = 2;
  ASSERT_EQ(0, fitDataErr(s, 0, 0));
  ASSERT_EQ(0, fitDataScale(s, 0, kFitWithErrors));
  EXPECT_EQ((Vec{7, 10}), FitPd(s, 0, 0));
  EXPECT_EQ((Vec{1, 2}), FitPd(s, 0, 1));
  EXPECT_EQ((Vec{3, 4.5}), s.pdD[0][0]);
  ASSERT_EQ(0, fitDataScale(s, 1, 0));
  EXPECT_EQ((Vec{1, 2}), FitPd(s, 1, 0));

  s.flag = kFitDataAxes;
  s.scale[0] = kFitScaleLog;
  ASSERT_EQ(0, fitDataScale(s, 0, kFitWithErrors));
  EXPECT_DOUBLE_EQ(std::log10(7.0), FitPd(s, 0, 0)[0]);
  EXPECT_DOUBLE_EQ(0.43429448190325176 * 1 / 7, FitPd(s, 0, 1)[0]);
  EXPECT_DOUBLE_EQ(1.0, FitPd(s, 0, 0)[1]);
  // Errors that are all zero stay unmaterialised through the transform.
  SFITDATA u = Make({3, 4}, {1, 2});
  u.flag = kFitDataAxes;
  u.scale[0] = kFitScaleSqrt;
  u.cal.dcoeff[1] = 2;
  ASSERT_EQ(0, fitDataErr(u, 0, 0));
  ASSERT_EQ(0, fitDataScale(u, 0, kFitWithErrors));
  EXPECT_DOUBLE_EQ(std::sqrt(8.0), FitPd(u, 0, 0)[1]);
  EXPECT_EQ(&u.pdDS[0][1], &FitPd(u, 0, 1));
  EXPECT_EQ(Vec(2, 0.0), Val(FitPd(u, 0, 1), 2));
  // Without the errors only the value changes its alias.
  SFITDATA t = Make({3}, {1});
  t.cal.dcoeff[1] = 2;
  ASSERT_EQ(0, fitDataScale(t, 0, 0));
  EXPECT_EQ(&t.pdDS[0][0], &FitPd(t, 0, 0));
  EXPECT_EQ(&t.pdD[0][1], &FitPd(t, 0, 1));
}

// A value or error outside the transform's domain makes that point missing,
// value and errors alike (and only it); the rest is transformed, the true
// scale stays as it was, and the missing point comes back missing from the
// model's transform.
TEST(FitData, ScaleMarksValuesOutsideTheDomainMissing) {
  struct Case {
    const char* cWhat;
    int iScale;
    Vec y, e;
    int iFlags;
  };
  const Case cCases[] = {
      {"log of 0", kFitScaleLog, {10, 0}, {1, 1}, 0},
      {"log of < 0", kFitScaleLog, {10, -1}, {1, 1}, kFitWithErrors},
      {"sqrt of < 0", kFitScaleSqrt, {4, -4}, {1, 1}, 0},
      {"sqrt of 0 with errors", kFitScaleSqrt, {4, 0}, {1, 0}, kFitWithErrors},
      {"reciprocal of 0", kFitScaleRecip, {4, 0}, {1, 1}, 0},
      {"reciprocal of a denormal", kFitScaleRecip, {4, 1e-310}, {1, 1}, 0},
      {"missing already", kFitScaleSqrt, {4, -DBL_MAX}, {1, 1}, kFitWithErrors},
  };
  for (const Case& c : cCases) {
    SFITDATA s = Make({1, 2}, c.y, c.e, c.e);
    s.flag = kFitDataAxes;
    s.scale[1] = c.iScale;
    SFITDATA sGood = Make({1}, {c.y[0]}, {c.e[0]}, {c.e[0]});
    sGood.flag = kFitDataAxes;
    sGood.scale[1] = c.iScale;
    for (SFITDATA* p : {&s, &sGood}) {
      ASSERT_EQ(0, fitDataErr(*p, 1, 0));
      ASSERT_EQ(0, fitDataScale(*p, 1, c.iFlags)) << c.cWhat;
    }
    const int nArr = (c.iFlags & kFitWithErrors) != 0 ? 3 : 1;
    for (int k = 0; k < nArr; ++k) {
      ASSERT_EQ(2u, FitPd(s, 1, k).size()) << c.cWhat;
      EXPECT_EQ(FitPd(sGood, 1, k)[0], FitPd(s, 1, k)[0]) << c.cWhat << " " << k;
      EXPECT_EQ(-DBL_MAX, FitPd(s, 1, k)[1]) << c.cWhat << " " << k;
    }
    EXPECT_EQ(c.y[0], s.pdD[1][0][0]) << c.cWhat;
    EXPECT_EQ(c.e, s.pdD[1][1]) << c.cWhat;
    s.pdFF[0] = FitPd(s, 1, 0);
    ASSERT_EQ(0, fitDataScaleFct(s, 1, 0)) << c.cWhat;
    EXPECT_EQ(-DBL_MAX, FitPdF(s, 0)[1]) << c.cWhat;
  }
  // A value or error that is not finite is a fault of the data: refused,
  // and the record, an earlier transform included, stays as it was.
  const Case cRefused[] = {
      {"NaN", kFitScaleLin, {4, kNaN}, {1, 1}, 0},
      {"infinity", kFitScaleLog, {100, kInf}, {1, 1}, 0},
      {"infinite error", kFitScaleLin, {1, 4}, {1, kInf}, kFitWithErrors},
  };
  for (const Case& c : cRefused) {
    const Vec vOne(c.y.size(), 1.0);
    SFITDATA s = Make(vOne, Vec(c.y.size(), 4.0), vOne, vOne);
    s.flag = kFitDataAxes;
    s.scale[1] = c.iScale;
    ASSERT_EQ(0, fitDataErr(s, 1, 0));
    ASSERT_EQ(0, fitDataScale(s, 1, kFitWithErrors)) << c.cWhat;
    const SFITDATA sBefore = s;
    s.pdD[1][0] = c.y;
    s.pdD[1][1] = s.pdD[1][2] = c.e;
    EXPECT_EQ(-kFitErrNaN, fitDataScale(s, 1, c.iFlags | kFlgQuiet)) << c.cWhat;
    EXPECT_EQ(sBefore.pdDS[1][0], s.pdDS[1][0]) << c.cWhat;
    EXPECT_EQ(sBefore.pdDS[1][1], s.pdDS[1][1]) << c.cWhat;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(sBefore.iPd[1][k], s.iPd[1][k]) << c.cWhat;
  }
  // x as well, after its calibration: 2 x - 3 is 0 at x = 1.5.
  SFITDATA s = Make({1.5, 2, 4}, {1, 2, 3});
  s.flag = kFitDataAxes;
  s.scale[0] = kFitScaleLog;
  s.cal.dcoeff[0] = -3;
  s.cal.dcoeff[1] = 2;
  ASSERT_EQ(0, fitDataScale(s, 0, 0));
  EXPECT_EQ((Vec{-DBL_MAX, 0, std::log10(5.0)}), FitPd(s, 0, 0));
  EXPECT_EQ(-kFitErrDim, fitDataScale(s, 2, kFlgQuiet));
  SFITDATA sEmpty;
  EXPECT_EQ(-kFitErrDataCount, fitDataScale(sEmpty, 0, kFlgQuiet));
}

TEST(FitData, NetData) {
  // True scale: y 12, model 10, data errors 2 on both sides, model exact.
  SFITDATA s = Make({1, 2, 3}, {12, -DBL_MAX, 5}, {2, 1, 0}, {2, 1, 0});
  ASSERT_EQ(0, fitDataErr(s, 1, 0));
  s.pdFS[0] = {10, 3, 5};
  s.pdFS[1] = s.pdFS[2] = {0, 1, 0};
  ASSERT_EQ(0, fitDataNetTrue(s, 0));
  EXPECT_EQ((Vec{2, -DBL_MAX, 0}), s.pdW[1][0]);
  EXPECT_DOUBLE_EQ(2.0, s.pdW[1][1][0]);  // 0.5 * sqrt(4^2 + 0)
  EXPECT_DOUBLE_EQ(0.5 * std::sqrt(8.0), s.pdW[1][2][1]);
  EXPECT_EQ(&s.pdW[1][0], &FitPdN(s, 1, 0));
  ASSERT_EQ(0, fitDataNetTrueNorm(s, 0));
  EXPECT_EQ((Vec{1, -DBL_MAX, 0}), s.pdW[1][0]);  // residuals in units of their error
  EXPECT_EQ(Vec(3, 1.0), s.pdW[1][1]);
  EXPECT_EQ(Vec(3, 1.0), s.pdW[1][2]);

  // Fit scale: the scaled data against pdFF.
  SFITDATA t = Make({1}, {100}, {10}, {10});
  t.flag = kFitDataAxes;
  t.scale[1] = kFitScaleLog;
  ASSERT_EQ(0, fitDataErr(t, 1, 0));
  ASSERT_EQ(0, fitDataScale(t, 1, kFitWithErrors));
  t.pdFF[0] = {1.5};
  ASSERT_EQ(0, fitDataNetScaled(t, 0));
  EXPECT_DOUBLE_EQ(0.5, t.pdW[1][0][0]);
  EXPECT_DOUBLE_EQ(0.043429448190325176, t.pdW[1][1][0]);
  // And the net data back into the true scale.
  ASSERT_EQ(0, fitDataScaleFct(t, 2, 0));
  EXPECT_DOUBLE_EQ(std::sqrt(10.0), t.pdWS[1][0][0]);

  SFITDATA sEmpty;
  EXPECT_EQ(-kFitErrDataCount, fitDataNetTrue(sEmpty, kFlgQuiet));
  EXPECT_EQ(-kFitErrDataCount, fitDataNetScaled(sEmpty, kFlgQuiet));
}

}  // namespace
}  // namespace hv
