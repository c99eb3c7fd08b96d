// Integer and real powers with errno reporting, and the hexadecimal text
// conversions of the mode command.
#include <cerrno>
#include <cmath>
#include <limits>

#include "num/vector.h"
#include "util/strings.h"

namespace hv {
namespace {

// x^k for k >= 1: x^k = (x^(k/2))^2, times x for odd k.
double PowiUp(unsigned k, double x) {
  if (k == 1) return x;
  double h = PowiUp(k / 2, x);
  h *= h;
  return (k & 1u) != 0 ? h * x : h;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

double powi(int k, double x) {
  if (k == 0) return 1;
  if (x == 0) {
    if (k > 0) return 0;
    errno = ERANGE;
    return HUGE_VAL;
  }
  // Negated as unsigned so that INT_MIN has a magnitude too.
  unsigned uK = k < 0 ? 0u - static_cast<unsigned>(k) : static_cast<unsigned>(k);
  double r = PowiUp(uK, k < 0 ? 1 / x : x);
  if (std::isinf(r)) errno = ERANGE;
  return r;
}

double powd(double x, double y) {
  if (y == 0) return 1;
  if (x == 0) {
    if (y > 0) return 0;
    errno = ERANGE;
    return HUGE_VAL;
  }
  if (std::floor(y) == y && std::fabs(y) <= 2147483647.0) return powi(static_cast<int>(y), x);
  if (x < 0) {
    errno = EDOM;
    return std::numeric_limits<double>::quiet_NaN();
  }
  // Only an overflow counts as an error here, not exp's own underflow report.
  int iErrno = errno;
  double r = std::exp(y * std::log(x));
  errno = std::isinf(r) ? ERANGE : iErrno;
  return r;
}

// A character that is not a digit outweighs too many digits: the whole text
// is checked before the count is judged.
int x2ul(const char* text, uint32_t* out) {
  if (text == nullptr) return 1;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  if (*p == '\0') return 1;
  uint32_t uVal = 0;
  int nSig = 0;
  for (; *p != '\0'; ++p) {
    if (IsBlank(*p)) continue;
    int iDigit = HexDigit(*p);
    if (iDigit < 0) return -1;
    if (nSig == 0 && iDigit == 0) continue;
    if (++nSig <= 8) uVal = (uVal << 4) | static_cast<uint32_t>(iDigit);
  }
  if (nSig > 8) return -2;
  *out = uVal;
  return 0;
}

int x2l(const char* text, int32_t* out) {
  uint32_t uVal = 0;
  int iRc = x2ul(text, &uVal);
  if (iRc == 0) *out = static_cast<int32_t>(uVal);
  return iRc;
}

int x2w(const char* text, int16_t* out) {
  uint32_t uVal = 0;
  int iRc = x2ul(text, &uVal);
  if (iRc != 0) return iRc;
  if (uVal > 0x7fffu) return -2;
  *out = static_cast<int16_t>(uVal);
  return 0;
}

int x2b(const char* text, int8_t* out) {
  uint32_t uVal = 0;
  int iRc = x2ul(text, &uVal);
  if (iRc != 0) return iRc;
  if (uVal > 0x7fu) return -2;
  *out = static_cast<int8_t>(uVal);
  return 0;
}

}  // namespace hv
