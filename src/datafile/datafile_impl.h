// What the data file readers share: lines of a text with any line ends,
// numbers converted without the locale, the failure helper, and the checks
// every spectrum passes (calibration, counts) before it is handed out.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile.h"

namespace hv::df {

[[gnu::noinline]] inline int Err(int iIdx) { return -iIdx; }

// Records where a reader failed and returns the status.
inline int Fail(SDFMSG& sMsg, int iIdx, long iLine, std::string cDetail = {}) {
  sMsg.iLine = iLine;
  sMsg.cDetail = std::move(cDetail);
  return Err(iIdx);
}
inline int FailAt(SDFMSG& sMsg, int iIdx, long iByte, std::string cDetail = {}) {
  sMsg.iByte = iByte;
  sMsg.cDetail = std::move(cDetail);
  return Err(iIdx);
}

// The lines of a text: "\n", "\r\n" and "\r" each end one; a last line
// without an end counts. Numbered from 1.
class LineReader {
 public:
  explicit LineReader(std::string_view cText) : c_(cText) {}
  bool Next(std::string_view& cLine) {
    if (i_ >= c_.size()) return false;
    std::size_t j = i_;
    while (j < c_.size() && c_[j] != '\n' && c_[j] != '\r') ++j;
    cLine = c_.substr(i_, j - i_);
    if (j < c_.size() && c_[j] == '\r' && j + 1 < c_.size() && c_[j + 1] == '\n') ++j;
    i_ = j + 1;
    ++iLine_;
    return true;
  }
  long Line() const { return iLine_; }
  std::size_t Offset() const { return i_; }

 private:
  std::string_view c_;
  std::size_t i_ = 0;
  long iLine_ = 0;
};

inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n';
}
inline std::string_view Trim(std::string_view c) {
  while (!c.empty() && IsSpace(c.front())) c.remove_prefix(1);
  while (!c.empty() && IsSpace(c.back())) c.remove_suffix(1);
  return c;
}
inline bool StartsNoCase(std::string_view c, std::string_view cWith) {
  if (c.size() < cWith.size()) return false;
  for (std::size_t i = 0; i < cWith.size(); ++i) {
    char a = c[i], b = cWith[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

// Appends cPart to c, after cSep when c is not empty (nothing for an empty
// part).
inline void Append(std::string& c, std::string_view cSep, std::string_view cPart) {
  if (cPart.empty()) return;
  if (!c.empty()) c += cSep;
  c += cPart;
}

// A whole field as a double: optional "+", digits, point, exponent (E or D
// as Fortran writes it); false for anything else, "inf" and "nan" included.
inline bool ToDouble(std::string_view c, double& d) {
  if (!c.empty() && c.front() == '+') c.remove_prefix(1);
  if (c.empty() || c.size() > 64) return false;
  const char c0 = c.front() == '-' && c.size() > 1 ? c[1] : c.front();
  if (!((c0 >= '0' && c0 <= '9') || c0 == '.')) return false;
  auto [p, ec] = std::from_chars(c.data(), c.data() + c.size(), d);
  if (ec == std::errc() && p == c.data() + c.size()) return true;
  if (ec == std::errc() && (*p == 'D' || *p == 'd')) {
    char cBuf[72];
    c.copy(cBuf, c.size());
    cBuf[p - c.data()] = 'E';
    auto [q, ec2] = std::from_chars(cBuf, cBuf + c.size(), d);
    return ec2 == std::errc() && q == cBuf + c.size();
  }
  return false;
}

// A calibration value: as ToDouble, and also "nan", "inf" and numbers too
// large for a double (as infinities), so that the caller can refuse them
// by name.
inline bool ToCalValue(std::string_view c, double& d) {
  if (ToDouble(c, d)) return true;
  std::string_view u = c;
  const bool bNeg = !u.empty() && u.front() == '-';
  if (!u.empty() && (u.front() == '-' || u.front() == '+')) u.remove_prefix(1);
  if (StartsNoCase(u, "nan") && u.size() <= 4) {
    d = std::nan("");
    return true;
  }
  if ((StartsNoCase(u, "inf") && u.size() == 3) || (StartsNoCase(u, "infinity") && u.size() == 8)) {
    d = bNeg ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  double e = 0;
  auto [p, ec] = std::from_chars(u.data(), u.data() + u.size(), e);
  if (ec == std::errc::result_out_of_range && p == u.data() + u.size()) {
    const std::size_t iExp = u.find_first_of("eE");
    const bool bTiny = iExp != std::string_view::npos && iExp + 1 < u.size() && u[iExp + 1] == '-';
    d = bTiny ? 0.0 : bNeg ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  return false;
}

// Splits at blanks into at most nMax fields; returns how many.
inline int Fields(std::string_view c, std::string_view* pOut, int nMax) {
  int n = 0;
  std::size_t i = 0;
  while (n < nMax) {
    while (i < c.size() && IsSpace(c[i])) ++i;
    if (i == c.size()) break;
    std::size_t j = i;
    while (j < c.size() && !IsSpace(c[j])) ++j;
    pOut[n++] = c.substr(i, j - i);
    i = j;
  }
  return n;
}

// Column files: the fields of a line (cSep ',' or ' ' for blanks), a field
// as a number (missing values as kDfMissing; false for anything else), a
// header field as a column name (quotes removed).
void ColSplit(std::string_view c, char cSep, std::vector<std::string_view>& lOut);
bool ColValue(std::string_view c, double& d);
std::string ColName(std::string_view c);

// Checks a spectrum before it is handed out: counts finite and not negative,
// a calibration either usable (x then rises with the channel) or dropped
// with a note, a calibration that is not finite refused. iLine / iByte say
// where the calibration stood, for the message.
int SpectrumFinish(SDFDATA& s, SDFMSG& sMsg, long iCalLine, long iCalByte);

// "1.5" -> 1.5 and the like for the notes: the shortest text that reads back.
std::string Num(double d);

// The start time from its parts; empty when they make no date.
std::string IsoTime(int iYear, int iMonth, int iDay, int iHour, int iMin, double dSec);

// An ISO 8601 duration such as "PT595642.000S" or "P1DT2H" in seconds;
// false for anything else (years and months have no fixed length).
bool IsoDuration(std::string_view c, double& dSec);

}  // namespace hv::df
