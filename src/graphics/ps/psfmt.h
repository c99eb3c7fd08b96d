// Number formatting for the PostScript device. Positions and lengths are
// written to the file's resolution, a ten thousandth of a centimetre
// (FmtRes: "12.3456", "0.5", "-3"); the numbers whose errors would add up
// or be divided by (dash lengths, hatch distances, box sizes, the radii and
// scales of ellipses), colours and angles in the "%G" form of formatted
// output (FmtG: six significant digits, trailing zeros removed, exponent
// form "1E+06" outside 1E-04..1E+06), byte for byte the text printf gives.
// A file holds millions of numbers, so both are made here without the
// printf machinery.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "util/numfmt.h"

namespace hv::ps {

// Longest text FmtG writes: "-1.23457E-308" and the like.
inline constexpr int kFmtGMax = 16;

namespace fmtdetail {

// Appends the "%G" text of d1.d2...dk E X, k <= 6 digits, no trailing zero.
inline char* Place(char* p, const char* cDig, int k, int X) { return FmtGPlace(p, cDig, k, X, 6); }

// Exact powers of ten, 10^0 .. 10^22.
inline constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The six-digit rounding of a in 1E-15 <= a < 1E+15 by scaling: a times or
// divided by an exact power of ten is one correctly rounded operation, so
// the scaled value is within 1E-10 of the exact one and only values that
// close to a decimal tie need the exact conversion (false then).
inline bool Scaled(double a, char* cDig, int& k, int& X) {
  X = 0;
  while (X < 14 && a >= kPow10[X + 1]) ++X;  // the coarse decade first
  if (a < 1) {
    X = -1;
    while (X > -15 && a < 1 / kPow10[-X]) --X;
  }
  const int e = 5 - X;  // a * 10^e lies in [1E+05, 1E+06)
  double sc = e >= 0 ? a * kPow10[e] : a / kPow10[-e];
  if (sc < 100000) {  // 1 / 10^n is not exact: the decade may be one off
    --X;
    sc = e + 1 >= 0 ? a * kPow10[e + 1] : a / kPow10[-e - 1];
  } else if (sc >= 1000000) {
    ++X;
    sc = e - 1 >= 0 ? a * kPow10[e - 1] : a / kPow10[1 - e];
  }
  const double fl = static_cast<double>(static_cast<int64_t>(sc));
  const double fr = sc - fl;
  if (fr > 0.5 - 1e-9 && fr < 0.5 + 1e-9) return false;
  int64_t m = static_cast<int64_t>(fl) + (fr > 0.5 ? 1 : 0);
  if (m >= 1000000) {
    m /= 10;
    ++X;
  }
  if (m < 100000 || m >= 1000000) return false;
  for (int i = 5; i >= 0; --i) {
    cDig[i] = static_cast<char>('0' + m % 10);
    m /= 10;
  }
  k = 6;
  while (k > 1 && cDig[k - 1] == '0') --k;
  return true;
}

}  // namespace fmtdetail

// Writes the "%G" text of d at p (room for kFmtGMax characters) and returns
// the end. Values of moderate size are rounded by scaling (above); the
// shortest text that reads back as d is exact whenever it has
// at most six digits (the common case for coordinates: a normal double has
// more than fifteen exact digits, so it lies far closer to that text than to
// any other six-digit number); otherwise the value
// is rounded to six digits by the library's exact conversion.
inline char* FmtG(char* p, double d) {
  {
    const double a = d < 0 ? -d : d;
    char cDig[6];
    int k = 0, X = 0;
    if (a >= 1e-15 && a < 1e15 && fmtdetail::Scaled(a, cDig, k, X)) {
      if (std::signbit(d)) *p++ = '-';
      return fmtdetail::Place(p, cDig, k, X);
    }
  }
  char* const p0 = p;
  char cDig[20];
  int k = 0, X = 0;
  if (!FmtShortest(p, d, cDig, k, X)) return p;
  // Below the normal range a double has fewer than six exact digits, and
  // its shortest text is no rounding of it.
  if (k <= 6 && X >= -307) return fmtdetail::Place(p, cDig, k, X);
  // More than six digits: round exactly and take the library's "%g" form.
  const auto sRes = std::to_chars(p0, p0 + kFmtGMax, d, std::chars_format::general, 6);
  for (char* c = p0; c < sRes.ptr; ++c)
    if (*c == 'e') *c = 'E';
  return sRes.ptr;
}

// The file's resolution: units per centimetre, four decimals. A ten
// thousandth of a centimetre (1/2835 of a point) lies far below the dot of
// any printer, and so far below a pixel at screen resolutions that rounding
// to it leaves a rendered page the same pixel for pixel (a thousandth
// already moves an edge that sits on a pixel's boundary across it).
inline constexpr int64_t kUnitsPerCm = 10000;

// d in units of the resolution, rounded to the nearest (a tie away from
// zero); false for a value beyond 1E+08 cm or not finite, which FmtRes
// writes in the "%G" form instead.
inline bool ToUnits(double d, int64_t& n) {
  const double s = d * static_cast<double>(kUnitsPerCm);
  if (!(s > -1e12 && s < 1e12)) return false;
  n = static_cast<int64_t>(s < 0 ? s - 0.5 : s + 0.5);
  return true;
}

// Writes n units as a decimal number of centimetres without trailing zeros
// ("12.3405", "12.3", "12", "-0.0005", "0") and returns the end; at most
// 14 characters for |n| < 1E+12.
inline char* FmtUnits(char* p, int64_t n) {
  if (n < 0) {
    *p++ = '-';
    n = -n;
  }
  uint64_t u = static_cast<uint64_t>(n) / kUnitsPerCm;
  unsigned f = static_cast<unsigned>(static_cast<uint64_t>(n) % kUnitsPerCm);
  char cInt[20];
  int k = 0;
  do {
    cInt[k++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  while (k > 0) *p++ = cInt[--k];
  if (f != 0) {
    *p++ = '.';
    for (unsigned d = kUnitsPerCm / 10; f != 0; d /= 10) {
      *p++ = static_cast<char>('0' + f / d);
      f %= d;
    }
  }
  return p;
}

// Writes d at the file's resolution (room for kFmtGMax characters) and
// returns the end.
inline char* FmtRes(char* p, double d) {
  int64_t n = 0;
  return ToUnits(d, n) ? FmtUnits(p, n) : FmtG(p, d);
}

}  // namespace hv::ps
