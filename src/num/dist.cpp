// Chi-square and Student t distribution functions, densities and quantiles,
// built on the incomplete gamma and beta functions.
#include "num/dist.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "num/special.h"
#include "num/special_impl.h"

namespace hv {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Width below which the bisection stops.
constexpr double kBracket = 1e-6;
// Guards against endless loops; the bracket triples per move and halves per
// bisection step, so these cover the whole double range.
constexpr int kMaxMoves = 2000;
constexpr int kMaxHalvings = 4000;

// Finds x with f(x) = p for a non-decreasing f: the start bracket
// [dLo, dHi] is moved up or down (tripling its width) until p lies between
// f(dLo) and f(dHi), then bisected until narrower than kBracket.
template <class F>
double Quantile(F f, double p, double dLo, double dHi) {
  double dFlo = f(dLo), dFhi = f(dHi);
  for (int i = 0; i < kMaxMoves && !(dFlo <= p && p <= dFhi); ++i) {
    const double w = dHi - dLo;
    if (p > dFhi) {
      dLo = dHi;
      dFlo = dFhi;
      dHi += 2.0 * w;
      dFhi = f(dHi);
    } else if (p < dFlo) {
      dHi = dLo;
      dFhi = dFlo;
      dLo -= 2.0 * w;
      dFlo = f(dLo);
    } else {
      return kNaN;  // f gave NaN
    }
  }
  for (int i = 0; i < kMaxHalvings && dHi - dLo >= kBracket; ++i) {
    const double dMid = 0.5 * (dLo + dHi);
    if (f(dMid) < p)
      dLo = dMid;
    else
      dHi = dMid;
  }
  const double x = 0.5 * (dLo + dHi);
  return std::fmax(-DBL_MAX, std::fmin(DBL_MAX, x));
}

}  // namespace

double chiProb(int ndf, double x) {
  if (ndf <= 0) return 0.0;
  return gammainc(0.5 * ndf, 0.5 * x);
}

double chiProbUpper(int ndf, double x) {
  if (ndf <= 0) return 1.0;
  return gammaincc(0.5 * ndf, 0.5 * x);
}

double chiQuantil(int ndf, double p) {
  if (std::isnan(p)) return kNaN;
  if (ndf <= 0 || p <= 0.0) return 0.0;
  if (p >= 1.0) return DBL_MAX;
  return Quantile([ndf](double x) { return chiProb(ndf, x); }, p, 0.5 * ndf, ndf);
}

double chiQuantilUpper(int ndf, double q) {
  if (std::isnan(q)) return kNaN;
  if (ndf <= 0 || q >= 1.0) return 0.0;
  if (q <= 0.0) return DBL_MAX;
  // Above 1/2, 1 - q is exact and P resolves small x better than Q does;
  // below, -Q (rising with x as P does) keeps the digits of a tiny q.
  if (q > 0.5) return chiQuantil(ndf, 1.0 - q);
  return Quantile([ndf](double x) { return -chiProbUpper(ndf, x); }, -q, 0.5 * ndf, ndf);
}

double chiDist(int ndf, double x) {
  if (std::isnan(x)) return kNaN;
  if (ndf <= 0 || x < 0.0) return 0.0;
  const double k = 0.5 * ndf;
  if (x == 0.0) return ndf == 1 ? HUGE_VAL : ndf == 2 ? 0.5 : 0.0;
  return std::exp((k - 1.0) * std::log(x) - 0.5 * x - k * std::log(2.0) - lgamma_r(nullptr, k));
}

double tProb(int ndf, double t) {
  if (std::isnan(t)) return kNaN;
  if (ndf <= 0) return 0.0;
  // I = I_x(ndf/2, 1/2) with x = ndf/(ndf + t^2); 1 - x = t^2/(ndf + t^2) is
  // formed directly so that small t keep their digits.
  const double t2 = t * t;
  const double dDen = ndf + t2;
  const double dI = std::isinf(t2) ? 0.0 : BetaIncX(0.5 * ndf, 0.5, ndf / dDen, t2 / dDen);
  return t >= 0.0 ? 1.0 - 0.5 * dI : 0.5 * dI;
}

double tQuantil(int ndf, double p) {
  if (std::isnan(p)) return kNaN;
  if (ndf <= 0) return 0.0;
  if (p <= 0.0) return -DBL_MAX;
  if (p >= 1.0) return DBL_MAX;
  // The probability itself serves as the first upper guess.
  return Quantile([ndf](double t) { return tProb(ndf, t); }, p, 0.0, p);
}

double tDist(int ndf, double t) {
  if (std::isnan(t)) return kNaN;
  if (ndf <= 0) return 0.0;
  const double n = ndf;
  return std::pow(1.0 + t * t / n, -0.5 * (n + 1.0)) / (std::sqrt(n) * beta(0.5, 0.5 * n));
}

}  // namespace hv
