// Chi-square and Student t distributions and their quantiles: the statistics
// the fit reports (probability of a chi-square) and uses to scale errors and
// confidence bands. The quantiles are found by bracketing and bisection to a
// bracket narrower than 1e-6, not by closed formulas; a call costs a few
// dozen evaluations of the distribution function. No messages: arguments
// out of range give the boundary values documented below.
#pragma once

namespace hv {

// P(chi2 <= x) for ndf degrees of freedom, = P(ndf/2, x/2); 0 for ndf <= 0.
double chiProb(int ndf, double x);
// P(chi2 >= x) for ndf degrees of freedom, = Q(ndf/2, x/2), the p-value of a
// chi-square x, to full precision however small; 1 for ndf <= 0.
double chiProbUpper(int ndf, double x);
// x with chiProb(ndf, x) = p; 0 for ndf <= 0 or p <= 0, DBL_MAX for p >= 1.
double chiQuantil(int ndf, double p);
// x with chiProbUpper(ndf, x) = q; 0 for ndf <= 0 or q >= 1, DBL_MAX for
// q <= 0.
double chiQuantilUpper(int ndf, double q);
// Chi-square density for ndf degrees of freedom; 0 for ndf <= 0 or x < 0.
double chiDist(int ndf, double x);

// P(T <= t) for Student's t with ndf degrees of freedom; 0 for ndf <= 0.
double tProb(int ndf, double t);
// t with tProb(ndf, t) = p; 0 for ndf <= 0, -DBL_MAX for p <= 0, DBL_MAX for
// p >= 1.
double tQuantil(int ndf, double p);
// Student t density; 0 for ndf <= 0.
double tDist(int ndf, double t);

}  // namespace hv
