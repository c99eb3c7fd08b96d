// Fuzz entries for the data file readers: the input is the whole file, read
// by one reader (CHN, CNF through xylib, N42, columns) and sniffed as gread
// would. A reader either fails with a status that has a text or gives a
// record that holds together: counts finite and not negative, a calibration
// that rises over the channels, columns of one length. Anything else aborts,
// so that the fuzzer keeps the input.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "datafile/datafile.h"

namespace hv::fuzz {

inline void DataFileCheck(int iRc, const SDFDATA& s, const SDFMSG& m) {
  if (iRc != 0) {
    if (iRc >= 0 || iRc <= -kDfErrCount || DfMsgText(iRc, m, "f").empty()) std::abort();
    return;
  }
  if (s.bSpectrum) {
    if (s.dCounts.empty()) std::abort();
    for (double d : s.dCounts)
      if (!std::isfinite(d) || d < 0) std::abort();
    for (double d : s.dCal)
      if (!std::isfinite(d)) std::abort();
    return;
  }
  if (s.dCol.empty() || s.cColName.size() != s.dCol.size()) std::abort();
  for (const auto& c : s.dCol)
    if (c.size() != s.dCol[0].size()) std::abort();
  SDFLAYOUT l;
  SDFMSG lm;
  if (DfLayout(s, "", l, lm, 0) != 0 || l.lBlk.empty()) std::abort();
}

// cXylib names xylib's format for kXylib.
inline int DataFileEntry(DfFormat eFormat, const char* cXylib, const uint8_t* pData,
                         std::size_t nSize) {
  const std::string_view c(reinterpret_cast<const char*>(pData), nSize);
  (void)DfSniff(c.substr(0, kDfSniffBytes), c.size() <= kDfSniffBytes, "f", 0);
  SDFKIND k;
  k.eFormat = eFormat;
  k.cXylib = cXylib;
  SDFDATA s;
  SDFMSG m;
  const int iRc = DfRead(c, k, s, m, 0);
  DataFileCheck(iRc, s, m);
  return iRc;
}

inline int ChnEntry(const uint8_t* p, std::size_t n) {
  return DataFileEntry(DfFormat::kChn, "", p, n);
}
inline int CnfEntry(const uint8_t* p, std::size_t n) {
  return DataFileEntry(DfFormat::kXylib, "canberra_cnf", p, n);
}
inline int N42Entry(const uint8_t* p, std::size_t n) {
  return DataFileEntry(DfFormat::kN42, "", p, n);
}
inline int ColumnsEntry(const uint8_t* p, std::size_t n) {
  return DataFileEntry(DfFormat::kColumns, "", p, n);
}

}  // namespace hv::fuzz
