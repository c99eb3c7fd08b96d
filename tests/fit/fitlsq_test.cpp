// The fit functions and the least-squares engine: derivatives of every
// built-in type, formulas and user functions, relations and limits, the
// Levenberg-Marquardt step, likelihood statistics, error analysis and the
// refusal of bad input.
#include "fit/fitlsq.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "fit/fitmsg.h"
#include "num/dist.h"
#include "num/special.h"
#include "support/bounded.h"
#include "util/cancel.h"
#include "util/trace.h"

namespace hv {
namespace {

constexpr int kQ = kFlgQuiet;
using Vec = std::vector<double>;

SFITDATA Data(const Vec& x, const Vec& y, const Vec& e = {}) {
  SFITDATA s;
  EXPECT_EQ(0, fitDataBuild({.x = x, .y = y, .ylo = e, .yhi = e}, s, 0));
  EXPECT_EQ(0, fitDataErr(s, 1, 0));
  return s;
}

// A block of the given functions (each duplicated into it).
SFITFCTBLK Block(std::vector<SFITFCT*> vFct) {
  SFITFCTBLK b;
  for (SFITFCT* f : vFct) {
    b.status |= kFitBlkKeep;
    EXPECT_EQ(0, fitFctBlkFctPut(b, *f, 0));
  }
  return b;
}

SFITFCT Builtin(int iType, Vec par, int order = 0) {
  SFITFCT f;
  EXPECT_EQ(0, fitFctBuiltin(iType, static_cast<int>(par.size()), order, f, 0));
  f.val = par;
  return f;
}

SFITFCT Formula(const std::string& c, Vec par) {
  SFITFCT f;
  EXPECT_EQ(0, fitFctFormula(c, f, 0));
  EXPECT_EQ(static_cast<int>(par.size()), f.np) << c;
  f.val = par;
  return f;
}

// A deterministic noise in [-1, 1].
double Noise(int i) { return std::sin(12.9898 * i + 78.233 * i * i) * 0.999; }

// ---- Functions -------------------------------------------------------------------

TEST(FitFunc, DerivativesAgainstDifferences) {
  struct SCase {
    SFITFCT f;
    const char* cWhat;
  };
  std::vector<SCase> vCases;
  vCases.push_back({Builtin(kFitTypeExpon, {1, 2, -0.3, 0.5, 0.1}), "exponentials"});
  vCases.push_back({Builtin(kFitTypePoly, {1, -2, 0.3, 0.05}), "polynomial"});
  vCases.push_back({Builtin(kFitTypePolySqrt, {4, 1, 0.2}), "sqrt polynomial"});
  vCases.push_back({Builtin(kFitTypePolyExp, {1, 0.5, -0.2, 0.01}, 2), "polynomial*exp"});
  vCases.push_back({Builtin(kFitTypePolySqrtExp, {4, 1, 0.5, -0.2, 0.01}, 2), "sqrt(poly)*exp"});
  vCases.push_back({Builtin(kFitTypeGauss, {100, 0.5, 1.5, 50, -1, 0.7}), "Gaussians"});
  vCases.push_back({Builtin(kFitTypeLortz, {100, 0.5, 1.5, 50, -1, 0.7}), "Lorentzians"});
  vCases.push_back({Builtin(kFitTypeLegEven, {1, 0.5, 0.2}, 4), "even Legendre"});
  vCases.push_back({Builtin(kFitTypeLegOdd, {1, 0.5, 0.2}, 3), "odd Legendre"});
  vCases.push_back({Builtin(kFitTypeLeg, {1, 0.5, 0.2, 0.1}, 3), "Legendre"});
  vCases.push_back({Builtin(kFitTypeLegEvenNorm, {2, 0.5, 0.2}, 4), "norm even Legendre"});
  vCases.push_back({Builtin(kFitTypeLegOddNorm, {2, 0.5, 0.2}, 3), "norm odd Legendre"});
  vCases.push_back({Builtin(kFitTypeLegNorm, {2, 0.5, 0.2, 0.1}, 3), "norm Legendre"});
  vCases.push_back({Formula("p1*exp(-p2*x) + sqrt(p3+x**2)/p4 - atan(p5*x) + cosh(p6*x)**p7 + "
                            "log(p8+x*x)*tanh(x/p9) + abs(p3-x)*sin(p2*x)",
                            {2, 0.3, 4, 1.5, 0.7, 0.2, 1.5, 3, 2}),
                    "formula"});
  const int n = 41;
  Vec x(n);
  for (int i = 0; i < n; ++i) x[i] = -0.9 + 1.8 * i / (n - 1);  // inside [-1, 1] for Legendre
  for (SCase& c : vCases) {
    SFITFCT& f = c.f;
    Vec y(n), d(static_cast<std::size_t>(f.np) * n), yp(n), ym(n);
    ASSERT_EQ(0, f.call(&f, f.val.data(), d.data(), x.data(), y.data(), f.np, n, kFitCallDeriv))
        << c.cWhat;
    for (int j = 0; j < f.np; ++j) {
      const double v = f.val[j], h = 1e-5 * std::max(1.0, std::fabs(v));
      f.val[j] = v + h;
      ASSERT_EQ(0, f.call(&f, f.val.data(), nullptr, x.data(), yp.data(), f.np, n, kFitCallValue));
      f.val[j] = v - h;
      ASSERT_EQ(0, f.call(&f, f.val.data(), nullptr, x.data(), ym.data(), f.np, n, kFitCallValue));
      f.val[j] = v;
      for (int i = 0; i < n; ++i) {
        const double dNum = (yp[i] - ym[i]) / (2 * h);
        EXPECT_NEAR(d[static_cast<std::size_t>(j) * n + i], dNum, 1e-6 * (1 + std::fabs(dNum)))
            << c.cWhat << " parameter " << j + 1 << " x " << x[i];
      }
    }
  }
}

TEST(FitFunc, CountInitialValuesAndModeFive) {
  // Mode 0 reports np, mode 1 writes each type's start values (NaN marks a
  // value mode 1 leaves alone), mode 5 leaves y alone.
  const double u = std::nan("");
  struct SCase {
    int iType, np, order;
    Vec vInit;
  };
  const SCase kCases[] = {
      {kFitTypeExpon, 5, 0, {0, 0, 0, 0, 0}},    {kFitTypePoly, 3, 0, {0, 0, 0}},
      {kFitTypePolySqrt, 3, 0, {1, 1, 1}},       {kFitTypePolyExp, 4, 2, {u, u, u, u}},
      {kFitTypePolySqrtExp, 4, 2, {1, 1, u, u}}, {kFitTypeGauss, 6, 0, {0, 0, 1, 0, 0, 1}},
      {kFitTypeLortz, 3, 0, {0, 0, 1}},          {kFitTypeLegEven, 3, 4, {0, 0, 0}},
      {kFitTypeLegOdd, 3, 3, {0, 0, 0}},         {kFitTypeLeg, 4, 3, {0, 0, 0, 0}},
      {kFitTypeLegEvenNorm, 3, 4, {0, 0, 0}},    {kFitTypeLegOddNorm, 3, 3, {0, 0, 0}},
      {kFitTypeLegNorm, 4, 3, {0, 0, 0, 0}},
  };
  Vec x = {0.1, 0.5, 0.9};
  for (const SCase& c : kCases) {
    SFITFCT f;
    ASSERT_EQ(0, fitFctBuiltin(c.iType, c.np, c.order, f, 0)) << c.iType;
    EXPECT_EQ(c.np, f.call(&f, f.val.data(), nullptr, x.data(), nullptr, c.np, 3, kFitCallNPar))
        << c.iType;
    Vec vPar(c.np, 7.5), y = {-1, -2, -3};
    EXPECT_EQ(0, f.call(&f, vPar.data(), nullptr, x.data(), y.data(), c.np, 3, kFitCallInit))
        << c.iType;
    for (int j = 0; j < c.np; ++j)
      EXPECT_EQ(std::isnan(c.vInit[j]) ? 7.5 : c.vInit[j], vPar[j]) << c.iType << " par " << j;
    EXPECT_EQ(0, f.call(&f, vPar.data(), nullptr, x.data(), y.data(), c.np, 3, kFitCallValue5))
        << c.iType;
    EXPECT_EQ((Vec{-1, -2, -3}), y) << c.iType;
  }
  // A formula computes its values in mode 5 as well.
  SFITFCT g = Formula("p1 + p2*x", {1, 2});
  Vec y(3);
  EXPECT_EQ(0, g.call(&g, g.val.data(), nullptr, x.data(), y.data(), 2, 3, kFitCallValue5));
  EXPECT_DOUBLE_EQ(2.8, y[2]);
}

TEST(FitFunc, ValuesAndCodes) {
  SFITFCT g = Builtin(kFitTypeGauss, {1, 0, 1});
  SFITFCT l = Builtin(kFitTypeLortz, {1, 0, 1});
  Vec x = {0, 0.5}, y(2);
  ASSERT_EQ(0, g.call(&g, g.val.data(), nullptr, x.data(), y.data(), 3, 2, kFitCallValue));
  EXPECT_DOUBLE_EQ(0.9394372786996513, y[0]);
  EXPECT_DOUBLE_EQ(0.9394372786996513 / 2, y[1]);
  ASSERT_EQ(0, l.call(&l, l.val.data(), nullptr, x.data(), y.data(), 3, 2, kFitCallValue));
  EXPECT_DOUBLE_EQ(1, y[0]);
  EXPECT_DOUBLE_EQ(0.5, y[1]);
  g.val[2] = 0;
  EXPECT_EQ(kFitRcValues,
            g.call(&g, g.val.data(), nullptr, x.data(), y.data(), 3, 2, kFitCallValue));
  // The sqrt of a negative polynomial is not calculable.
  SFITFCT s = Builtin(kFitTypePolySqrt, {-1, 0});
  EXPECT_EQ(kFitRcValues,
            s.call(&s, s.val.data(), nullptr, x.data(), y.data(), 2, 2, kFitCallValue));
  // sqrt(P) exp(E): under the square root it refuses a negative P as type 2
  // does, and its derivatives a zero P, where the rows of a_k divide by 0.
  SFITFCT q = Builtin(kFitTypePolySqrtExp, {4, 1, 0.5, -0.2}, 2);
  Vec d(8);
  ASSERT_EQ(0, q.call(&q, q.val.data(), d.data(), x.data(), y.data(), 4, 2, kFitCallDeriv));
  EXPECT_DOUBLE_EQ(2, y[0]);
  EXPECT_DOUBLE_EQ(std::sqrt(4.5) * std::exp(0.25 - 0.05), y[1]);
  EXPECT_DOUBLE_EQ(0.25, d[0]);  // d/da_0 at x 0: exp(0) / (2 sqrt(4))
  q.val[0] = -1;
  EXPECT_EQ(kFitRcValues,
            q.call(&q, q.val.data(), nullptr, x.data(), y.data(), 4, 2, kFitCallValue));
  q.val[0] = 0;
  EXPECT_EQ(0, q.call(&q, q.val.data(), nullptr, x.data(), y.data(), 4, 2, kFitCallValue));
  EXPECT_EQ(kFitRcDerivs,
            q.call(&q, q.val.data(), d.data(), x.data(), y.data(), 4, 2, kFitCallDeriv));
  // A formula naming p1 and p3 has three parameters, p2 without influence.
  SFITFCT f;
  ASSERT_EQ(0, fitFctFormula("p1 + p3*x", f, 0));
  EXPECT_EQ(3, f.np);
  EXPECT_EQ(kFitTypeFormula, f.type);
  EXPECT_EQ("Inline function 'p1 + p3*x'", f.text);
}

TEST(FitFunc, GaussianSkipsOnlyExactZeros) {
  // Far from the centre the rows are not touched; what is computed matches
  // a full evaluation bit for bit.
  const int n = 20000;
  Vec x(n);
  for (int i = 0; i < n; ++i) x[i] = i;
  SFITFCT f = Builtin(kFitTypeGauss, {1000, 5000, 20, 500, 5100, 30});
  SFITFCTBLK b = Block({&f});
  SFITDATA d = Data(x, Vec(n, 1.0));
  ASSERT_EQ(0, fitDataFctBlkDeriv(d, b, 0));
  const SFITPARDERIV& r = b.psFF[0].deriv;
  EXPECT_GT(r.rng[0], 0);
  EXPECT_LT(r.rng[1], n);
  Vec y(n), dense(6 * static_cast<std::size_t>(n));
  ASSERT_EQ(0, f.call(&f, f.val.data(), dense.data(), x.data(), y.data(), 6, n, kFitCallDeriv));
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < n; ++i) {
      const double v = i >= r.rng[2 * j] && i < r.rng[2 * j + 1] ? r.Row(j)[i] : 0.0;
      ASSERT_EQ(dense[static_cast<std::size_t>(j) * n + i], v) << j << " " << i;
    }
  for (int i = 0; i < n; ++i) ASSERT_EQ(y[i], d.pdFF[0][i]);
}

// ---- Peak tails -------------------------------------------------------------------

// A block of the given functions in which every peak function keeps its
// whole tails (the reference of the tails left out).
SFITFCTBLK FullTails(std::vector<SFITFCT*> vFct) {
  SFITFCTBLK b = Block(vFct);
  for (SFITFCT& f : b.psFF)
    if (FitPeakWidth(f.type) != 0) f.status |= kFitFctFullTails;
  return b;
}

TEST(FitFunc, PeakTailsLeftOutOnlyBelowTheModelsLastDigit) {
  // The model and the rows with the far tails left out against those with
  // the whole tails: the model the same bit for bit, the rows the same where
  // they are kept, and every term left out (the value and the change by the
  // area, by one width in position and in width) far below the model's last
  // digit, or below the row's largest value for a peak too small to show.
  // The model is a polynomial before the peaks, the peaks and a polynomial
  // after them (either may be empty). dWidths: the largest half-range in
  // widths the rows may keep (0: the rows are not narrowed below those of
  // the whole tails); dMinWidths: the least the first peak's rows keep.
  struct SCase {
    const char* cWhat;
    int iType;
    Vec vPeaks, vBefore, vAfter;
    double dWidths = 0, dMinWidths = 0;
    double dBinsize = 0;  // peaks times the bin size
    double dStep = 1;     // of x
  };
  const Vec vG = {1e4, 3000, 40, 5e3, 3300, 100, 1e-12, 7000, 30};
  const std::vector<SCase> vCases = {
      {"Gaussians on a background", kFitTypeGauss, vG, {50, -1e-3}, {}, 6, 4},
      // The tails count far above a tiny background, and the rows keep
      // them.
      {"Gaussians on a tiny background", kFitTypeGauss, vG, {1e-200}, {}, 16.5, 12},
      {"background that goes below 0", kFitTypeGauss, vG, {-15, 0.005}, {}, 16.5},
      {"bin areas", kFitTypeGauss, vG, {50, -1e-3}, {}, 6, 4, 0.25},
      {"background after the peaks", kFitTypeGauss, vG, {}, {50}},
      {"a function after the peaks lowers the model", kFitTypeGauss, vG, {50}, {-49.999999}},
      {"a negative area", kFitTypeGauss, {1e4, 3000, 40, -30, 6000, 50}, {50}, {}},
      {"no background", kFitTypeGauss, vG, {}, {}},
      // Lorentzian tails count in the model far beyond the data, unless the
      // peaks are extremely narrow for the range of x.
      {"Lorentzians", kFitTypeLortz, vG, {50, -1e-3}, {}},
      {"narrow Lorentzians",
       kFitTypeLortz,
       {1e4, 2e9, 1e-6, 10, 5e9, 1e-6},
       {50},
       {},
       1e15,
       0,
       0,
       5e5},
  };
  const int n = 10000;
  for (const SCase& c : vCases) {
    Vec x(n);
    for (int i = 0; i < n; ++i) x[i] = i * c.dStep;
    SFITDATA d = Data(x, Vec(n, 1.0)), dFull = Data(x, Vec(n, 1.0));
    const double dRowScale = c.dBinsize > 0 ? c.dBinsize : 1;
    for (SFITDATA* pd : {&d, &dFull})
      if (c.dBinsize > 0) pd->flag |= kFitDataBinArea, pd->binsize = c.dBinsize;
    SFITFCT pk = Builtin(c.iType, c.vPeaks), before, after;
    std::vector<SFITFCT*> vFct;
    if (!c.vBefore.empty()) before = Builtin(kFitTypePoly, c.vBefore), vFct.push_back(&before);
    vFct.push_back(&pk);
    if (!c.vAfter.empty()) after = Builtin(kFitTypePoly, c.vAfter), vFct.push_back(&after);
    SFITFCTBLK b = Block(vFct), bFull = FullTails(vFct);
    ASSERT_EQ(0, fitDataFctBlkDeriv(d, b, 0)) << c.cWhat;
    ASSERT_EQ(0, fitDataFctBlkDeriv(dFull, bFull, 0)) << c.cWhat;
    for (int i = 0; i < n; ++i) ASSERT_EQ(dFull.pdFF[0][i], d.pdFF[0][i]) << c.cWhat << " " << i;
    const int iPk = c.vBefore.empty() ? 0 : 1;
    const SFITPARDERIV& r = b.psFF[iPk].deriv;
    const SFITPARDERIV& rFull = bFull.psFF[iPk].deriv;
    for (int p = 0; p < static_cast<int>(c.vPeaks.size()) / 3; ++p) {
      const double A = c.vPeaks[3 * p], G = c.vPeaks[3 * p + 2];
      const int lo = r.rng[6 * p], hi = r.rng[6 * p + 1];
      for (int j = 3 * p; j < 3 * p + 3; ++j) {
        ASSERT_EQ(lo, r.rng[2 * j]);
        ASSERT_EQ(hi, r.rng[2 * j + 1]);
        ASSERT_LE(rFull.rng[2 * j], lo) << c.cWhat;
        ASSERT_GE(rFull.rng[2 * j + 1], hi) << c.cWhat;
        for (int i = lo; i < hi; ++i) ASSERT_EQ(rFull.Row(j)[i], r.Row(j)[i]) << c.cWhat;
      }
      if (c.dWidths == 0) {
        EXPECT_EQ(rFull.rng[6 * p], lo) << c.cWhat << " peak " << p;
        EXPECT_EQ(rFull.rng[6 * p + 1], hi) << c.cWhat << " peak " << p;
        continue;
      }
      EXPECT_LT(hi - lo, rFull.rng[6 * p + 1] - rFull.rng[6 * p]) << c.cWhat << " peak " << p;
      EXPECT_LE((hi - lo) * c.dStep, 2 * c.dWidths * G + 2 * c.dStep) << c.cWhat << " peak " << p;
      if (p == 0) {
        EXPECT_GE((hi - lo) * c.dStep, 2 * c.dMinWidths * G) << c.cWhat;
      }
      // The rows' largest values, on a fine grid over the peak's centre.
      const int nFine = 601;
      Vec xFine(nFine), yFine(nFine), dFine(3 * nFine);
      for (int i = 0; i < nFine; ++i) xFine[i] = c.vPeaks[3 * p + 1] + G * (i - 300) / 100.0;
      ASSERT_EQ(0, pk.call(&pk, pk.val.data() + 3 * p, dFine.data(), xFine.data(), yFine.data(), 3,
                           nFine, kFitCallDeriv));
      double dRowMax[3] = {0, 0, 0};
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < nFine; ++i)
          dRowMax[k] = std::max(dRowMax[k], std::fabs(dFine[k * nFine + i]) * dRowScale);
      for (int i = rFull.rng[6 * p]; i < rFull.rng[6 * p + 1]; ++i) {
        if (i >= lo && i < hi) continue;
        const double dModel = std::fabs(dFull.pdFF[0][i]);
        const double dTerm[3] = {A * rFull.Row(3 * p)[i], G * rFull.Row(3 * p + 1)[i],
                                 G * rFull.Row(3 * p + 2)[i]};
        bool bSmallRows = true;
        for (int k = 0; k < 3; ++k) {
          ASSERT_LE(std::fabs(dTerm[k]), 0x1p-60 * dModel) << c.cWhat << " peak " << p << " " << i;
          bSmallRows = bSmallRows && std::fabs(rFull.Row(3 * p + k)[i]) <= 0x1p-60 * dRowMax[k];
        }
        ASSERT_TRUE(bSmallRows) << c.cWhat << " peak " << p << " " << i;
      }
    }
  }
}

TEST(FitLsq, FitWithoutFarTailsIsTheSameToTheLastBit) {
  // Twelve Gaussians on 20000 channels fitted from perturbed start values,
  // with the far tails left out and with the whole tails: the same steps,
  // chi-square, parameters and covariance, bit for bit. On a background of
  // 50 the tails end some five widths out; on a tiny background, with
  // errors relative to the model, the tails count in chi-square ten widths
  // out. dOff: how far the start values lie off, relative to the first case.
  struct SCase {
    const char* cWhat;
    double dBg;
    bool bRelErrors;
    double dOff;
  };
  const SCase kCases[] = {{"background 50", 50, false, 1},
                          {"background 1e-100", 1e-100, true, 0.005}};
  const int n = 20000, m = 12;
  Vec x(n), vTrue;
  for (int i = 0; i < n; ++i) x[i] = i;
  for (int k = 0; k < m; ++k)
    vTrue.insert(vTrue.end(),
                 {2e4 * (1 + k % 4), 800 + 1550 * k + 300 * Noise(k), 20.0 + 10 * (k % 5)});
  for (const SCase& c : kCases) {
    Vec vStart = vTrue;
    for (int k = 0; k < m; ++k) {
      vStart[3 * k] *= 1 + 0.2 * c.dOff * Noise(k + 50);
      vStart[3 * k + 1] += 0.1 * c.dOff * vTrue[3 * k + 2] * Noise(k + 90);
      vStart[3 * k + 2] *= 1 + 0.15 * c.dOff * Noise(k + 130);
    }
    SFITFCT bgT = Builtin(kFitTypePoly, {c.dBg, -0.3 * c.dBg / n}),
            pkT = Builtin(kFitTypeGauss, vTrue);
    SFITFCTBLK bT = FullTails({&bgT, &pkT});
    SFITDATA dT = Data(x, Vec(n, 1.0));
    ASSERT_EQ(0, fitDataFctBlkValue(dT, bT, 0));
    Vec y(n), e(n);
    for (int i = 0; i < n; ++i) {
      const double t = dT.pdFF[0][i];
      e[i] = c.bRelErrors ? 0.01 * t : std::sqrt(t);
      y[i] = t + e[i] * Noise(i + 7);
    }
    SFITDATA d = Data(x, y, e);
    SFITFCT bg = Builtin(kFitTypePoly, {(1 - 0.2 * c.dOff) * c.dBg, 0}),
            pk = Builtin(kFitTypeGauss, vStart);
    SFITFCTBLK b = Block({&bg, &pk}), bFull = FullTails({&bg, &pk});
    SFITSUMMARY r, rFull;
    for (SFITFCTBLK* pb : {&b, &bFull}) pb->stat.eps3 = 1e-12;
    ASSERT_EQ(0, fitDo(d, b, {.iIter = 200}, &r, 0)) << c.cWhat;
    const Vec vRng(b.psFF[1].deriv.rng.begin(), b.psFF[1].deriv.rng.end());
    ASSERT_EQ(0, fitDo(d, bFull, {.iIter = 200}, &rFull, 0)) << c.cWhat;
    EXPECT_EQ(kFitEndConverged, r.iEnd) << c.cWhat;
    EXPECT_TRUE(r.bCovar) << c.cWhat;
    EXPECT_EQ(rFull.nIter, r.nIter) << c.cWhat;
    EXPECT_EQ(rFull.dChisq, r.dChisq) << c.cWhat;
    EXPECT_EQ(bFull.psFF[0].val, b.psFF[0].val) << c.cWhat;
    EXPECT_EQ(bFull.psFF[1].val, b.psFF[1].val) << c.cWhat;
    EXPECT_EQ(rFull.vCovar, r.vCovar) << c.cWhat;
    // The tails were left out: on the background of 50 every peak kept
    // fewer than 6 widths a side, on the tiny one more than 8.
    const SFITPARDERIV& rF = bFull.psFF[1].deriv;
    for (int p = 0; p < m; ++p) {
      const double dKept = (vRng[6 * p + 1] - vRng[6 * p]) / (2 * b.psFF[1].val[3 * p + 2]);
      EXPECT_LT(vRng[6 * p + 1] - vRng[6 * p], rF.rng[6 * p + 1] - rF.rng[6 * p]) << c.cWhat;
      if (c.dBg > 1)
        EXPECT_LT(dKept, 6) << c.cWhat << " peak " << p;
      else
        EXPECT_GT(dKept, 8) << c.cWhat << " peak " << p;
    }
  }
}

TEST(FitLsq, CurvatureOfManyPeaksMatchesThePlainSum) {
  // 20 narrow and wide peaks with a background on 30000 points: the sum
  // over row ranges, in chunks and on two threads, against the plain sum
  // over dense rows. The peaks keep their whole tails, so that the rows are
  // the same in both sums.
  const int n = 30000, m = 20;
  Vec x(n), y(n), e(n), par;
  for (int i = 0; i < n; ++i) x[i] = i, y[i] = 50 + 10 * Noise(i), e[i] = 7;
  for (int k = 0; k < m; ++k)
    par.insert(par.end(), {1e4 * (k + 1), 700.0 + 1400 * k, k % 3 == 0 ? 5.0 : 400.0});
  SFITFCT bg = Builtin(kFitTypePoly, {50, -1e-4});
  SFITFCT pk = Builtin(kFitTypeGauss, par);
  pk.status |= kFitFctFullTails;
  SFITFCTBLK b = Block({&bg, &pk});
  SFITDATA d = Data(x, y, e);
  ASSERT_EQ(0, fitDataFctBlkDeriv(d, b, 0));
  ASSERT_EQ(0, fitDataFctBlkCurv(d, b, 0));
  const int np = b.np;
  std::vector<Vec> rows(np, Vec(n));
  Vec f(n), dPk(static_cast<std::size_t>(3 * m) * n);
  for (int i = 0; i < n; ++i) rows[0][i] = 1, rows[1][i] = x[i];
  ASSERT_EQ(0,
            pk.call(&pk, pk.val.data(), dPk.data(), x.data(), f.data(), 3 * m, n, kFitCallDeriv));
  for (int j = 0; j < 3 * m; ++j)
    std::copy(dPk.begin() + static_cast<std::ptrdiff_t>(j) * n,
              dPk.begin() + static_cast<std::ptrdiff_t>(j + 1) * n, rows[2 + j].begin());
  for (int j = 0; j < np; ++j) {
    double bj = 0, dMag = 0;
    for (int i = 0; i < n; ++i) {
      bj += rows[j][i] * (y[i] - d.pdFF[0][i]) / 49;
      dMag += std::fabs(rows[j][i] * (y[i] - d.pdFF[0][i])) / 49;
    }
    EXPECT_NEAR(bj, b.beta[j], 1e-12 * dMag) << j;
    // The plain sum once per pair: the matrix must be symmetric as well.
    for (int k = j; k < np; ++k) {
      double a = 0, dAbs = 0;  // sums that cancel are compared on their terms' scale
      for (int i = 0; i < n; ++i)
        a += rows[j][i] * rows[k][i] / 49, dAbs += std::fabs(rows[j][i] * rows[k][i]) / 49;
      EXPECT_NEAR(a, b.alpha[static_cast<std::size_t>(j) * np + k], 1e-12 * dAbs) << j << " " << k;
      EXPECT_NEAR(a, b.alpha[static_cast<std::size_t>(k) * np + j], 1e-12 * dAbs) << k << " " << j;
    }
  }
}

// A second thread that cannot start (here: its stack does not fit under an
// address-space limit) leaves the curvature to the one thread, with the
// same sums as two threads give.
TEST(FitLsq, CurvatureWithoutASecondThread) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one thread only";
  // Large enough to be split between two threads.
  const int n = 500000;
  Vec x(n), y(n), e(n, 2.0);
  for (int i = 0; i < n; ++i) x[i] = i * 1e-5, y[i] = 1 + x[i] + Noise(i);
  SFITFCT f = Builtin(kFitTypePoly, Vec(10, 0.5));
  SFITFCTBLK b = Block({&f});
  SFITDATA d = Data(x, y, e);
  ASSERT_EQ(0, fitDataFctBlkDeriv(d, b, 0));
  ASSERT_EQ(0, fitDataFctBlkCurv(d, b, 0));
  const Vec vAlpha = b.alpha, vBeta = b.beta;
  const test::SBounded s = test::RunBounded(
      [&] {
        // Every new thread asks for a stack of a terabyte, beyond the limit.
        pthread_attr_t sAttr;
        if (pthread_getattr_default_np(&sAttr) != 0 ||
            pthread_attr_setstacksize(&sAttr, std::size_t{1} << 40) != 0 ||
            pthread_setattr_default_np(&sAttr) != 0)
          return std::string("no default stack size");
        try {
          std::thread th([] {});
          th.join();
          return std::string("a thread started all the same");
        } catch (const std::system_error&) {
        }
        std::fill(b.alpha.begin(), b.alpha.end(), 0.0);
        std::fill(b.beta.begin(), b.beta.end(), 0.0);
        if (fitDataFctBlkCurv(d, b, kQ) != 0) return std::string("failed");
        std::string c;
        for (std::size_t i = 0; i < vAlpha.size(); ++i)
          if (std::fabs(b.alpha[i] - vAlpha[i]) > 1e-12 * std::fabs(vAlpha[i]))
            c += "alpha " + std::to_string(i) + "\n";
        for (std::size_t i = 0; i < vBeta.size(); ++i)
          if (std::fabs(b.beta[i] - vBeta[i]) > 1e-9 * std::fabs(vAlpha[i * (vBeta.size() + 1)]))
            c += "beta " + std::to_string(i) + "\n";
        return c.empty() ? std::string("same") : c;
      },
      60, 64 << 20);
  ASSERT_TRUE(s.bInTime);
  EXPECT_EQ(0, s.iStatus) << "the curvature ended the process";
  EXPECT_EQ("same", s.cText);
}

// ---- User functions ----------------------------------------------------------------

TEST(FitUser, LoadsFitsAndRefuses) {
  SFITFCT f;
  ASSERT_EQ(0, fitFctUser(HV_FITUSR_OK_SO, f, 0));
  EXPECT_EQ(3, f.np);
  EXPECT_EQ(kFitTypeUser, f.type);
  const int n = 60;
  Vec x(n), y(n);
  for (int i = 0; i < n; ++i)
    x[i] = 0.1 * i, y[i] = 2 + 5 * std::exp(-0.7 * x[i]) + 0.01 * Noise(i);
  f.val = {1, 3, 0.5};
  SFITFCT g = Formula("p1 + p2*exp(-p3*x)", {1, 3, 0.5});
  SFITFCTBLK bu, bf;
  ASSERT_EQ(0, fitFctBlkFctPut(bu, f, kFitTakeLib));
  ASSERT_EQ(0, fitFctBlkFctPut(bf, g, 0));
  SFITDATA d = Data(x, y);
  for (SFITFCTBLK* b : {&bu, &bf}) {
    b->stat.eps3 = 1e-14;
    ASSERT_EQ(0, fitDo(d, *b, {.iIter = 200}, nullptr, 0));
  }
  // Numerical derivatives with a step fit for doubles reach the exact ones'
  // minimum to far more than the reported digits.
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(bu.psFF[0].val[j], bf.psFF[0].val[j], 1e-8);
  EXPECT_EQ(0, fitFctFree(f, 0));
  SFITFCT h;
  EXPECT_EQ(-kFitErrLoad, fitFctUser("/nonexistent/usr.so", h, kQ));
  EXPECT_EQ(-kFitErrBind, fitFctUser(HV_FITUSR_NOSYM_SO, h, kQ));
  EXPECT_EQ(0, h.np);
}

// ---- Engine ------------------------------------------------------------------------

// A two-peak spectrum on a flat background.
struct STwoPeaks {
  Vec x, y, e;
  STwoPeaks() {
    for (int i = 0; i < 400; ++i) {
      const double xi = i;
      const double t = 20 +
                       3000 * 0.9394372786996513 / 12 *
                           std::exp(-2.772588722239781 * std::pow((xi - 180) / 12, 2)) +
                       2000 * 0.9394372786996513 / 18 *
                           std::exp(-2.772588722239781 * std::pow((xi - 215) / 18, 2));
      x.push_back(xi);
      y.push_back(std::round(t + std::sqrt(t) * Noise(i) * 1.5));
      e.push_back(std::sqrt(std::max(y.back(), 1.0)));
    }
  }
};

// A flat background and two Gaussians near the spectrum's peaks.
SFITFCTBLK TwoPeakModel() {
  SFITFCT bg = Builtin(kFitTypePoly, {15});
  SFITFCT pk = Builtin(kFitTypeGauss, {2500, 178, 10, 2500, 218, 14});
  return Block({&bg, &pk});
}

TEST(FitLsq, RelationReachesTheConstrainedMinimum) {
  // Width 2 tied to width 1 by each kind of relation, against the same model
  // with the relation written into a formula. The spectrum's widths are 12
  // and 18; the constants put the constrained minimum near them.
  struct SCase {
    int iTyp;
    double dConst;
    const char* cWidth2;  // width 2 in terms of p4, the formula's width 1
  };
  constexpr SCase kCases[] = {{kFitRelSum, 30, "(30-p4)"},
                              {kFitRelDiff, 6, "(6+p4)"},
                              {kFitRelProd, 216, "(216/p4)"},
                              {kFitRelQuot, 1.4, "(1.4*p4)"}};
  STwoPeaks s;
  SFITDATA d = Data(s.x, s.y, s.e);
  const std::string cG = "0.9394372786996513/%W*exp(-2.772588722239781*((x-%P)/(%W))**2)";
  auto Peak = [&](const std::string& a, const std::string& pos, const std::string& w) {
    std::string c = a + "*" + cG;
    for (std::size_t k; (k = c.find("%W")) != std::string::npos;) c.replace(k, 2, w);
    for (std::size_t k; (k = c.find("%P")) != std::string::npos;) c.replace(k, 2, pos);
    return c;
  };
  for (const SCase& c : kCases) {
    SFITFCTBLK b = TwoPeakModel();
    SFITPAR p;
    ASSERT_EQ(0, fitFctBlkParGetByNum(b, 7, p, 0));
    p.reftyp = c.iTyp;
    p.refnum = 3;  // parameter 4, the first width
    p.refval = c.dConst;
    p.flag |= kFitParFixed;
    ASSERT_EQ(0, fitFctBlkParPutByNum(b, 7, p, 0));
    b.stat.eps3 = 1e-13;
    ASSERT_EQ(0, fitDo(d, b, {.iIter = 500}, nullptr, 0)) << c.cWidth2;

    SFITFCT f = Formula("p1 + " + Peak("p2", "p3", "p4") + " + " + Peak("p5", "p6", c.cWidth2),
                        {15, 2500, 178, 10, 2500, 218});
    SFITFCTBLK bf = Block({&f});
    bf.stat.eps3 = 1e-13;
    ASSERT_EQ(0, fitDo(d, bf, {.iIter = 500}, nullptr, 0)) << c.cWidth2;
    EXPECT_NEAR(b.stat.chisq, bf.stat.chisq, 1e-7 * bf.stat.chisq) << c.cWidth2;
    const double* v = b.psFF[1].val.data();
    const double* w = bf.psFF[0].val.data();
    EXPECT_NEAR(v[2], w[3], 1e-6 * w[3]) << c.cWidth2;
    EXPECT_NEAR(v[0], w[1], 1e-6 * w[1]) << c.cWidth2;
    EXPECT_NEAR(v[1], w[2], 1e-6 * w[2]) << c.cWidth2;
    EXPECT_NEAR(v[4], w[5], 1e-6 * w[5]) << c.cWidth2;
    // The related width follows its reference after the last step.
    const double dW2[] = {c.dConst - v[2], c.dConst + v[2], c.dConst / v[2], c.dConst * v[2]};
    EXPECT_NEAR(dW2[c.iTyp - 1], v[5], 1e-12 * v[5]) << c.cWidth2;
    // The covariance sees the relation too: the free width's error agrees.
    for (SFITFCTBLK* bb : {&b, &bf}) {
      ASSERT_EQ(0, fitDataFctBlkDeriv(d, *bb, 0));
      ASSERT_EQ(0, fitDataFctBlkCurv(d, *bb, 0));
      ASSERT_EQ(0, fitFctBlkCovar(*bb, 0));
    }
    SFITPAR pe, pf;
    ASSERT_EQ(0, fitFctBlkParGetByNum(b, 4, pe, 0));
    ASSERT_EQ(0, fitFctBlkParGetByNum(bf, 4, pf, 0));
    EXPECT_NEAR(pe.errsym, pf.errsym, 1e-4 * pf.errsym) << c.cWidth2;
  }
}

TEST(FitLsq, LimitsClampAndRelationsOutsideLimitsDiverge) {
  STwoPeaks s;
  SFITDATA d = Data(s.x, s.y, s.e);
  SFITFCTBLK b = TwoPeakModel();
  SFITPAR p;
  ASSERT_EQ(0, fitFctBlkParGetByNum(b, 4, p, 0));
  p.lim[1] = 11;  // the true width 12 lies beyond
  ASSERT_EQ(0, fitFctBlkParPutByNum(b, 4, p, 0));
  ASSERT_EQ(0, fitDo(d, b, {.iIter = 100}, nullptr, 0));
  EXPECT_LE(b.psFF[1].val[2], 11);
  EXPECT_NEAR(11, b.psFF[1].val[2], 1e-9);

  // Width 2 = width 1 + 50 must stay below 55: the step fails, nothing moves.
  SFITFCTBLK c = TwoPeakModel();
  ASSERT_EQ(0, fitFctBlkParGetByNum(c, 7, p, 0));
  p.reftyp = kFitRelDiff, p.refnum = 3, p.refval = 50, p.flag |= kFitParFixed, p.lim[1] = 55;
  ASSERT_EQ(0, fitFctBlkParPutByNum(c, 7, p, 0));
  const Vec vBefore = c.psFF[1].val;
  EXPECT_EQ(-kFitErrDiverges, fit1dlsq(d, c, c.stat, kQ));
  EXPECT_EQ(vBefore, c.psFF[1].val);
}

// A straight line y = 3 + 2.5 x with errors of 0.5 to 2 (Gaussian noise).
struct SLine {
  Vec x, y, e;
  SLine() {
    const double dY[] = {7.1243,  7.0824,  9.4437,  12.4635, 16.3654, 14.5477, 23.9896,
                         22.6194, 25.8190, 27.6259, 33.4242, 31.9699, 35.1776, 37.4239,
                         42.7675, 42.4501, 45.3276, 46.6832, 50.5844, 53.2914};
    for (int i = 0; i < 20; ++i) {
      x.push_back(i + 1), y.push_back(dY[i]);
      e.push_back(std::array<double, 4>{1, 1.5, 2, 0.5}[i % 4]);
    }
  }
};

TEST(FitLsq, ParameterOnALimitIsHeldWhileTheOthersMove) {
  // A slope whose limit the best line lies beyond stays on the limit, and
  // the intercept is the best one for that slope: the weighted mean of
  // y - slope x, its error that of a mean. The slope is not free in ndf,
  // has no variance, and is listed as on its limit. A limit the best line
  // lies within releases it again.
  const SLine s;
  SFITDATA d = Data(s.x, s.y, s.e);
  struct SCase {
    double dStart, dLo, dHi;
    bool bOnLimit;
  };
  const SCase kCases[] = {
      {2.0, -DBL_MAX, 2.2, true},  // from inside, up to the upper limit
      {2.2, -DBL_MAX, 2.2, true},  // from the limit itself
      {3.0, 2.7, DBL_MAX, true},   // down to the lower limit
      {2.3, 2.3, DBL_MAX, false},  // from a lower limit the best slope lies above
      {2.2, -DBL_MAX, 3.0, false},
  };
  for (const SCase& c : kCases) {
    SFITFCT f = Builtin(kFitTypePoly, {0, c.dStart});
    f.lim[1] = {c.dLo, c.dHi};
    SFITFCTBLK b = Block({&f});
    b.stat.eps3 = 1e-12;
    SFITSUMMARY r;
    ASSERT_EQ(0, fitDo(d, b, {.iIter = 50}, &r, 0)) << c.dStart;
    EXPECT_EQ(kFitEndConverged, r.iEnd) << c.dStart;
    // The best line for a given slope, and the best line of all.
    double sw = 0, swx = 0, swy = 0, swxx = 0, swxy = 0;
    for (int i = 0; i < 20; ++i) {
      const double w = 1 / (s.e[i] * s.e[i]);
      sw += w, swx += w * s.x[i], swy += w * s.y[i];
      swxx += w * s.x[i] * s.x[i], swxy += w * s.x[i] * s.y[i];
    }
    const double dLim = c.dStart > 2.5 ? c.dLo : c.dHi;
    const double dSlope = c.bOnLimit ? dLim : (sw * swxy - swx * swy) / (sw * swxx - swx * swx);
    const double dIcpt = (swy - dSlope * swx) / sw;
    double dChi = 0;
    for (int i = 0; i < 20; ++i) dChi += std::pow((s.y[i] - dIcpt - dSlope * s.x[i]) / s.e[i], 2);
    const double* v = b.psFF[0].val.data();
    if (c.bOnLimit)
      EXPECT_EQ(dLim, v[1]) << c.dStart;
    else
      EXPECT_NEAR(dSlope, v[1], 1e-9) << c.dStart;
    EXPECT_NEAR(dIcpt, v[0], 1e-9) << c.dStart;
    EXPECT_NEAR(dChi, r.dChisq, 1e-9 * dChi) << c.dStart;
    EXPECT_EQ(c.bOnLimit ? 19 : 18, r.ndf) << c.dStart;
    EXPECT_EQ(r.ndf, b.stat.ndf) << c.dStart;
    ASSERT_TRUE(r.bCovar) << c.dStart;
    if (c.bOnLimit) {
      EXPECT_EQ(0, r.vCovar[3]) << c.dStart;
      EXPECT_NEAR(1 / sw, r.vCovar[0], 1e-12) << c.dStart;
    } else {
      EXPECT_NEAR(sw / (sw * swxx - swx * swx), r.vCovar[3], 1e-12) << c.dStart;
    }
    std::string cLine;
    ASSERT_EQ(0, fitFctBlkParStrByNum(b, 2, &cLine, 0));
    EXPECT_NE(std::string::npos, cLine.find(c.bOnLimit ? " Lim Off" : " Var Off")) << cLine;
  }
}

TEST(FitLsq, ErrorsFromTheModelConvergeWhereTheWeightsSettle) {
  // Low counts on a falling exponential, errors the root of the model. A
  // step with the weights of its start, tested with the same weights, ends
  // where re-weighting no longer moves the fit: there the gradient of the
  // weighted sum is the likelihood's score, so the point is the Poisson
  // likelihood's maximum. The chi-square reported is Pearson's at it.
  const Vec vY = {14, 18, 13, 11, 20, 13, 14, 5, 4, 10, 13, 8, 8, 7, 9, 13, 15, 6, 6, 8,
                  6,  7,  2,  8,  2,  8,  1,  5, 3, 4,  3,  6, 0, 3, 1, 0,  1,  1, 2, 0,
                  2,  1,  2,  3,  2,  1,  2,  1, 2, 2,  1,  2, 1, 1, 0, 2,  3,  5, 0, 0,
                  2,  0,  0,  1,  0,  1,  1,  2, 1, 0,  0,  0, 0, 0, 0, 0,  0,  0, 0, 0};
  Vec x(vY.size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i);
  SFITDATA d = Data(x, vY);
  d.errmode[1] = kFitModeTheory;
  SFITFCT f = Builtin(kFitTypeExpon, {0.4, 15, -0.05});
  SFITFCTBLK bt = Block({&f}), bl = Block({&f});
  bl.stat.status |= kFitStatLike;
  SFITSUMMARY rt, rl;
  for (SFITFCTBLK* b : {&bt, &bl}) b->stat.eps3 = 1e-12;
  ASSERT_EQ(0, fitDo(d, bt, {.iIter = 200}, &rt, 0));
  ASSERT_EQ(0, fitDo(d, bl, {.iIter = 200}, &rl, 0));
  EXPECT_EQ(kFitEndConverged, rt.iEnd);
  EXPECT_EQ(kFitEndConverged, rl.iEnd);
  for (int j = 0; j < 3; ++j)
    EXPECT_NEAR(bl.psFF[0].val[j], bt.psFF[0].val[j], 1e-5 * std::sqrt(rl.vCovar[4 * j])) << j;
  EXPECT_NEAR(-0.3985, bt.psFF[0].val[0], 5e-4);
  double dPearson = 0;
  ASSERT_EQ(0, fitDataFctBlkValue(d, bt, 0));
  for (std::size_t i = 0; i < vY.size(); ++i) {
    const double m = d.pdFF[0][i];
    dPearson += (vY[i] - m) * (vY[i] - m) / m;
  }
  EXPECT_NEAR(dPearson, rt.dChisq, 1e-9 * dPearson);
}

// A model that is worse at every value but its start: every trial of a step
// is rejected.
int OnlyStart(SFITFCT*, double* par, double* aux, const double*, double* y, int, int n, int iMode) {
  if (iMode == kFitCallNPar) return 1;
  const double v = par[0] == 1.0 ? 1.0 : 100 + std::fabs(par[0]);
  for (int i = 0; i < n; ++i) y[i] = v;
  if (iMode == kFitCallDeriv)
    for (int i = 0; i < n; ++i) aux[i] = 1;
  return 0;
}

TEST(FitLsq, StepComparesEveryTrialWithItsStart) {
  // A strongly nonlinear start with a tiny lambda: the first trials of a
  // step overshoot. No accepted step may raise chi-square, and the reported
  // chi-square is that of the reported parameters.
  const int n = 50;
  Vec x(n), y(n);
  for (int i = 0; i < n; ++i)
    x[i] = 0.2 * i, y[i] = 3 * std::exp(-1.3 * x[i]) + 0.5 + 0.001 * Noise(i);
  SFITDATA d = Data(x, y);
  SFITFCT f = Formula("p1*exp(-p2*x) + p3", {30, 0.01, -4});
  SFITFCTBLK b = Block({&f});
  b.stat.lambda = 1e-12;
  ASSERT_EQ(0, fitDataFctBlkStatNDF(d, b, b.stat, 0));
  SFITSTAT st = b.stat;
  ASSERT_EQ(0, fitDataFctBlkValue(d, b, 0));
  ASSERT_EQ(0, fitDataStatChi(d, st, 0));
  double dPrev = st.chisq;
  for (int k = 0; k < 30; ++k) {
    ASSERT_EQ(0, fit1dlsq(d, b, b.stat, 0));
    EXPECT_LE(b.stat.chisq, dPrev) << "step " << k;
    SFITSTAT sCheck = b.stat;
    ASSERT_EQ(0, fitDataFctBlkValue(d, b, 0));
    ASSERT_EQ(0, fitDataStatChi(d, sCheck, 0));
    EXPECT_EQ(sCheck.chisq, b.stat.chisq) << "step " << k;
    dPrev = b.stat.chisq;
  }

  // An exhausted budget keeps the start's parameters, model and chi-square.
  SFITFCT g;
  ASSERT_EQ(0, fitFctAlloc(1, g, 0));
  g.call = OnlyStart;
  g.type = kFitTypeUser;
  g.val = {1.0};
  SFITFCTBLK c = Block({&g});
  SFITDATA z = Data(x, Vec(n, 0.0));
  ASSERT_EQ(0, fit1dlsq(z, c, c.stat, 0));
  EXPECT_EQ(1.0, c.psFF[0].val[0]);
  EXPECT_EQ(n * 1.0, c.stat.chisq);
  EXPECT_EQ(1.0, z.pdFF[0][0]);
}

TEST(FitLsq, DriverLimitsAndStatistics) {
  const int n = 30;
  Vec x(n), y(n);
  for (int i = 0; i < n; ++i) x[i] = i, y[i] = 2 + 0.5 * i + 0.3 * Noise(i);
  SFITDATA d = Data(x, y);
  SFITFCT f = Builtin(kFitTypePoly, {0, 0});
  SFITFCTBLK b = Block({&f});
  SFITSUMMARY r;
  ASSERT_EQ(0, fitDo(d, b, {.iIter = 0}, &r, 0));
  EXPECT_EQ(kFitEndIterations, r.iEnd);
  EXPECT_EQ(0, r.nIter);
  ASSERT_EQ(0, fitDo(d, b, {.iIter = 1}, &r, 0));
  EXPECT_EQ(kFitEndIterations, r.iEnd);
  EXPECT_EQ(1, r.nIter);
  ASSERT_EQ(0, fitDo(d, b, {.iIter = 100}, &r, 0));
  EXPECT_EQ(kFitEndConverged, r.iEnd);
  EXPECT_LT(r.nIter, 100);  // stops once chi-square no longer falls by eps3
  EXPECT_EQ(0, r.iStatus);
  EXPECT_EQ(n - 2, b.stat.ndf);
  EXPECT_EQ(n - 2, r.ndf);
  EXPECT_EQ(b.stat.chisq, r.dChisq);
  EXPECT_NE(0u, b.stat.status & kFitStatNoErr);  // no errors: errors scale
  // The covariance it ended with: that of the end point, which for a
  // straight line with unit weights is the inverse of X'X.
  ASSERT_TRUE(r.bCovar);
  ASSERT_EQ(2, r.np);
  double s1 = 0, s2 = 0;
  for (double v : x) s1 += v, s2 += v * v;
  const double dDet = n * s2 - s1 * s1;
  const Vec vInv = {s2 / dDet, -s1 / dDet, -s1 / dDet, n / dDet};
  ASSERT_EQ(4u, r.vCovar.size());
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(vInv[k], r.vCovar[k], 1e-12 * std::fabs(vInv[k])) << k;
  EXPECT_EQ(r.vCovar, b.covar);
  SFITFCTBLK c = Block({&f});
  c.psFF[0].val = b.psFF[0].val;
  c.stat = b.stat;
  ASSERT_EQ(0, fitDataFctBlkDeriv(d, c, 0));
  ASSERT_EQ(0, fitDataFctBlkCurv(d, c, 0));
  ASSERT_EQ(0, fitFctBlkCovar(c, 0));
  EXPECT_EQ(c.covar, r.vCovar);
  // chi-square probability (the p-value P(chi2 >= chisq)) and its inverse,
  // into the far tail.
  ASSERT_EQ(0, fitStatChi2Prob(b.stat, 0));
  EXPECT_EQ(chiProbUpper(n - 2, b.stat.chisq), b.stat.chiprob);
  SFITSTAT s = b.stat;
  for (const double dChi : {5.0, 28.0, 150.0}) {
    s.chisq = dChi;
    ASSERT_EQ(0, fitStatChi2Prob(s, 0));
    s.chisq = 0;
    ASSERT_EQ(0, fitStatProb2Chi(s, 0));
    EXPECT_NEAR(dChi, s.chisq, 1e-5 * dChi + 1e-6);
  }
  s.ndf = 0;
  EXPECT_EQ(-kFitErrNdf, fitStatProb2Chi(s, kQ));

  // Every trial of every step worse than the start: no further progress.
  SFITFCT g;
  ASSERT_EQ(0, fitFctAlloc(1, g, 0));
  g.call = OnlyStart;
  g.type = kFitTypeUser;
  g.val = {1.0};
  SFITFCTBLK e = Block({&g});
  SFITDATA z = Data(x, Vec(n, 0.0));
  ASSERT_EQ(0, fitDo(z, e, {.iIter = 100}, &r, 0));
  EXPECT_EQ(kFitEndNoProgress, r.iEnd);
  EXPECT_EQ(1, r.nIter);  // the start is no minimum, and no trial lowers chi-square
  EXPECT_EQ(1.0, e.psFF[0].val[0]);
  EXPECT_EQ(n * 1.0, r.dChisq);
}

TEST(FitLsq, DriverCallbackTimeBudgetAndInterrupt) {
  const int n = 30;
  Vec x(n), y(n);
  for (int i = 0; i < n; ++i) x[i] = i, y[i] = 2 + 0.5 * i + 0.3 * Noise(i);
  SFITDATA d = Data(x, y);
  SFITFCT g = Builtin(kFitTypePoly, {0, 0});
  // The callback sees every step with its statistics, the last one marked,
  // and may end the fit after a step: for the time budget or to stop.
  struct SSeen {
    std::vector<int> vIter;
    std::vector<double> vChisq;
    int nLast = 0;
    int iAnswerAt = -1;
    int iAnswer = kFitStepGoOn;
    int iBreakAt = -1;
  } sSeen;
  static bool bBreak = false;
  const FitIterFct Step = [](void* pCtx, const SFITITER& sIter) -> int {
    SSeen& s = *static_cast<SSeen*>(pCtx);
    s.vIter.push_back(sIter.iIter);
    s.vChisq.push_back(sIter.sStat.chisq);
    s.nLast += sIter.bLast;
    if (sIter.iIter == s.iBreakAt) bBreak = true;
    return sIter.iIter == s.iAnswerAt ? s.iAnswer : kFitStepGoOn;
  };
  struct Case {
    int iIter, iAnswerAt, iAnswer, iEnd;
    std::vector<int> vSeen;
    int nLast;  // steps marked last: none when the callback ends the fit
  };
  const Case cCases[] = {
      {3, -1, kFitStepGoOn, kFitEndIterations, {0, 1, 2}, 1},
      {100, 1, kFitStepTimeUp, kFitEndTime, {0, 1}, 0},
      {100, 0, kFitStepStop, kFitEndInterrupted, {0}, 0},
      // An answer after the last step changes nothing.
      {2, 1, kFitStepStop, kFitEndIterations, {0, 1}, 1},
  };
  for (const Case& c : cCases) {
    SFITFCTBLK b = Block({&g});
    b.stat.eps3 = 0;  // a step that keeps chi-square does not end the fit
    sSeen = SSeen{};
    sSeen.iAnswerAt = c.iAnswerAt;
    sSeen.iAnswer = c.iAnswer;
    SFITSUMMARY r;
    ASSERT_EQ(0, fitDo(d, b, {.iIter = c.iIter, .pIter = Step, .pCtx = &sSeen}, &r, 0));
    EXPECT_EQ(c.iEnd, r.iEnd) << c.iIter << " " << c.iAnswer;
    EXPECT_EQ(c.vSeen, sSeen.vIter) << c.iIter << " " << c.iAnswer;
    EXPECT_EQ(static_cast<int>(c.vSeen.size()), r.nIter);
    EXPECT_EQ(c.nLast, sSeen.nLast) << c.iIter << " " << c.iAnswer;
    EXPECT_EQ(sSeen.vChisq.back(), r.dChisq);
    EXPECT_TRUE(r.bCovar);
  }

  // A poll point that abandons the command ends the fit after the step it
  // came in.
  CancelSetHook([] {
    if (bBreak) {
      bBreak = false;
      throw Interrupted();
    }
  });
  sSeen = SSeen{};
  sSeen.iBreakAt = 1;
  SFITFCTBLK e = Block({&g});
  e.stat.eps3 = 0;
  EXPECT_THROW((void)fitDo(d, e, {.iIter = 100, .pIter = Step, .pCtx = &sSeen}, nullptr, 0),
               Interrupted);
  CancelSetHook(nullptr);
  EXPECT_EQ((std::vector<int>{0, 1}), sSeen.vIter);
  EXPECT_FALSE(bBreak);
}

// NIST BoxBOD from its first start: the first accepted step takes the rate
// from 1 to 115, where the model no longer depends on it. The driver takes
// that step back and repeats it with more damping; the fit then reaches the
// certified minimum.
TEST(FitLsq, StepThatLosesAParameterIsTakenBack) {
  const Vec x = {1, 2, 3, 5, 7, 10}, y = {109, 149, 149, 191, 213, 224};
  SFITDATA d = Data(x, y);
  SFITFCT f = Formula("p1*(1-exp(-p2*x))", {1, 1});
  SFITFCTBLK b = Block({&f});
  b.stat.eps3 = 1e-15;
  // The scales of the first step: the roots of the curvature's diagonal at
  // the start.
  double dScale[2];
  {
    SFITFCTBLK c = Block({&f});
    ASSERT_EQ(0, fitDataFctBlkDeriv(d, c, 0));
    ASSERT_EQ(0, fitDataFctBlkCurv(d, c, 0));
    dScale[0] = std::sqrt(c.alpha[0]), dScale[1] = std::sqrt(c.alpha[3]);
  }
  // The second step finds the rate lost and goes back to the start, within
  // a tenth of the first step's scaled length; the model and the statistics
  // are those of the start.
  struct SSeen {
    SFITFCTBLK* pBlk = nullptr;
    Vec vFirst;  // the parameters after the first step
    int nLast = 0, iLost = 0, iLostAt = -1;
    double dBound = 0;
  } sSeen;
  sSeen.pBlk = &b;
  const FitIterFct Step = [](void* pCtx, const SFITITER& sIter) -> int {
    SSeen& s = *static_cast<SSeen*>(pCtx);
    s.nLast += sIter.bLast;
    if (sIter.iIter == 0) s.vFirst = s.pBlk->psFF[0].val;
    if (sIter.iLost != 0) s.iLost = sIter.iLost, s.iLostAt = sIter.iIter, s.dBound = sIter.dBound;
    return kFitStepGoOn;
  };
  SFITSUMMARY r;
  ASSERT_EQ(0, fitDo(d, b, {.iIter = 2, .pIter = Step, .pCtx = &sSeen}, &r, 0));
  EXPECT_EQ(2, r.nIter);
  EXPECT_EQ(kFitEndIterations, r.iEnd);
  EXPECT_EQ(1, sSeen.nLast);
  // The callback hears of it at the step that found the rate lost.
  EXPECT_EQ(2, sSeen.iLost);
  EXPECT_EQ(1, sSeen.iLostAt);
  ASSERT_EQ(2u, sSeen.vFirst.size());
  EXPECT_GT(sSeen.vFirst[1], 20);  // the rate thrown far out
  const double dFirst =
      std::hypot(dScale[0] * (sSeen.vFirst[0] - 1), dScale[1] * (sSeen.vFirst[1] - 1));
  EXPECT_NEAR(0.1 * dFirst, sSeen.dBound, 1e-12 * dFirst);
  EXPECT_EQ((Vec{1, 1}), b.psFF[0].val);
  EXPECT_EQ(sSeen.dBound, b.stat.delta);
  SFITSTAT s = b.stat;
  const Vec vModel(d.pdFF[0].begin(), d.pdFF[0].end());
  ASSERT_EQ(0, fitDataFctBlkValue(d, b, 0));
  ASSERT_EQ(0, fitDataStatChi(d, s, 0));
  EXPECT_EQ(s.chisq, b.stat.chisq);
  EXPECT_EQ(Vec(d.pdFF[0].begin(), d.pdFF[0].end()), vModel);

  SFITFCTBLK c = Block({&f});
  c.stat.eps3 = 1e-15;
  ASSERT_EQ(0, fitDo(d, c, {.iIter = 1000}, &r, 0));
  EXPECT_LT(r.nIter, 1000);
  EXPECT_NEAR(213.80940889, c.psFF[0].val[0], 1e-6 * 213.8);
  EXPECT_NEAR(0.54723748542, c.psFF[0].val[1], 1e-6 * 0.547);
  EXPECT_NEAR(1168.0088766, c.stat.chisq, 1e-8 * 1168);
}

TEST(FitLsq, LikelihoodAgreesWithChiSquareOnLargeCounts) {
  const int n = 100;
  Vec x(n), y(n), e(n);
  for (int i = 0; i < n; ++i) {
    x[i] = i;
    const double t = 1e6 * (1 + 0.002 * i);
    y[i] = std::round(t + std::sqrt(t) * 1.7 * Noise(i));
    e[i] = std::sqrt(y[i]);
  }
  SFITDATA d = Data(x, y, e);
  SFITFCT f = Builtin(kFitTypePoly, {9e5, 0});
  SFITFCTBLK bl = Block({&f}), bc = Block({&f});
  bl.stat.status |= kFitStatLike;
  for (SFITFCTBLK* b : {&bl, &bc}) {
    b->stat.eps3 = 1e-13;
    ASSERT_EQ(0, fitDo(d, *b, {.iIter = 200}, nullptr, 0));
    ASSERT_EQ(0, fitDataFctBlkDeriv(d, *b, 0));
    ASSERT_EQ(0, fitDataFctBlkCurv(d, *b, b == &bl ? kFitCurvLike : 0));
    ASSERT_EQ(0, fitFctBlkCovar(*b, 0));
  }
  for (int g = 1; g <= 2; ++g) {
    SFITPAR pl, pc;
    ASSERT_EQ(0, fitFctBlkParGetByNum(bl, g, pl, 0));
    ASSERT_EQ(0, fitFctBlkParGetByNum(bc, g, pc, 0));
    EXPECT_NEAR(pl.val, pc.val, 0.05 * pc.errsym) << g;
    EXPECT_NEAR(pl.errsym, pc.errsym, 0.01 * pc.errsym) << g;
  }
}

TEST(FitLsq, AsymmetricErrorsFollowTheProfile) {
  // y = a exp(-b x): for a fixed b the best a is linear, so the profile of
  // chi-square over b is computed here without the engine.
  const int n = 25;
  Vec x(n), y(n), e(n);
  for (int i = 0; i < n; ++i) {
    x[i] = 0.25 * i;
    const double t = 50 * std::exp(-0.8 * x[i]);
    e[i] = 0.05 * t + 0.2;
    y[i] = t + e[i] * Noise(i);
  }
  auto Profile = [&](double b) {
    double swy = 0, sww = 0;
    for (int i = 0; i < n; ++i) {
      const double g = std::exp(-b * x[i]), w = 1 / (e[i] * e[i]);
      swy += w * y[i] * g, sww += w * g * g;
    }
    const double a = swy / sww;
    double c = 0;
    for (int i = 0; i < n; ++i) c += std::pow((y[i] - a * std::exp(-b * x[i])) / e[i], 2);
    return c;
  };
  SFITDATA d = Data(x, y, e);
  SFITFCT f = Formula("p1*exp(-p2*x)", {40, 1});
  SFITFCTBLK b = Block({&f});
  b.stat.eps3 = 1e-12;
  ASSERT_EQ(0, fitDo(d, b, {.iIter = 200}, nullptr, 0));
  const double bMin = b.psFF[0].val[1], cMin = Profile(bMin);
  EXPECT_NEAR(cMin, b.stat.chisq, 1e-9 * cMin);
  auto Cross = [&](double s) {  // where the profile reaches min + 1 on side s
    double lo = bMin, hi = bMin + s * 0.01;
    while (Profile(hi) < cMin + 1) hi = bMin + 2 * (hi - bMin);
    for (int k = 0; k < 100; ++k) {
      const double m = (lo + hi) / 2;
      (Profile(m) < cMin + 1 ? lo : hi) = m;
    }
    return std::fabs(lo - bMin);
  };
  b.psFF[0].flag[1] |= kFitParAsym;
  SFITSTAT t = b.stat;
  t.chisq = b.stat.chisq + 1;
  t.eps3 = 1e-7;
  ASSERT_EQ(0, fitDataFctBlkConfLim(d, b, t, 0));
  const double eNeg = b.psFF[0].err[1][0], ePos = b.psFF[0].err[1][1];
  EXPECT_NEAR(Cross(-1), eNeg, 1e-3 * eNeg);
  EXPECT_NEAR(Cross(+1), ePos, 1e-3 * ePos);
  EXPECT_NE(eNeg, ePos);  // the profile is not a parabola

  EXPECT_EQ(-kFitErrConf, fitDataFctBlkConf(d, b, kQ, 1.0));
  EXPECT_EQ(-kFitErrConf, fitDataFctBlkConf(d, b, kQ, 0.0));
}

TEST(FitLsq, BandOfAStraightLine) {
  // var f(x) = c00 + 2 x c01 + x^2 c11 with C the inverse of the normal matrix.
  const int n = 12;
  Vec x(n), y(n), e(n, 0.5);
  for (int i = 0; i < n; ++i) x[i] = i, y[i] = 1 + 2 * i + 0.4 * Noise(i);
  SFITDATA d = Data(x, y, e);
  SFITFCT f = Builtin(kFitTypePoly, {0, 0});
  SFITFCTBLK b = Block({&f});
  ASSERT_EQ(0, fitDo(d, b, {.iIter = 20}, nullptr, 0));
  ASSERT_EQ(0, fitDataFctBlkDeriv(d, b, 0));
  ASSERT_EQ(0, fitDataFctBlkCurv(d, b, 0));
  ASSERT_EQ(0, fitFctBlkCovar(b, 0));
  double s0 = 0, s1 = 0, s2 = 0;
  for (int i = 0; i < n; ++i) s0 += 4, s1 += 4 * x[i], s2 += 4 * x[i] * x[i];
  const double det = s0 * s2 - s1 * s1;
  const double c00 = s2 / det, c01 = -s1 / det, c11 = s0 / det;
  const double a95 = std::sqrt(2.0) * erfinv(0.95);
  ASSERT_EQ(0, fitDataFctBlkConf(d, b, 0, 0.95));
  for (int i = 0; i < n; ++i) {
    const double sd = std::sqrt(c00 + 2 * x[i] * c01 + x[i] * x[i] * c11);
    EXPECT_NEAR(a95 * sd, d.pdCS[2][i] - d.pdCS[0][i], 1e-9) << i;
  }
  // For a model linear in its parameters the asymmetric errors are the
  // symmetric ones.
  b.psFF[0].flag[1] |= kFitParAsym;
  SFITSTAT t = b.stat;
  t.chisq += 1;
  ASSERT_EQ(0, fitDataFctBlkConfLim(d, b, t, 0));
  EXPECT_NEAR(std::sqrt(c11), b.psFF[0].err[1][0], 1e-4 * std::sqrt(c11));
  EXPECT_NEAR(std::sqrt(c11), b.psFF[0].err[1][1], 1e-4 * std::sqrt(c11));
}

TEST(FitLsq, BadInputLeavesEverythingUnchanged) {
  const int n = 10;
  Vec x(n), y(n);
  for (int i = 0; i < n; ++i) x[i] = i, y[i] = 1 + i;
  SFITFCT f;
  EXPECT_EQ(-kFitErrParCount, fitFctAlloc(0, f, kQ));
  EXPECT_EQ(-kFitErrParCount, fitFctAlloc(kFitMaxPar + 1, f, kQ));
  EXPECT_EQ(-kFitErrFormula, fitFctFormula("p1*(x+", f, kQ));
  EXPECT_EQ(-kFitErrOperands, fitFctFormula("p1*y", f, kQ));
  EXPECT_EQ(-kFitErrParCount, fitFctFormula("2*x", f, kQ));
  EXPECT_EQ(0, f.np);

  SFITFCT p = Builtin(kFitTypePoly, {0, 0, 0});
  SFITFCTBLK b = Block({&p});
  SFITPAR par;
  ASSERT_EQ(0, fitFctBlkParGetByNum(b, 1, par, 0));
  SFITPAR bad = par;
  bad.lim[0] = 2, bad.lim[1] = 1;
  EXPECT_EQ(-kFitErrParNum, fitFctBlkParPutByNum(b, 1, bad, kQ));
  bad = par;
  bad.reftyp = kFitRelSum, bad.refnum = 0;
  EXPECT_EQ(-kFitErrCrossRef, fitFctBlkParPutByNum(b, 1, bad, kQ));
  // A whole set with one bad parameter, the last: none of it is taken.
  SFITPARBLK sSet, sNow;
  ASSERT_EQ(0, fitFctBlkParBlkGet(b, sSet, 0));
  const SFITPARBLK sBefore = sSet;
  for (SFITPAR& q : sSet.psFP) q.val = 7;
  sSet.psFP[2].lim[0] = 2, sSet.psFP[2].lim[1] = 1;
  EXPECT_EQ(-kFitErrParNum, fitFctBlkParBlkPut(b, sSet, kQ));
  ASSERT_EQ(0, fitFctBlkParBlkGet(b, sNow, 0));
  for (int g = 0; g < 3; ++g) {
    EXPECT_EQ(sBefore.psFP[g].val, sNow.psFP[g].val) << g;
    EXPECT_EQ(sBefore.psFP[g].lim[0], sNow.psFP[g].lim[0]) << g;
    EXPECT_EQ(sBefore.psFP[g].reftyp, sNow.psFP[g].reftyp) << g;
  }
  // A cycle: 1 follows 2 and 2 follows 1.
  bad = par, bad.reftyp = kFitRelSum, bad.refnum = 1, bad.flag = kFitParFixed;
  ASSERT_EQ(0, fitFctBlkParPutByNum(b, 1, bad, 0));
  bad.refnum = 0;
  ASSERT_EQ(0, fitFctBlkParPutByNum(b, 2, bad, 0));
  SFITDATA d = Data(x, y);
  SFITSUMMARY r;
  EXPECT_EQ(-kFitErrRefFixed, fitDo(d, b, {}, &r, kQ));
  EXPECT_EQ(kFitEndFailed, r.iEnd);
  EXPECT_EQ(-kFitErrRefFixed, r.iStatus);
  EXPECT_FALSE(r.bCovar);

  // All weights zero (errors set to infinity past the error modes), and a
  // model that cannot be computed somewhere.
  SFITDATA z = Data(x, y, Vec(n, 1.0));
  for (int k = 1; k <= 2; ++k) std::fill(z.pdD[1][k].begin(), z.pdD[1][k].end(), HUGE_VAL);
  SFITFCTBLK c = Block({&p});
  EXPECT_EQ(-kFitErrTooFewData, fitDo(z, c, {}, &r, kQ));
  EXPECT_EQ(kFitEndFailed, r.iEnd);
  SFITFCT q = Formula("p1*log(x - 3)", {1});
  SFITFCTBLK e = Block({&q});
  const SFITDATA dBefore = d;
  EXPECT_EQ(-kFitErrFctCalc, fitDo(d, e, {}, &r, kQ));
  EXPECT_EQ(kFitEndNotCalculable, r.iEnd);
  EXPECT_EQ(-kFitErrFctCalc, r.iStatus);
  EXPECT_EQ(0, r.nIter);
  EXPECT_FALSE(r.bCovar);
  EXPECT_EQ(1.0, e.psFF[0].val[0]);
  EXPECT_EQ(dBefore.pdD[1][0], d.pdD[1][0]);
}

}  // namespace
}  // namespace hv
