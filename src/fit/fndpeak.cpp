// The automatic peak search: a triangular smoothing whose width follows the
// expected FWHM, its derivative, and peaks between a maximum and the
// following minimum of the derivative, direct over narrow windows and through
// running sums over wide ones.
#include "fit/fndpeak.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "util/cancel.h"

namespace hv {
namespace {

// Windows up to this many points are summed directly; wider ones (a width
// far beyond the peaks, asked for or estimated) through running sums, so
// that a search costs time linear in the points whatever the width.
constexpr int kDirect = 48;

// Running sums P[j] = sum of v over the points before j (n + 1 values).
// Long double keeps the digits that a difference of two large sums loses.
using Sums = std::vector<long double>;

// A poll point every 4096 points: cheap, and a search over millions of
// points still answers an interrupt at once.
inline void Poll(int i) {
  if ((i & 4095) == 0) CancelPoll();
}

// The widest window of points within h of a point (twice the widest right
// half: the left half of a window mirrors the right half of an earlier one).
int WidestWindow(const double* x, int n, double h) {
  int iMax = 0;
  for (int i = 0, r = 0; i < n; ++i) {
    Poll(i);
    r = std::max(r, i);
    while (r + 1 < n && x[r + 1] - x[i] <= h) ++r;
    iMax = std::max(iMax, 2 * (r - i) + 1);
  }
  return iMax;
}

// The FWHM for which a box filter (+ inside w < dx < 2w, - half elsewhere up
// to 3w, right of a point) answers most strongly at some point, over w = 1,
// sqrt 2, 2, ... up to a third of the x range; 1 when no answer is positive.
double EstimateWidth(const double* x, const double* y, int n) {
  if (n < 2) return 1;
  double b = 0;
  if (y[0] > 0) {
    b = DBL_MAX;
    for (int i = 0; i < n; ++i)
      if (y[i] > 0 && y[i] < b) b = y[i];
  }
  Sums P(static_cast<std::size_t>(n) + 1);
  P[0] = 0;
  for (int i = 0; i < n; ++i) P[i + 1] = P[i] + (static_cast<long double>(y[i]) - b);
  const double dRange = x[n - 1] - x[0];
  double dBest = 0, dFwhm = 1;
  for (double w = 1; 3 * w <= dRange; w *= 1.4142135623730951) {
    long double dTop = 0;
    for (int i = 0, j1 = 0, j2 = 0, j3 = 0; i < n; ++i) {
      Poll(i);
      j1 = std::max(j1, i);
      while (j1 < n && x[j1] - x[i] <= w) ++j1;
      j2 = std::max(j2, j1);
      while (j2 < n && x[j2] - x[i] < 2 * w) ++j2;
      j3 = std::max(j3, j2);
      while (j3 < n && x[j3] - x[i] <= 3 * w) ++j3;
      const long double a = P[j2] - P[j1];
      dTop = std::max(dTop, 1.5L * a - 0.5L * (P[j3] - P[i]));
    }
    const double d = static_cast<double>(dTop / w);
    if (d > dBest) {
      dBest = d;
      dFwhm = w;
    }
  }
  return dFwhm;
}

// smooth[i] = 2g sum y[j] (1 - 2g |x[j] - x[i]|) over |x[j] - x[i]| <= h.
void Smooth(const double* x, const double* y, int n, double h, double g, bool bWide,
            double* smooth) {
  Sums P0, P1;
  if (bWide) {
    P0.resize(static_cast<std::size_t>(n) + 1);
    P1.resize(static_cast<std::size_t>(n) + 1);
    P0[0] = P1[0] = 0;
    for (int j = 0; j < n; ++j) {
      P0[j + 1] = P0[j] + y[j];
      P1[j + 1] = P1[j] + static_cast<long double>(y[j]) * (x[j] - x[0]);
    }
  }
  const double g2 = 2 * g;
  for (int i = 0, l = 0, r = 0; i < n; ++i) {
    Poll(i);
    while (x[i] - x[l] > h) ++l;
    r = std::max(r, i);
    while (r + 1 < n && x[r + 1] - x[i] <= h) ++r;
    if (r - l < kDirect) {
      double s = 0;
      for (int j = l; j <= r; ++j) s += y[j] * (1 - g2 * std::fabs(x[j] - x[i]));
      smooth[i] = g2 * s;
    } else {
      const long double xi = x[i] - x[0];
      const long double dRight = (P1[r + 1] - P1[i + 1]) - xi * (P0[r + 1] - P0[i + 1]);
      const long double dLeft = xi * (P0[i] - P0[l]) - (P1[i] - P1[l]);
      smooth[i] = static_cast<double>(g2 * ((P0[r + 1] - P0[l]) - g2 * (dRight + dLeft)));
    }
  }
}

// deriv[i] = (g/c) (sum of smooth right of i within h - the same left of i).
void Derive(const double* x, const double* smooth, int n, double h, double gc, bool bWide,
            double* deriv) {
  Sums Q;
  if (bWide) {
    Q.resize(static_cast<std::size_t>(n) + 1);
    Q[0] = 0;
    for (int j = 0; j < n; ++j) Q[j + 1] = Q[j] + smooth[j];
  }
  for (int i = 0, l = 0, r = 0; i < n; ++i) {
    Poll(i);
    while (x[i] - x[l] > h) ++l;
    r = std::max(r, i);
    while (r + 1 < n && x[r + 1] - x[i] <= h) ++r;
    if (r - l < kDirect) {
      double s = 0;
      for (int j = i + 1; j <= r; ++j) s += smooth[j];
      for (int j = l; j < i; ++j) s -= smooth[j];
      deriv[i] = gc * s;
    } else {
      deriv[i] = static_cast<double>(gc * ((Q[r + 1] - Q[i + 1]) - (Q[i] - Q[l])));
    }
  }
}

}  // namespace

int fndpeak(const double* x, const double* y, double* smooth, double* deriv, int n, double* params,
            double* peaks, int maxpeaks) {
  double c = params[kPeakParScale];
  c = c == 0 ? 1 : std::clamp(c, 0.01, 1.0);
  double dFwhm = params[kPeakParFwhm];
  if (std::isnan(dFwhm)) return -1;
  if (dFwhm <= 0) dFwhm = EstimateWidth(x, y, std::max(n, 0));
  if (!std::isfinite(dFwhm)) return -1;
  params[kPeakParFwhm] = dFwhm;
  // The triangle's half-width reaches at least the mean spacing of the
  // points: narrower, it would hold no neighbour, the derivative would be 0
  // everywhere, and peaks narrower than six spacings could not be found.
  double f = dFwhm / 3;
  if (n >= 2) f = std::max(f, 2 * (x[n - 1] - x[0]) / (n - 1));
  const double h = f / 2, g = 1 / f;
  if (!(h > 0) || !std::isfinite(g)) return -1;
  if (n < 1) return 0;

  const bool bWide = WidestWindow(x, n, h) > kDirect;
  Smooth(x, y, n, h, g, bWide, smooth);
  Derive(x, smooth, n, h, g / c, bWide, deriv);
  if (n < 3) return 0;

  const double dSigMin = params[kPeakParSigMin], dAreaMin = params[kPeakParAreaMin];
  const double dLow = params[kPeakParLow], dHigh = params[kPeakParHigh];
  int nFound = 0, nStored = 0, iWeakest = 0;
  enum { kNeutral, kRising, kFalling } eState = kNeutral;
  int a = 0;
  // Only points whose derivative comes from whole windows (2h on either
  // side) are scanned: near the ends the windows are cut, the smoothed data
  // fall off and the derivative shows an edge where the data have none.
  int kFirst = 1, kLast = n - 2;
  while (kFirst < kLast && x[kFirst] - x[0] < 2 * h) ++kFirst;
  while (kLast > kFirst && x[n - 1] - x[kLast] < 2 * h) --kLast;
  for (int k = kFirst; k <= kLast; ++k) {
    Poll(k);
    const double d = deriv[k];
    if (deriv[k - 1] < d && d > deriv[k + 1] && d > 0) {
      a = k;
      eState = kRising;
      continue;
    }
    if (!(deriv[k - 1] > d && d < deriv[k + 1] && d < 0)) continue;
    if (eState != kRising) {
      eState = kFalling;
      continue;
    }
    eState = kFalling;
    // A candidate over a..k: the last downward zero crossing of the
    // derivative is the position.
    double dPos = 0.5 * (x[a] + x[k]);
    double dTop = smooth[a], dArea = 0, dMax = deriv[a], dMin = deriv[a];
    for (int j = a; j <= k; ++j) {
      if (j > a && deriv[j] <= 0 && deriv[j - 1] >= 0) dPos = x[j];
      dTop = std::max(dTop, smooth[j]);
      dArea += y[j];
      dMax = std::max(dMax, deriv[j]);
      dMin = std::min(dMin, deriv[j]);
    }
    const double dSig = dTop > 0 ? (dMax - dMin) * (dMax - dMin) * f / dTop : 0;
    if (!(dSig >= dSigMin && dArea >= dAreaMin && dTop != 0 && dLow <= dPos && dPos <= dHigh))
      continue;
    ++nFound;
    double* p;
    if (nStored < maxpeaks) {
      p = peaks + kPeakRec * nStored++;
    } else if (maxpeaks > 0 && dSig > peaks[kPeakRec * iWeakest + kPeakSig]) {
      p = peaks + kPeakRec * iWeakest;
    } else {
      continue;
    }
    p[kPeakPos] = dPos;
    p[kPeakWidth] = dTop;
    p[kPeakArea] = dArea;
    p[kPeakSig] = dSig;
    p[kPeakLow] = x[a];
    p[kPeakHigh] = x[k];
    if (nStored == maxpeaks) {
      iWeakest = 0;
      for (int j = 1; j < nStored; ++j)
        if (peaks[kPeakRec * j + kPeakSig] < peaks[kPeakRec * iWeakest + kPeakSig]) iWeakest = j;
    }
  }
  return nFound;
}

}  // namespace hv
