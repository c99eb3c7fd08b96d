// Spline builders and the table evaluator. The local spline limits its knot
// derivatives so that the curve neither overshoots nor wiggles between
// monotone data; the smoothing spline is Reinsch's (Numer. Math. 10, 1967)
// with a pentadiagonal system for the second-derivative coefficients; the
// periodic spline solves a cyclic tridiagonal system.
#include "num/spline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "num/linalg.h"
#include "util/trace.h"

namespace hv {

namespace {

constexpr double kEps = 2.220446049250313e-16;

// The five rows of a table of n knots.
struct Rows {
  Rows(double* table, int n)
      : pX(table),
        pA(table + n),
        pB(table + 2 * static_cast<std::ptrdiff_t>(n)),
        pC(table + 3 * static_cast<std::ptrdiff_t>(n)),
        pD(table + 4 * static_cast<std::ptrdiff_t>(n)) {}
  double *pX, *pA, *pB, *pC, *pD;
};

void CopyKnots(const double* x, double* pX, int n) {
  if (x != pX) std::copy(x, x + n, pX);
}

}  // namespace

int splloc(const double* x, const double* y, int n, double* table, int iFlags) {
  TraceScope sTr("spline(splloc)", iFlags);
  if (n < 2) return -2;
  Rows t(table, n);
  if (n == 2) {  // a straight line
    const double h = x[1] - x[0];
    const double s = h != 0.0 ? (y[1] - y[0]) / h : 0.0;
    CopyKnots(x, t.pX, n);
    t.pA[0] = y[0];
    t.pA[1] = y[1];
    t.pB[0] = t.pB[1] = s;
    t.pC[0] = t.pC[1] = t.pD[0] = t.pD[1] = 0.0;
    return 0;
  }
  for (int k = 0; k + 1 < n; ++k)
    if (!(x[k + 1] - x[k] > 0.0)) return -3;
  CopyKnots(x, t.pX, n);
  std::copy(y, y + n, t.pA);

  // Scratch until the coefficients are written: row b holds the knot
  // derivatives d_k, row c the secant slopes m_k, row d the limiter u_k.
  double* dv = t.pB;
  double* sl = t.pC;
  double* u = t.pD;
  const double* px = t.pX;
  const double* py = t.pA;
  for (int k = 0; k + 1 < n; ++k) sl[k] = (py[k + 1] - py[k]) / (px[k + 1] - px[k]);
  dv[0] = sl[0];
  dv[n - 1] = sl[n - 2];
  for (int k = 1; k + 1 < n; ++k) dv[k] = 0.5 * (sl[k - 1] + sl[k]);

  // Flat intervals get flat ends, a turn of the data a zero derivative.
  for (int k = 0; k + 1 < n; ++k) {
    if (std::fabs(sl[k]) <= kEps) dv[k] = dv[k + 1] = 0.0;
    if (k + 2 < n && sl[k] * sl[k + 1] < 0.0) dv[k + 1] = 0.0;
  }
  for (int k = 0; k < n; ++k)
    if ((k > 0 && dv[k] * sl[k - 1] < 0.0) || (k + 1 < n && dv[k] * sl[k] < 0.0)) dv[k] = 0.0;

  // Limiter: u_k >= 1 is the factor by which the derivatives at the ends of
  // interval k must shrink to keep the cubic free of overshoot.
  for (int k = 0; k + 1 < n; ++k) {
    const double l = dv[k], r = dv[k + 1], m = sl[k];
    double dU = 0.0;
    if (std::fabs(m) > kEps) {
      const double s = 1.0 / (3.0 * m);
      if (std::fabs(l) + std::fabs(r) > kEps) {
        const double w = s * (2.0 * r + l), v = s * (2.0 * l + r);
        if ((w - 1.0) * (1.0 - v) < 0.0) dU = std::min(v, w);
      }
      const double dRoot = l * r >= 0.0 ? std::sqrt(l * r) * std::fabs(s) : 0.0;
      dU = std::max(dU, (l + r) * s - dRoot);
    }
    u[k] = std::max(dU, 1.0);
  }
  dv[0] /= u[0];
  dv[n - 1] /= u[n - 2];
  for (int k = 0; k + 2 < n; ++k) dv[k + 1] /= std::max(u[k], u[k + 1]);

  // Hermite cubic per interval; c and d replace the slopes and limiters.
  for (int k = 0; k + 1 < n; ++k) {
    const double h = px[k + 1] - px[k];
    const double m = sl[k];
    t.pC[k] = (3.0 * m - 2.0 * dv[k] - dv[k + 1]) / h;
    t.pD[k] = (dv[k] + dv[k + 1] - 2.0 * m) / (h * h);
  }
  t.pC[n - 1] = t.pD[n - 1] = 0.0;  // b at the last knot: its derivative
  return 0;
}

int splnat(const double* x, const double* y, const double* weights, int n, double* work,
           double* table, int iFlags) {
  TraceScope sTr("spline(splnat)", iFlags);
  if (n < 2) return -2;
  for (int j = 0; j + 1 < n; ++j)
    if (!(x[j + 1] - x[j] >= kEps)) return -1;
  Rows t(table, n);
  CopyKnots(x, t.pX, n);
  const double* px = t.pX;
  auto h = [px](int j) { return px[j + 1] - px[j]; };
  // r_j = 1/h_j, zero outside 0..n-2; s_j the weights.
  auto r = [px, n](int j) { return j < 0 || j >= n - 1 ? 0.0 : 1.0 / (px[j + 1] - px[j]); };
  auto s = [weights](int j) { return weights != nullptr ? weights[j] : 0.0; };
  double* c = t.pC;

  c[0] = c[n - 1] = 0.0;
  if (n > 2) {
    // Unknowns c_1..c_(n-2); the right side is built in place of the solution.
    double* pDiag = work;
    double* pOff1 = work + n;
    double* pOff2 = work + 2 * static_cast<std::ptrdiff_t>(n);
    for (int j = 1; j + 1 < n; ++j) {
      const double rm = r(j - 1), r0 = r(j), rp = r(j + 1);
      const double sm = s(j - 1), s0 = s(j), sp = s(j + 1);
      pDiag[j - 1] = 6.0 * (r0 * r0 * sp + (rm + r0) * (rm + r0) * s0 + rm * rm * sm) +
                     2.0 * (h(j - 1) + h(j));
      pOff1[j - 1] = h(j) - 6.0 * r0 * ((r0 + rp) * sp + (rm + r0) * s0);
      pOff2[j - 1] = 6.0 * r0 * rp * sp;
      c[j] = 3.0 * ((y[j + 1] - y[j]) * r0 - (y[j] - y[j - 1]) * rm);
    }
    if (int iRc = Diag5(pDiag, pOff1, pOff2, c + 1, n - 2, iFlags); iRc != 0) return iRc;
  }
  // Smoothed values, then first- and third-order coefficients.
  for (int j = 0; j < n; ++j) {
    const double cm = j > 0 ? c[j - 1] : 0.0, cp = j + 1 < n ? c[j + 1] : 0.0;
    const double rm = r(j - 1), r0 = r(j);
    t.pA[j] = y[j] - 2.0 * s(j) * (rm * cm - (rm + r0) * c[j] + r0 * cp);
  }
  for (int j = 0; j + 1 < n; ++j) {
    const double r0 = r(j);
    t.pB[j] = r0 * (t.pA[j + 1] - t.pA[j]) - (2.0 * c[j] + c[j + 1]) * h(j) / 3.0;
    t.pD[j] = (c[j + 1] - c[j]) * r0 / 3.0;
  }
  t.pB[n - 1] = t.pD[n - 1] = 0.0;
  return 0;
}

int splper(const double* x, double* y, int n, double* table, int iFlags) {
  TraceScope sTr("spline(splper)", iFlags);
  if (n < 4) return -2;
  for (int j = 0; j + 1 < n; ++j)
    if (!(x[j + 1] - x[j] >= kEps)) return -3;
  y[n - 1] = y[0];
  Rows t(table, n);
  CopyKnots(x, t.pX, n);
  const double* px = t.pX;
  auto h = [px, n](int j) {  // h_(-1) = h_(n-2)
    if (j < 0) j += n - 1;
    return px[j + 1] - px[j];
  };
  auto m = [&h, y, n](int j) {  // m_(-1) = m_(n-2)
    if (j < 0) j += n - 1;
    return (y[j + 1] - y[j]) / h(j);
  };

  // System for c_0..c_(n-2), with c_(-1) = c_(n-2) and c_(n-1) = c_0; the
  // rows a, b, d hold sub-, main and superdiagonal, the solution lands in c.
  const int iSize = n - 1;
  for (int j = 0; j < iSize; ++j) {
    t.pA[j] = h(j - 1);
    t.pB[j] = 2.0 * (h(j - 1) + h(j));
    t.pD[j] = h(j);
    t.pC[j] = 3.0 * (m(j) - m(j - 1));
  }
  if (int iRc = Diag3c(t.pA, t.pB, t.pD, t.pC, iSize, iFlags); iRc != 0) return iRc;
  const double* c = t.pC;
  t.pC[n - 1] = c[0];
  for (int j = 0; j < iSize; ++j) {
    t.pA[j] = y[j];
    t.pB[j] = m(j) - (2.0 * c[j] + c[j + 1]) * h(j) / 3.0;
    t.pD[j] = (c[j + 1] - c[j]) / (3.0 * h(j));
  }
  t.pA[n - 1] = t.pA[0];
  t.pB[n - 1] = t.pB[0];
  t.pD[n - 1] = t.pD[0];
  return 0;
}

int vnt1d(const double* xs, int m, const double* table, int n, int order, double* out, int iFlags) {
  TraceScope sTr("spline(vnt1d)", iFlags);
  if (n < 1 || order < 1 || order > 4) return -2;
  const double* px = table;
  const double* row[5];
  for (int r = 0; r < 5; ++r) row[r] = table + r * static_cast<std::ptrdiff_t>(n);
  const bool bAsc = px[n - 1] >= px[0];
  // The knots passed by x in the table's direction form a leading run of
  // indices; lo is its last one (-1 before the first knot).
  auto passed = [px, n, bAsc](double x, int j) { return j < n && (x >= px[j]) == bAsc; };
  int lo = -1;
  for (int i = 0; i < m; ++i) {
    const double x = xs[i];
    // Callers mostly evaluate along increasing x: try the interval of the
    // previous point and the next one before bisecting.
    bool bFound = lo >= 0 && passed(x, lo) && !passed(x, lo + 1);
    if (!bFound && lo + 1 < n && passed(x, lo + 1) && !passed(x, lo + 2)) {
      ++lo;
      bFound = true;
    }
    if (!bFound) {
      lo = -1;
      int hi = n;
      while (hi - lo > 1) {
        const int mid = (lo + hi) >> 1;
        if (passed(x, mid))
          lo = mid;
        else
          hi = mid;
      }
    }
    // Points before the first knot use the first segment.
    int k = lo < 0 ? 0 : lo;
    if (order == 1) {
      if (n == 1) {
        out[i] = row[1][0];
        continue;
      }
      k = std::min(k, n - 2);
      out[i] = row[1][k] + (row[1][k + 1] - row[1][k]) * (x - px[k]) / (px[k + 1] - px[k]);
      continue;
    }
    const double dt = x - px[k];
    double v = row[order][k];
    for (int r = order - 1; r >= 1; --r) v = v * dt + row[r][k];
    out[i] = v;
  }
  return 0;
}

}  // namespace hv
