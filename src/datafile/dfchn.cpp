// ORTEC's binary integer spectrum (.chn), little-endian: a 32-byte header
// (type -1, MCA and segment numbers, the start's seconds as two digits, real
// and live time in 20 ms ticks, the start date "DDMMMYY" and a century
// digit, the start time "HHMM", the first channel, the channel count), the
// counts as 32-bit unsigned integers, then an optional 512-byte trailer
// (type -101 or -102; the energy calibration as 32-bit floats, offset, slope
// and, for -102, the quadratic term; at byte 256 the detector description
// and at byte 320 the sample description, each a length byte and up to 63
// characters).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "datafile/datafile.h"
#include "datafile/datafile_impl.h"
#include "util/trace.h"

namespace hv {
namespace {

using df::FailAt;

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A 32-bit float as the decimal number it stands for: its shortest digits,
// so that 0.378444f gives 0.378444 as the text formats write it.
double F32(const unsigned char* p) {
  const uint32_t u = U32(p);
  float f;
  std::memcpy(&f, &u, sizeof f);
  if (!std::isfinite(f)) return static_cast<double>(f);
  char c[32];
  auto [pEnd, ec] = std::to_chars(c, c + sizeof c, f);
  double d = static_cast<double>(f);
  if (ec == std::errc()) (void)std::from_chars(c, pEnd, d);
  return d;
}

int Digits(const unsigned char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] == ' ') continue;
    if (p[i] < '0' || p[i] > '9') return -1;
    v = 10 * v + (p[i] - '0');
  }
  return v;
}

// "DDMMMYYc" and "HHMM" and the seconds "SS"; empty when they make no date.
std::string Start(const unsigned char* pDate, const unsigned char* pTime,
                  const unsigned char* pSec) {
  static constexpr const char* cMon[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  char cM[4] = {0, 0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const char c = static_cast<char>(pDate[2 + i]);
    cM[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  int iMonth = 0;
  for (int i = 0; i < 12; ++i)
    if (std::memcmp(cM, cMon[i], 3) == 0) iMonth = i + 1;
  const int iDay = Digits(pDate, 2), iYear = Digits(pDate + 5, 2);
  const int iHour = Digits(pTime, 2), iMin = Digits(pTime + 2, 2), iSec = Digits(pSec, 2);
  if (iMonth == 0 || iDay < 0 || iYear < 0 || iHour < 0 || iMin < 0 || iSec < 0) return {};
  const int iCentury = pDate[7] == '1' ? 2000 : 1900;
  return df::IsoTime(iCentury + iYear, iMonth, iDay, iHour, iMin, iSec);
}

std::string Text(const unsigned char* p) {
  const std::size_t n = p[0] > 63 ? 63 : p[0];
  std::string_view c(reinterpret_cast<const char*>(p + 1), n);
  const std::size_t iZero = c.find('\0');
  if (iZero != std::string_view::npos) c = c.substr(0, iZero);
  return std::string(df::Trim(c));
}

}  // namespace

int DfReadChn(std::string_view cBytes, SDFDATA& sOut, SDFMSG& sMsg, int iFlags) {
  TraceScope sTr("datafile(DfReadChn)", iFlags);
  const auto* p = reinterpret_cast<const unsigned char*>(cBytes.data());
  const std::size_t nSize = cBytes.size();
  if (nSize < 32)
    return FailAt(sMsg, kDfErrTruncated, static_cast<long>(nSize),
                  "the header needs 32 bytes, " + std::to_string(nSize) + " there");
  if (static_cast<int16_t>(U16(p)) != -1) return FailAt(sMsg, kDfErrSyntax, 0, "type -1 expected");
  SDFDATA s;
  s.cFormat = "ORTEC CHN";
  const std::size_t n = U16(p + 30);
  s.iFirst = U16(p + 28);
  s.dReal = U32(p + 8) / 50.0;  // ticks of 20 ms
  s.dLive = U32(p + 12) / 50.0;
  s.cStart = Start(p + 16, p + 24, p + 6);
  if (n == 0) return FailAt(sMsg, kDfErrChannels, 30, "0 channels");
  const std::size_t nData = 32 + 4 * n;
  if (nSize < nData)
    return FailAt(sMsg, kDfErrTruncated, static_cast<long>(nSize),
                  std::to_string(n) + " channels need " + std::to_string(nData) + " bytes, " +
                      std::to_string(nSize) + " there");
  s.dCounts.resize(n);
  for (std::size_t i = 0; i < n; ++i) s.dCounts[i] = U32(p + 32 + 4 * i);
  long iCalByte = -1;
  const std::size_t nRest = nSize - nData;
  if (nRest > 0) {
    const unsigned char* t = p + nData;
    if (nRest < 2)
      return FailAt(sMsg, kDfErrTruncated, static_cast<long>(nSize), "trailer cut short");
    const int iType = static_cast<int16_t>(U16(t));
    if (iType != -101 && iType != -102)
      return FailAt(sMsg, kDfErrChannels, static_cast<long>(nData),
                    std::to_string(nRest) + " bytes after the " + std::to_string(n) +
                        " channels, and no trailer (type -101 or -102) there");
    if (nRest < 512)
      return FailAt(sMsg, kDfErrTruncated, static_cast<long>(nSize),
                    "the trailer needs 512 bytes, " + std::to_string(nRest) + " there");
    iCalByte = static_cast<long>(nData + 4);
    s.dCal = {F32(t + 4), F32(t + 8)};
    if (iType == -102) s.dCal.push_back(F32(t + 12));
    s.cSample = Text(t + 320);
    if (s.cSample == "No sample description was entered.") s.cSample.clear();
  }
  if (int iRc = df::SpectrumFinish(s, sMsg, 0, iCalByte); iRc != 0) return iRc;
  sOut = std::move(s);
  return 0;
}

}  // namespace hv
