// Model-function kernels of the fit: polynomials, exponentials, Gaussian and
// Lorentzian peaks and Legendre series, each giving all n values and, when a
// derivative matrix is passed, one contiguous row of n partial derivatives per
// coefficient. y may coincide with x.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "num/gauss.h"
#include "num/vector.h"

namespace hv {
namespace {

using Idx = std::ptrdiff_t;

// Row k of a derivative matrix of n columns.
inline double* Row(double* deriv, int k, int n) { return deriv + static_cast<Idx>(k) * n; }

// Gaussian of unit area: 2 sqrt(ln2/pi) / FWHM * exp(-4 ln2 u^2) (num/gauss.h).

// Which Legendre orders a series uses, and the coefficient index of order l
// (-1 when the order is not part of the series).
enum class LegOrders { kAll, kEven, kOdd };

template <LegOrders kSel>
constexpr int LegIndex(int l) {
  if constexpr (kSel == LegOrders::kAll) {
    return l;
  } else if constexpr (kSel == LegOrders::kEven) {
    return (l % 2 == 0) ? l / 2 : -1;
  } else {
    return l == 0 ? 0 : ((l % 2 == 1) ? (l + 1) / 2 : -1);
  }
}

// P_0 = 1, P_1 = x, P_l = ((2l - 1) x P_{l-1} - (l - 1) P_{l-2}) / l. The
// plain series is sum c_idx(l) P_l; the normalised one c_0 (1 + sum over the
// orders l > 0 of c_idx(l) P_l).
template <LegOrders kSel, bool kNorm>
int LegSeries(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
              int n) {
  if (n <= 0 || m < 0) return -1;
  for (Idx i = 0; i < n; ++i) {
    const double xv = x[i * sx];
    double dP = 1, dPm1 = 0, dSum = kNorm ? 1 : 0;
    for (int l = 0; l <= m; ++l) {
      if (l == 1) {
        dPm1 = dP;
        dP = xv;
      } else if (l > 1) {
        double dNext = ((2 * l - 1) * xv * dP - (l - 1) * dPm1) / l;
        dPm1 = dP;
        dP = dNext;
      }
      int k = LegIndex<kSel>(l);
      if (k < 0 || (kNorm && l == 0)) continue;
      dSum += coef[k] * dP;
      if (deriv != nullptr) Row(deriv, k, n)[i] = kNorm ? coef[0] * dP : dP;
    }
    if constexpr (kNorm) {
      if (deriv != nullptr) deriv[i] = dSum;
      y[i * sy] = coef[0] * dSum;
    } else {
      y[i * sy] = dSum;
    }
  }
  return 0;
}

// Contiguous values without derivatives (drawing, polynomial backgrounds) of
// higher orders: Horner's rule one coefficient at a time
// over blocks that stay in L1, so that the inner loop vectorises. Each point
// sees the same operations in the same order as in the general loop.
void PolyBlocked(const double* x, const double* coef, int m, double* y, int n) {
  constexpr int kBlock = 256;
  double dAcc[kBlock];
  for (int i0 = 0; i0 < n; i0 += kBlock) {
    const int nb = std::min(kBlock, n - i0);
    const double* xb = x + i0;
    for (int i = 0; i < nb; ++i) dAcc[i] = coef[m];
    for (int k = m - 1; k >= 0; --k) {
      const double c = coef[k];
      for (int i = 0; i < nb; ++i) dAcc[i] = dAcc[i] * xb[i] + c;
    }
    double* yb = y + i0;  // written last: y may be x
    for (int i = 0; i < nb; ++i) yb[i] = xb[i] == kMissing ? kMissing : dAcc[i];
  }
}

// Low orders with the order fixed at compile time: the Horner steps unroll
// and the point loop vectorises in a single pass.
template <int kM>
void PolyFixed(const double* x, const double* coef, double* y, int n) {
  double c[kM + 1];
  for (int k = 0; k <= kM; ++k) c[k] = coef[k];
  for (int i = 0; i < n; ++i) {
    const double xv = x[i];
    double r = c[kM];
    for (int k = kM - 1; k >= 0; --k) r = r * xv + c[k];
    y[i] = xv == kMissing ? kMissing : r;
  }
}

}  // namespace

int vpoly(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
          int n) {
  if (sx == 1 && sy == 1 && deriv == nullptr && m >= 0) {
    switch (m) {
      case 0:
        PolyFixed<0>(x, coef, y, n);
        break;
      case 1:
        PolyFixed<1>(x, coef, y, n);
        break;
      case 2:
        PolyFixed<2>(x, coef, y, n);
        break;
      case 3:
        PolyFixed<3>(x, coef, y, n);
        break;
      case 4:
        PolyFixed<4>(x, coef, y, n);
        break;
      default:
        PolyBlocked(x, coef, m, y, n);
        break;
    }
    return 0;
  }
  for (Idx i = 0; i < n; ++i) {
    const double xv = x[i * sx];
    if (xv == kMissing) {
      y[i * sy] = kMissing;
      if (deriv != nullptr)
        for (int k = 0; k <= m; ++k) Row(deriv, k, n)[i] = 0;
      continue;
    }
    double r = m >= 0 ? coef[m] : 0;
    for (int k = m - 1; k >= 0; --k) r = r * xv + coef[k];
    y[i * sy] = r;
    if (deriv != nullptr) {
      double p = 1;
      for (int k = 0; k <= m; ++k, p *= xv) Row(deriv, k, n)[i] = p;
    }
  }
  return 0;
}

int vexpon(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
           int n) {
  for (Idx i = 0; i < n; ++i) {
    const double xv = x[i * sx];
    double r = coef[0];
    if (deriv != nullptr) deriv[i] = 1;
    for (int k = 1; k <= m; ++k) {
      const double a = coef[2 * k - 1], b = coef[2 * k];
      const double e = std::exp(b * xv);
      r += a * e;
      if (deriv != nullptr) {
        Row(deriv, 2 * k - 1, n)[i] = e;
        Row(deriv, 2 * k, n)[i] = a * xv * e;
      }
    }
    y[i * sy] = r;
  }
  return 0;
}

int vgauss(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
           int n) {
  for (Idx i = 0; i < n; ++i) {
    const double xv = x[i * sx];
    double r = 0;
    for (int p = 0; p < m; ++p) {
      const double A = coef[3 * p], mu = coef[3 * p + 1], G = coef[3 * p + 2];
      const double u = (xv - mu) / G;
      const double g = kGaussNorm / G * std::exp(-kGaussExp * u * u);
      r += A * g;
      if (deriv != nullptr) {
        const double dMu = A * g * u * kGaussDer / G;
        Row(deriv, 3 * p, n)[i] = g;
        Row(deriv, 3 * p + 1, n)[i] = dMu;
        Row(deriv, 3 * p + 2, n)[i] = dMu * u - A * g / G;
      }
    }
    y[i * sy] = r;
  }
  return 0;
}

int vgaussint(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
              int n) {
  if (deriv != nullptr) {
    vfill(y, sy, n, 0);
    return -1;
  }
  for (Idx i = 0; i < n; ++i) {
    const double xv = x[i * sx];
    double r = 0;
    for (int p = 0; p < m; ++p) {
      const double A = coef[3 * p], mu = coef[3 * p + 1], G = coef[3 * p + 2];
      r += A * (1 + std::erf(kGaussErf * (xv - mu) / G)) / 2;
    }
    y[i * sy] = r;
  }
  return 0;
}

int vlortz(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
           int n) {
  for (Idx i = 0; i < n; ++i) {
    const double xv = x[i * sx];
    double r = 0;
    for (int p = 0; p < m; ++p) {
      const double A = coef[3 * p], mu = coef[3 * p + 1], G = coef[3 * p + 2];
      const double h = (xv - mu) / G;
      const double L = 1 / (1 + 4 * h * h);
      r += A * L / G;
      if (deriv != nullptr) {
        const double dMu = 8 * A * h * L * L / (G * G);
        Row(deriv, 3 * p, n)[i] = L / G;
        Row(deriv, 3 * p + 1, n)[i] = dMu;
        Row(deriv, 3 * p + 2, n)[i] = dMu * h - A * L / (G * G);
      }
    }
    y[i * sy] = r;
  }
  return 0;
}

int vleg(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
         int n) {
  return LegSeries<LegOrders::kAll, false>(x, sx, coef, m, y, sy, deriv, n);
}

int vlegevn(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
            int n) {
  return LegSeries<LegOrders::kEven, false>(x, sx, coef, m, y, sy, deriv, n);
}

int vlegodd(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
            int n) {
  return LegSeries<LegOrders::kOdd, false>(x, sx, coef, m, y, sy, deriv, n);
}

int vlegn(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
          int n) {
  return LegSeries<LegOrders::kAll, true>(x, sx, coef, m, y, sy, deriv, n);
}

int vlegevnn(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
             int n) {
  return LegSeries<LegOrders::kEven, true>(x, sx, coef, m, y, sy, deriv, n);
}

int vlegoddn(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
             int n) {
  return LegSeries<LegOrders::kOdd, true>(x, sx, coef, m, y, sy, deriv, n);
}

}  // namespace hv
