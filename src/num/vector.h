// Element-wise kernels on strided double vectors: the inner loops of the fit,
// the graphics transformations and the plot model. Every vector is a pointer to
// its first element plus a stride in elements, so one column of interleaved
// records can be processed in place; counts <= 0 process nothing and no
// routine allocates. The output may coincide with an input.
//
// -DBL_MAX (kMissing) marks a missing value. The routines documented as
// missing-aware give kMissing for an operand equal to it, and fill the whole
// output with it when their scalar argument is kMissing.
//
// Mathematical routines clear errno before each element and return 0 when all
// elements were computed, else the 1-based index of the last element that set
// errno or lay outside the domain.
//
// These are leaf kernels called once per vector from the hot loops: they
// report no messages and never trace, and only the point generators vscequ
// and vellipse carry the flag word.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

namespace hv {

// True when all n values are finite (none for a null pointer): x - x is 0
// for a finite x and NaN otherwise, and a NaN stays in the sum, so one pass
// with no branch per value.
inline bool AllFinite(const double* d, std::size_t n) {
  if (d == nullptr) return true;
  double dSum = 0;
  for (std::size_t i = 0; i < n; ++i) dSum += d[i] - d[i];
  return dSum == 0;
}

inline constexpr double kMissing = -DBL_MAX;

// ---- Arithmetic of two vectors: out = a op b (missing-aware) -------------
int vadd(const double* a, int sa, const double* b, int sb, double* out, int so, int n);
int vsub(const double* a, int sa, const double* b, int sb, double* out, int so, int n);
int vmul(const double* a, int sa, const double* b, int sb, double* out, int so, int n);
// b = 0 gives +DBL_MAX, or -DBL_MAX when a < 0; returns the index of the last
// division by 0.
int vdiv(const double* a, int sa, const double* b, int sb, double* out, int so, int n);
// a^b by powd.
int vpow(const double* a, int sa, const double* b, int sb, double* out, int so, int n);
// (a + b) * s, without the missing-value rule.
void vasm(const double* a, int sa, const double* b, int sb, double* out, int so, double s, int n);

// ---- A vector with a scalar ----------------------------------------------
int vsadd(const double* a, int sa, double* out, int so, int n, double s);  // a + s
int vsmul(const double* a, int sa, double* out, int so, int n, double s);  // a * s
int vspow(const double* a, int sa, double* out, int so, int n, double s);  // a^s, powd
int vspowi(const double* a, int sa, int k, double* out, int so, int n);    // a^k, powi
int svsub(const double* a, int sa, double* out, int so, int n, double s);  // s - a
// s / a; a = 0 gives +DBL_MAX, or -DBL_MAX when s < 0; returns the index of
// the last division by 0.
int svdiv(const double* a, int sa, double* out, int so, int n, double s);
int svpow(const double* a, int sa, double* out, int so, int n, double s);  // s^a, powd
// a * m + c and max(a, s), without the missing-value rule.
void vsmsa(const double* a, int sa, double* out, int so, int n, double m, double c);
void vsmax(const double* a, int sa, double* out, int so, int n, double s);

// ---- Functions of one vector (missing-aware) -----------------------------
int vabs(const double* a, int sa, double* out, int so, int n);
int vneg(const double* a, int sa, double* out, int so, int n);
// a < 0 gives a quiet NaN with errno EDOM.
int vsqrt(const double* a, int sa, double* out, int so, int n);
int vexp(const double* a, int sa, double* out, int so, int n);
int vcosh(const double* a, int sa, double* out, int so, int n);
int vsinh(const double* a, int sa, double* out, int so, int n);
// a <= 0 is replaced by DBL_MIN (2.2250738585072014e-308) and reported.
int vlog(const double* a, int sa, double* out, int so, int n);
int vlog10(const double* a, int sa, double* out, int so, int n);
int vlog2(const double* a, int sa, double* out, int so, int n);
int vacos(const double* a, int sa, double* out, int so, int n);
int vasin(const double* a, int sa, double* out, int so, int n);
// These cannot fail: they return 0.
int vcos(const double* a, int sa, double* out, int so, int n);
int vsin(const double* a, int sa, double* out, int so, int n);
int vtan(const double* a, int sa, double* out, int so, int n);
int vtanh(const double* a, int sa, double* out, int so, int n);
int vatan(const double* a, int sa, double* out, int so, int n);

// ---- Without the missing-value rule --------------------------------------
// 10^a; returns the index of the last element that set errno.
int v10tox(const double* a, int sa, double* out, int so, int n);
// cos of a in degrees; errno is left cleared; returns 0.
int vcosd(const double* a, int sa, double* out, int so, int n);
// Bit-exact copy of 64-bit words (NaN payloads and the marker included).
void vmov(const double* a, int sa, double* out, int so, int n);
// Fills with s; returns the count n.
int vfill(double* out, int so, int n, double s);
void vifill(int32_t k, int32_t* out, int so, int n);

// ---- Searches and selections ---------------------------------------------
// Over the elements that are not kMissing: where an element is below (above)
// *m it is stored in *m and its offset i * sa in *idx. The caller presets *m
// to +DBL_MAX (-DBL_MAX); *idx is untouched when nothing qualifies.
void minv(const double* a, int sa, double* m, int* idx, int n);
void maxv(const double* a, int sa, double* m, int* idx, int n);
// For each value the 0-based index i of the interval [edges[i], edges[i+1])
// of the ascending edges, by bisection; the last interval includes its upper
// edge. Below the first edge (and NaN) -1, above the last edge ne.
void vbind(const double* a, int sa, int n, const double* edges, int ne, int* out, int so);
// Collects the 1-based indices of the elements of the contiguous a that
// satisfy: mode 1 s < a, 2 s > a, 3 s != a, 4 s == a, 5 s <= a, 6 s >= a.
// Returns their number (0 for any other mode).
int vcvdx(const double* a, int n, int mode, int* out, double s);
// 1-based indices of the points with w[0] <= x <= w[1] and w[2] <= y <= w[3];
// returns their number.
int vwsd2x(const double* w, int n, const double* x, int sx, const double* y, int sy, int* out);
// Grid of nx x-positions and ny y-positions with z at index j + ny * i (x index
// i, y index j): flags at the same index are 1 where x, y and z lie in
// [w0, w1], [w2, w3], [w4, w5], else 0. Returns the number of ones.
int vwsd3b(const double* w, int nx, int ny, const double* x, int sx, const double* y, int sy,
           const double* z, unsigned char* flags);
// Even-odd point-in-polygon flags for the same grid layout against the closed
// polygon of np interleaved (x, y) pairs. Returns the number of inside points.
int vwbd2b(const double* poly, int np, int nx, int ny, const double* x, int sx, const double* y,
           int sy, unsigned char* flags);

// ---- Moments and integrals -----------------------------------------------
// Over the points with win[0] <= x <= win[1] and win[2] <= w <= win[3]:
// out[0] sum of weights, out[1] mean, out[2] and out[3] second and third
// central moments (only out[0] when the weights sum to 0). Needs m >= 4, else
// does nothing and returns 0. Returns the number of points used.
int vmom(const double* x, int sx, const double* w, int sw, int n, const double* win, double* out,
         int m);
// Cumulative trapezoidal integral of y over x into out (out[0] = 0); returns
// the total.
double vtrapz(const double* x, int sx, const double* y, int sy, double* out, int so, int n);
// n values evenly spaced from a to b, both included (a alone for n = 1).
void vrampd(double* out, int so, int n, double a, double b);

// ---- Geometry --------------------------------------------------------------
// Affine map of n interleaved (x, y) pairs with the 2 x 3 matrix t (row-wise:
// t00 t01 t02 t10 t11 t12): x' = t00 x + t01 y + t02, y' = t10 x + t11 y + t12.
void vtrafo2(const double* xy, const double* t, int n, double* out);
// Into 16-bit integer pairs, rounded half away from zero and clamped to
// -32768..32767 (NaN gives 0).
void vtrafo2i(const double* xy, const double* t, int n, int16_t* out);
// From 16-bit integer pairs into doubles.
void vitrafo2(const int16_t* ixy, const double* t, int n, double* out);
// Points on a circle by rotation: (out_cos[0], out_sin[0]) = (c[0], c[1]), each
// next pair the previous one rotated by the step angle whose sine is c[2] and
// cosine c[3]. Returns the last sine value (0 for n <= 0).
double vscequ(const double* c, double* out_cos, int sc, double* out_sin, int ss, int n, int iFlags);
// n interleaved (x, y) points of the ellipse with semi-axes axes[0], axes[1]:
// the unit-circle points of vscequ with coefficients axes[2..5], each scaled
// by 1/sqrt((u/a)^2 + (v/b)^2).
void vellipse(const double* axes, int n, double* out, int iFlags);

// ---- Fit function kernels --------------------------------------------------
// y (overwritten) from x; deriv is null or one contiguous row of n values per
// coefficient, row j = dy/dcoef[j].
// Polynomial of order m, Horner's rule; x = kMissing gives y = kMissing (and
// zero derivatives); derivative rows x^k.
int vpoly(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
          int n);
// coef (c0, a1, b1, ..., am, bm): y = c0 + sum a_i exp(b_i x).
int vexpon(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
           int n);
// m Gaussian peaks, triples (area, position, FWHM).
int vgauss(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
           int n);
// The integral from -inf of vgauss. It has no derivatives: given a derivative
// matrix it only clears y and returns -1.
int vgaussint(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
              int n);
// m Lorentzian peaks, triples (A, position, width): A / (w (1 + 4 h^2)).
int vlortz(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
           int n);
// Legendre series up to order m: all orders (m + 1 coefficients), even orders
// (m/2 + 1), a constant plus the odd orders ((m + 1)/2 + 1); the normalised
// forms c0 (1 + sum c_k Q_k) with the same counts. Return -1 for n <= 0 or
// m < 0, else 0.
int vleg(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
         int n);
int vlegevn(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
            int n);
int vlegodd(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
            int n);
int vlegn(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
          int n);
int vlegevnn(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
             int n);
int vlegoddn(const double* x, int sx, const double* coef, int m, double* y, int sy, double* deriv,
             int n);

// ---- Sorting -----------------------------------------------------------------
// Shell sort (gaps n/2, n/4, ..., 1) of n rows ascending by vectors[0]; every
// exchange is applied to all k vectors, null ones skipped. One shared stride.
void vshsrtd(double* const* vectors, int k, int stride, int n);
void SrtShell(double* const* vectors, int k, int stride, int n);

// ---- Powers ------------------------------------------------------------------
// x^k by recursive squaring; x = 0 with k < 0 gives +inf and ERANGE, a result
// beyond +-DBL_MAX sets ERANGE.
double powi(int k, double x);
// x^y: integer y in the int range by powi, else exp(y ln x); x < 0 with any
// other y gives NaN and EDOM; x = 0 with y <= 0 (y != 0) gives +inf and ERANGE.
double powd(double x, double y);

// ---- Hexadecimal text --------------------------------------------------------
// Leading blanks and zeros skipped, blanks inside ignored. 0 stored, 1 empty
// text, -1 a character that is not a hex digit, -2 more than 8 significant
// digits (x2w, x2b: a value beyond the signed 16- or 8-bit range).
int x2ul(const char* text, uint32_t* out);
int x2l(const char* text, int32_t* out);
int x2w(const char* text, int16_t* out);
int x2b(const char* text, int8_t* out);

}  // namespace hv
