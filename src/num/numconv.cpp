// Number and vector conversion. The scalar routines check the syntax
// themselves and leave only the decimal-to-binary step to the library, so
// that every caller sees the same accepted forms and the same result codes.
#include "num/numconv.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "util/strings.h"

namespace hv {
namespace {

// +1 for "inf" / "+inf", -1 for "-inf", 0 for anything else.
int InfWord(std::string_view s) {
  if (EqualNoCase(s, "inf") || EqualNoCase(s, "+inf")) return 1;
  if (EqualNoCase(s, "-inf")) return -1;
  return 0;
}

// Optional sign, digits with at most one point (at least one digit), then an
// optional exponent letter E/e/D/d with optional sign and at least one digit.
bool IsRealSyntax(std::string_view s) {
  std::size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  int nDigits = 0;
  bool bPoint = false;
  for (; i < n; ++i) {
    if (IsDigit(s[i])) {
      ++nDigits;
    } else if (s[i] == '.' && !bPoint) {
      bPoint = true;
    } else {
      break;
    }
  }
  if (nDigits == 0) return false;
  if (i == n) return true;
  char c = Upper(s[i]);
  if (c != 'E' && c != 'D') return false;
  ++i;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  int nExp = 0;
  for (; i < n && IsDigit(s[i]); ++i) ++nExp;
  return nExp > 0 && i == n;
}

// Common front of the scalar routines: 1 for an empty or blank text, else 0
// with the trimmed text in cOut.
int Front(const char* cText, std::size_t nLen, std::string_view& cOut) {
  if (nLen == 0) return 1;
  cOut = TrimBlanks(std::string_view(cText, nLen));
  return cOut.empty() ? 1 : 0;
}

// Converts a text of valid real syntax; 0 or -2 (range error).
int RealValue(std::string_view s, double& dOut) {
  // from_chars takes no leading '+' and knows no D exponent; it is also
  // independent of the locale, unlike strtod.
  char cBuf[64];
  std::string cLong;
  char* pBuf = cBuf;
  if (s.size() >= sizeof cBuf) {
    cLong.resize(s.size());
    pBuf = cLong.data();
  }
  std::size_t n = 0;
  for (std::size_t i = (s.front() == '+') ? 1 : 0; i < s.size(); ++i) {
    char c = s[i];
    pBuf[n++] = (c == 'D' || c == 'd') ? 'E' : c;
  }
  double d = 0;
  auto [pEnd, ec] = std::from_chars(pBuf, pBuf + n, d, std::chars_format::general);
  if (ec == std::errc::result_out_of_range || !std::isfinite(d) || std::fabs(d) > DBL_MAX)
    return -2;
  if (ec != std::errc() || pEnd != pBuf + n) return -1;  // cannot happen after the check
  dOut = d;
  return 0;
}

// Integer syntax: optional sign (when bSigned) directly followed by digits.
// Checks at most 10 significant digits and the range [iMin, iMax].
int IntValue(std::string_view s, bool bSigned, int64_t iMin, int64_t iMax, int64_t& iOut) {
  std::size_t i = 0;
  bool bNeg = false;
  if (bSigned && (s[0] == '+' || s[0] == '-')) {
    bNeg = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return -1;
  for (std::size_t k = i; k < s.size(); ++k)
    if (!IsDigit(s[k])) return -1;
  while (i + 1 < s.size() && s[i] == '0') ++i;  // leading zeros do not count
  if (s.size() - i > 10) return -2;
  int64_t v = 0;
  for (; i < s.size(); ++i) v = v * 10 + (s[i] - '0');
  if (bNeg) v = -v;
  if (v < iMin || v > iMax) return -2;
  iOut = v;
  return 0;
}

template <typename T>
int IntConv(const char* cText, std::size_t nLen, T* pOut) {
  if (cText == nullptr) return 1;
  std::string_view s;
  if (int iRc = Front(cText, nLen, s); iRc != 0) return iRc;
  constexpr bool bSigned = std::numeric_limits<T>::is_signed;
  if (int iInf = InfWord(s); iInf != 0) {
    if (!bSigned && (iInf < 0 || s.front() == '+')) return -1;  // unsigned: "inf" alone
    if (pOut) *pOut = iInf > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
    return 0;
  }
  int64_t v = 0;
  if (int iRc =
          IntValue(s, bSigned, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v);
      iRc != 0)
    return iRc;
  if (pOut) *pOut = static_cast<T>(v);
  return 0;
}

// Scalar conversion by element type, for the vector routines.
int Scalar(std::string_view s, double* p) { return cn2d(s.data(), s.size(), p); }
int Scalar(std::string_view s, float* p) { return cn2s(s.data(), s.size(), p); }
int Scalar(std::string_view s, int32_t* p) { return cn2l(s.data(), s.size(), p); }
int Scalar(std::string_view s, int16_t* p) { return cn2w(s.data(), s.size(), p); }
int Scalar(std::string_view s, int8_t* p) { return cn2b(s.data(), s.size(), p); }

// a TO b [BY s]: a, a +- s, ... while not past b.
template <typename T>
int RangeConv(std::string_view s, std::size_t iTo, T* pOut, int iStride, int iMax) {
  std::string_view cA = TrimBlanks(s.substr(0, iTo));
  std::string_view cRest = s.substr(iTo + 2);
  std::string_view cB = cRest, cS;
  bool bStep = false;
  if (std::size_t iBy = FindNoCase(cRest, "BY"); iBy != std::string_view::npos) {
    cB = cRest.substr(0, iBy);
    cS = cRest.substr(iBy + 2);
    bStep = true;
  }
  T a{}, b{}, st{1};
  // An empty first value would read as "one element"; it is a range error.
  if (int iRc = Scalar(cA, &a); iRc != 0) return iRc == 1 ? -3 : iRc;
  if (int iRc = Scalar(TrimBlanks(cB), &b); iRc != 0) return iRc == 1 ? -3 : -1;
  if (bStep) {
    if (int iRc = Scalar(TrimBlanks(cS), &st); iRc != 0) return iRc == 1 ? -3 : -1;
  }
  // Integer arithmetic stays exact in 64 bits; reals go through double.
  using W = std::conditional_t<std::is_integral_v<T>, int64_t, double>;
  W wA = a, wB = b, wS = st;
  if (wS < 0) wS = -wS;
  if (wS == 0) return -3;
  if (wB < wA) wS = -wS;
  double dQuot = static_cast<double>((wB - wA) / wS);
  // 0 TO 0.3 BY 0.1 divides to 2.9999999999999996: the end value that the
  // user wrote must not be lost to rounding of the step. The allowance is a
  // few thousand rounding units, far below one step even for ranges of a
  // thousand million values (a relative 1e-9 would add a value past b there).
  if constexpr (!std::is_integral_v<T>) dQuot += 1e-12 * std::max(1.0, std::fabs(dQuot));
  double dCount = std::trunc(dQuot) + 1;
  if (!(dCount >= 0)) dCount = 0;  // NaN from inf - inf
  int n = iMax < 0 ? 0 : iMax;
  if (dCount < n) n = static_cast<int>(dCount);
  // Counting only must not walk a range of two thousand million elements.
  if (pOut != nullptr)
    for (int i = 0; i < n; ++i)
      pOut[static_cast<std::ptrdiff_t>(i) * iStride] = static_cast<T>(wA + wS * i);
  return n;
}

// Blank-separated items of one comma field: [(n)[blanks]]value ...
template <typename T>
int ListField(std::string_view f, T* pOut, int iStride, int iMax, int& n) {
  std::size_t i = 0;
  while (true) {
    while (i < f.size() && IsBlank(f[i])) ++i;
    if (i == f.size()) return 0;
    int32_t iRep = 1;
    if (f[i] == '(') {
      std::size_t iClose = f.find(')', i);
      if (iClose == std::string_view::npos) return -3;
      if (cn2l(f.data() + i + 1, iClose - i - 1, &iRep) != 0 || iRep < 0) return -3;
      i = iClose + 1;
      while (i < f.size() && IsBlank(f[i])) ++i;
      if (i == f.size() || f[i] == '(') return -3;  // a factor without a value
    }
    std::size_t iEnd = i;
    while (iEnd < f.size() && !IsBlank(f[iEnd])) {
      if (f[iEnd] == '(') return -3;  // "(" directly after a value
      ++iEnd;
    }
    T v{};
    if (int iRc = Scalar(f.substr(i, iEnd - i), &v); iRc != 0) return iRc;
    int iTake = iRep < iMax - n ? iRep : iMax - n;
    if (pOut)
      for (int k = 0; k < iTake; ++k) pOut[static_cast<std::ptrdiff_t>(n + k) * iStride] = v;
    n += iTake;
    if (n >= iMax) return 0;
    i = iEnd;
  }
}

template <typename T>
int VecConv(const char* cText, std::size_t nLen, T* pOut, int iStride, int iMax) {
  if (cText == nullptr) return 0;
  std::string_view s = TrimBlanks(std::string_view(cText, nLen));
  if (s.empty()) return 0;
  if (std::size_t iTo = FindNoCase(s, "TO"); iTo != std::string_view::npos)
    return RangeConv(s, iTo, pOut, iStride, iMax);
  // List form: comma fields; an empty field is an element left unchanged.
  int n = 0;
  std::size_t iPos = 0;
  while (n < iMax) {
    std::size_t iComma = s.find(',', iPos);
    std::string_view f =
        s.substr(iPos, iComma == std::string_view::npos ? std::string_view::npos : iComma - iPos);
    if (TrimBlanks(f).empty()) {
      ++n;
    } else if (int iRc = ListField(f, pOut, iStride, iMax, n); iRc != 0) {
      return iRc;
    }
    if (iComma == std::string_view::npos) break;
    iPos = iComma + 1;
  }
  return n;
}

// Walks the items of a text list and calls fItem(start, length) for each,
// at most iMax times; the number of items or -1.
template <typename F>
int ItemWalk(const char* cText, std::size_t nLen, int iMax, F&& fItem) {
  if (cText == nullptr) return 0;
  std::size_t i = 0;
  auto SkipBlanks = [&] {
    while (i < nLen && IsBlank(cText[i])) ++i;
  };
  auto IsSep = [&](std::size_t k) { return k == nLen || IsBlank(cText[k]) || cText[k] == ','; };
  SkipBlanks();
  if (i == nLen) return 0;
  int n = 0;
  while (n < iMax) {
    std::size_t iStart = i, iLen = 0, iNext = i;
    char c = cText[i];
    if (c == ',') {  // empty item; the comma itself is the separator below
      iNext = i;
    } else if (c == '\'' || c == '"') {
      std::size_t k = i + 1;
      while (k < nLen && cText[k] != c) ++k;
      if (k == nLen) return -1;  // unclosed quote
      if (!IsSep(k + 1)) return -1;
      iStart = i + 1;
      iLen = k - i - 1;
      iNext = k + 1;
    } else {
      std::size_t k = i;
      while (!IsSep(k)) {
        if (cText[k] == '\'' || cText[k] == '"') return -1;
        ++k;
      }
      iLen = k - i;
      iNext = k;
    }
    fItem(iStart, iLen);
    ++n;
    i = iNext;
    SkipBlanks();
    if (i == nLen) break;
    if (cText[i] == ',') {
      ++i;
      SkipBlanks();
      if (i == nLen) {  // a comma at the end leaves an empty last item
        if (n < iMax) {
          fItem(nLen, 0);
          ++n;
        }
        break;
      }
    }
  }
  return n;
}

std::size_t Len(const char* c) { return c ? std::strlen(c) : 0; }

}  // namespace

int cn2d(const char* cText, std::size_t nLen, double* pOut) {
  if (cText == nullptr) return -1;
  std::string_view s;
  if (int iRc = Front(cText, nLen, s); iRc != 0) return iRc;
  if (int iInf = InfWord(s); iInf != 0) {
    if (pOut) *pOut = iInf > 0 ? DBL_MAX : -DBL_MAX;
    return 0;
  }
  if (!IsRealSyntax(s)) return -1;
  double d = 0;
  if (int iRc = RealValue(s, d); iRc != 0) return iRc;
  if (pOut) *pOut = d;
  return 0;
}

int cn2s(const char* cText, std::size_t nLen, float* pOut) {
  if (cText == nullptr) return -1;
  std::string_view s;
  if (int iRc = Front(cText, nLen, s); iRc != 0) return iRc;
  if (int iInf = InfWord(s); iInf != 0) {
    if (pOut) *pOut = iInf > 0 ? FLT_MAX : -FLT_MAX;
    return 0;
  }
  if (!IsRealSyntax(s)) return -1;
  double d = 0;
  if (int iRc = RealValue(s, d); iRc != 0) return iRc;
  if (std::fabs(d) > FLT_MAX) return -2;
  if (pOut) *pOut = static_cast<float>(d);
  return 0;
}

int cn2l(const char* cText, std::size_t nLen, int32_t* pOut) { return IntConv(cText, nLen, pOut); }
int cn2ul(const char* cText, std::size_t nLen, uint32_t* pOut) {
  return IntConv(cText, nLen, pOut);
}
int cn2w(const char* cText, std::size_t nLen, int16_t* pOut) { return IntConv(cText, nLen, pOut); }
int cn2b(const char* cText, std::size_t nLen, int8_t* pOut) { return IntConv(cText, nLen, pOut); }

int c2d(const char* cText, double* pOut) { return cn2d(cText, Len(cText), pOut); }
int c2s(const char* cText, float* pOut) { return cn2s(cText, Len(cText), pOut); }
int c2l(const char* cText, int32_t* pOut) { return cn2l(cText, Len(cText), pOut); }
int c2ul(const char* cText, uint32_t* pOut) { return cn2ul(cText, Len(cText), pOut); }
int c2w(const char* cText, int16_t* pOut) { return cn2w(cText, Len(cText), pOut); }
int c2b(const char* cText, int8_t* pOut) { return cn2b(cText, Len(cText), pOut); }

int cn2vd(const char* cText, std::size_t nLen, double* pOut, int iStride, int iMax) {
  return VecConv(cText, nLen, pOut, iStride, iMax);
}
int cn2vs(const char* cText, std::size_t nLen, float* pOut, int iStride, int iMax) {
  return VecConv(cText, nLen, pOut, iStride, iMax);
}
int cn2vl(const char* cText, std::size_t nLen, int32_t* pOut, int iStride, int iMax) {
  return VecConv(cText, nLen, pOut, iStride, iMax);
}
int cn2vw(const char* cText, std::size_t nLen, int16_t* pOut, int iStride, int iMax) {
  return VecConv(cText, nLen, pOut, iStride, iMax);
}
int cn2vb(const char* cText, std::size_t nLen, int8_t* pOut, int iStride, int iMax) {
  return VecConv(cText, nLen, pOut, iStride, iMax);
}
int c2vd(const char* cText, double* pOut, int iStride, int iMax) {
  return cn2vd(cText, Len(cText), pOut, iStride, iMax);
}
int c2vs(const char* cText, float* pOut, int iStride, int iMax) {
  return cn2vs(cText, Len(cText), pOut, iStride, iMax);
}
int c2vl(const char* cText, int32_t* pOut, int iStride, int iMax) {
  return cn2vl(cText, Len(cText), pOut, iStride, iMax);
}
int c2vw(const char* cText, int16_t* pOut, int iStride, int iMax) {
  return cn2vw(cText, Len(cText), pOut, iStride, iMax);
}
int c2vb(const char* cText, int8_t* pOut, int iStride, int iMax) {
  return cn2vb(cText, Len(cText), pOut, iStride, iMax);
}

std::vector<double> cn2vdalc(const char* cText, std::size_t nLen, int* pCount, double dFill) {
  int iDummy = 0;
  int& iCount = pCount ? *pCount : iDummy;
  int n = cn2vd(cText, nLen, nullptr, 1, kVecAlcMax + 1);
  if (n <= 0) {
    iCount = -2;
    return {};
  }
  if (n > kVecAlcMax) {
    iCount = -1;
    return {};
  }
  std::vector<double> dOut;
  try {
    dOut.assign(static_cast<std::size_t>(n), dFill);
  } catch (const std::bad_alloc&) {
    iCount = -1;
    return {};
  }
  if (cn2vd(cText, nLen, dOut.data(), 1, n) != n) {
    iCount = -2;
    return {};
  }
  iCount = n;
  return dOut;
}

std::vector<double> c2vdalc(const char* cText, int* pCount, double dFill) {
  return cn2vdalc(cText, Len(cText), pCount, dFill);
}

int cn2vcn(const char* cText, std::size_t nLen, const char** pStart, std::size_t* pLen, int iStride,
           int iMax) {
  int k = 0;
  return ItemWalk(cText, nLen, iMax, [&](std::size_t iStart, std::size_t iLen) {
    std::ptrdiff_t iAt = static_cast<std::ptrdiff_t>(k++) * iStride;
    if (pStart) pStart[iAt] = cText + iStart;
    if (pLen) pLen[iAt] = iLen;
  });
}

int c2vcn(const char* cText, const char** pStart, std::size_t* pLen, int iStride, int iMax) {
  return cn2vcn(cText, Len(cText), pStart, pLen, iStride, iMax);
}

// The text must have room for a terminating byte at cText[nLen]: the last item
// is ended there.
int cn2vc(char* cText, std::size_t nLen, char** pStart, int iStride, int iMax) {
  // Check the whole list first so that a bad text is left untouched.
  int n = ItemWalk(cText, nLen, iMax, [](std::size_t, std::size_t) {});
  if (n <= 0) return n;
  int k = 0;
  std::size_t iPendingEnd = std::string_view::npos;
  ItemWalk(cText, nLen, iMax, [&](std::size_t iStart, std::size_t iLen) {
    // An item's end is its separator or closing quote, which the walk has
    // passed by the time the next item is found.
    if (iPendingEnd != std::string_view::npos) cText[iPendingEnd] = '\0';
    if (pStart) pStart[static_cast<std::ptrdiff_t>(k) * iStride] = cText + iStart;
    ++k;
    iPendingEnd = iStart + iLen;
  });
  if (iPendingEnd != std::string_view::npos) cText[iPendingEnd] = '\0';
  return n;
}

int c2vc(char* cText, char** pStart, int iStride, int iMax) {
  return cn2vc(cText, Len(cText), pStart, iStride, iMax);
}

}  // namespace hv
