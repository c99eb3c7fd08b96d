// Polynomial least squares through the normal equations. The normal matrix
// is equilibrated to unit diagonal before the Gauss-Jordan inversion, which
// changes nothing in exact arithmetic but lets the condition number be
// judged: monomials on an interval far from 0 are nearly collinear, and past
// a limit the inversion would return numbers without meaning.
#include "num/polyfit.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>
#include <utility>

#include "num/dist.h"
#include "num/linalg.h"
#include "num/special.h"
#include "util/trace.h"

namespace hv {

namespace {

// Largest 1-norm condition number of the equilibrated normal matrix that is
// accepted: its product with the rounding unit bounds the relative error of
// the coefficients, here to 1e-4.
constexpr double kMaxCond = 1e-4 / 2.220446049250313e-16;
// Stands in for a conf that is not strictly between 0 and 1, NaN included. BandFactor applies it
// locally, so par->conf keeps what the caller stored.
constexpr double kDefaultConf = 0.683;

// 1-norm (largest column sum of magnitudes) of an n x n matrix.
double Norm1(const double* a, int n) {
  double dMax = 0.0;
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += std::fabs(a[static_cast<std::size_t>(i) * n + j]);
    dMax = std::fmax(dMax, s);
  }
  return dMax;
}

// Checks the vectors that polfitFit reads. dy1 and dy2 must be full length even with
// kPolFitNoErrors, because the weight loop reads them before it looks at the flag. count must
// already be known to be positive, or the cast would wrap.
bool DataFits(const SPOLFITDATA& d) {
  const std::size_t n = static_cast<std::size_t>(d.count);
  return d.x.size() >= n && d.y.size() >= n && d.dy1.size() >= n && d.dy2.size() >= n;
}

// Grows short output vectors and never shrinks long ones, so entries past count keep old values.
// resize may throw, so callers run this inside their try block.
void SizeOutputs(SPOLFITDATA& d) {
  const std::size_t n = static_cast<std::size_t>(d.count);
  for (std::vector<double>* v : {&d.w, &d.yfit, &d.band1, &d.band2})
    if (v->size() < n) v->resize(n, 0.0);
}

// Band half-width factor: the Gaussian quantile of the confidence level for
// data with errors; without errors, the Student t quantile scaled by the
// fit quality sqrt(chisq / ndf), which is also returned in *pScale.
double BandFactor(const SPOLFITPAR& p, double* pScale) {
  const double q = p.conf > 0.0 && p.conf < 1.0 ? p.conf : kDefaultConf;
  if ((p.flags & kPolFitNoErrors) != 0) {
    // Needs chisq already stored and ndf > 0; both callers reject ndf <= 0 first.
    const double dA = std::sqrt(p.chisq / p.ndf);
    *pScale = dA;
    // A central interval of level q leaves (1 - q) / 2 in each tail, so the upper limit is the
    // quantile at (q + 1) / 2: 0.683 gives 0.8415.
    return tQuantil(p.ndf, 0.5 * (q + 1.0)) * dA;
  }
  *pScale = 1.0;
  // For a normal variable P(|z| <= k) = erf(k / sqrt(2)), solved here for k; q = 0.683 gives k
  // close to 1, the usual one-sigma band.
  return std::sqrt(2.0) * erfinv(q);
}

// yfit and the band at every x of d; pPow holds ncoef doubles of scratch.
void Curve(SPOLFITDATA& d, const SPOLFITPAR& p, double dFactor, double* pPow) {
  const int m = p.ncoef;
  const double* pC = p.covar.data();
  for (int i = 0; i < d.count; ++i) {
    const double x = d.x[i];
    double v = 0.0;
    // Horner's scheme from the highest coefficient down: coef {1, 2, 3} at x = 2 runs through 3, 8
    // and 17.
    for (int k = m - 1; k >= 0; --k) v = v * x + p.coef[k];
    d.yfit[i] = v;
    double dPw = 1.0;
    for (int k = 0; k < m; ++k, dPw *= x) pPow[k] = dPw;
    // s becomes the variance of the fitted value, p^T C p, with p the powers of x and C the
    // covariance matrix. The off-diagonal terms matter because the coefficients are correlated.
    double s = 0.0;
    for (int j = 0; j < m; ++j) {
      double t = 0.0;
      for (int k = 0; k < m; ++k) t += pC[static_cast<std::size_t>(j) * m + k] * pPow[k];
      s += pPow[j] * t;
    }
    // Rounding can push a tiny variance below zero; fabs keeps the square root from giving NaN.
    d.band1[i] = d.band2[i] = std::sqrt(std::fabs(s)) * dFactor;
  }
}

}  // namespace

// Empties *data before count is checked and fills a local object first, so every failure after the
// null check leaves an empty struct, not a half-sized one.
int polfitDataAlloc(int count, SPOLFITDATA* data, int flags) {
  TraceScope sTr("polfit(polfitDataAlloc)", flags);
  if (data == nullptr) return -2;
  *data = SPOLFITDATA{};
  if (count <= 0) return -4;
  try {
    SPOLFITDATA sNew;
    const std::size_t n = static_cast<std::size_t>(count);
    for (std::vector<double>* v : {&sNew.w, &sNew.x, &sNew.dx1, &sNew.dx2, &sNew.y, &sNew.dy1,
                                   &sNew.dy2, &sNew.yfit, &sNew.band1, &sNew.band2})
      v->assign(n, 0.0);
    sNew.count = count;
    *data = std::move(sNew);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

// Resets the whole struct, so flags and conf have to be set after this call, not before.
int polfitParAlloc(int ncoef, SPOLFITPAR* par, int flags) {
  TraceScope sTr("polfit(polfitParAlloc)", flags);
  if (par == nullptr) return -2;
  *par = SPOLFITPAR{};
  if (ncoef <= 0) return -4;
  try {
    SPOLFITPAR sNew;
    const std::size_t m = static_cast<std::size_t>(ncoef);
    sNew.coef.assign(m, 0.0);
    sNew.coeferr.assign(m, 0.0);
    sNew.covar.assign(m * m, 0.0);
    sNew.ipiv1.assign(m, 0);
    sNew.ipiv2.assign(m, 0);
    sNew.ncoef = ncoef;
    *par = std::move(sNew);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

int polfitDataFree(SPOLFITDATA* data, int flags) {
  TraceScope sTr("polfit(polfitDataFree)", flags);
  if (data == nullptr) return -2;
  *data = SPOLFITDATA{};
  return 0;
}

int polfitParFree(SPOLFITPAR* par, int flags) {
  TraceScope sTr("polfit(polfitParFree)", flags);
  if (par == nullptr) return -2;
  *par = SPOLFITPAR{};
  return 0;
}

int polfitDataDup(SPOLFITDATA* to, const SPOLFITDATA* from, int flags) {
  TraceScope sTr("polfit(polfitDataDup)", flags);
  if (to == nullptr || from == nullptr) return -2;
  // Without this exit, a failed self-copy would reach the handler below and wipe the source.
  if (to == from) return 0;
  try {
    SPOLFITDATA sNew = *from;
    *to = std::move(sNew);
  } catch (const std::bad_alloc&) {
    *to = SPOLFITDATA{};
    return -1;
  }
  return 0;
}

// Copies into a local first; when memory runs out the target ends up empty instead of keeping its
// former contents.
int polfitParDup(SPOLFITPAR* to, const SPOLFITPAR* from, int flags) {
  TraceScope sTr("polfit(polfitParDup)", flags);
  if (to == nullptr || from == nullptr) return -2;
  if (to == from) return 0;
  try {
    SPOLFITPAR sNew = *from;
    *to = std::move(sNew);
  } catch (const std::bad_alloc&) {
    *to = SPOLFITPAR{};
    return -1;
  }
  return 0;
}

void polfitDataInspect(const SPOLFITDATA* data, int flags) {
  TraceScope sTr("polfit(polfitDataInspect)", flags);
  if (data == nullptr) {
    std::fprintf(stderr, "SPOLFITDATA: null\n");
    return;
  }
  std::fprintf(stderr, "SPOLFITDATA: count=%d\n", data->count);
  // Vectors shorter than count print as 0 instead of being read past their end.
  auto at = [](const std::vector<double>& v, std::size_t i) { return i < v.size() ? v[i] : 0.0; };
  for (std::size_t i = 0; i < static_cast<std::size_t>(data->count); ++i)
    std::fprintf(stderr, "  %4zu x=%G dx=%G,%G y=%G dy=%G,%G w=%G yfit=%G band=%G,%G\n", i,
                 at(data->x, i), at(data->dx1, i), at(data->dx2, i), at(data->y, i),
                 at(data->dy1, i), at(data->dy2, i), at(data->w, i), at(data->yfit, i),
                 at(data->band1, i), at(data->band2, i));
}

void polfitParInspect(const SPOLFITPAR* par, int flags) {
  TraceScope sTr("polfit(polfitParInspect)", flags);
  if (par == nullptr) {
    std::fprintf(stderr, "SPOLFITPAR: null\n");
    return;
  }
  std::fprintf(stderr, "SPOLFITPAR: flags=0x%X ncoef=%d ndf=%d chisq=%G prob=%G conf=%G\n",
               static_cast<unsigned>(par->flags), par->ncoef, par->ndf, par->chisq, par->prob,
               par->conf);
  const std::size_t m = par->coef.size();
  for (std::size_t k = 0; k < m; ++k) {
    std::fprintf(stderr, "  c%zu = %G +- %G  covar:", k, par->coef[k],
                 k < par->coeferr.size() ? par->coeferr[k] : 0.0);
    // Prints a covariance row only if covar holds all of it: with m = 2 and two stored values, row
    // 0 appears and row 1 stays blank.
    for (std::size_t j = 0; j < m && (k + 1) * m <= par->covar.size(); ++j)
      std::fprintf(stderr, " %G", par->covar[k * m + j]);
    std::fprintf(stderr, "\n");
  }
}

int polfitFit(SPOLFITDATA* data, SPOLFITPAR* par, int flags) {
  TraceScope sTr("polfit(polfitFit)", flags);
  if (data == nullptr || par == nullptr) return -2;
  if (par->ncoef <= 0) return -3;
  if (data->count <= 0 || !DataFits(*data)) return -4;
  const int m = par->ncoef, n = data->count;
  // At least one point more than coefficients is required: 3 points with ncoef = 3 give ndf = 0,
  // and chisq / ndf would have no meaning.
  par->ndf = n - m;
  if (par->ndf <= 0) return -5;
  const bool bNoErr = (par->flags & kPolFitNoErrors) != 0;
  const std::size_t mm = static_cast<std::size_t>(m);

  std::vector<double> dSum, dBeta, dScale;
  try {
    SizeOutputs(*data);
    par->coef.resize(mm);
    par->coeferr.resize(mm);
    par->covar.resize(mm * mm);
    par->ipiv1.resize(mm);
    par->ipiv2.resize(mm);
    // The matrix element (j, k) depends only on j + k, so 2m - 1 sums describe all of it; m = 3
    // needs the powers 0 to 4.
    dSum.assign(2 * mm - 1, 0.0);
    dBeta.assign(mm, 0.0);
    dScale.assign(mm, 0.0);
  } catch (const std::bad_alloc&) {
    return -1;
  }

  // Weighted power sums: alpha_jk = sum w x^(j+k), beta_k = sum w y x^k.
  for (int i = 0; i < n; ++i) {
    // The two error sides are averaged: 0.1 and 0.3 give s = 0.2 and weight 25. A point whose
    // errors are both zero gets weight 1, which avoids a division by zero.
    const double s = 0.5 * (std::fabs(data->dy1[i]) + std::fabs(data->dy2[i]));
    const double w = bNoErr || s == 0.0 ? 1.0 : 1.0 / (s * s);
    data->w[i] = w;
    const double x = data->x[i], wy = w * data->y[i];
    double dPw = 1.0;
    for (std::size_t p = 0; p < 2 * mm - 1; ++p, dPw *= x) {
      dSum[p] += w * dPw;
      if (p < mm) dBeta[p] += wy * dPw;
    }
  }

  // Equilibrate to unit diagonal, invert, scale back: covar = D (D A D)^-1 D.
  double* pCov = par->covar.data();
  for (std::size_t k = 0; k < mm; ++k) {
    // The negated test also catches NaN. A zero sum arises when every x is 0 and k > 0, an
    // infinite one when high powers overflow.
    if (!(dSum[2 * k] > 0.0) || !std::isfinite(dSum[2 * k])) return -6;
    dScale[k] = 1.0 / std::sqrt(dSum[2 * k]);
  }
  for (std::size_t j = 0; j < mm; ++j)
    for (std::size_t k = 0; k < mm; ++k) pCov[j * mm + k] = dSum[j + k] * dScale[j] * dScale[k];
  // Must be taken before InvMat, which overwrites pCov with the inverse.
  const double dNorm = Norm1(pCov, m);
  if (InvMat(pCov, m, par->ipiv1.data(), par->ipiv2.data(), pCov, flags) != 0) return -6;
  // The product of both norms is the condition number, limited to about 4.5e11. It has to be
  // tested before the scaling is undone, since the limit applies to the equilibrated matrix.
  if (dNorm * Norm1(pCov, m) > kMaxCond) return -6;
  for (std::size_t j = 0; j < mm; ++j)
    for (std::size_t k = 0; k < mm; ++k) pCov[j * mm + k] *= dScale[j] * dScale[k];

  for (std::size_t j = 0; j < mm; ++j) {
    double c = 0.0;
    for (std::size_t k = 0; k < mm; ++k) c += pCov[j * mm + k] * dBeta[k];
    par->coef[j] = c;
    par->coeferr[j] = std::sqrt(std::fabs(pCov[j * mm + j]));
  }

  double dChi = 0.0;
  for (int i = 0; i < n; ++i) {
    double v = 0.0;
    for (int k = m - 1; k >= 0; --k) v = v * data->x[i] + par->coef[k];
    const double r = data->y[i] - v;
    dChi += data->w[i] * r * r;
  }
  // BandFactor reads chisq from par, so it is stored before that call.
  par->chisq = dChi;

  double dA = 1.0;
  const double dFactor = BandFactor(*par, &dA);
  // Without errors the weights are all 1, so the scatter sets the scale: chisq = 8 with ndf = 2
  // doubles each coeferr. covar stays unscaled, and the band gets the same scale through dFactor.
  if (bNoErr) {
    for (double& e : par->coeferr) e *= dA;
    par->prob = 0.0;
  } else {
    // This is the lower tail, P(chi2 <= chisq), so values near 1 mean a poor fit.
    par->prob = chiProb(par->ndf, par->chisq);
  }
  Curve(*data, *par, dFactor, dBeta.data());  // beta is spent: scratch for powers
  return 0;
}

// Evaluates a finished fit at the x values of data, which may differ from the fitted ones. The
// band follows the flags, conf, chisq and ndf held in par, so a changed conf takes effect without
// refitting.
int polfitFct(SPOLFITDATA* data, const SPOLFITPAR* par, int flags) {
  TraceScope sTr("polfit(polfitFct)", flags);
  if (data == nullptr || par == nullptr) return -2;
  const std::size_t mm = par->ncoef > 0 ? static_cast<std::size_t>(par->ncoef) : 0;
  // Exact sizes are required because Curve steps through covar with a row length of ncoef.
  if (mm == 0 || par->coef.size() != mm || par->covar.size() != mm * mm) return -3;
  if (data->count <= 0 || data->x.size() < static_cast<std::size_t>(data->count)) return -4;
  if (par->ndf <= 0) return -5;
  std::vector<double> dPow;
  try {
    SizeOutputs(*data);
    dPow.assign(mm, 0.0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  double dA = 1.0;
  Curve(*data, *par, BandFactor(*par, &dA), dPow.data());
  return 0;
}

}  // namespace hv
