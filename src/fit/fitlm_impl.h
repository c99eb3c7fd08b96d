// The subproblem of one Levenberg-Marquardt step, inside the engine: the
// step z in scaled parameters (z_j = D_j dx_j) that minimises the quadratic
// model of the statistic's fall, 2 g'z - z'Az, within the trust region
// ||z|| <= delta. It is solved the way MINPACK's lmpar does: from an upper
// triangular R with R'R = P'AP (P a column permutation), the Gauss-Newton
// step where it fits into the region, else the damped step
// (A + par I) z = g with par found by a safeguarded Newton iteration so
// that ||z|| lies within a tenth of delta.
//
// R comes from one of two places. The pivoted Cholesky factor of the scaled
// curvature is cheap (the curvature sum is already there) and accurate
// while the curvature is well conditioned. Where it is not, the normal
// equations have squared the condition of the weighted Jacobian, and R is
// taken from a Householder QR of the Jacobian itself, accumulated a chunk of
// points at a time so that it needs no more memory than the chunk.
#pragma once

#include <vector>

namespace hv {

// R (n x n, column-major, upper triangle), the permutation ipvt (column j
// of R belongs to parameter ipvt[j]) and qtb = R^-T P'g, the part of the
// residual that the parameters can explain. The Gauss-Newton step leaves
// the directions from nsing on, which the data do not determine (rows of a
// Cholesky factor from there on are zero).
struct SFITLMFAC {
  int n = 0;
  int nsing = 0;
  std::vector<double> r, qtb;
  std::vector<int> ipvt;
  void Resize(int iN);
};

// The factor from the scaled curvature a (n x n, row-major, symmetric) and
// gradient g by Cholesky with diagonal pivoting. A pivot at or below
// dTol times the largest diagonal element ends the factor (the remaining
// directions count as undetermined). Returns the ratio of the last pivot
// to the first, an estimate of the reciprocal condition of a (0 when the
// factor ended early).
double FitLmCholesky(const double* a, const double* g, int n, double dTol, SFITLMFAC& f);

// Householder QR of the weighted scaled Jacobian, fed a chunk of rows at a
// time; Finish pivots the columns by their norms (as MINPACK's qrfac does)
// and leaves the factor. Columns that are zero over most rows (peaks) are
// cheapest first: a dense column (a background) fills those after it.
class FitLmQr {
 public:
  explicit FitLmQr(int n);
  // m rows: c (m x n, column-major, leading dimension m) and their residuals
  // b; both are overwritten.
  void Add(double* c, double* b, int m);
  void Finish(SFITLMFAC& f);

 private:
  int n;
  std::vector<double> r, qtb;
  std::vector<char> vNonZero;  // per column: not zero in the rows of the chunk
};

// The Euclidean norm of x (n values), without overflow or underflow.
double FitLmNorm(const double* x, int n);

// The step z (n values, in parameter order) within delta; par is the
// damping's first guess on entry and the damping used on return (0 for the
// Gauss-Newton step). Follows MINPACK's lmpar with D = I.
void FitLmPar(const SFITLMFAC& f, double delta, double& par, double* z);

// The fall of the model that the Gauss-Newton step promises: ||qtb||^2
// over the determined directions.
double FitLmGain(const SFITLMFAC& f);

// z'Az = ||R P'z||^2, the curvature term of the model along z.
double FitLmCurv(const SFITLMFAC& f, const double* z);

// Solves (a + par I) z = b for the n x n symmetric positive semi-definite
// a (row-major) by Cholesky; where the factor breaks down par is raised
// (to at least 1e-12 of a's largest diagonal element) until it holds.
// Returns the damping used.
double FitLmSolve(const double* a, const double* b, int n, double par, double* z);

}  // namespace hv
