// Cubic splines through data: a shape-preserving local spline, a natural
// smoothing spline and a periodic interpolating spline, all written into one
// coefficient table that a single evaluator reads. The graphics library draws
// smooth curves with them.
//
// Coefficient table: five rows of n doubles, row-major (table[r * n + k]):
// row 0 the knots x_k, rows 1..4 the coefficients a_k, b_k, c_k, d_k of
//   S(x) = a_k + b_k t + c_k t^2 + d_k t^3,  t = x - x_k,
// valid on [x_k, x_(k+1)]; column n-1 serves x beyond the last knot.
//
// The builders need no heap: their scratch lives in the table (and in the
// caller's work array for the smoothing spline). Results are 0 or a negative
// code; there are no messages.
#pragma once

namespace hv {

// Shape-preserving local cubic spline (monotone data give a monotone curve,
// a local extremum of the data gets a zero derivative). Knots must increase
// strictly: -3 otherwise; -2 for n < 2. Two knots give a straight line.
[[nodiscard]] int splloc(const double* x, const double* y, int n, double* table, int iFlags = 0);

// Natural cubic smoothing spline (Reinsch): minimises the curvature integral
// plus the squared deviations from y, weights[k] setting how far the curve
// may leave y_k (0: through the point; a null weights pointer: all 0, the
// natural interpolating spline). work holds at least 3 n doubles. -2 for
// n < 2, -1 for two knots closer than 2.220446049250313e-16 (or decreasing),
// otherwise the code of Diag5.
[[nodiscard]] int splnat(const double* x, const double* y, const double* weights, int n,
                         double* work, double* table, int iFlags = 0);

// Periodic cubic interpolating spline: y[n-1] is set equal to y[0] first.
// Column n-1 repeats the first segment, so the evaluator continues the curve
// periodically for one period past the last knot. -2 for n < 4, -3 for two
// knots closer than 2.220446049250313e-16 (or decreasing), otherwise the code
// of Diag3c.
[[nodiscard]] int splper(const double* x, double* y, int n, double* table, int iFlags = 0);

// Evaluates a table of n knots (ascending or descending) at the m points xs
// into out. Each point's interval is found by bisection (points outside use
// the first or last column). order 4 gives the cubic, 3 and 2 drop the
// higher terms (Horner over rows order..1), order 1 interpolates linearly
// between the row-1 values of the interval's ends (extrapolating the end
// intervals). -2 for n < 1 or order outside 1..4.
[[nodiscard]] int vnt1d(const double* xs, int m, const double* table, int n, int order, double* out,
                        int iFlags = 0);

}  // namespace hv
