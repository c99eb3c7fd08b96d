// Numbers written for reading back: the text "%G" gives when that reads
// back as the same double, otherwise the "%.<k>G" text with the fewest
// digits k (up to 17) that does. Made from the shortest exact digits of
// std::to_chars, without the printf machinery, so that writing millions of
// values stays fast.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace hv {

// Longest text FmtGExact writes: "-2.2250738585072014E-308".
inline constexpr int kFmtGExactMax = 26;

// Appends the "%.PG" text of the decimal number d1.d2...dk x 10^X given by
// its k digits (no trailing zero among them, k <= P): fixed notation for
// -4 <= X < P, else the exponent form "d1.d2...dkE+XX".
inline char* FmtGPlace(char* p, const char* cDig, int k, int X, int P) {
  if (X >= -4 && X < P) {  // fixed notation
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

// The shortest decimal digits of d that read back as d, without the point
// (cDig, k of them, at most 17) and the exponent X of the first, after the
// sign written at p. Infinities and NaN are written at p instead, upper
// case as "%G" writes them, and give false.
inline bool FmtShortest(char*& p, double d, char* cDig, int& k, int& X) {
  char cSci[40];
  const auto [pEnd, ec] = std::to_chars(cSci, cSci + sizeof cSci, d, std::chars_format::scientific);
  if (ec != std::errc()) return false;
  const char* q = cSci;
  if (*q == '-') *p++ = *q++;
  if (*q < '0' || *q > '9') {  // inf, nan
    for (; q < pEnd; ++q) *p++ = static_cast<char>(*q >= 'a' && *q <= 'z' ? *q - 32 : *q);
    return false;
  }
  k = 0;
  cDig[k++] = *q++;
  if (*q == '.')
    for (++q; *q != 'e'; ++q) cDig[k++] = *q;
  ++q;  // 'e'
  const bool bNeg = *q++ == '-';
  X = 0;
  for (; q < pEnd; ++q) X = 10 * X + (*q - '0');
  if (bNeg) X = -X;
  return true;
}

// Writes the text of d at p (room for kFmtGExactMax + 1 bytes) and returns
// the end; no zero byte is added. Infinities and NaN come out as "INF",
// "-INF" and "NAN", as "%G" writes them.
inline char* FmtGExact(char* p, double d) {
  char cDig[20];
  int k = 0, X = 0;
  if (!FmtShortest(p, d, cDig, k, X)) return p;
  // Below the normal range a double has fewer exact digits than its
  // neighbours' spacing suggests, and its shortest text is no rounding of
  // it: printf's own texts decide there.
  if (X < -307) {
    char* const p0 = p - (d < 0 ? 1 : 0);
    for (int iP = 6; iP <= 17; ++iP) {
      const int n = std::snprintf(p0, kFmtGExactMax + 1, "%.*G", iP, d);
      if (std::strtod(p0, nullptr) == d) return p0 + n;
    }
    return p0 + std::strlen(p0);
  }
  // "%.PG" with P = max(6, k): the shortest digits are what it prints, as
  // the closest P-digit decimal reads back whenever any does.
  return FmtGPlace(p, cDig, k, X, k > 6 ? k : 6);
}

}  // namespace hv
