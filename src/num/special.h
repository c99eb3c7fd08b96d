// Special functions behind the fit statistics: log-gamma, the regularised
// incomplete gamma and beta functions, the beta function and the inverse
// error function. Scalar functions of doubles without state; they print
// nothing. Arguments outside a function's domain give NaN unless a boundary
// value is documented.
#pragma once

namespace hv {

// Machine epsilon of double; the series and continued fractions stop at it.
inline constexpr double kMachEps = 2.220446049250313e-16;

// ln|Gamma(x)| by Lanczos' six-term approximation (relative accuracy about
// 2e-10), with the reflection formula below 1. The sign of Gamma(x) is
// stored through pSign when it is not null. The poles x = 0, -1, -2, ...
// give DBL_MAX (sign +1).
double lgamma_r(int* pSign, double x);

// P(a, x), the regularised lower incomplete gamma function, for a > 0:
// series below a + 1, continued fraction of the upper function above.
// 0 for x <= 0. Tiny positive x are evaluated, not rounded to 0: for a < 1
// P(a, x) ~ x^a / Gamma(a + 1) is far larger than x itself.
double gammainc(double a, double x);

// Q(a, x) = 1 - P(a, x), the regularised upper incomplete gamma function,
// for a > 0, computed directly above a + 1 so that values far below the
// machine epsilon keep their digits. 1 for x <= 0.
double gammaincc(double a, double x);

// B(a, b) = Gamma(a) Gamma(b) / Gamma(a + b); the product of the signs of
// the three gamma values is stored through pSign when it is not null.
// DBL_MAX when b < machine epsilon.
double beta(double a, double b, int* pSign = nullptr);

// I_x(a, b), the regularised incomplete beta function, for a, b > 0, by its
// continued fraction (on the side of x where it converges quickly).
// 0 for x <= 0, 1 for x >= 1; values near the ends are evaluated, since for
// a < 1 the function rises like x^a.
double betainc(double a, double b, double x);

// x with erf(x) = y, by bisection of erf over [-4, 4] to a bracket narrower
// than 1e-6 (the midpoint is returned). *pFlag (when not null) is 0, or -1
// when y <= -1 (x = -4) or y >= 1 (x = 4).
double erfinv(double y, int* pFlag = nullptr);

}  // namespace hv
