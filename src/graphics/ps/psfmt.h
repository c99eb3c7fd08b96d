// Number formatting for the PostScript device. Every coordinate in the file
// is written in the "%G" form of formatted output (six significant digits,
// trailing zeros removed, exponent form "1E+06" outside 1E-04..1E+06); a
// file holds millions of them, so they are made here without the printf
// machinery, giving byte for byte the same text.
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

}  // namespace hv::ps
