// Internals of the special functions shared with the distributions.
#pragma once

namespace hv {

// I_x(a, b) with xc = 1 - x given separately, so that a caller who can form
// 1 - x without cancellation (Student's t near 0) keeps full precision.
double BetaIncX(double a, double b, double x, double xc);

}  // namespace hv
