// Element-wise arithmetic and elementary functions of strided vectors. Each
// routine is one loop through a small inlined template; the all-stride-1 case
// gets its own loop so that the compiler can vectorise the plain arithmetic.
#include "num/vector.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace hv {
namespace {

using Idx = std::ptrdiff_t;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// out = op(a, b) element by element.
template <class Op>
inline void Map2(const double* a, Idx sa, const double* b, Idx sb, double* out, Idx so, int n,
                 Op op) {
  // Both branches visit the elements in ascending order and read each operand before storing, so
  // out may be a or b with the same stride.
  if (sa == 1 && sb == 1 && so == 1) {
    for (int i = 0; i < n; ++i) out[i] = op(a[i], b[i]);
  } else {
    // Idx makes i * sa a pointer-sized product, so long vectors with large strides do not overflow
    // int.
    for (Idx i = 0; i < n; ++i) out[i * so] = op(a[i * sa], b[i * sb]);
  }
}

// out = op(a); the first contiguous loop is the one the vectoriser sees.
template <class Op>
inline void Map1(const double* a, Idx sa, double* out, Idx so, int n, Op op) {
  if (sa == 1 && so == 1) {
    for (int i = 0; i < n; ++i) out[i] = op(a[i]);
  } else {
    for (Idx i = 0; i < n; ++i) out[i * so] = op(a[i * sa]);
  }
}

// As Map2, with op(a, b, bad) flagging a failed element; returns the 1-based
// index of the last failure, or 0.
template <class Op>
inline int Map2Idx(const double* a, Idx sa, const double* b, Idx sb, double* out, Idx so, int n,
                   Op op) {
  int iLast = 0;
  for (Idx i = 0; i < n; ++i) {
    // Reset for every element, so op only has to set it on failure. Failures at elements 2 and 5
    // return 5.
    bool bBad = false;
    out[i * so] = op(a[i * sa], b[i * sb], bBad);
    if (bBad) iLast = static_cast<int>(i) + 1;
  }
  return iLast;
}

// One-operand form of Map2Idx, with the same flag and index rules.
template <class Op>
inline int Map1Idx(const double* a, Idx sa, double* out, Idx so, int n, Op op) {
  int iLast = 0;
  for (Idx i = 0; i < n; ++i) {
    bool bBad = false;
    out[i * so] = op(a[i * sa], bBad);
    if (bBad) iLast = static_cast<int>(i) + 1;
  }
  return iLast;
}

// A libm function of one argument, missing-aware, reporting elements after
// which errno is set.
template <class F>
inline int MathErrno(const double* a, int sa, double* out, int so, int n, F f) {
  return Map1Idx(a, sa, out, so, n, [f](double x, bool& bBad) {
    // Missing elements return before errno is touched, so they are never reported.
    if (x == kMissing) return kMissing;
    // Library functions do not clear errno on success, so a leftover error would be blamed on this
    // element. On return errno reflects only the last element that was not missing; the index
    // tells about the others.
    errno = 0;
    double r = f(x);
    bBad = errno != 0;
    return r;
  });
}

// A libm function that cannot fail, missing-aware.
template <class F>
inline int MathPlain(const double* a, int sa, double* out, int so, int n, F f) {
  // errno is neither cleared nor read on this path, which lets it use the plain Map1 loop.
  Map1(a, sa, out, so, n, [f](double x) { return x == kMissing ? kMissing : f(x); });
  return 0;
}

// log of a, with a <= 0 replaced by the smallest normal double and reported.
template <class F>
inline int MathLog(const double* a, int sa, double* out, int so, int n, F f) {
  return Map1Idx(a, sa, out, so, n, [f](double x, bool& bBad) {
    // Must precede the x <= 0 test, because the marker is itself negative and would be reported as
    // a failure.
    if (x == kMissing) return kMissing;
    errno = 0;
    if (x <= 0) {
      x = DBL_MIN;
      bBad = true;
    }
    double r = f(x);
    // The replaced argument gives a valid logarithm and sets no errno, so the flag raised above
    // has to be kept.
    bBad = bBad || errno != 0;
    return r;
  });
}

// powd on each element, reporting elements that set errno.
inline double PowdChecked(double x, double y, bool& bBad) {
  // powd leaves errno alone on success and restores the entry value after its exp path, so without
  // this an old error would look like a new one.
  errno = 0;
  double r = powd(x, y);
  bBad = errno != 0;
  return r;
}

// Used when the scalar operand is kMissing; the input vector is then not read at all.
void FillMissing(double* out, int so, int n) { vfill(out, so, n, kMissing); }

}  // namespace

// The marker test uses bitwise | so that both comparisons stay branch-free.
int vadd(const double* a, int sa, const double* b, int sb, double* out, int so, int n) {
  Map2(a, sa, b, sb, out, so, n,
       [](double x, double y) { return ((x == kMissing) | (y == kMissing)) ? kMissing : x + y; });
  return 0;
}

int vsub(const double* a, int sa, const double* b, int sb, double* out, int so, int n) {
  // The marker test comes before the arithmetic: two missing operands give kMissing, not a
  // difference of 0.
  Map2(a, sa, b, sb, out, so, n,
       [](double x, double y) { return ((x == kMissing) | (y == kMissing)) ? kMissing : x - y; });
  return 0;
}

int vmul(const double* a, int sa, const double* b, int sb, double* out, int so, int n) {
  // Without the test, kMissing times 0 would become 0 and kMissing times 2 would overflow to -inf.
  Map2(a, sa, b, sb, out, so, n,
       [](double x, double y) { return ((x == kMissing) | (y == kMissing)) ? kMissing : x * y; });
  return 0;
}

int vdiv(const double* a, int sa, const double* b, int sb, double* out, int so, int n) {
  return Map2Idx(a, sa, b, sb, out, so, n, [](double x, double y, bool& bBad) {
    // Tested before the divisor, so a missing numerator over 0 stays missing and is not reported.
    if ((x == kMissing) | (y == kMissing)) return kMissing;
    if (y == 0) {
      bBad = true;
      // Only x decides the sign: 0 / 0 and 3 / -0.0 both give DBL_MAX.
      return x < 0 ? -DBL_MAX : DBL_MAX;
    }
    return x / y;
  });
}

int vpow(const double* a, int sa, const double* b, int sb, double* out, int so, int n) {
  return Map2Idx(a, sa, b, sb, out, so, n, [](double x, double y, bool& bBad) {
    if ((x == kMissing) | (y == kMissing)) return kMissing;
    // Values that powd reports are still stored: 0^-1 leaves +inf and (-8)^0.5 leaves NaN, both
    // flagged.
    return PowdChecked(x, y, bBad);
  });
}

void vasm(const double* a, int sa, const double* b, int sb, double* out, int so, double s, int n) {
  // The marker is plain data here: averaging kMissing and 1 with s = 0.5 gives about -DBL_MAX / 2,
  // which later routines no longer recognise as missing.
  Map2(a, sa, b, sb, out, so, n, [s](double x, double y) { return (x + y) * s; });
}

int vsadd(const double* a, int sa, double* out, int so, int n, double s) {
  // The scalar is checked once before the loop, so the per-element work only has to test x.
  if (s == kMissing) {
    FillMissing(out, so, n);
    return 0;
  }
  Map1(a, sa, out, so, n, [s](double x) { return x == kMissing ? kMissing : x + s; });
  return 0;
}

int vsmul(const double* a, int sa, double* out, int so, int n, double s) {
  if (s == kMissing) {
    FillMissing(out, so, n);
    return 0;
  }
  Map1(a, sa, out, so, n, [s](double x) { return x == kMissing ? kMissing : x * s; });
  return 0;
}

int vspow(const double* a, int sa, double* out, int so, int n, double s) {
  if (s == kMissing) {
    FillMissing(out, so, n);
    return 0;
  }
  // An integral s in the int range goes through powi, so s = 2 accepts negative elements. With s =
  // 0.5 they give NaN and are reported.
  return MathErrno(a, sa, out, so, n, [s](double x) { return powd(x, s); });
}

int vspowi(const double* a, int sa, int k, double* out, int so, int n) {
  // An int exponent has no missing value, so there is no fill branch. k = 0 gives 1 for every
  // element except kMissing, which stays missing.
  return MathErrno(a, sa, out, so, n, [k](double x) { return powi(k, x); });
}

// A difference sets no errno, so this returns 0; the index form matches the
// other scalar routines.
int svsub(const double* a, int sa, double* out, int so, int n, double s) {
  if (s == kMissing) {
    FillMissing(out, so, n);
    return 0;
  }
  Map1(a, sa, out, so, n, [s](double x) { return x == kMissing ? kMissing : s - x; });
  return 0;
}

int svdiv(const double* a, int sa, double* out, int so, int n, double s) {
  if (s == kMissing) {
    FillMissing(out, so, n);
    return 0;
  }
  return Map1Idx(a, sa, out, so, n, [s](double x, bool& bBad) {
    if (x == kMissing) return kMissing;
    // Follows vdiv, with the sign taken from the fixed numerator s.
    if (x == 0) {
      bBad = true;
      return s < 0 ? -DBL_MAX : DBL_MAX;
    }
    return s / x;
  });
}

int svpow(const double* a, int sa, double* out, int so, int n, double s) {
  if (s == kMissing) {
    FillMissing(out, so, n);
    return 0;
  }
  // The base is fixed and the element is the exponent: s = 2 with a = {3, -1} gives {8, 0.5}.
  return MathErrno(a, sa, out, so, n, [s](double x) { return powd(s, x); });
}

void vsmsa(const double* a, int sa, double* out, int so, int n, double m, double c) {
  // A missing element is scaled like any other; with m = 2 it overflows to -inf.
  Map1(a, sa, out, so, n, [m, c](double x) { return x * m + c; });
}

void vsmax(const double* a, int sa, double* out, int so, int n, double s) {
  // NaN fails the comparison and is replaced by s. A missing element likewise becomes s for any
  // finite s.
  Map1(a, sa, out, so, n, [s](double x) { return x > s ? x : s; });
}

int vabs(const double* a, int sa, double* out, int so, int n) {
  // The marker test in MathPlain matters here and in vneg: otherwise kMissing would turn into
  // +DBL_MAX.
  return MathPlain(a, sa, out, so, n, [](double x) { return std::fabs(x); });
}

int vneg(const double* a, int sa, double* out, int so, int n) {
  return MathPlain(a, sa, out, so, n, [](double x) { return -x; });
}

int vsqrt(const double* a, int sa, double* out, int so, int n) {
  return Map1Idx(a, sa, out, so, n, [](double x, bool& bBad) {
    if (x == kMissing) return kMissing;
    errno = 0;
    // Tested here so that the NaN and EDOM do not depend on the library. errno is cleared again by
    // the next element, so {-1, 4} returns 1 with errno 0.
    if (x < 0) {
      errno = EDOM;
      bBad = true;
      return kNaN;
    }
    return std::sqrt(x);
  });
}

int vexp(const double* a, int sa, double* out, int so, int n) {
  // An element of 710 overflows to +inf and is reported where the library signals range errors
  // through errno.
  return MathErrno(a, sa, out, so, n, [](double x) { return std::exp(x); });
}

int vcosh(const double* a, int sa, double* out, int so, int n) {
  return MathErrno(a, sa, out, so, n, [](double x) { return std::cosh(x); });
}

int vsinh(const double* a, int sa, double* out, int so, int n) {
  return MathErrno(a, sa, out, so, n, [](double x) { return std::sinh(x); });
}

int vlog(const double* a, int sa, double* out, int so, int n) {
  // Zero and negative elements all come out as log(DBL_MIN), about -708.4.
  return MathLog(a, sa, out, so, n, [](double x) { return std::log(x); });
}

int vlog10(const double* a, int sa, double* out, int so, int n) {
  return MathLog(a, sa, out, so, n, [](double x) { return std::log10(x); });
}

int vlog2(const double* a, int sa, double* out, int so, int n) {
  // Natural logarithm divided by ln 2. The extra rounding means a power of two need not give an
  // exact integer; a <= 0 gives about -1022.
  return MathLog(a, sa, out, so, n, [](double x) { return std::log(x) / 0.6931471805599453; });
}

int vacos(const double* a, int sa, double* out, int so, int n) {
  // Elements outside [-1, 1] give NaN, reported where the library sets EDOM. A NaN element passes
  // through without a domain error.
  return MathErrno(a, sa, out, so, n, [](double x) { return std::acos(x); });
}

int vasin(const double* a, int sa, double* out, int so, int n) {
  return MathErrno(a, sa, out, so, n, [](double x) { return std::asin(x); });
}

int vcos(const double* a, int sa, double* out, int so, int n) {
  // Elements are in radians; vcosd takes degrees but has no marker test.
  return MathPlain(a, sa, out, so, n, [](double x) { return std::cos(x); });
}

int vsin(const double* a, int sa, double* out, int so, int n) {
  return MathPlain(a, sa, out, so, n, [](double x) { return std::sin(x); });
}

int vtan(const double* a, int sa, double* out, int so, int n) {
  return MathPlain(a, sa, out, so, n, [](double x) { return std::tan(x); });
}

int vtanh(const double* a, int sa, double* out, int so, int n) {
  return MathPlain(a, sa, out, so, n, [](double x) { return std::tanh(x); });
}

int vatan(const double* a, int sa, double* out, int so, int n) {
  return MathPlain(a, sa, out, so, n, [](double x) { return std::atan(x); });
}

int v10tox(const double* a, int sa, double* out, int so, int n) {
  return Map1Idx(a, sa, out, so, n, [](double x, bool& bBad) {
    errno = 0;
    // There is no marker test, so kMissing is an ordinary exponent and underflows to 0.
    double r = std::pow(10.0, x);
    bBad = errno != 0;
    return r;
  });
}

int vcosd(const double* a, int sa, double* out, int so, int n) {
  // The factor is pi / 180 rounded to double, so 90 gives a tiny nonzero value and not exactly 0.
  Map1(a, sa, out, so, n, [](double x) { return std::cos(x * 0.017453292519943295); });
  errno = 0;
  return 0;
}

// Through 64-bit integers so that every bit pattern arrives unchanged.
void vmov(const double* a, int sa, double* out, int so, int n) {
  // A negative n would turn into a huge size_t in the memmove below.
  if (n <= 0) return;
  if (sa == 1 && so == 1) {
    // memmove, unlike memcpy, permits the two ranges to overlap.
    std::memmove(out, a, static_cast<std::size_t>(n) * sizeof(double));
    return;
  }
  for (Idx i = 0; i < n; ++i) {
    std::uint64_t u;
    std::memcpy(&u, a + i * sa, sizeof u);
    std::memcpy(out + i * so, &u, sizeof u);
  }
}

int vfill(double* out, int so, int n, double s) {
  if (so == 1) {
    for (int i = 0; i < n; ++i) out[i] = s;
  } else {
    for (Idx i = 0; i < n; ++i) out[i * so] = s;
  }
  // n is returned as passed, even when it is negative and nothing was written. The missing-scalar
  // branches ignore it and return 0, since their result is an error index.
  return n;
}

void vifill(int32_t k, int32_t* out, int so, int n) {
  for (Idx i = 0; i < n; ++i) out[i * so] = k;
}

}  // namespace hv
