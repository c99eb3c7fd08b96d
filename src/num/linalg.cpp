// Gauss-Jordan inversion with full pivoting, and the cyclic tridiagonal and
// symmetric pentadiagonal solvers behind the periodic and smoothing splines.
#include "num/linalg.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>

#include "util/trace.h"

namespace hv {

namespace {

constexpr double kEps = 2.220446049250313e-16;

// Moves row r of m to row dest[r] (a permutation), by swapping along its
// cycles. Visited entries of dest are marked as -2 - value and restored.
void PermuteRows(double* m, int n, int* dest) {
  const std::size_t nn = static_cast<std::size_t>(n);
  for (int s = 0; s < n; ++s) {
    if (dest[s] < 0) continue;
    double* pS = m + s * nn;
    int r = dest[s];
    while (r != s) {
      double* pR = m + r * nn;
      for (std::size_t j = 0; j < nn; ++j) std::swap(pS[j], pR[j]);
      const int iNext = dest[r];
      dest[r] = -2 - iNext;
      r = iNext;
    }
    dest[s] = -2 - dest[s];
  }
  for (int i = 0; i < n; ++i) dest[i] = -2 - dest[i];
}

// The same for columns: column c moves to column dest[c].
void PermuteCols(double* m, int n, int* dest) {
  const std::size_t nn = static_cast<std::size_t>(n);
  for (int s = 0; s < n; ++s) {
    if (dest[s] < 0) continue;
    int c = dest[s];
    while (c != s) {
      for (std::size_t i = 0; i < nn; ++i) std::swap(m[i * nn + s], m[i * nn + c]);
      const int iNext = dest[c];
      dest[c] = -2 - iNext;
      c = iNext;
    }
    dest[s] = -2 - dest[s];
  }
  for (int i = 0; i < n; ++i) dest[i] = -2 - dest[i];
}

}  // namespace

int InvMat(const double* a, int n, int* ipiv1, int* ipiv2, double* inv, int iFlags) {
  TraceScope sTr("linalg(InvMat)", iFlags);
  if (n <= 0) return 0;
  if (a == nullptr || ipiv1 == nullptr || ipiv2 == nullptr || inv == nullptr) return -1;
  const std::size_t nn = static_cast<std::size_t>(n);
  for (std::size_t i = 0; i < nn * nn; ++i) {
    if (!std::isfinite(a[i])) return -1;
    if (inv != a) inv[i] = a[i];
  }
  // ipiv1[row] = column of the pivot taken in that row, ipiv2[column] = its
  // row; -1 while unused.
  for (int i = 0; i < n; ++i) ipiv1[i] = ipiv2[i] = -1;

  for (int k = 0; k < n; ++k) {
    double dBig = 0.0;
    int iRow = -1, iCol = -1;
    for (int r = 0; r < n; ++r) {
      if (ipiv1[r] != -1) continue;
      const double* pRow = inv + r * nn;
      for (int c = 0; c < n; ++c) {
        if (ipiv2[c] == -1 && std::fabs(pRow[c]) > dBig) {
          dBig = std::fabs(pRow[c]);
          iRow = r;
          iCol = c;
        }
      }
    }
    if (iRow < 0 || dBig <= DBL_MIN) return -1;
    ipiv1[iRow] = iCol;
    ipiv2[iCol] = iRow;

    // Exchange step in place: the pivot becomes its reciprocal, the pivot row
    // is divided by the pivot, the pivot column by its negative, and every
    // other element loses the product of its row's pivot-column element and
    // the scaled pivot row.
    double* pPiv = inv + iRow * nn;
    const double dInv = 1.0 / pPiv[iCol];
    pPiv[iCol] = 1.0;
    for (std::size_t j = 0; j < nn; ++j) pPiv[j] *= dInv;
    for (int r = 0; r < n; ++r) {
      if (r == iRow) continue;
      double* pRow = inv + r * nn;
      const double f = pRow[iCol];
      if (f == 0.0) continue;
      pRow[iCol] = 0.0;
      for (std::size_t j = 0; j < nn; ++j) pRow[j] -= f * pPiv[j];
    }
  }

  // Element (r_i, c_j) now holds element (c_i, r_j) of the inverse: row r
  // goes to row ipiv1[r], column c to column ipiv2[c].
  PermuteRows(inv, n, ipiv1);
  PermuteCols(inv, n, ipiv2);
  for (std::size_t i = 0; i < nn * nn; ++i)
    if (!std::isfinite(inv[i])) return -1;
  return 0;
}

int Diag3c(double* sub, double* diag, double* sup, double* rhs, int n, int iFlags) {
  TraceScope sTr("linalg(Diag3c)", iFlags);
  if (n <= 0) return -2;
  if (n == 1) {  // every neighbour is the element itself
    const double d = sub[0] + diag[0] + sup[0];
    if (std::fabs(d) < kEps) return -3;
    rhs[0] /= d;
    return 0;
  }
  if (n == 2) {  // both neighbours of an element are the other one
    const double a01 = sub[0] + sup[0], a10 = sub[1] + sup[1];
    if (std::fabs(diag[0]) < kEps) return -3;
    const double f = a10 / diag[0];
    const double d1 = diag[1] - f * a01;
    if (std::fabs(d1) < kEps) return -3;
    rhs[1] = (rhs[1] - f * rhs[0]) / d1;
    rhs[0] = (rhs[0] - a01 * rhs[1]) / diag[0];
    diag[1] = d1;
    return 0;
  }
  // Forward elimination of rows 1..n-2. Row i keeps its diagonal, sup[i] and
  // a fill-in in the last column, which is stored in sub[i] (sub[0] already
  // is the element (0, n-1)).
  for (int i = 1; i <= n - 2; ++i) {
    if (std::fabs(diag[i - 1]) < kEps) return -3;
    const double l = sub[i] / diag[i - 1];
    diag[i] -= l * sup[i - 1];
    rhs[i] -= l * rhs[i - 1];
    sub[i] = -l * sub[i - 1];
  }
  sub[n - 2] += sup[n - 2];  // row n-2: its upper neighbour is the last column
  if (std::fabs(diag[n - 2]) < kEps) return -3;
  // The last row starts with sup[n-1] in column 0; eliminating column k
  // moves that entry to column k+1, where sub[n-1] joins it at n-2.
  double dLr = sup[n - 1];
  for (int k = 0; k <= n - 3; ++k) {
    const double f = dLr / diag[k];
    diag[n - 1] -= f * sub[k];
    rhs[n - 1] -= f * rhs[k];
    dLr = -f * sup[k];
    if (k + 1 == n - 2) dLr += sub[n - 1];
  }
  const double f = dLr / diag[n - 2];
  diag[n - 1] -= f * sub[n - 2];
  rhs[n - 1] -= f * rhs[n - 2];
  if (std::fabs(diag[n - 1]) < kEps) return -3;

  const double dLast = rhs[n - 1] / diag[n - 1];
  rhs[n - 1] = dLast;
  rhs[n - 2] = (rhs[n - 2] - sub[n - 2] * dLast) / diag[n - 2];
  for (int i = n - 3; i >= 0; --i)
    rhs[i] = (rhs[i] - sup[i] * rhs[i + 1] - sub[i] * dLast) / diag[i];
  return 0;
}

int Diag5(double* diag, double* off1, double* off2, double* rhs, int n, int iFlags) {
  TraceScope sTr("linalg(Diag5)", iFlags);
  if (n <= 0) return -2;
  // A = L D L^T with unit lower L of band width 2: diag <- D,
  // off1[i] <- L(i+1, i), off2[i] <- L(i+2, i).
  for (int i = 0; i < n; ++i) {
    double d = diag[i];
    if (i >= 1) d -= off1[i - 1] * off1[i - 1] * diag[i - 1];
    if (i >= 2) d -= off2[i - 2] * off2[i - 2] * diag[i - 2];
    if (std::fabs(d) < kEps) return -3;
    diag[i] = d;
    if (i + 1 < n) {
      double e = off1[i];
      if (i >= 1) e -= off1[i - 1] * off2[i - 1] * diag[i - 1];
      off1[i] = e / d;
    }
    if (i + 2 < n) off2[i] /= d;
  }
  for (int i = 1; i < n; ++i) {
    rhs[i] -= off1[i - 1] * rhs[i - 1];
    if (i >= 2) rhs[i] -= off2[i - 2] * rhs[i - 2];
  }
  for (int i = 0; i < n; ++i) rhs[i] /= diag[i];
  for (int i = n - 2; i >= 0; --i) {
    rhs[i] -= off1[i] * rhs[i + 1];
    if (i + 2 < n) rhs[i] -= off2[i] * rhs[i + 2];
  }
  return 0;
}

}  // namespace hv
