// The automatic peak search of FPEAKS: a triangular smoothing whose width
// follows the expected FWHM, its derivative, and peaks between a maximum and
// the following minimum of the derivative. Separate from the command so that
// tests and benchmarks call it on plain arrays.
#pragma once

namespace hv {

// A peak record: six doubles in this order.
enum : int {
  kPeakPos,    // position
  kPeakWidth,  // FWHM (fndpeak stores a height estimate here)
  kPeakArea,
  kPeakSig,   // significance (squared measure)
  kPeakLow,   // x of the rising edge
  kPeakHigh,  // x of the falling edge
  kPeakRec
};
// The search parameters: six doubles in this order.
enum : int {
  kPeakParScale,    // derivative scale c: 0 means 1, else clamped into 0.01..1
  kPeakParFwhm,     // 0 or less: estimated; the width used is written back
  kPeakParAreaMin,  // minimum area
  kPeakParSigMin,   // minimum significance squared
  kPeakParLow,      // lowest accepted position
  kPeakParHigh,     // highest accepted position
  kPeakParCount
};

// Searches n points x (ascending), y for peaks. smooth and deriv are work
// vectors of n values that receive the smoothed data and its derivative;
// peaks receives at most maxpeaks records, the most significant of those that
// pass the limits. Returns the number that passed (may exceed maxpeaks), or
// -1 when the width cannot be used (not finite, or a filter without width).
// Time is linear in n whatever the width.
[[nodiscard]] int fndpeak(const double* x, const double* y, double* smooth, double* deriv, int n,
                          double* params, double* peaks, int maxpeaks);

}  // namespace hv
