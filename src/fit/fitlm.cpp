// The Levenberg-Marquardt subproblem: the factor R from a pivoted Cholesky
// of the scaled curvature or from a Householder QR of the weighted Jacobian,
// and MINPACK's lmpar and qrsolv on it (Moré's trust-region rule; the
// scaling D is already in the variables, so D = I here).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <utility>

#include "fit/fitlm_impl.h"

namespace hv {
namespace {}  // namespace

double FitLmNorm(const double* x, int n) {
  // Scaled, so that neither tiny nor huge steps lose their length.
  double dScale = 0, dSum = 1;
  for (int i = 0; i < n; ++i) {
    const double a = std::fabs(x[i]);
    if (a == 0) continue;
    if (a > dScale) {
      dSum = 1 + dSum * (dScale / a) * (dScale / a);
      dScale = a;
    } else {
      dSum += (a / dScale) * (a / dScale);
    }
  }
  return dScale * std::sqrt(dSum);
}

namespace {

// MINPACK's qrsolv with the diagonal sqrt(par) I: the solution x of
// min ||R P'x - qtb||^2 + par ||x||^2, with the factor S of
// R'R + par I in the strict lower triangle of s (a column-major copy of R)
// and its diagonal in sdiag. wa is a work vector of n.
void QrSolve(int n, double* s, const int* ipvt, double dDiag, const double* qtb, double* x,
             double* sdiag, double* wa) {
  const auto S = [s, n](int i, int j) -> double& { return s[i + static_cast<std::size_t>(j) * n]; };
  for (int j = 0; j < n; ++j) {
    for (int i = j; i < n; ++i) S(i, j) = S(j, i);
    x[j] = S(j, j);
    wa[j] = qtb[j];
  }
  for (int j = 0; j < n; ++j) {
    std::fill(sdiag + j, sdiag + n, 0.0);
    sdiag[j] = dDiag;
    double dQtbpj = 0;
    for (int k = j; k < n; ++k) {
      if (sdiag[k] == 0) continue;
      double c = 0, sn = 0;
      if (std::fabs(S(k, k)) < std::fabs(sdiag[k])) {
        const double ct = S(k, k) / sdiag[k];
        sn = 0.5 / std::sqrt(0.25 + 0.25 * ct * ct);
        c = sn * ct;
      } else {
        const double t = sdiag[k] / S(k, k);
        c = 0.5 / std::sqrt(0.25 + 0.25 * t * t);
        sn = c * t;
      }
      S(k, k) = c * S(k, k) + sn * sdiag[k];
      const double t = c * wa[k] + sn * dQtbpj;
      dQtbpj = -sn * wa[k] + c * dQtbpj;
      wa[k] = t;
      for (int i = k + 1; i < n; ++i) {
        const double u = c * S(i, k) + sn * sdiag[i];
        sdiag[i] = -sn * S(i, k) + c * sdiag[i];
        S(i, k) = u;
      }
    }
    sdiag[j] = S(j, j);
    S(j, j) = x[j];
  }
  int nsing = n;
  for (int j = 0; j < n; ++j) {
    if (sdiag[j] == 0 && nsing == n) nsing = j;
    if (nsing < n) wa[j] = 0;
  }
  for (int j = nsing - 1; j >= 0; --j) {
    double dSum = 0;
    for (int i = j + 1; i < nsing; ++i) dSum += S(i, j) * wa[i];
    wa[j] = (wa[j] - dSum) / sdiag[j];
  }
  for (int j = 0; j < n; ++j) x[ipvt[j]] = wa[j];
}

}  // namespace

void SFITLMFAC::Resize(int iN) {
  n = iN;
  nsing = iN;
  r.assign(static_cast<std::size_t>(iN) * iN, 0.0);
  qtb.assign(iN, 0.0);
  ipvt.resize(iN);
  std::iota(ipvt.begin(), ipvt.end(), 0);
}

double FitLmCholesky(const double* a, const double* g, int n, double dTol, SFITLMFAC& f) {
  f.Resize(n);
  std::vector<double> m(a, a + static_cast<std::size_t>(n) * n);
  const auto M = [&m, n](int i, int j) -> double& {
    return m[static_cast<std::size_t>(i) * n + j];
  };
  const auto R = [&f, n](int i, int j) -> double& {
    return f.r[i + static_cast<std::size_t>(j) * n];
  };
  double dMax = 0;
  for (int i = 0; i < n; ++i) dMax = std::max(dMax, M(i, i));
  double dFirst = 0, dLast = 0;
  int nRank = 0;
  for (int k = 0; k < n; ++k) {
    int q = k;
    for (int i = k + 1; i < n; ++i)
      if (M(i, i) > M(q, q)) q = i;
    const double d = M(q, q);
    if (!(d > dTol * dMax)) break;
    if (q != k) {
      for (int j = 0; j < n; ++j) std::swap(M(k, j), M(q, j));
      for (int i = 0; i < n; ++i) std::swap(M(i, k), M(i, q));
      for (int i = 0; i < k; ++i) std::swap(R(i, k), R(i, q));
      std::swap(f.ipvt[k], f.ipvt[q]);
    }
    const double rkk = std::sqrt(d);
    R(k, k) = rkk;
    for (int j = k + 1; j < n; ++j) R(k, j) = M(k, j) / rkk;
    for (int i = k + 1; i < n; ++i)
      for (int j = i; j < n; ++j) M(j, i) = M(i, j) -= R(k, i) * R(k, j);
    if (k == 0) dFirst = d;
    dLast = d;
    nRank = k + 1;
  }
  f.nsing = nRank;
  for (int j = 0; j < nRank; ++j) {
    double s = g[f.ipvt[j]];
    for (int i = 0; i < j; ++i) s -= R(i, j) * f.qtb[i];
    f.qtb[j] = s / R(j, j);
  }
  return nRank == n && dFirst > 0 ? dLast / dFirst : 0.0;
}

FitLmQr::FitLmQr(int iN) : n(iN), r(static_cast<std::size_t>(iN) * iN, 0.0), qtb(iN, 0.0) {}

void FitLmQr::Add(double* c, double* b, int m) {
  const auto R = [this](int i, int j) -> double& { return r[i + static_cast<std::size_t>(j) * n]; };
  // Columns that are zero in these rows (a peak far away) stay zero under
  // a reflector whose row of R does not reach them: they are skipped.
  vNonZero.assign(n, 0);
  for (int k = 0; k < n; ++k) {
    const double* ck = c + static_cast<std::size_t>(k) * m;
    vNonZero[k] = std::any_of(ck, ck + m, [](double v) { return v != 0; }) ? 1 : 0;
  }
  for (int j = 0; j < n; ++j) {
    if (vNonZero[j] == 0) continue;
    double* cj = c + static_cast<std::size_t>(j) * m;
    double s = 0;
    for (int i = 0; i < m; ++i) s += cj[i] * cj[i];
    if (s == 0) continue;
    // The reflector that takes (R(j,j), c(:,j)) to (alpha, 0).
    const double x0 = R(j, j);
    const double dNorm = std::sqrt(x0 * x0 + s);
    const double dAlpha = x0 > 0 ? -dNorm : dNorm;
    const double v0 = x0 - dAlpha;
    const double dTau = 1 / (dNorm * (dNorm + std::fabs(x0)));
    for (int k = j + 1; k < n; ++k) {
      if (vNonZero[k] == 0 && R(j, k) == 0) continue;
      double* ck = c + static_cast<std::size_t>(k) * m;
      double t = v0 * R(j, k);
      if (vNonZero[k] != 0)
        for (int i = 0; i < m; ++i) t += cj[i] * ck[i];
      t *= dTau;
      R(j, k) -= t * v0;
      for (int i = 0; i < m; ++i) ck[i] -= t * cj[i];
      vNonZero[k] = 1;
    }
    double t = v0 * qtb[j];
    for (int i = 0; i < m; ++i) t += cj[i] * b[i];
    t *= dTau;
    qtb[j] -= t * v0;
    for (int i = 0; i < m; ++i) b[i] -= t * cj[i];
    R(j, j) = dAlpha;
  }
}

void FitLmQr::Finish(SFITLMFAC& f) {
  // Householder QR with column pivoting of the accumulated R, which is
  // that of the Jacobian with its columns pivoted.
  f.Resize(n);
  std::vector<double> a = r;
  const auto A = [&a, this](int i, int j) -> double& {
    return a[i + static_cast<std::size_t>(j) * n];
  };
  std::vector<double> vDiag(n), vNorm(n);
  for (int j = 0; j < n; ++j) vDiag[j] = vNorm[j] = FitLmNorm(&A(0, j), n);
  f.qtb = qtb;
  for (int j = 0; j < n; ++j) {
    int kMax = j;
    for (int k = j + 1; k < n; ++k)
      if (vDiag[k] > vDiag[kMax]) kMax = k;
    if (kMax != j) {
      for (int i = 0; i < n; ++i) std::swap(A(i, j), A(i, kMax));
      vDiag[kMax] = vDiag[j];
      vNorm[kMax] = vNorm[j];
      std::swap(f.ipvt[j], f.ipvt[kMax]);
    }
    double dNorm = FitLmNorm(&A(j, j), n - j);
    if (dNorm == 0) {
      vDiag[j] = 0;
      continue;
    }
    if (A(j, j) < 0) dNorm = -dNorm;
    for (int i = j; i < n; ++i) A(i, j) /= dNorm;
    A(j, j) += 1;
    for (int k = j + 1; k < n; ++k) {
      double s = 0;
      for (int i = j; i < n; ++i) s += A(i, j) * A(i, k);
      const double t = s / A(j, j);
      for (int i = j; i < n; ++i) A(i, k) -= t * A(i, j);
      if (vDiag[k] == 0) continue;
      const double u = A(j, k) / vDiag[k];
      vDiag[k] *= std::sqrt(std::max(0.0, 1 - u * u));
      if (0.05 * (vDiag[k] / vNorm[k]) * (vDiag[k] / vNorm[k]) <= DBL_EPSILON) {
        vDiag[k] = FitLmNorm(&A(j + 1, k), n - j - 1);
        vNorm[k] = vDiag[k];
      }
    }
    double s = 0;
    for (int i = j; i < n; ++i) s += A(i, j) * f.qtb[i];
    const double t = s / A(j, j);
    for (int i = j; i < n; ++i) f.qtb[i] -= t * A(i, j);
    vDiag[j] = -dNorm;
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) f.r[i + static_cast<std::size_t>(j) * n] = A(i, j);
    f.r[j + static_cast<std::size_t>(j) * n] = vDiag[j];
  }
  // Directions whose diagonal element is at the rounding of the largest
  // are not determined by the data: the Gauss-Newton step leaves them.
  f.nsing = n;
  const double dTol = n * DBL_EPSILON * (n > 0 ? std::fabs(vDiag[0]) : 0.0);
  for (int j = 0; j < n; ++j)
    if (!(std::fabs(vDiag[j]) > dTol)) {
      f.nsing = j;
      break;
    }
}

void FitLmPar(const SFITLMFAC& f, double delta, double& par, double* z) {
  const int n = f.n;
  constexpr double p1 = 0.1, p001 = 0.001;
  const auto R = [&f, n](int i, int j) { return f.r[i + static_cast<std::size_t>(j) * n]; };
  std::vector<double> wa1(n), x(n), sdiag(n), wa(n), s;
  const int nsing = f.nsing;
  // The Gauss-Newton step, left out in the undetermined directions.
  for (int j = 0; j < n; ++j) wa1[j] = j < nsing ? f.qtb[j] : 0;
  for (int k = nsing - 1; k >= 0; --k) {
    wa1[k] /= R(k, k);
    const double t = wa1[k];
    for (int i = 0; i < k; ++i) wa1[i] -= R(i, k) * t;
  }
  for (int j = 0; j < n; ++j) x[f.ipvt[j]] = wa1[j];
  double dxnorm = FitLmNorm(x.data(), n);
  double fp = dxnorm - delta;
  if (fp <= p1 * delta) {
    par = 0;
    std::copy(x.begin(), x.end(), z);
    return;
  }
  // A lower bound of par from the Newton step at 0 (full rank only) and an
  // upper bound from the gradient.
  double parl = 0;
  if (nsing == n) {
    for (int j = 0; j < n; ++j) wa1[j] = x[f.ipvt[j]] / dxnorm;
    for (int j = 0; j < n; ++j) {
      double dSum = 0;
      for (int i = 0; i < j; ++i) dSum += R(i, j) * wa1[i];
      wa1[j] = (wa1[j] - dSum) / R(j, j);
    }
    const double t = FitLmNorm(wa1.data(), n);
    parl = fp / delta / t / t;
  }
  for (int j = 0; j < n; ++j) {
    double dSum = 0;
    for (int i = 0; i <= j; ++i) dSum += R(i, j) * f.qtb[i];
    wa1[j] = dSum;
  }
  const double gnorm = FitLmNorm(wa1.data(), n);
  double paru = gnorm / delta;
  if (paru == 0) paru = DBL_MIN / std::min(delta, p1);
  if (!(par >= 0) || !std::isfinite(par)) par = 0;
  par = std::min(std::max(par, parl), paru);
  if (par == 0) par = gnorm / dxnorm;
  for (int iter = 1;; ++iter) {
    if (par == 0) par = std::max(DBL_MIN, p001 * paru);
    s = f.r;
    QrSolve(n, s.data(), f.ipvt.data(), std::sqrt(par), f.qtb.data(), x.data(), sdiag.data(),
            wa.data());
    dxnorm = FitLmNorm(x.data(), n);
    const double t = fp;
    fp = dxnorm - delta;
    if (std::fabs(fp) <= p1 * delta || (parl == 0 && fp <= t && t < 0) || iter == 10) break;
    // Newton's correction of par.
    for (int j = 0; j < n; ++j) wa1[j] = x[f.ipvt[j]] / dxnorm;
    for (int j = 0; j < n; ++j) {
      wa1[j] /= sdiag[j];
      const double u = wa1[j];
      for (int i = j + 1; i < n; ++i) wa1[i] -= s[i + static_cast<std::size_t>(j) * n] * u;
    }
    const double u = FitLmNorm(wa1.data(), n);
    const double parc = fp / delta / u / u;
    if (fp > 0) parl = std::max(parl, par);
    if (fp < 0) paru = std::min(paru, par);
    par = std::max(parl, par + parc);
  }
  std::copy(x.begin(), x.end(), z);
}

double FitLmGain(const SFITLMFAC& f) {
  double s = 0;
  for (int j = 0; j < f.nsing; ++j) s += f.qtb[j] * f.qtb[j];
  return s;
}

double FitLmCurv(const SFITLMFAC& f, const double* z) {
  const int n = f.n;
  std::vector<double> zp(n), w(n);
  for (int j = 0; j < n; ++j) zp[j] = z[f.ipvt[j]];
  for (int i = 0; i < n; ++i) {
    double s = 0;
    for (int j = i; j < n; ++j) s += f.r[i + static_cast<std::size_t>(j) * n] * zp[j];
    w[i] = s;
  }
  const double d = FitLmNorm(w.data(), n);
  return d * d;
}

double FitLmSolve(const double* a, const double* b, int n, double par, double* z) {
  double dMax = 0;
  for (int i = 0; i < n; ++i) dMax = std::max(dMax, a[static_cast<std::size_t>(i) * n + i]);
  std::vector<double> l(static_cast<std::size_t>(n) * n);
  const auto L = [&l, n](int i, int j) -> double& {
    return l[static_cast<std::size_t>(i) * n + j];
  };
  for (int iTry = 0; iTry < 40; ++iTry) {
    bool bOk = true;
    for (int i = 0; i < n && bOk; ++i)
      for (int j = 0; j <= i; ++j) {
        double s = a[static_cast<std::size_t>(i) * n + j] + (i == j ? par : 0.0);
        for (int k = 0; k < j; ++k) s -= L(i, k) * L(j, k);
        if (i == j) {
          if (!(s > 0)) {
            bOk = false;
            break;
          }
          L(i, i) = std::sqrt(s);
        } else {
          L(i, j) = s / L(j, j);
        }
      }
    if (bOk) {
      for (int i = 0; i < n; ++i) {
        double s = b[i];
        for (int k = 0; k < i; ++k) s -= L(i, k) * z[k];
        z[i] = s / L(i, i);
      }
      for (int i = n - 1; i >= 0; --i) {
        double s = z[i];
        for (int k = i + 1; k < n; ++k) s -= L(k, i) * z[k];
        z[i] = s / L(i, i);
      }
      return par;
    }
    par = std::max(10 * par, 1e-12 * (dMax > 0 ? dMax : 1.0));
  }
  std::fill(z, z + n, 0.0);
  return par;
}

}  // namespace hv
