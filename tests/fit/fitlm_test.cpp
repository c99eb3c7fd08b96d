// The subproblem of a Levenberg-Marquardt step: the factor from the scaled
// curvature and from the Jacobian's QR, the Gauss-Newton step, the damped
// step on the trust region's edge, and directions the data do not fix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fit/fitlm_impl.h"

namespace hv {
namespace {

using Vec = std::vector<double>;

// A Jacobian (m x n, column-major) with its residuals, and the normal
// equations A = J'J, g = J'r.
struct SProblem {
  int m = 0, n = 0;
  Vec j, r, a, g;
  SProblem(int iM, int iN) : m(iM), n(iN), j(static_cast<std::size_t>(iM) * iN), r(iM) {}
  double& J(int i, int k) { return j[i + static_cast<std::size_t>(k) * m]; }
  void Normal() {
    a.assign(static_cast<std::size_t>(n) * n, 0.0);
    g.assign(n, 0.0);
    for (int p = 0; p < n; ++p) {
      for (int q = 0; q < n; ++q)
        for (int i = 0; i < m; ++i) a[p * n + q] += J(i, p) * J(i, q);
      for (int i = 0; i < m; ++i) g[p] += J(i, p) * r[i];
    }
  }
  // The factor from a QR of the rows, fed in chunks of nChunk rows.
  SFITLMFAC Qr(int nChunk = 0) const {
    FitLmQr sQr(n);
    if (nChunk < 1) nChunk = m / 3;
    for (int i0 = 0; i0 < m; i0 += nChunk) {
      const int i1 = std::min(m, i0 + nChunk);
      Vec c(static_cast<std::size_t>(i1 - i0) * n), b(r.begin() + i0, r.begin() + i1);
      for (int k = 0; k < n; ++k)
        for (int i = i0; i < i1; ++i)
          c[(i - i0) + static_cast<std::size_t>(k) * (i1 - i0)] =
              j[i + static_cast<std::size_t>(k) * m];
      sQr.Add(c.data(), b.data(), i1 - i0);
    }
    SFITLMFAC f;
    sQr.Finish(f);
    return f;
  }
  // The largest element of (A + par I) z - g.
  double Residual(const Vec& z, double par) const {
    double d = 0;
    for (int p = 0; p < n; ++p) {
      double s = par * z[p] - g[p];
      for (int q = 0; q < n; ++q) s += a[p * n + q] * z[q];
      d = std::max(d, std::fabs(s));
    }
    return d;
  }
};

double Noise(int i) { return std::sin(12.9898 * i + 78.233 * i * i) * 0.999; }

TEST(FitLm, BothFactorsGiveTheSameSteps) {
  // A dense Jacobian, and one of peaks: columns zero but for their own rows
  // and a dense background column first, fed in chunks that miss some peaks.
  for (const bool bPeaks : {false, true}) {
    SProblem s(40, 5);
    for (int i = 0; i < s.m; ++i) {
      for (int k = 0; k < s.n; ++k) s.J(i, k) = Noise(i * 7 + k) + (i % s.n == k ? 1.0 : 0.0);
      if (bPeaks)
        for (int k = 1; k < s.n; ++k)
          if (i / 10 != k - 1) s.J(i, k) = 0;
      s.r[i] = Noise(1000 + i);
    }
    s.Normal();
    SFITLMFAC fc, fq = s.Qr(bPeaks ? 4 : 0);
    EXPECT_GT(FitLmCholesky(s.a.data(), s.g.data(), s.n, 1e-15, fc), 1e-3);
    EXPECT_EQ(s.n, fc.nsing);
    EXPECT_EQ(s.n, fq.nsing);
    // The Gauss-Newton step solves the normal equations; its gain is g'A^-1 g.
    Vec zc(s.n), zq(s.n);
    double pc = 0.5, pq = 0.5;
    FitLmPar(fc, 1e6, pc, zc.data());
    FitLmPar(fq, 1e6, pq, zq.data());
    EXPECT_EQ(0, pc);
    EXPECT_EQ(0, pq);
    EXPECT_LT(s.Residual(zc, 0), 1e-12);
    EXPECT_LT(s.Residual(zq, 0), 1e-12);
    double dGain = 0;
    for (int k = 0; k < s.n; ++k) dGain += s.g[k] * zc[k];
    EXPECT_NEAR(dGain, FitLmGain(fc), 1e-12 * dGain);
    EXPECT_NEAR(dGain, FitLmGain(fq), 1e-12 * dGain);
    EXPECT_NEAR(dGain, FitLmCurv(fq, zq.data()), 1e-12 * dGain);  // z'Az = g'z for this z
    // A bound shorter than that step: the damped step ends within a tenth of
    // the bound, solves the damped equations, and is the same from both.
    const double dGn = FitLmNorm(zc.data(), s.n);
    for (double dFrac : {0.5, 0.1, 1e-3}) {
      const double delta = dFrac * dGn;
      pc = pq = 0;
      FitLmPar(fc, delta, pc, zc.data());
      FitLmPar(fq, delta, pq, zq.data());
      EXPECT_GT(pc, 0) << dFrac;
      EXPECT_NEAR(delta, FitLmNorm(zc.data(), s.n), 0.1 * delta) << dFrac;
      EXPECT_LT(s.Residual(zc, pc), 1e-12) << dFrac;
      EXPECT_LT(s.Residual(zq, pq), 1e-12) << dFrac;
      EXPECT_NEAR(pc, pq, 1e-9 * pc) << dFrac;
      for (int k = 0; k < s.n; ++k) EXPECT_NEAR(zc[k], zq[k], 1e-9 * delta) << dFrac << " " << k;
    }
  }
}

TEST(FitLm, QrKeepsTheDigitsThatTheCurvatureLoses) {
  // Powers 0..7 of x in [-9, -3], each column scaled to unit length, and
  // data that the polynomial 1 + x + ... + x^7 gives exactly: the step from
  // zero is the coefficients. The curvature's condition is the square of
  // the Jacobian's, beyond what doubles hold.
  SProblem s(60, 8);
  Vec vNorm(s.n, 0.0);
  for (int i = 0; i < s.m; ++i) {
    const double x = -9 + 6.0 * i / (s.m - 1);
    for (int k = 0; k < s.n; ++k) s.J(i, k) = std::pow(x, k);
  }
  for (int k = 0; k < s.n; ++k) {
    for (int i = 0; i < s.m; ++i) vNorm[k] += s.J(i, k) * s.J(i, k);
    vNorm[k] = std::sqrt(vNorm[k]);
    for (int i = 0; i < s.m; ++i) s.J(i, k) /= vNorm[k];
  }
  for (int i = 0; i < s.m; ++i) {
    s.r[i] = 0;
    for (int k = 0; k < s.n; ++k) s.r[i] += s.J(i, k) * vNorm[k];
  }
  s.Normal();
  SFITLMFAC fc, fq = s.Qr();
  EXPECT_LT(FitLmCholesky(s.a.data(), s.g.data(), s.n, 1e-15, fc), 1e-10);
  // The relative error of the Gauss-Newton step from either factor.
  const auto Error = [&](const SFITLMFAC& f) {
    Vec z(s.n);
    double par = 0;
    FitLmPar(f, 1e30, par, z.data());
    EXPECT_EQ(0, par);
    for (int k = 0; k < s.n; ++k) z[k] -= vNorm[k];
    return FitLmNorm(z.data(), s.n) / FitLmNorm(vNorm.data(), s.n);
  };
  EXPECT_LT(Error(fq), 1e-9);
  EXPECT_GT(Error(fc), 1e-5);
}

TEST(FitLm, DirectionsTheDataDoNotFix) {
  // Two equal columns: the Gauss-Newton step leaves the undetermined
  // direction and still fits the data; a damped step takes both alike.
  SProblem s(20, 3);
  for (int i = 0; i < s.m; ++i) {
    s.J(i, 0) = 1, s.J(i, 1) = 0.1 * i, s.J(i, 2) = 0.1 * i;
    s.r[i] = 2 + 0.3 * i + 0.01 * Noise(i);
  }
  s.Normal();
  SFITLMFAC fc, fq = s.Qr();
  EXPECT_EQ(0, FitLmCholesky(s.a.data(), s.g.data(), s.n, 1e-15, fc));
  EXPECT_EQ(2, fc.nsing);
  EXPECT_EQ(2, fq.nsing);
  for (const SFITLMFAC* f : {&fc, &fq}) {
    Vec z(s.n);
    double par = 0;
    FitLmPar(*f, 1e6, par, z.data());
    EXPECT_EQ(0, par);
    for (double v : z) EXPECT_TRUE(std::isfinite(v));
    EXPECT_LT(s.Residual(z, 0), 1e-9);
    const double delta = 0.1 * FitLmNorm(z.data(), s.n);
    FitLmPar(*f, delta, par, z.data());
    EXPECT_GT(par, 0);
    EXPECT_NEAR(z[1], z[2], 1e-9 * delta);
    EXPECT_LT(s.Residual(z, par), 1e-9);
  }
  // The damped solve of a singular matrix raises the damping until it
  // holds.
  const Vec vSing = {1, 1, 1, 1};
  Vec z(2);
  const double par = FitLmSolve(vSing.data(), Vec{1, 1}.data(), 2, 0, z.data());
  EXPECT_GT(par, 0);
  EXPECT_NEAR(1 / (2 + par), z[0], 1e-9);
}

}  // namespace
}  // namespace hv
