// Dense matrix inversion and the two band solvers that the splines need.
// Matrices are row-major arrays of doubles. Nothing here allocates: callers
// supply every work vector, so the fit can invert its curvature matrix at
// each step without touching the heap. Return codes only, no messages.
#pragma once

namespace hv {

// Inverse of the n x n matrix a into inv (inv may be a) by Gauss-Jordan
// elimination with full pivoting. ipiv1 and ipiv2 are work vectors of n ints.
// Returns 0, or -1 when a pivot is not above DBL_MIN (singular matrix) or the
// result is not finite (a matrix too close to singular for doubles, or NaN
// or infinite input); inv then holds no usable values.
[[nodiscard]] int InvMat(const double* a, int n, int* ipiv1, int* ipiv2, double* inv,
                         int iFlags = 0);

// Solves the cyclic tridiagonal system
//   sub[i] x[i-1] + diag[i] x[i] + sup[i] x[i+1] = rhs[i],  i = 0..n-1,
// with indices taken modulo n (sub[0] multiplies x[n-1], sup[n-1] x[0]),
// by elimination without pivoting (meant for diagonally dominant systems).
// The solution replaces rhs; sub and diag are overwritten. -2 for n <= 0,
// -3 for a pivot below 2.220446049250313e-16 in magnitude.
[[nodiscard]] int Diag3c(double* sub, double* diag, double* sup, double* rhs, int n,
                         int iFlags = 0);

// Solves the symmetric pentadiagonal system with diagonal diag[0..n-1],
// first off-diagonal off1[0..n-2] (element (i, i+1)) and second off-diagonal
// off2[0..n-3] (element (i, i+2)) by an L D L^T factorisation without
// pivoting (meant for positive definite systems such as the smoothing
// spline's). The solution replaces rhs; diag, off1 and off2 are overwritten
// by the factors. -2 for n <= 0, -3 for a pivot below 2.220446049250313e-16 in
// magnitude.
[[nodiscard]] int Diag5(double* diag, double* off1, double* off2, double* rhs, int n,
                        int iFlags = 0);

}  // namespace hv
