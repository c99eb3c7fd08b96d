// Weighted least-squares polynomial fit with coefficient errors and
// confidence bands. The graphics library draws fitted polynomials with it,
// the 1D display prints its coefficients, and the fit uses it for x
// calibration and exponential start values.
#pragma once

#include <cstdint>
#include <vector>

namespace hv {

// flags bit 16: the data carry no usable errors; unit weights, and the
// coefficient errors and the band are scaled by the fit quality.
inline constexpr int32_t kPolFitNoErrors = 0x10000;
// flags bit 17: no constant term; c_0 is held at 0 (error 0) and only the
// ncoef - 1 higher coefficients are fitted (ndf = count - ncoef + 1).
inline constexpr int32_t kPolFitNoConst = 0x20000;

// Data of a polynomial fit: every array holds count values.
struct SPOLFITDATA {
  int32_t count = 0;
  std::vector<double> w;  // weights, computed by the fit
  std::vector<double> x;
  std::vector<double> dx1, dx2;  // x errors, not used by the fit
  std::vector<double> y;
  std::vector<double> dy1, dy2;      // lower and upper error of y
  std::vector<double> yfit;          // fitted values
  std::vector<double> band1, band2;  // lower and upper confidence distance (equal)
};

// Parameters and results of a polynomial fit of ncoef coefficients.
struct SPOLFITPAR {
  int32_t flags = 0;  // kPolFitNoErrors, kPolFitNoConst
  int32_t ncoef = 0;  // order + 1
  int32_t ndf = 0;    // count - number of fitted coefficients
  double chisq = 0.0;
  double prob = 0.0;         // cumulative chi-square probability; 0 with kPolFitNoErrors
  double conf = 0.0;         // confidence level of the band; outside (0, 1): 0.683
  std::vector<double> coef;  // c_k of sum c_k x^k
  std::vector<double> coeferr;
  std::vector<double> covar;      // ncoef x ncoef, row-major
  std::vector<int> ipiv1, ipiv2;  // work vectors of an inversion (the fit needs none)
  // The form the fit solved and the curve is evaluated in: the polynomial
  // sum a_k t^k of t = (x - xmid) / xhalf, whose coefficients have the
  // covariance F F^T with F upper triangular (ncoef x ncoef, row-major).
  // xhalf 0: no such form (a record not filled by polfitFit).
  double xmid = 0.0, xhalf = 0.0;
  std::vector<double> tcoef;
  std::vector<double> tfactor;
};

// Allocation: every array sized and zeroed, the rest of the record reset.
// -2 null record, -4 count <= 0 (ncoef <= 0 for the parameters), -1 memory
// exhausted (the record is left empty).
[[nodiscard]] int polfitDataAlloc(int count, SPOLFITDATA* data, int flags);
[[nodiscard]] int polfitParAlloc(int ncoef, SPOLFITPAR* par, int flags);
// Release: the record is empty afterwards. -2 for a null record.
int polfitDataFree(SPOLFITDATA* data, int flags);
int polfitParFree(SPOLFITPAR* par, int flags);
// Deep copies: -2 null record, -1 memory exhausted (to left empty).
[[nodiscard]] int polfitDataDup(SPOLFITDATA* to, const SPOLFITDATA* from, int flags);
[[nodiscard]] int polfitParDup(SPOLFITPAR* to, const SPOLFITPAR* from, int flags);
// Debug listings on standard error.
void polfitDataInspect(const SPOLFITDATA* data, int flags);
void polfitParInspect(const SPOLFITPAR* par, int flags);

// Fits par->ncoef coefficients to (x, y) with weights 1/s^2,
// s = (|dy1| + |dy2|)/2 (unit weights where s = 0 or with kPolFitNoErrors),
// by an orthogonal (QR) factorisation of the weighted powers of x centred
// and scaled to [-1, 1]; the coefficients of the powers of x and their
// covariance follow from those of the centred powers. Fills w, yfit and the
// band of data and every result of par. Codes: -2 null record, -3 ncoef <= 0
// (or 1 with kPolFitNoConst), -4 count <= 0 or arrays shorter than count,
// -5 ndf <= 0, -1 memory exhausted, -6 powers that are linearly dependent on
// the data's x (fewer distinct x than coefficients), or so nearly so that the
// coefficients would not keep four significant digits, or data that are
// not finite.
[[nodiscard]] int polfitFit(SPOLFITDATA* data, SPOLFITPAR* par, int flags);

// Evaluates the fitted polynomial of par and its confidence band at the x
// values of data (yfit, band1, band2), with the scaling of polfitFit but
// without changing par: from the centred form when the record has one,
// otherwise from coef and covar. Same codes (-3 also when the coefficient
// arrays do not match ncoef).
[[nodiscard]] int polfitFct(SPOLFITDATA* data, const SPOLFITPAR* par, int flags);

}  // namespace hv
