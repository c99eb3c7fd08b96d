// Polynomial least squares by an orthogonal factorisation. Monomials on an
// interval far from 0, or of high degree, are nearly collinear: the normal
// equations square that collinearity and lose every digit long before the
// data run out of information. The fit therefore works in the powers of
// t = (x - xmid) / xhalf, which runs over [-1, 1], triangularises the
// weighted design matrix row by row with Givens rotations (no n x m matrix is
// kept) and only then maps the coefficients and the covariance factor back to
// the powers of x. The curve and its band are evaluated in t as well.
#include "num/polyfit.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>
#include <utility>

#include "num/dist.h"
#include "num/special.h"
#include "util/trace.h"

namespace hv {

namespace {

// Largest 1-norm condition number of the triangular factor with unit column
// norms that is accepted: its product with the rounding unit bounds the
// relative error of the coefficients, here to 1e-4.
constexpr double kMaxCond = 1e-4 / 2.220446049250313e-16;
// Stands in for a conf that is not strictly between 0 and 1, NaN included. BandFactor applies it
// locally, so par->conf keeps what the caller stored.
constexpr double kDefaultConf = 0.683;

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

bool HasCentred(const SPOLFITPAR& p) {
  const std::size_t m = static_cast<std::size_t>(p.ncoef);
  return p.xhalf > 0.0 && p.tcoef.size() == m && p.tfactor.size() == m * m;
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

// Value of the centred polynomial at x.
double CentredValue(const SPOLFITPAR& p, double x) {
  const double t = (x - p.xmid) / p.xhalf;
  double v = 0.0;
  for (int k = p.ncoef - 1; k >= 0; --k) v = v * t + p.tcoef[static_cast<std::size_t>(k)];
  return v;
}

// yfit and the band at every x of d; pWork holds ncoef doubles of scratch.
// In the centred form the variance at t is |F^T (1, t, t^2, ...)|^2, a sum
// of squares; otherwise the quadratic form of covar in the powers of x.
void Curve(SPOLFITDATA& d, const SPOLFITPAR& p, double dFactor, double* pWork) {
  const int m = p.ncoef;
  const std::size_t mm = static_cast<std::size_t>(m);
  if (HasCentred(p)) {
    const double* pF = p.tfactor.data();
    for (int i = 0; i < d.count; ++i) {
      const double t = (d.x[i] - p.xmid) / p.xhalf;
      d.yfit[i] = CentredValue(p, d.x[i]);
      double dPw = 1.0;
      for (std::size_t k = 0; k < mm; ++k, dPw *= t) pWork[k] = dPw;
      double s = 0.0;
      for (std::size_t l = 0; l < mm; ++l) {
        double v = 0.0;
        for (std::size_t k = 0; k <= l; ++k) v += pF[k * mm + l] * pWork[k];
        s += v * v;
      }
      d.band1[i] = d.band2[i] = std::sqrt(s) * dFactor;
    }
    return;
  }
  const double* pC = p.covar.data();
  for (int i = 0; i < d.count; ++i) {
    const double x = d.x[i];
    double v = 0.0;
    for (int k = m - 1; k >= 0; --k) v = v * x + p.coef[k];
    d.yfit[i] = v;
    double dPw = 1.0;
    for (std::size_t k = 0; k < mm; ++k, dPw *= x) pWork[k] = dPw;
    double s = 0.0;
    for (std::size_t j = 0; j < mm; ++j) {
      double t = 0.0;
      for (std::size_t k = 0; k < mm; ++k) t += pC[j * mm + k] * pWork[k];
      s += pWork[j] * t;
    }
    d.band1[i] = d.band2[i] = std::sqrt(std::fabs(s)) * dFactor;
  }
}

// Rotates the weighted row (a, beta) of mf powers into the upper triangular
// r (mf x mf, row-major) and the rotated right side z.
void GivensRow(double* r, double* z, double* a, double beta, std::size_t mf) {
  for (std::size_t j = 0; j < mf; ++j) {
    const double aj = a[j];
    if (aj == 0.0) continue;
    double* pRow = r + j * mf;
    const double h = std::hypot(pRow[j], aj);
    const double c = pRow[j] / h, s = aj / h;
    pRow[j] = h;
    for (std::size_t l = j + 1; l < mf; ++l) {
      const double u = pRow[l], v = a[l];
      pRow[l] = c * u + s * v;
      a[l] = c * v - s * u;
    }
    const double u = z[j];
    z[j] = c * u + s * beta;
    beta = c * beta - s * u;
  }
}

// f = r^-1 for the upper triangular r (mf x mf); false for a zero pivot.
bool InvertUpper(const double* r, double* f, std::size_t mf) {
  for (std::size_t j = mf; j-- > 0;) {
    if (r[j * mf + j] == 0.0) return false;
    for (std::size_t i = 0; i < mf; ++i) f[i * mf + j] = 0.0;
    f[j * mf + j] = 1.0 / r[j * mf + j];
    for (std::size_t i = j; i-- > 0;) {
      double s = 0.0;
      for (std::size_t l = i + 1; l <= j; ++l) s += r[i * mf + l] * f[l * mf + j];
      f[i * mf + j] = -s / r[i * mf + i];
    }
  }
  return true;
}

// 1-norm condition number of r with its columns scaled to unit length,
// from r and its inverse f: |r D^-1|_1 |D f|_1, D the column norms of r.
double ScaledCond(const double* r, const double* f, std::size_t mf, double* pNorm) {
  for (std::size_t j = 0; j < mf; ++j) {
    double s = 0.0;
    for (std::size_t i = 0; i <= j; ++i) s += r[i * mf + j] * r[i * mf + j];
    pNorm[j] = std::sqrt(s);
  }
  double dR = 0.0, dF = 0.0;
  for (std::size_t j = 0; j < mf; ++j) {
    double sr = 0.0, sf = 0.0;
    for (std::size_t i = 0; i <= j; ++i) {
      sr += std::fabs(r[i * mf + j]);
      sf += std::fabs(f[i * mf + j]) * pNorm[i];
    }
    dR = std::fmax(dR, sr / pNorm[j]);
    dF = std::fmax(dF, sf);
  }
  return dR * dF;
}

// coef and covar of the powers of x from the centred form of p: with
// t^k = sum_j T_jk x^j, T_jk = binom(k, j) (-xmid)^(k-j) / xhalf^k, the
// coefficients are T a and the covariance factor G = T F, so covar = G G^T
// and each error is the length of a row of G. pWork holds 2 ncoef^2 doubles.
void ToPowersOfX(SPOLFITPAR& p, double* pWork) {
  const std::size_t m = static_cast<std::size_t>(p.ncoef);
  double* pT = pWork;  // T, row-major
  double* pG = pWork + m * m;
  for (std::size_t i = 0; i < m * m; ++i) pT[i] = 0.0;
  // Column k holds the expansion of t^k, built from column k - 1 times
  // (x - xmid) / xhalf; both terms of each entry have the same sign.
  pT[0] = 1.0;
  for (std::size_t k = 1; k < m; ++k)
    for (std::size_t j = 0; j <= k; ++j) {
      const double dLow = j > 0 ? pT[(j - 1) * m + k - 1] : 0.0;
      const double dSame = j < k ? pT[j * m + k - 1] : 0.0;
      pT[j * m + k] = (dLow - p.xmid * dSame) / p.xhalf;
    }
  const double* pF = p.tfactor.data();
  for (std::size_t j = 0; j < m; ++j) {
    double c = 0.0;
    for (std::size_t k = j; k < m; ++k) c += pT[j * m + k] * p.tcoef[k];
    p.coef[j] = c;
    for (std::size_t l = 0; l < m; ++l) {
      double g = 0.0;
      for (std::size_t k = j; k <= l; ++k) g += pT[j * m + k] * pF[k * m + l];
      pG[j * m + l] = g;
    }
  }
  for (std::size_t j = 0; j < m; ++j)
    for (std::size_t k = 0; k < m; ++k) {
      double s = 0.0;
      for (std::size_t l = 0; l < m; ++l) s += pG[j * m + l] * pG[k * m + l];
      p.covar[j * m + k] = s;
    }
  for (std::size_t j = 0; j < m; ++j) p.coeferr[j] = std::sqrt(p.covar[j * m + j]);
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
    sNew.tcoef.assign(m, 0.0);
    sNew.tfactor.assign(m * m, 0.0);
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
  std::fprintf(stderr,
               "SPOLFITPAR: flags=0x%X ncoef=%d ndf=%d chisq=%G prob=%G conf=%G t=(x-%G)/%G\n",
               static_cast<unsigned>(par->flags), par->ncoef, par->ndf, par->chisq, par->prob,
               par->conf, par->xmid, par->xhalf);
  const std::size_t m = par->coef.size();
  for (std::size_t k = 0; k < m; ++k) {
    std::fprintf(stderr, "  c%zu = %G +- %G  covar:", k, par->coef[k],
                 k < par->coeferr.size() ? par->coeferr[k] : 0.0);
    for (std::size_t j = 0; j < m && (k + 1) * m <= par->covar.size(); ++j)
      std::fprintf(stderr, " %G", par->covar[k * m + j]);
    std::fprintf(stderr, "\n");
  }
}

int polfitFit(SPOLFITDATA* data, SPOLFITPAR* par, int flags) {
  TraceScope sTr("polfit(polfitFit)", flags);
  if (data == nullptr || par == nullptr) return -2;
  const bool bNoConst = (par->flags & kPolFitNoConst) != 0;
  const int k0 = bNoConst ? 1 : 0;  // the first fitted power
  if (par->ncoef - k0 <= 0) return -3;
  if (data->count <= 0 || !DataFits(*data)) return -4;
  const int m = par->ncoef, n = data->count;
  par->ndf = n - (m - k0);
  if (par->ndf <= 0) return -5;
  const bool bNoErr = (par->flags & kPolFitNoErrors) != 0;
  const std::size_t mm = static_cast<std::size_t>(m), mf = mm - k0;

  std::vector<double> dR, dZ, dRow, dF, dWork;
  try {
    SizeOutputs(*data);
    par->coef.resize(mm);
    par->coeferr.resize(mm);
    par->covar.resize(mm * mm);
    par->ipiv1.resize(mm);
    par->ipiv2.resize(mm);
    par->tcoef.assign(mm, 0.0);
    par->tfactor.assign(mm * mm, 0.0);
    dR.assign(mf * mf, 0.0);
    dZ.assign(mf, 0.0);
    dRow.assign(mf, 0.0);
    dF.assign(mf * mf, 0.0);
    dWork.assign(2 * mm * mm, 0.0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  par->xhalf = 0.0;  // no centred form until the fit has one

  // t = (x - xmid) / xhalf over [-1, 1]; without a constant term only
  // scaled, since a shift would bring the constant back.
  double dLo = data->x[0], dHi = data->x[0];
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(data->x[i])) return -6;
    dLo = std::fmin(dLo, data->x[i]);
    dHi = std::fmax(dHi, data->x[i]);
  }
  double dMid = 0.5 * dLo + 0.5 * dHi, dHalf = 0.5 * dHi - 0.5 * dLo;
  if (bNoConst) {
    dMid = 0.0;
    dHalf = std::fmax(std::fabs(dLo), std::fabs(dHi));
  }
  if (!(dHalf > 0.0)) dHalf = 1.0;  // one x only: singular unless a constant alone

  // Rows sqrt(w) (t^k0, ..., t^(m-1) | y) rotated into R and z = Q^T sqrt(w) y.
  for (int i = 0; i < n; ++i) {
    const double s = 0.5 * (std::fabs(data->dy1[i]) + std::fabs(data->dy2[i]));
    const double dSw = bNoErr || s == 0.0 ? 1.0 : 1.0 / s;
    data->w[i] = dSw * dSw;
    const double t = (data->x[i] - dMid) / dHalf;
    double dPw = bNoConst ? dSw * t : dSw;
    for (std::size_t k = 0; k < mf; ++k, dPw *= t) dRow[k] = dPw;
    GivensRow(dR.data(), dZ.data(), dRow.data(), dSw * data->y[i], mf);
  }
  if (!InvertUpper(dR.data(), dF.data(), mf)) return -6;
  if (!(ScaledCond(dR.data(), dF.data(), mf, dRow.data()) <= kMaxCond)) return -6;

  // Back substitution R a = z; the covariance of a is F F^T.
  for (std::size_t j = mf; j-- > 0;) {
    double s = dZ[j];
    for (std::size_t l = j + 1; l < mf; ++l) s -= dR[j * mf + l] * par->tcoef[l + k0];
    par->tcoef[j + k0] = s / dR[j * mf + j];
  }
  for (std::size_t i = 0; i < mf; ++i)
    for (std::size_t j = i; j < mf; ++j) par->tfactor[(i + k0) * mm + j + k0] = dF[i * mf + j];
  par->xmid = dMid;
  par->xhalf = dHalf;
  ToPowersOfX(*par, dWork.data());

  double dChi = 0.0;
  for (int i = 0; i < n; ++i) {
    const double r = data->y[i] - CentredValue(*par, data->x[i]);
    dChi += data->w[i] * r * r;
  }
  par->chisq = dChi;
  bool bFinite = std::isfinite(dChi);
  for (std::size_t k = 0; k < mm; ++k)
    bFinite = bFinite && std::isfinite(par->coef[k]) && std::isfinite(par->coeferr[k]);
  if (!bFinite) {
    par->xhalf = 0.0;
    return -6;
  }

  double dA = 1.0;
  const double dFactor = BandFactor(*par, &dA);
  if (bNoErr) {
    for (double& e : par->coeferr) e *= dA;
    par->prob = 0.0;
  } else {
    par->prob = chiProb(par->ndf, par->chisq);
  }
  Curve(*data, *par, dFactor, dWork.data());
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
