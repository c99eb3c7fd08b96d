// Searches, selections, moments, 2D geometry and sorting on strided vectors:
// the routines that pick or rearrange points rather than map them one to one.
#include <cmath>
#include <cstddef>
#include <utility>

#include "num/vector.h"

namespace hv {
namespace {

using Idx = std::ptrdiff_t;

// Hits are packed at the front of out in ascending order, so out needs room for n entries in the
// worst case. With a = {5, 1, 7} and the test 4 < v, out gets {1, 3} and the result is 2.
template <class Cmp>
int CollectIf(const double* a, int n, int* out, Cmp cmp) {
  int nHit = 0;
  for (int i = 0; i < n; ++i)
    if (cmp(a[i])) out[nHit++] = i + 1;
  return nHit;
}

// Both bounds count as inside. A NaN fails the comparisons and is outside, and lo > hi makes an
// empty range.
bool Within(double v, double lo, double hi) { return v >= lo && v <= hi; }

// Even-odd test of (px, py) against the closed polygon of np interleaved
// pairs: a crossing of the horizontal ray to the left of the point toggles.
bool InPolygon(const double* poly, int np, double px, double py) {
  bool bIn = false;
  // Starting from the last vertex makes the closing edge the first one tested, so the caller need
  // not repeat a vertex. The index requires np >= 1.
  double xp = poly[2 * (np - 1)], yp = poly[2 * (np - 1) + 1];
  for (int k = 0; k < np; ++k) {
    double xi = poly[2 * k], yi = poly[2 * k + 1];
    // A horizontal edge (yi == yp) satisfies neither half, so the division below never sees yi -
    // yp == 0.
    if (((py < yi) && (py >= yp)) || ((py > yi) && (py <= yp))) {
      // The right side is the x where the edge meets the ray. For the edge (0,0)-(4,4) and py = 1
      // it is 1, so px = 3 toggles and px = 0.5 does not.
      if (px > xp + (py - yp) / (yi - yp) * (xi - xp)) bIn = !bIn;
    }
    xp = xi;
    yp = yi;
  }
  return bIn;
}

// The limits are tested before the cast because converting an out-of-range double to int16_t is
// undefined. NaN fails both limit tests and is caught by isnan.
int16_t RoundToShort(double d) {
  double r = std::round(d);  // half away from zero
  if (r >= 32767) return 32767;
  if (r <= -32768) return -32768;
  if (std::isnan(r)) return 0;
  return static_cast<int16_t>(r);
}

}  // namespace

void minv(const double* a, int sa, double* m, int* idx, int n) {
  for (Idx i = 0; i < n; ++i) {
    double v = a[i * sa];
    // The strict comparison keeps the first of equal minima and rejects NaN. As *m is carried in,
    // successive calls can continue one search, with *idx relative to the a of the call that last
    // lowered it.
    if (v != kMissing && v < *m) {
      *m = v;
      *idx = static_cast<int>(i * sa);
    }
  }
}

void maxv(const double* a, int sa, double* m, int* idx, int n) {
  for (Idx i = 0; i < n; ++i) {
    double v = a[i * sa];
    // With *m preset to -DBL_MAX the marker could not win anyway. The explicit test matters when
    // *m starts lower, such as at -inf.
    if (v != kMissing && v > *m) {
      *m = v;
      *idx = static_cast<int>(i * sa);
    }
  }
}

void vbind(const double* a, int sa, int n, const double* edges, int ne, int* out, int so) {
  for (Idx i = 0; i < n; ++i) {
    double v = a[i * sa];
    int iBin;
    // Written as a negated >= so that NaN lands here too. The ne <= 0 test must come first because
    // edges[0] is read next.
    if (ne <= 0 || !(v >= edges[0])) {
      iBin = -1;
    } else if (v > edges[ne - 1]) {
      iBin = ne;
    } else {
      // With edges {0, 1, 2, 4} and v = 2, mid = 1 and then mid = 2 both raise lo, giving bin 2. A
      // single edge equal to v skips the loop and gives bin 0.
      int lo = 0, hi = ne - 1;  // edges[lo] <= v <= edges[hi]
      while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        // A value equal to an inner edge moves lo, which puts it in the interval that starts at
        // that edge.
        if (v < edges[mid])
          hi = mid;
        else
          lo = mid;
      }
      iBin = lo;
    }
    out[i * so] = iBin;
  }
}

// The mode is resolved once, outside the loop. kMissing is compared like any number, so mode 2
// with an ordinary s collects missing elements; a NaN element matches mode 3 only.
int vcvdx(const double* a, int n, int mode, int* out, double s) {
  switch (mode) {
    case 1:
      return CollectIf(a, n, out, [s](double v) { return s < v; });
    case 2:
      return CollectIf(a, n, out, [s](double v) { return s > v; });
    case 3:
      return CollectIf(a, n, out, [s](double v) { return s != v; });
    case 4:
      return CollectIf(a, n, out, [s](double v) { return s == v; });
    case 5:
      return CollectIf(a, n, out, [s](double v) { return s <= v; });
    case 6:
      return CollectIf(a, n, out, [s](double v) { return s >= v; });
    default:
      return 0;
  }
}

int vwsd2x(const double* w, int n, const double* x, int sx, const double* y, int sy, int* out) {
  int nHit = 0;
  // The stored number counts points and ignores sx and sy, unlike the offsets of minv and maxv.
  for (Idx i = 0; i < n; ++i)
    if (Within(x[i * sx], w[0], w[1]) && Within(y[i * sy], w[2], w[3]))
      out[nHit++] = static_cast<int>(i) + 1;
  return nHit;
}

int vwsd3b(const double* w, int nx, int ny, const double* x, int sx, const double* y, int sy,
           const double* z, unsigned char* flags) {
  int nOn = 0;
  for (Idx i = 0; i < nx; ++i) {
    // x is constant over the inner loop, so its test is done once per i. The inner loop still runs
    // when it fails, because every flag must be written.
    bool bX = Within(x[i * sx], w[0], w[1]);
    for (Idx j = 0; j < ny; ++j) {
      // Computed in Idx, so large grids do not overflow int. With ny = 3, i = 2 and j = 1 the
      // index is 7.
      Idx k = j + ny * i;
      bool bOn = bX && Within(y[j * sy], w[2], w[3]) && Within(z[k], w[4], w[5]);
      flags[k] = bOn ? 1 : 0;
      nOn += bOn ? 1 : 0;
    }
  }
  return nOn;
}

int vwbd2b(const double* poly, int np, int nx, int ny, const double* x, int sx, const double* y,
           int sy, unsigned char* flags) {
  if (nx <= 0 || ny <= 0) return 0;
  double yLo = 0, yHi = -1;  // empty range: every flag 0 for np < 2
  if (np >= 2) {
    yLo = yHi = poly[1];
    for (int k = 1; k < np; ++k) {
      yLo = std::fmin(yLo, poly[2 * k + 1]);
      yHi = std::fmax(yHi, poly[2 * k + 1]);
    }
  }
  int nIn = 0;
  for (Idx i = 0; i < nx; ++i) {
    double px = x[i * sx];
    for (Idx j = 0; j < ny; ++j) {
      double py = y[j * sy];
      // The y range is tested first: it skips the edge walk for rows above or below the polygon,
      // and keeps InPolygon from being called with too few vertices.
      bool bIn = Within(py, yLo, yHi) && InPolygon(poly, np, px, py);
      flags[j + ny * i] = bIn ? 1 : 0;
      nIn += bIn ? 1 : 0;
    }
  }
  return nIn;
}

// Two passes, mean first, so that the central moments do not suffer the
// cancellation of the raw-moment formulas on data far from the origin.
int vmom(const double* x, int sx, const double* w, int sw, int n, const double* win, double* out,
         int m) {
  if (m < 4) return 0;
  // Both passes share this filter, so the mean and the central moments cover the same points.
  auto bUse = [win](double xv, double wv) {
    return Within(xv, win[0], win[1]) && Within(wv, win[2], win[3]);
  };
  double dSw = 0, dSwx = 0;
  int nUsed = 0;
  for (Idx i = 0; i < n; ++i) {
    double xv = x[i * sx], wv = w[i * sw];
    if (!bUse(xv, wv)) continue;
    dSw += wv;
    dSwx += wv * xv;
    ++nUsed;
  }
  out[0] = dSw;
  // Weights of opposite sign can cancel, so a positive return value does not prove that out[1] to
  // out[3] were written.
  if (dSw == 0) return nUsed;
  double dMean = dSwx / dSw, dS2 = 0, dS3 = 0;
  for (Idx i = 0; i < n; ++i) {
    double xv = x[i * sx], wv = w[i * sw];
    if (!bUse(xv, wv)) continue;
    double d = xv - dMean;
    dS2 += wv * d * d;
    dS3 += wv * d * d * d;
  }
  out[1] = dMean;
  // The divisor is the weight sum, without a sample correction. x = {1, 3} with unit weights gives
  // mean 2, second moment 1 and third moment 0.
  out[2] = dS2 / dSw;
  out[3] = dS3 / dSw;
  return nUsed;
}

// The previous point is kept in locals, so out may be x or y itself.
double vtrapz(const double* x, int sx, const double* y, int sy, double* out, int so, int n) {
  if (n <= 0) return 0;
  double xp = x[0], yp = y[0], dSum = 0;
  out[0] = 0;
  for (Idx i = 1; i < n; ++i) {
    double xi = x[i * sx], yi = y[i * sy];
    // x = {0, 1, 3} and y = {2, 4, 4} add 3 and then 8, so out is {0, 3, 11}. Where x decreases,
    // the area counts negative.
    dSum += (xi - xp) * (yp + yi) / 2;
    out[i * so] = dSum;
    xp = xi;
    yp = yi;
  }
  return dSum;
}

void vrampd(double* out, int so, int n, double a, double b) {
  if (n <= 0) return;
  if (n == 1) {
    out[0] = a;
    return;
  }
  // n - 1 steps join n points, which is why n = 1 has returned already. From 0 to 1 with n = 5 the
  // step is 0.25.
  double dStep = (b - a) / (n - 1);
  for (Idx i = 0; i < n - 1; ++i) out[i * so] = a + static_cast<double>(i) * dStep;
  out[static_cast<Idx>(n - 1) * so] = b;  // exact, whatever the rounding of the steps
}

void vtrafo2(const double* xy, const double* t, int n, double* out) {
  for (Idx i = 0; i < n; ++i) {
    // Both coordinates are loaded before either is written, since y' still needs the old x when
    // out is xy.
    double x = xy[2 * i], y = xy[2 * i + 1];
    out[2 * i] = t[0] * x + t[1] * y + t[2];
    out[2 * i + 1] = t[3] * x + t[4] * y + t[5];
  }
}

void vtrafo2i(const double* xy, const double* t, int n, int16_t* out) {
  for (Idx i = 0; i < n; ++i) {
    double x = xy[2 * i], y = xy[2 * i + 1];
    // RoundToShort clamps each coordinate separately, so a point far outside is moved to the limit
    // and not dropped.
    out[2 * i] = RoundToShort(t[0] * x + t[1] * y + t[2]);
    out[2 * i + 1] = RoundToShort(t[3] * x + t[4] * y + t[5]);
  }
}

void vitrafo2(const int16_t* ixy, const double* t, int n, double* out) {
  for (Idx i = 0; i < n; ++i) {
    // Every 16-bit value is exact as a double, so no rounding or clamping is needed in this
    // direction.
    double x = ixy[2 * i], y = ixy[2 * i + 1];
    out[2 * i] = t[0] * x + t[1] * y + t[2];
    out[2 * i + 1] = t[3] * x + t[4] * y + t[5];
  }
}

double vscequ(const double* c, double* out_cos, int sc, double* out_sin, int ss, int n, int) {
  if (n <= 0) return 0;
  double dCos = c[0], dSin = c[1];
  // The step angle comes sine first, the reverse of the cosine-sine order of the start point.
  const double dStepSin = c[2], dStepCos = c[3];
  double dLast = dSin;
  for (Idx i = 0; i < n; ++i) {
    out_cos[i * sc] = dCos;
    out_sin[i * ss] = dSin;
    dLast = dSin;
    // The sine update still needs the old cosine, hence the temporary. c = {1, 0, 1, 0} is a
    // quarter turn and yields (1,0), (0,1), (-1,0). Rounding errors carry over from pair to pair.
    double dNext = dCos * dStepCos - dSin * dStepSin;
    dSin = dSin * dStepCos + dCos * dStepSin;
    dCos = dNext;
  }
  return dLast;
}

// Scaling the unit vector (u, v) by 1/sqrt((u/a)^2 + (v/b)^2) puts it on the
// ellipse at the same polar angle.
void vellipse(const double* axes, int n, double* out, int iFlags) {
  if (n <= 0) return;
  const double a = axes[0], b = axes[1];
  // Stride 2 with starts out and out + 1 interleaves the pairs, which the loop below then rescales
  // in place.
  vscequ(axes + 2, out, 2, out + 1, 2, n, iFlags);
  for (Idx i = 0; i < n; ++i) {
    double u = out[2 * i], v = out[2 * i + 1];
    // For a = 2, b = 1 the point (1,0) gets r = 2 and (0,1) gets r = 1. The length of (u, v)
    // cancels in r * u and r * v, so a radius drift from the repeated rotation does not reach the
    // result.
    double r = 1 / std::sqrt((u / a) * (u / a) + (v / b) * (v / b));
    out[2 * i] = r * u;
    out[2 * i + 1] = r * v;
  }
}

void vshsrtd(double* const* vectors, int k, int stride, int n) {
  if (k <= 0 || n < 2 || vectors[0] == nullptr) return;
  // key aliases vectors[0], so the exchanges below move the keys along with the other columns.
  const double* key = vectors[0];
  const Idx s = stride;
  for (int gap = n / 2; gap > 0; gap /= 2) {
    for (int i = gap; i < n; ++i) {
      // Each gap runs an insertion sort over elements gap apart; n = 5 uses gaps 2 and 1. The last
      // pass, gap 1, guarantees the order. Rows with equal keys may still change their relative
      // order in the wider passes.
      for (int j = i - gap; j >= 0 && key[j * s] > key[(j + gap) * s]; j -= gap) {
        for (int q = 0; q < k; ++q)
          if (vectors[q] != nullptr) std::swap(vectors[q][j * s], vectors[q][(j + gap) * s]);
      }
    }
  }
}

void SrtShell(double* const* vectors, int k, int stride, int n) { vshsrtd(vectors, k, stride, n); }

}  // namespace hv
