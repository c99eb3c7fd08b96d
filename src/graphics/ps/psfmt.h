// Number formatting for the PostScript device. Every coordinate in the file
// is written in the "%G" form of formatted output (six significant digits,
// trailing zeros removed, exponent form "1E+06" outside 1E-04..1E+06); a
// file holds millions of them, so they are made here without the printf
// machinery, giving byte for byte the same text.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace hv::ps {

// Longest text FmtG writes: "-1.23457E-308" and the like.
inline constexpr int kFmtGMax = 16;

namespace fmtdetail {

// Appends the "%G" text of the decimal number 0.d1d2...dk x 10^(X+1), that
// is d1.d2...dk E X, with k <= 6 digits and no trailing zero among them.
inline char* Place(char* p, const char* cDig, int k, int X) {
  if (X >= -4 && X < 6) {  // fixed notation
    if (X < 0) {
      *p++ = '0';
      *p++ = '.';
      for (int i = -1; i > X; --i) *p++ = '0';
      std::memcpy(p, cDig, static_cast<std::size_t>(k));
      return p + k;
    }
    if (k <= X + 1) {  // an integer
      std::memcpy(p, cDig, static_cast<std::size_t>(k));
      p += k;
      for (int i = k; i <= X; ++i) *p++ = '0';
      return p;
    }
    std::memcpy(p, cDig, static_cast<std::size_t>(X + 1));
    p += X + 1;
    *p++ = '.';
    std::memcpy(p, cDig + X + 1, static_cast<std::size_t>(k - X - 1));
    return p + (k - X - 1);
  }
  *p++ = cDig[0];
  if (k > 1) {
    *p++ = '.';
    std::memcpy(p, cDig + 1, static_cast<std::size_t>(k - 1));
    p += k - 1;
  }
  *p++ = 'E';
  *p++ = X < 0 ? '-' : '+';
  unsigned u = static_cast<unsigned>(X < 0 ? -X : X);
  if (u >= 100) {
    *p++ = static_cast<char>('0' + u / 100);
    u %= 100;
  }
  *p++ = static_cast<char>('0' + u / 10);
  *p++ = static_cast<char>('0' + u % 10);
  return p;
}

}  // namespace fmtdetail

// Writes the "%G" text of d at p (room for kFmtGMax characters) and returns
// the end. The shortest text that reads back as d is exact whenever it has
// at most six digits (the common case for coordinates: a normal double has
// more than fifteen exact digits, so it lies far closer to that text than to
// any other six-digit number); otherwise the value
// is rounded to six digits by the library's exact conversion.
inline char* FmtG(char* p, double d) {
  char* const p0 = p;
  char cSci[32];
  const auto [pEnd, ec] = std::to_chars(cSci, cSci + sizeof cSci, d, std::chars_format::scientific);
  if (ec != std::errc()) return p;
  const char* q = cSci;
  if (*q == '-') *p++ = *q++;
  if (*q < '0' || *q > '9') {  // inf, nan
    for (; q < pEnd; ++q) *p++ = static_cast<char>(*q >= 'a' && *q <= 'z' ? *q - 32 : *q);
    return p;
  }
  // The digits, without the point, and the exponent.
  char cDig[20];
  int k = 0;
  cDig[k++] = *q++;
  if (*q == '.')
    for (++q; *q != 'e'; ++q) cDig[k++] = *q;
  ++q;  // 'e'
  const bool bNeg = *q++ == '-';
  int X = 0;
  for (; q < pEnd; ++q) X = 10 * X + (*q - '0');
  if (bNeg) X = -X;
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
