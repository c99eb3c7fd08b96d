// Log-gamma, incomplete gamma and beta functions and the inverse error
// function. The series and continued fractions follow the classic forms of
// Press et al., Numerical Recipes (gammln, gser, gcf, betacf).
#include "num/special.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "num/special_impl.h"

namespace hv {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;
// Beyond |L| = 500 the prefactor exp(L) is below 1e-217 and the incomplete
// gamma function is 0 or 1 to double precision.
constexpr double kExpLimit = 500.0;
// Only NaN-free, in-domain arguments reach the loops; the caps are a guard
// against an endless loop, far above what convergence needs.
constexpr int kMaxIter = 10000000;

// Continued fraction of the upper incomplete gamma function,
// Gamma(a, x) e^x x^-a, by the three-term recurrence renormalised at every
// step; valid and quickly convergent for x > a + 1.
double GammaFrac(double a, double x) {
  double dGold = 0.0, dG = 0.0;
  double dA0 = 1.0, dA1 = x, dB0 = 0.0, dB1 = 1.0, dFac = 1.0;
  for (int n = 1; n <= kMaxIter; ++n) {
    const double dN = n;
    const double dNa = dN - a;
    dA0 = (dA1 + dA0 * dNa) * dFac;
    dB0 = (dB1 + dB0 * dNa) * dFac;
    const double dNf = dN * dFac;
    dA1 = x * dA0 + dNf * dA1;
    dB1 = x * dB0 + dNf * dB1;
    if (dA1 != 0.0) {
      dFac = 1.0 / dA1;
      dG = dB1 * dFac;
      if (std::fabs(dG - dGold) < kMachEps * std::fabs(dGold)) break;
      dGold = dG;
    }
  }
  return dG;
}

// Continued fraction of the incomplete beta function (even terms
// d_2m = m(b - m)x / ((a + 2m - 1)(a + 2m)), odd terms
// d_2m+1 = -(a + m)(a + b + m)x / ((a + 2m)(a + 2m + 1))), renormalised at
// every step; converges quickly for x < (a + 1)/(a + b + 2).
double BetaFrac(double a, double b, double x) {
  const double dQab = a + b, dQap = a + 1.0, dQam = a - 1.0;
  double dAm = 1.0, dBm = 1.0, dAz = 1.0;
  double dBz = 1.0 - dQab * x / dQap;
  for (int m = 1; m <= kMaxIter; ++m) {
    const double dM = m, dTm = dM + dM;
    double d = dM * (b - dM) * x / ((dQam + dTm) * (a + dTm));
    const double dAp = dAz + d * dAm;
    const double dBp = dBz + d * dBm;
    d = -(a + dM) * (dQab + dM) * x / ((a + dTm) * (dQap + dTm));
    const double dApp = dAp + d * dAz;
    const double dBpp = dBp + d * dBz;
    const double dAold = dAz;
    dAm = dAp / dBpp;
    dBm = dBp / dBpp;
    dAz = dApp / dBpp;
    dBz = 1.0;
    if (std::fabs(dAz - dAold) < kMachEps * std::fabs(dAz)) break;
  }
  return dAz;
}

// x^a (1 - x)^b / (a B(a, b)) times the continued fraction, with xc = 1 - x
// passed in so that callers who know it exactly do not lose digits. The
// prefactor is formed in logarithms: the direct powers under- and overflow
// for large a and b.
double BetaSide(double a, double b, double x, double xc) {
  const double dLnB = lgamma_r(nullptr, a) + lgamma_r(nullptr, b) - lgamma_r(nullptr, a + b);
  const double dPre = std::exp(a * std::log(x) + b * std::log(xc) - dLnB) / a;
  return dPre * BetaFrac(a, b, x);
}

}  // namespace

double lgamma_r(int* pSign, double x) {
  static constexpr double dCof[6] = {76.18009173,  -86.50532033,  24.01409822,
                                     -1.231739516, 0.00120858003, -5.36382e-06};
  if (pSign != nullptr) *pSign = 1;
  if (std::isnan(x)) return x;
  if (x == HUGE_VAL) return HUGE_VAL;
  const double a = std::fabs(x - 1.0);
  if (x < 1.0) {
    double dInt = 0.0;
    if (std::modf(a, &dInt) == 0.0) return DBL_MAX;  // x = 0, -1, -2, ...: a pole
  }
  double s = 1.0;
  for (int i = 0; i < 6; ++i) s += dCof[i] / (a + (i + 1));
  const double t = a + 5.5;
  const double g = (a + 0.5) * std::log(t) - t + std::log(2.506628275 * s);  // ln Gamma(a + 1)
  if (x >= 1.0) return g;
  // Reflection: Gamma(x) = u / (sin(u) Gamma(1 + a)) with a = 1 - x, u = pi a.
  const double u = kPi * a;
  const double dSin = std::sin(u);
  if (pSign != nullptr) *pSign = dSin < 0.0 ? -1 : 1;
  return std::log(u) - std::log(std::fabs(dSin)) - g;
}

double gammainc(double a, double x) {
  if (std::isnan(a) || std::isnan(x) || a <= 0.0) return kNaN;
  if (x <= a + 1.0) {
    if (x <= 0.0) return 0.0;
    const double dL = a * std::log(x) - x - lgamma_r(nullptr, a);
    if (std::fabs(dL) >= kExpLimit) return 0.0;
    // Series: sum over k of x^k / (a (a + 1) ... (a + k)), to relative
    // precision of the sum.
    double dAp = a, dDel = 1.0 / a, dSum = dDel;
    for (int n = 0; n < kMaxIter; ++n) {
      dAp += 1.0;
      dDel *= x / dAp;
      dSum += dDel;
      if (std::fabs(dDel) < std::fabs(dSum) * kMachEps) break;
    }
    return std::exp(dL) * dSum;
  }
  if (x == HUGE_VAL) return 1.0;
  const double dL = a * std::log(x) - x - lgamma_r(nullptr, a);
  if (std::fabs(dL) >= kExpLimit) return 1.0;
  return 1.0 - std::exp(dL) * GammaFrac(a, x);
}

double gammaincc(double a, double x) {
  if (std::isnan(a) || std::isnan(x) || a <= 0.0) return kNaN;
  // Below a + 1 the lower function is at most about 0.9 there, so 1 - P
  // keeps its digits; above, the continued fraction gives Q itself, down
  // to the smallest values (no 1 - P that would round to 0).
  if (x <= a + 1.0) return 1.0 - gammainc(a, x);
  if (x == HUGE_VAL) return 0.0;
  const double dL = a * std::log(x) - x - lgamma_r(nullptr, a);
  if (std::fabs(dL) >= kExpLimit) return 0.0;
  return std::exp(dL) * GammaFrac(a, x);
}

double beta(double a, double b, int* pSign) {
  if (pSign != nullptr) *pSign = 1;
  if (b < kMachEps) return DBL_MAX;
  int iSa = 1, iSb = 1, iSab = 1;
  const double dL = lgamma_r(&iSa, a) + lgamma_r(&iSb, b) - lgamma_r(&iSab, a + b);
  const int iSign = iSa * iSb * iSab;
  if (pSign != nullptr) *pSign = iSign;
  return iSign * std::exp(dL);
}

double BetaIncX(double a, double b, double x, double xc) {
  if (std::isnan(a) || std::isnan(b) || std::isnan(x) || std::isnan(xc) || a <= 0.0 || b <= 0.0)
    return kNaN;
  if (x < (a + 1.0) / (a + b + 1.0)) {
    if (x <= 0.0) return 0.0;
    return BetaSide(a, b, x, xc);
  }
  // I_x(a, b) = 1 - I_(1-x)(b, a)
  if (xc <= 0.0) return 1.0;
  return 1.0 - BetaSide(b, a, xc, x);
}

double betainc(double a, double b, double x) { return BetaIncX(a, b, x, 1.0 - x); }

double erfinv(double y, int* pFlag) {
  if (pFlag != nullptr) *pFlag = 0;
  if (std::isnan(y)) {
    if (pFlag != nullptr) *pFlag = -1;
    return kNaN;
  }
  if (y <= -1.0 || y >= 1.0) {
    if (pFlag != nullptr) *pFlag = -1;
    return y < 0.0 ? -4.0 : 4.0;
  }
  double dLo = -4.0, dHi = 4.0;
  while (dHi - dLo >= 1e-6) {
    const double dMid = 0.5 * (dLo + dHi);
    if (std::erf(dMid) < y)
      dLo = dMid;
    else
      dHi = dMid;
  }
  return 0.5 * (dLo + dHi);
}

}  // namespace hv
