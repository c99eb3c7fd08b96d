// Matrix inversion and band solvers: results checked by multiplying back.
#include "num/linalg.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace hv {
namespace {

using Mat = std::vector<double>;

// Largest deviation of a * b from the identity (n x n, row-major).
double IdentityError(const Mat& a, const Mat& b, int n) {
  double dErr = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0;
      // Element (i, j) of the product: row i of a times column j of b.
      for (int k = 0; k < n; ++k) s += a[i * n + k] * b[k * n + j];
      dErr = std::fmax(dErr, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  return dErr;
}

// Deterministic pseudo-random numbers in [-1, 1).
double Rand(unsigned& uSeed) {
  // Unsigned arithmetic wraps modulo 2^32, which gives the same sequence on platforms with a
  // 32-bit unsigned. The seed is the caller's, so successive calls continue the sequence.
  uSeed = uSeed * 1664525u + 1013904223u;
  // The upper 24 bits, 0 to 16777215, divided by 2^23 lie in [0, 2); subtracting 1 gives -1 up to
  // just below 1. The dropped low bits are the least random ones of such a generator.
  return (uSeed >> 8) / 8388608.0 - 1.0;
}

TEST(InvMat, DiagonalAndSingular) {
  int ip1[2], ip2[2];
  const Mat a = {2, 0, 0, 4};
  Mat inv(4);
  ASSERT_EQ(0, InvMat(a.data(), 2, ip1, ip2, inv.data()));
  // Exact comparison is possible because 1/2 and 1/4 have exact binary forms.
  EXPECT_EQ((Mat{0.5, 0, 0, 0.25}), inv);

  struct Case {
    const char* cName;
    Mat a;
  };
  // Rank 1 leaves 4 - 2 * 2 = 0 after one elimination step. The subnormal pivot is not zero, but
  // its reciprocal, 1e310, exceeds DBL_MAX, so it must be refused too.
  const Case cSingular[] = {{"rank 1", {1, 2, 2, 4}},
                            {"zero", {0, 0, 0, 0}},
                            {"subnormal pivot", {1e-310, 0, 0, 1}},
                            {"NaN", {1, NAN, 0, 1}},
                            {"infinite", {HUGE_VAL, 0, 0, 1}}};
  for (const Case& c : cSingular) {
    Mat b(4);
    EXPECT_EQ(-1, InvMat(c.a.data(), 2, ip1, ip2, b.data())) << c.cName;
  }
}

TEST(InvMat, PivotsOffTheDiagonal) {
  // A cyclic permutation: every pivot lies off the diagonal and the pivot
  // pairs form one 3-cycle, so undoing the permutation is exercised.
  const Mat p = {0, 1, 0, 0, 0, 2, 4, 0, 0};
  const Mat pInv = {0, 0, 0.25, 1, 0, 0, 0, 0.5, 0};
  Mat inv(9);
  int ip1[3], ip2[3];
  ASSERT_EQ(0, InvMat(p.data(), 3, ip1, ip2, inv.data()));
  EXPECT_EQ(pInv, inv);

  // Random dense matrices of several sizes, inverted in place as well.
  unsigned uSeed = 12345;
  for (int n : {1, 4, 7, 30}) {
    Mat a(n * n);
    for (double& d : a) d = Rand(uSeed);
    std::vector<int> iv1(n), iv2(n);
    // The copy is overwritten by its own inverse, while a stays intact for multiplying back from
    // both sides.
    Mat b = a;
    ASSERT_EQ(0, InvMat(b.data(), n, iv1.data(), iv2.data(), b.data())) << n;
    EXPECT_LT(IdentityError(a, b, n), 1e-10) << n;
    EXPECT_LT(IdentityError(b, a, n), 1e-10) << n;
  }
}

TEST(InvMat, HilbertMatrix) {
  // The inverse of the 5 x 5 Hilbert matrix has known integer entries.
  constexpr int n = 5;
  Mat h(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) h[i * n + j] = 1.0 / (i + j + 1);
  const Mat want = {25,     -300,   1050,   -1400,  630,     -300,   4800,  -18900, 26880,
                    -12600, 1050,   -18900, 79380,  -117600, 56700,  -1400, 26880,  -117600,
                    179200, -88200, 630,    -12600, 56700,   -88200, 44100};
  Mat inv(n * n);
  int ip1[n], ip2[n];
  ASSERT_EQ(0, InvMat(h.data(), n, ip1, ip2, inv.data()));
  // The tolerance is relative because the entries run from 25 to 179200, and wide because this
  // matrix has a condition number near 5e5, which magnifies rounding errors.
  for (int i = 0; i < n * n; ++i) EXPECT_NEAR(want[i], inv[i], 1e-8 * std::fabs(want[i])) << i;
}

// Dense form of the cyclic tridiagonal system of Diag3c.
Mat Cyclic(const Mat& sub, const Mat& diag, const Mat& sup) {
  const int n = static_cast<int>(diag.size());
  Mat a(n * n, 0.0);
  for (int i = 0; i < n; ++i) {
    // Column indices wrap around, so for n = 3 sub[0] lands in column 2 and sup[2] in column 0.
    // Entries are added, not assigned, because they coincide for small n: at n = 2 sub and sup
    // share a column, and at n = 1 all three sum into one element.
    a[i * n + (i + n - 1) % n] += sub[i];
    a[i * n + i] += diag[i];
    a[i * n + (i + 1) % n] += sup[i];
  }
  return a;
}

TEST(Diag3c, SolvesCyclicSystems) {
  unsigned uSeed = 777;
  for (int n : {1, 2, 3, 4, 9}) {
    Mat sub(n), diag(n), sup(n), x(n), rhs(n, 0.0);
    for (int i = 0; i < n; ++i) {
      sub[i] = Rand(uSeed);
      sup[i] = Rand(uSeed);
      // The diagonal is at least 3 and the other two entries together at most 2 in size, so the
      // system is diagonally dominant and cannot be singular.
      diag[i] = 4 + Rand(uSeed);
      x[i] = Rand(uSeed) * 10;
    }
    const Mat a = Cyclic(sub, diag, sup);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) rhs[i] += a[i * n + j] * x[j];
    // Diag3c replaces the right-hand side by the solution, so rhs is compared with x afterwards.
    ASSERT_EQ(0, Diag3c(sub.data(), diag.data(), sup.data(), rhs.data(), n)) << n;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], rhs[i], 1e-12) << n << ":" << i;
  }
  Mat z(3, 0.0), d(3, 0.0), u(3, 1.0), r(3, 1.0);
  // This matrix is a cyclic permutation and could be inverted, yet the zero diagonal gives -3. A
  // size of 0 gives -2.
  EXPECT_EQ(-3, Diag3c(z.data(), d.data(), u.data(), r.data(), 3));
  EXPECT_EQ(-2, Diag3c(z.data(), d.data(), u.data(), r.data(), 0));
}

TEST(Diag5, SolvesPentadiagonalSystems) {
  unsigned uSeed = 99;
  for (int n : {1, 2, 3, 8}) {
    Mat diag(n), off1(n, 0.0), off2(n, 0.0), x(n), rhs(n, 0.0);
    for (int i = 0; i < n; ++i) {
      // At least 5 against at most 4 from the four neighbours, so the matrix is diagonally
      // dominant.
      diag[i] = 6 + Rand(uSeed);
      off1[i] = Rand(uSeed);
      off2[i] = Rand(uSeed);
      x[i] = Rand(uSeed) * 10;
    }
    // The matrix is symmetric: off1[i] couples rows i and i + 1, off2[i] rows i and i + 2, and
    // each is added to both rows. The tails of off1 and off2 that would reach past the last row
    // are filled but take no part in the product.
    for (int i = 0; i < n; ++i) {
      rhs[i] += diag[i] * x[i];
      if (i + 1 < n) {
        rhs[i] += off1[i] * x[i + 1];
        rhs[i + 1] += off1[i] * x[i];
      }
      if (i + 2 < n) {
        rhs[i] += off2[i] * x[i + 2];
        rhs[i + 2] += off2[i] * x[i];
      }
    }
    ASSERT_EQ(0, Diag5(diag.data(), off1.data(), off2.data(), rhs.data(), n)) << n;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], rhs[i], 1e-12) << n << ":" << i;
  }
  // [[1, 1], [1, 1]]: the second pivot vanishes.
  Mat d = {1, 1}, e = {1, 0}, f = {0, 0}, r = {1, 1};
  // Eliminating the first row leaves 1 - 1 * 1 / 1 = 0, exactly.
  EXPECT_EQ(-3, Diag5(d.data(), e.data(), f.data(), r.data(), 2));
  EXPECT_EQ(-2, Diag5(d.data(), e.data(), f.data(), r.data(), 0));
}

}  // namespace
}  // namespace hv
